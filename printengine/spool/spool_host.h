#pragma once
// What the spool wait and the spooler queries need of the main window: its
// status line, the progress window's Stop and Skip buttons and action text,
// the trace, the network log, the logs, the notification mails and the row
// colouring. The application shell implements it.
#include <string>

namespace tkr {

class SpoolHost {
 public:
  virtual ~SpoolHost() = default;

  virtual void SetStatusLine(const std::string& text) = 0;
  // The progress window's action line ("Running", "Spooling", "").
  virtual void SetActionText(const std::string& text) = 0;
  // The progress window's buttons; false when there is no progress window.
  virtual bool StopPressed() = 0;
  virtual bool SkipPressed() = 0;
  virtual void ClearSkip() = 0;
  // The code 5 the window watcher of the main loop recorded (a print window
  // answered); true consumes it.
  virtual bool TakeWindowWatcherDone() = 0;

  virtual void Trace(const std::string& line) = 0;
  virtual bool TraceOn() = 0;
  virtual void SendNetworkLogLine(const std::string& text) = 0;

  virtual void LogPrintedFile(const std::string& file, int pages, const std::string& printer) = 0;
  virtual void LogPrintError(const std::string& file, const std::string& secondFile, const std::string& errorText,
                             const std::string& printer) = 0;
  virtual void SendNotificationMail(int event, const std::string& text, const std::string& attachment) = 0;

  // The text of a print error number, and the user's print-error message
  // ("\r\n\r\n" and the lines of msgerrorprint.txt, or "").
  virtual std::string PrintErrorText(int printResult) = 0;
  virtual std::string GetErrorMessageText() = 0;

  // Colours the row from its Status (a failed row also meets the
  // stop-on-error directive there).
  virtual void ColorRowByState(int row) = 0;
  virtual void StopOnErrorCheck(int row, int column, bool failed, bool redraw) = 0;
};

}  // namespace tkr
