#pragma once
// What the remote sources need of the program around them: the debug trace,
// the status line, the message pump, the stop request, the monitoring switch
// and the e-mail log. The main window (or a test) provides it; every text the
// sources hand over has already passed MaskSecrets.
#include <string>

namespace tkr::monitor {

class SourceHost {
 public:
  virtual ~SourceHost() = default;
  virtual void Trace(const std::string& line) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void PumpMessages() = 0;
  virtual bool StopRequested() = 0;
  virtual bool MonitoringOn() = 0;
  // The Directory Monitoring dialog is open (it ends an FTP listing).
  virtual bool MonitorDialogOpen() = 0;
  // One email.log line for a saved mail part.
  virtual void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                        const std::string& subject) = 0;
  // One line of the application log (failed notification mails).
  virtual void WriteAppLog(const std::string& text) = 0;
};

}  // namespace tkr::monitor
