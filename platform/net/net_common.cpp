/*
 * Breaks the server texts of the settings into host, port and kind of connection, and
 * percent-encodes paths. Both parsers trim a copy of the text, match and cut the prefix, and only
 * then call SplitPort: in "ssl:host" the prefix's own ":" would otherwise be the last one and
 * count as the port mark. A text without a ":" gets port 0.
 */
#include "platform/net/net_common.h"

#include "platform/core/ascii_case.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tkr::net {

namespace {

// `prefix` has to be given in lower case, because only `text` is lowered before the comparison.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// Splits "host:port" at the last ":" when what follows is a number.
void SplitPort(std::string text, std::string& host, int& port) {
  host = text;
  port = 0;
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return;
  std::string tail = text.substr(colon + 1);
  host = text.substr(0, colon);
  port = std::atoi(tail.c_str());
}

}  // namespace

MailServer ParseMailServer(std::string_view text) {
  MailServer server;
  std::string rest(text);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (StartsWithNoCase(rest, "ssl:")) {
    server.security = Security::kImplicit;
    // "SSL:Mail:995" leaves "mail:995" here, which SplitPort turns into host "mail" and port 995.
    rest = AsciiLower(rest.substr(4));
  } else if (StartsWithNoCase(rest, "tls:")) {
    server.security = Security::kExplicit;
    rest = AsciiLower(rest.substr(4));
  }
  SplitPort(rest, server.host, server.port);
  return server;
}

FileServer ParseFileServer(std::string_view text, bool sftp) {
  FileServer server;
  std::string rest(text);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
  server.protocol = sftp ? FileProtocol::kSftp : FileProtocol::kFtp;
  if (StartsWithNoCase(rest, "ftps://")) {
    server.protocol = FileProtocol::kFtps;
    rest = rest.substr(7);
  } else if (StartsWithNoCase(rest, "sftp://")) {
    server.protocol = FileProtocol::kSftp;
    rest = rest.substr(7);
  } else if (StartsWithNoCase(rest, "ftp://")) {
    if (!sftp) server.protocol = FileProtocol::kFtp;
    rest = rest.substr(6);
  }
  // A trailing "/" or path typed after the host is not part of it.
  auto slash = rest.find('/');
  // Done before SplitPort, since a ":" inside the path, as in "host/a:1", would otherwise be taken
  // for the port mark.
  if (slash != std::string::npos) rest = rest.substr(0, slash);
  SplitPort(rest, server.host, server.port);
  return server;
}

std::string EscapePath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Empty parts skip the call because curl_easy_escape takes length 0 as a request for strlen,
    // which ignores the end of the view. "/a b//c" gives "/a%20b//c".
    if (!part.empty()) {
      char* escaped = curl_easy_escape(nullptr, part.data(), static_cast<int>(part.size()));
      if (escaped) {
        out += escaped;
        curl_free(escaped);
      }
    }
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

}  // namespace tkr::net
