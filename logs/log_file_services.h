#pragma once
// The log subsystem's operations for the main window: network logging, the
// print-log export, the log options and their clean-up, and the reports.
#include <functional>
#include <string>

#include "logs/log_reports.h"
#include "logs/network_log_services.h"

namespace tkr {

// What the window gives the log files' operations.
struct LogFilesHost {
  std::function<std::string()> settingsFolder;
  LogFileOptions* options = nullptr;            // the window's records
  PrintLogCheckOptions* checkOptions = nullptr;
  std::function<RunReport()> runReport;         // the main list, its run stamps, the printer
  std::function<void()> printRunReport;         // the paper run report
  // A save-file dialog; "" when the user chose nothing.
  std::function<std::string(const std::string& title, const std::string& filter)> askSaveFile;
  std::function<void(const std::string& path)> openFile;  // the desktop's program for the file
  std::function<void(const std::string&)> setStatusText;
  std::function<void()> pump;
  std::function<void(const std::string&)> trace;
  std::function<std::time_t()> now;  // unset: the clock
};

class LogFileServices : public NetworkLogServices {
 public:
  LogFileServices(EventSocketEngine& engine, SocketAddressList& localAddresses, SocketAddressList& connectedPeers,
                  NetworkLogHost networkHost, LogFilesHost host);

  void LoadLogSetup(int zero) override;
  void RunScheduledLogCleanup() override;
  int LoadPrintLogCheckOptions() override;
  void ExportPrintLogToCsv(const std::string& target) override;
  std::string WriteRunReport(const std::string& fileName) override;
  std::string WriteDailyReport(const std::string& fileName, const std::string& period) override;
  std::string WriteMonthlyReport(const std::string& fileName, const std::string& period) override;
  void PrintRunReport() override;

  // "Run NOW!" and the scheduled run share this; forced skips the schedule.
  void RunLogCleanup(bool forced);
  // Command 32906.
  void OnGeneratePrintReport();

  LogFilesHost& Host() { return host_; }

 private:
  std::string Folder() const { return host_.settingsFolder ? host_.settingsFolder() : std::string(); }
  LogFilesHost host_;
  bool cleaning_ = false;
};

}  // namespace tkr
