#pragma once
// What the application shell and the settings dialogs use of the log viewers,
// the log housekeeping, the reports and the network logging server. The
// records below are by-value members of the main window; the log subsystem
// implements LogServices and installs it (see app/shell/services.h).
#include <list>
#include <string>

namespace tkr {

// printlogcheck.ini: four checks, each on unless its line is present.
struct PrintLogCheckOptions {
  bool checkFileName = true;     // off: NOFILENAME
  bool checkFileSize = true;     // off: NOFILESIZE
  bool checkCreatedDate = true;  // off: NOCREATEDDATE
  bool checkModifiedDate = true; // off: NOMODIFIEDDATE
};

// Dialog 204, the log file options (log_setup.ini).
struct LogFileOptions {
  int ageUnit = 0;        // OLDEREVERYCTRL: 0 days, 1 months, 2 years
  int scheduleUnit = 0;   // EVERYCTRL: 0 minutes, 1 hours, 2 days, 3 months, 4 years
  int scheduleCount = 1;  // EVERY
  int clearMissing = 0;   // NOLONGER: remove entries whose file is gone, on the schedule
  int keepCleared = 0;    // KEEPLOGS: keep removed entries in an archive under Logs/
  int ageCount = 1;       // OLDEREVERY
  int clearOlder = 0;     // CLEAROLDER: remove entries older than the age
  int runStartup = 0;     // RUNSTARTUP: clean the logs at start-up
  int runMonitor = 0;     // RUNMONITOR: clean the logs at each monitor tick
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
