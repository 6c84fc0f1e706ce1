#pragma once
// One libcurl easy handle with the settings every transfer of the program
// shares: no signals, close-on-exec sockets, bounded connect time, a stall
// limit, TLS certificates verified, the stop request and the message pump
// served while a transfer runs, and error texts that never hold a secret.
// Internal to the network layer.
#include <curl/curl.h>

#include <string>

#include "platform/net/net_common.h"

namespace tkr::net::detail {

class CurlSession {
 public:
  CurlSession();
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* Handle() const { return easy_; }
  bool Valid() const { return easy_ != nullptr; }

  // Runs one transfer, letting hooks.pump run about every 50 ms and ending
  // it at hooks.stop. Fills curlCode, responseCode, stopped; `ok` when
  // libcurl reports success. The error text is left to the caller.
  Outcome Perform(const TransferHooks& hooks);

  // libcurl's own words for the last failure (masked).
  std::string LastErrorText(CURLcode code) const;

  void SetLogin(const std::string& user, const std::string& password);

 private:
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

// Makes sure curl_global_init ran once in the process.
void EnsureCurlGlobal();

}  // namespace tkr::net::detail
