#include "logs/network_log_services.h"

namespace tkr {

NetworkLogServices::NetworkLogServices(EventSocketEngine& engine, SocketAddressList& localAddresses,
                                       SocketAddressList& connectedPeers, NetworkLogHost host)
    : trace_(host.trace), network_(engine, localAddresses, connectedPeers, std::move(host)) {}

void NetworkLogServices::NotBuilt(const char* what) {
  if (trace_) trace_(std::string("Logs: ") + what + " is not in this program, nothing done\r\n");
}

void NetworkLogServices::LoadLogSetup(int) { NotBuilt("LoadLogSetup"); }
void NetworkLogServices::RunScheduledLogCleanup() { NotBuilt("RunScheduledLogCleanup"); }
int NetworkLogServices::LoadPrintLogCheckOptions() {
  NotBuilt("LoadPrintLogCheckOptions");
  return -2;
}
void NetworkLogServices::ExportPrintLogToCsv(const std::string&) { NotBuilt("ExportPrintLogToCsv"); }
std::string NetworkLogServices::WriteRunReport(const std::string&) {
  NotBuilt("WriteRunReport");
  return "";
}
std::string NetworkLogServices::WriteDailyReport(const std::string&, const std::string&) {
  NotBuilt("WriteDailyReport");
  return "";
}
std::string NetworkLogServices::WriteMonthlyReport(const std::string&, const std::string&) {
  NotBuilt("WriteMonthlyReport");
  return "";
}
void NetworkLogServices::PrintRunReport() { NotBuilt("PrintRunReport"); }

}  // namespace tkr
