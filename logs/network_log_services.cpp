/*
 * Passes the engine, both address lists and the host callbacks on to the NetworkLog member that
 * does the work.
 */
#include "logs/network_log_services.h"

namespace tkr {

NetworkLogServices::NetworkLogServices(EventSocketEngine& engine, SocketAddressList& localAddresses,
                                       SocketAddressList& connectedPeers, NetworkLogHost host)
    : network_(engine, localAddresses, connectedPeers, std::move(host)) {}

}  // namespace tkr
