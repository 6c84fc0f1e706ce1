#pragma once
// What the print methods need of the main window and the run: the status
// line, the trace, the window's timers, the current printer settings and the
// settings of other subsystems that the main window holds.
#include <string>

namespace tkr {

struct DevModeChoice {
  int paperSize = 0;
  int paperSource = 0;
  int orientation = 0;
};

class PrintMethodHost {
 public:
  virtual ~PrintMethodHost() = default;

  virtual void SetStatusText(const std::string& text) = 0;
  virtual void Trace(const std::string& line) = 0;
  virtual void SetTimer(unsigned id, long long periodMs) = 0;
  virtual void KillTimer(unsigned id) = 0;

  // The printer the current printer settings hold, and their paper choice.
  virtual std::string CurrentPrinterName() = 0;
  virtual DevModeChoice CurrentDevMode() = 0;
  // The printer given with "-P" on the command line; empty when none.
  virtual std::string CommandLinePrinter() = 0;
  // The Printer Used text of the last row insertion of a job file.
  virtual std::string LoadedJobFilePrinter() = 0;
  virtual bool IsWqxAddonLoaded() = 0;

  // The print command of the monitored folder that added the row; empty when none.
  virtual std::string MonitorCommandLine(int row) = 0;
  virtual bool SchedulerActive() = 0;
  // PDF colour splitting is switched on for the colour printers.
  virtual bool PdfColorSplitActive() = 0;
  // Internal PDF printing is in force (the PDF print settings do not switch it off).
  virtual bool InternalPdfPrintingInForce() = 0;
  virtual bool ForceAdobePrintPdf() = 0;
  // The PDF reader found at start-up; empty when none.
  virtual std::string AcrobatPath() = 0;
  // The Stop button of the spool animation window was pressed.
  virtual bool SpoolStopPressed() = 0;
};

}  // namespace tkr
