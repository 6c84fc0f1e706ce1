#pragma once
// What moving a printed file needs from outside the print engine's own
// library, in two small interfaces: FileMoverHost for the main window (trace,
// status line, logs, the monitor's and scheduler's choices, the list row of a
// merged file), FileMoverSteps for the operations of the other steps of a row
// (Skip, window answering, mails, the user's error-mail text, environment
// references). Tests give recording fakes; the application gives the real
// ones.
#include <optional>
#include <string>

namespace tkr {

class FileMoverHost {
 public:
  virtual ~FileMoverHost() = default;

  // A line of the debug trace (written only while the trace is on).
  virtual void Trace(const std::string& line) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // One move.log line; the third and fourth texts are passed empty.
  virtual void LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                            const std::string& fourth, int tries) = 0;
  // One error.log line.
  virtual void LogPrintError(const std::string& file, const std::string& secondFile, const std::string& errorText,
                             const std::string& printer) = 0;
  // Closes the PDF viewer's windows.
  virtual void CloseAcrobat() = 0;
  // The printer of the current printer settings.
  virtual std::string CurrentPrinterName() = 0;
  // True when the PDF add-on is loaded.
  virtual bool PdfAddonLoaded() = 0;
  // A Move To folder came on the command line ("-M"; always so in a print worker).
  virtual bool MoveFolderFromCommandLine() = 0;
  // The scheduler is activated; its "Scan Dir:" text and its "Rename Old" choice.
  virtual bool SchedulerActive() = 0;
  virtual std::string SchedulerScanDir() = 0;
  virtual bool SchedulerRenameOld() = 0;
  // The Directory Monitoring window's "Rename Old" choice (MONITOR_RENAME_OLD).
  virtual bool MonitorRenameOld() = 0;
  // Removes a row of the main list (the merged file of "print as one") and
  // refreshes the row count.
  virtual void RemoveListRow(int row) = 0;
  // A monitor profile's MONTRANSFERDELAY: seconds a new file must stay
  // unchanged before it counts as complete.
  virtual int MonitorTransferDelay(int profile) = 0;
};

class FileMoverSteps {
 public:
  virtual ~FileMoverSteps() = default;

  // Replaces every %NAME% reference by the environment variable's value.
  virtual std::string ExpandEnvironmentVariables(const std::string& path) = 0;
  // Looks at the progress window's Skip button; true when it was pressed.
  virtual bool IsSkipPressed() = 0;
  // Answers an open print window of another program; 5 when one was found and closed.
  virtual int FindLocalizedPrintWindow() = 0;
  // One notification mail (event 2: a print error) to every recipient.
  virtual void SendNotificationMail(int event, const std::string& text, const std::string& attachment) = 0;
  // The user's addition to error mails ("\r\n\r\n" and the lines of msgerrorprint.txt).
  virtual std::string GetErrorMessageText() = 0;
  // Ends the word processor through the CloseApp add-on: its answer (999:
  // one was found and ended); none when that add-on is not loaded.
  virtual std::optional<int> EndWordProcessor() = 0;
};

}  // namespace tkr
