#pragma once
// A web address in the main list: downloaded into the settings folder's
// "Temp" folder when the print pass needs the document on disk. Runs on the
// caller's thread and keeps the window running while it waits; a stop
// request ends the transfer, and only a whole download ever appears under
// its own name (it is written under a "."-prefixed name first).
//
// For the print pass:
//   HttpListItem web;                        // one per main window
//   std::string path = web.DownloadHttpFile(address, host);
//   if (path.empty()) show "Unable to download web file. code: " + web.lastDownloadCode
#include <string>

#include "monitor/remote/source_host.h"

namespace tkr::monitor {

struct HttpListItem {
  std::string address = "http://";
  bool downloadToDisk = false;  // the row becomes a "DL;" download item
  std::string extension;        // appended to the local name when not empty
  // 200 while a download runs or after success; else the HTTP status, or the
  // transfer's error number; 0 after a stop request.
  long lastDownloadCode = 200;
  // Why the last download failed, in the program's words ("" after success).
  std::string lastError;
  // How many attempts a reset connection gets, and the pause between them.
  int maxRetries = 5;
  int retryPauseMs = 5000;

  // "Add/Exit": the address must start with "http://" or "https://" (exact
  // case).
  static bool AddressAccepted(const std::string& address);
  static constexpr const char* kAddressWarning = "Warning! address must start with http:// or https://";

  // The local file name: the part after the last "/" plus the extension,
  // with ? / * < > | and "\" replaced by "_"; "download" when that is empty.
  std::string LocalName(const std::string& url) const;

  // The local path of the downloaded file, or "" when it failed.
  std::string DownloadHttpFile(const std::string& url, SourceHost& host);
};

}  // namespace tkr::monitor
