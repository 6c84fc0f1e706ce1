#pragma once
// The log subsystem's operations for the main window. Network logging is
// built; the log viewers' housekeeping, the log options and the reports are
// not in this program yet: those calls leave the window's records as they
// are and say so in the debug trace.
#include <memory>
#include <string>

#include "logs/log_services.h"
#include "logs/network_log.h"

namespace tkr {

class NetworkLogServices : public LogServices {
 public:
  NetworkLogServices(EventSocketEngine& engine, SocketAddressList& localAddresses,
                     SocketAddressList& connectedPeers, NetworkLogHost host);

  NetworkLog& Network() { return network_; }

  void OnSocketBtnListen() override { network_.OnSocketBtnListen(); }
  void SendNetworkLogLine(const std::string& text) override { network_.SendNetworkLogLine(text); }
  void CloseNetworkLogSockets() override { network_.CloseNetworkLogSockets(); }

  void LoadLogSetup(int zero) override;
  void RunScheduledLogCleanup() override;
  // -2, as for a missing printlogcheck.ini: every check stays on.
  int LoadPrintLogCheckOptions() override;
  void ExportPrintLogToCsv(const std::string& target) override;
  std::string WriteRunReport(const std::string& fileName) override;
  std::string WriteDailyReport(const std::string& fileName, const std::string& period) override;
  std::string WriteMonthlyReport(const std::string& fileName, const std::string& period) override;
  void PrintRunReport() override;

 private:
  void NotBuilt(const char* what);

  std::function<void(const std::string&)> trace_;
  NetworkLog network_;
};

}  // namespace tkr
