#pragma once
// What the application shell and the settings dialogs use of the log viewers,
// the log housekeeping, the reports and the network logging server. The
// records below are by-value members of the main window; the log subsystem
// implements LogServices and installs it (see app/shell/services.h).
#include <list>
#include <string>
#include <vector>

namespace tkr {

// printlogcheck.ini: four checks, each on unless its line is present.
struct PrintLogCheckOptions {
  bool checkFileName = true;     // off: NOFILENAME
  bool checkFileSize = true;     // off: NOFILESIZE
  bool checkCreatedDate = true;  // off: NOCREATEDDATE
  bool checkModifiedDate = true; // off: NOMODIFIEDDATE
};

// Dialog 204, the log file options (log_setup.ini).
class LogFileOptions {
 public:
  int runStartup = 0;  // RUNSTARTUP: clean the logs at start-up
  int runMonitor = 0;  // RUNMONITOR: clean the logs at each monitor tick
  void RunScheduledLogCleanup();
};

// A log viewer dialog (print log 150, error log 167, e-mail log 212, FTP log
// 213, FTP error log 214, move log 244).
struct LogViewer {
  int fontSize = 0;                   // LOGFONTSIZE
  std::list<std::string> reprintList; // "path;printer"
  std::string logPath;
};
struct PrintLogViewer : LogViewer {};
struct ErrorLogViewer : LogViewer {};
struct EmailLogViewer : LogViewer {};
struct FtpLogViewer : LogViewer {};
struct FtpErrorLogViewer : LogViewer {};
struct MoveLogViewer : LogViewer {};

// A fixed-room list of socket addresses (local addresses, connected peers).
class SocketAddressList {
 public:
  explicit SocketAddressList(std::size_t room) : room_(room) { entries_.reserve(room); }
  std::size_t Room() const { return room_; }
  std::size_t Size() const { return entries_.size(); }
  bool Add(const std::string& address) {
    if (entries_.size() >= room_) return false;
    entries_.push_back(address);
    return true;
  }
  void Clear() { entries_.clear(); }

 private:
  std::size_t room_;
  std::vector<std::string> entries_;
};

// The network logging server's engine.
class EventSocketEngine {};

class LogServices {
 public:
  virtual ~LogServices() = default;
  virtual void LoadLogSetup(int zero) = 0;
  // The print-log clean-up the log options schedule (RUNSTARTUP, RUNMONITOR).
  virtual void RunScheduledLogCleanup() = 0;
  virtual int LoadPrintLogCheckOptions() = 0;
  virtual void ExportPrintLogToCsv(const std::string& target) = 0;
  virtual void OnSocketBtnListen() = 0;
  virtual void SendNetworkLogLine(const std::string& text) = 0;
  virtual void CloseNetworkLogSockets() = 0;
  virtual std::string WriteRunReport(const std::string& fileName) = 0;
  virtual std::string WriteDailyReport(const std::string& fileName, const std::string& period) = 0;
  virtual std::string WriteMonthlyReport(const std::string& fileName, const std::string& period) = 0;
  virtual void PrintRunReport() = 0;
};

}  // namespace tkr
