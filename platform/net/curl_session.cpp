/*
 * Runs a libcurl transfer to its end while the caller keeps control. The constructor sets the
 * common options, SetLogin adds the credentials, and Perform drives the easy handle through a
 * multi handle so that the stop and pump hooks run between steps. LastErrorText then words a
 * failure with secrets masked.
 */
#include "platform/net/curl_session.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>

#include "platform/secrets/secrets.h"

namespace tkr::net::detail {

namespace {

// libcurl calls this on a new socket before connecting, so programs started later do not inherit
// it. A failing fcntl does not stop the transfer.
int CloseOnExec(void*, curl_socket_t fd, curlsocktype) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return CURL_SOCKOPT_OK;
}

}  // namespace

void EnsureCurlGlobal() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlSession::CurlSession() {
  EnsureCurlGlobal();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) return;
  // Keeps libcurl from using signals for time-outs, which would disturb other threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, CloseOnExec);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that moves nothing for two minutes has hung.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, 120L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  // A site with a certificate authority of its own names its certificate
  // file the way curl's own tool reads it; the system's store otherwise.
  if (const char* ca = std::getenv("CURL_CA_BUNDLE"); ca && *ca) curl_easy_setopt(easy_, CURLOPT_CAINFO, ca);
  curl_easy_setopt(easy_, CURLOPT_VERBOSE, 0L);
}

CurlSession::~CurlSession() {
  if (multi_) curl_multi_cleanup(multi_);
  if (easy_) curl_easy_cleanup(easy_);
}

void CurlSession::SetLogin(const std::string& user, const std::string& password) {
  // Registered before use, so that LastErrorText can mask it.
  if (!password.empty()) secrets::RememberSecret(password);
  curl_easy_setopt(easy_, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(easy_, CURLOPT_PASSWORD, password.c_str());
}

Outcome CurlSession::Perform(const TransferHooks& hooks) {
  Outcome out;
  if (!Valid()) {
    out.curlCode = CURLE_FAILED_INIT;
    out.error = "the network library could not be started";
    return out;
  }
  errorBuffer_[0] = '\0';
  curl_multi_add_handle(multi_, easy_);
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi_, &running);
    if (mc != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done || running == 0) {
      if (!done) done = true;
      break;
    }
    // Tested after the finished check, so a transfer that completes in this round keeps its own
    // result.
    if (hooks.stop && hooks.stop()) {
      out.stopped = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (hooks.pump) hooks.pump();
    // Wakes early on socket activity; otherwise the hooks wait at most 50 ms for their next turn.
    curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
  }
  // The handle must come off before the next Perform can add it again.
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &out.responseCode);
  out.curlCode = result;
  out.ok = result == CURLE_OK;
  // A libcurl callback can end a transfer with this code too, so the stop hook decides whether it
  // was a stop.
  if (result == CURLE_ABORTED_BY_CALLBACK && hooks.stop && hooks.stop()) out.stopped = true;
  return out;
}

// Perform empties the buffer at its start, so old text does not carry over; when it is empty,
// libcurl's general wording for the code serves.
std::string CurlSession::LastErrorText(CURLcode code) const {
  std::string text = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
  return secrets::MaskSecrets(text);
}

}  // namespace tkr::net::detail
