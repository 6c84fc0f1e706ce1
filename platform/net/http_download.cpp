/*
 * Fetches one URL with a fresh libcurl session and passes the body on only for status 200. ToSink
 * checks the status at each chunk and breaks the transfer off for other answers; HttpGet then
 * recognises that break and reports the status instead of a write error. HttpRetryable judges the
 * resulting outcome for a caller that repeats requests.
 */
#include "platform/net/http_download.h"

#include "platform/net/curl_session.h"
#include "platform/secrets/secrets.h"

namespace tkr::net {

namespace {

// Gives the write callback the handle as well as the sink, since it has to ask for the status.
struct BodyState {
  CURL* easy;
  const std::function<bool(const char*, size_t)>* sink;
};

size_t ToSink(char* data, size_t size, size_t n, void* user) {
  auto* state = static_cast<BodyState*>(user);
  long code = 0;
  curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
  // An error page is not the document: its status is all that counts, and
  // its body (which may not end) is not read.
  if (code != 200) return 0;
  return (*state->sink)(data, size * n) ? size * n : 0;
}

}  // namespace

Outcome HttpGet(const HttpRequest& request, const std::function<bool(const char*, size_t)>& sink,
                const TransferHooks& hooks) {
  detail::CurlSession session;
  CURL* h = session.Handle();
  if (!h) return session.Perform(hooks);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
  BodyState state{h, &sink};
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToSink);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  Outcome out = session.Perform(hooks);
  // A write error with status 200 means the sink refused data, so it stays a download failure. A
  // 404 with a body ends up here; a 404 without one succeeds in libcurl and is caught by the
  // second test below.
  const bool statusEnded = !out.ok && out.curlCode == CURLE_WRITE_ERROR && out.responseCode != 200 &&
                           out.responseCode != 0;
  if (statusEnded || (out.ok && out.responseCode != 200)) {
    out.ok = false;
    out.curlCode = 0;
    out.error = "The web server answered " + std::to_string(out.responseCode);
  } else if (!out.ok) {
    out.error = out.stopped ? "Download stopped"
                            : "Download of " + secrets::MaskSecrets(request.url) + " failed: " +
                                  session.LastErrorText(static_cast<CURLcode>(out.curlCode));
  }
  return out;
}

bool HttpRetryable(const Outcome& out, int retriesSoFar) {
  if (out.ok || out.stopped) return false;
  if (out.curlCode == CURLE_RECV_ERROR || out.curlCode == CURLE_SEND_ERROR || out.curlCode == CURLE_GOT_NOTHING)
    return true;
  // A failed look-up with 0 retries so far gives false, with 1 or more true.
  return out.curlCode == CURLE_COULDNT_RESOLVE_HOST && retriesSoFar > 0;
}

}  // namespace tkr::net
