#pragma once
// One HTTP or HTTPS GET: no redirects followed, the status code reported,
// the body streamed to a sink only when the status is 200. TLS certificates
// are verified.
#include <functional>
#include <string>

#include "platform/net/net_common.h"

namespace tkr::net {

struct HttpRequest {
  std::string url;
  std::string userAgent = "Tarnwick Pro";
  int connectTimeoutSeconds = 30;
};

// Outcome::responseCode holds the status; a status other than 200 is a
// failure (ok false, curlCode 0).
Outcome HttpGet(const HttpRequest& request, const std::function<bool(const char*, size_t)>& sink,
                const TransferHooks& hooks = {});

// Connection resets and failed name look-ups (after a first retry) are
// worth another attempt.
bool HttpRetryable(const Outcome& out, int retriesSoFar);

}  // namespace tkr::net
