/*
 * Downloads one web address into the Temp folder on the caller's thread, retrying when the
 * connection breaks before any HTTP answer. LocalName makes a flat file name from the address,
 * DownloadInto stores the body, and the hooks let the host pump messages and stop the transfer.
 * The outcome is left in lastDownloadCode and lastError, which each call resets, so read them
 * before the next call.
 */
#include "monitor/remote/http_item.h"

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/settings_folder.h"
#include "monitor/remote/local_names.h"
#include "platform/net/http_download.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

bool HttpListItem::AddressAccepted(const std::string& a) {
  return a.starts_with("http://") || a.starts_with("https://");
}

std::string HttpListItem::LocalName(const std::string& url) const {
  auto slash = url.rfind('/');
  std::string name = (slash == std::string::npos ? url : url.substr(slash + 1)) + extension;
  for (char& c : name)
    if (std::string_view("?/*<>|\\").find(c) != std::string_view::npos) c = '_';
  if (name.empty()) name = "download";
  // The cut is made at the end, so a very long name loses its extension first.
  if (name.size() > 255) name.resize(255);
  return name;
}

std::string HttpListItem::DownloadHttpFile(const std::string& url, SourceHost& host) {
  std::string temp = SettingsFile("Temp");
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);
  lastDownloadCode = 200;
  lastError.clear();
  if (!AddressAccepted(url)) {
    lastDownloadCode = 0;
    lastError = kAddressWarning;
    return {};
  }
  archive::ConfinedName name = LocalNameFor(LocalName(url), false);
  net::TransferHooks hooks{[&host] { return host.StopRequested(); }, [&host] { host.PumpMessages(); }};
  int retries = 0;
  for (;;) {
    lastDownloadCode = 200;
    net::Outcome got;
    std::string path;
    std::string error = DownloadInto(
        temp, name, false,
        [&](const std::function<bool(const char*, size_t)>& sink) {
          got = net::HttpGet({url}, sink, hooks);
          // An empty text means success to DownloadInto, so a failure without a message must still
          // return something.
          return got ? std::string() : (got.error.empty() ? std::string("failed") : got.error);
        },
        path);
    if (error.empty()) {
      host.Trace(secrets::MaskSecrets("*** HTTP downloading file '" + url + "' to '" + path + "'\r\n"));
      return path;
    }
    // Tested before the other failures, because a transfer ended by the size limit would otherwise
    // be reported as an ordinary failed one.
    if (error == DownloadTooLargeText()) {
      // An endless or oversized body: the transfer was ended at the limit.
      lastDownloadCode = CURLE_FILESIZE_EXCEEDED;
      lastError = "The download of " + secrets::MaskSecrets(url) + " was ended: it is " + error;
      host.Trace(lastError + "\r\n");
      return {};
    }
    lastError = error;
    if (got.stopped) {
      lastDownloadCode = 0;
      host.Trace(secrets::MaskSecrets("*** HTTP download stopped: " + url + "\r\n"));
      return {};
    }
    // Only a transfer without any HTTP status is retried. With maxRetries at 5, the fifth failure
    // makes the count 5 and ends the loop: five attempts with four pauses between them.
    if (!got.ok && got.responseCode == 0 && net::HttpRetryable(got, retries) && ++retries < maxRetries) {
      // 5000 ms are waited as 50 steps of 100 ms, so messages keep flowing and a stop request cuts
      // the pause short. The hooks then report the same stop to the next attempt.
      for (int i = 0; i < retryPauseMs / 100 && !host.StopRequested(); ++i) {
        host.PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      continue;
    }
    if (got.ok) {
      // The body arrived but could not be written.
      lastDownloadCode = 0;
      host.Trace(secrets::MaskSecrets("Unable to create file: " + temp + "/" + name.Relative() + ": " + error + "\r\n"));
    } else {
      lastDownloadCode = got.responseCode != 0 ? got.responseCode : got.curlCode;
      host.Trace(secrets::MaskSecrets("*** HTTP download failed: " + error + "\r\n"));
    }
    return {};
  }
}

}  // namespace tkr::monitor
