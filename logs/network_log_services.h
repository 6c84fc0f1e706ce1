#pragma once
// The network logging part of the log subsystem's operations for the main
// window. LogFileServices (logs/log_file_services.h) adds the log files'
// housekeeping, the log options and the reports to it.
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

 private:
  NetworkLog network_;
};

}  // namespace tkr
