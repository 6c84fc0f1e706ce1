/*
 * Turns an update source into a finding and then into the text to show for it. CheckForUpdate
 * drives the work: ReadManifestText fetches the raw text over https or from disk, ParseManifest
 * picks out the fields, and CompareVersions sets the result against the running version. A step
 * that fails returns false with a message in the error string it was given, and that message
 * travels in the Finding to FindingText. Nothing is kept between calls.
 */
#include "helpers/updater/update_manifest.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/ascii_case.h"
#include "platform/core/regular_file.h"
#include "platform/net/http_download.h"
#include "platform/secrets/secrets.h"

namespace tkr::updater {

namespace {

// A manifest is a few lines; anything much larger is not one.
constexpr std::size_t kMaxManifest = 64 * 1024;

// The result is a view into the caller's storage, so that storage must outlive it. Dropping "\r"
// lets manifests with CRLF line ends parse like those with plain newlines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only `s` is folded, so `prefix` must be given in lower case or it can never match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && AsciiLower(s.substr(0, prefix.size())) == prefix;
}

// Appends to `text` without clearing it, so the size limit also counts what the caller left there.
// After a failure `text` may hold part of the file.
bool ReadLocalFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    error = errno == EISDIR || errno == EINVAL
                ? "The update manifest " + path + " is not a file"
                : "The update manifest " + path + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close(), which could overwrite errno.
      error = "The update manifest " + path + " cannot be read: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxManifest) {
      ::close(fd);
      error = "The update manifest " + path + " is too large";
      return false;
    }
  }
  ::close(fd);
  return true;
}

// One number of a dotted version; non-digits end it.
unsigned long long PartValue(std::string_view part) {
  unsigned long long v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    // The guard stops growth at 13 digits, so a long run of digits cannot overflow; further digits
    // are read but ignored. An empty part gives 0.
    if (v < 1000000000000ULL) v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

}  // namespace

// When a name is repeated the last line wins, and lines without "=" or with unknown names are
// skipped. `out` is reset first, but after a failure it may still hold a download page.
bool ParseManifest(std::string_view text, Manifest& out, std::string& error) {
  out = {};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name = AsciiLower(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (name == "version")
      out.version = std::string(value);
    else if (name == "download")
      out.downloadPage = std::string(value);
  }
  if (out.version.empty() || out.version.find_first_of("0123456789") == std::string::npos) {
    error = "The update manifest names no version";
    return false;
  }
  return true;
}

// For "9.08.1" against "9.8" the parts 9 and 8 tie, then 1 meets an exhausted string, which counts
// as 0, and the result is 1.
int CompareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    const std::size_t da = a.find('.'), db = b.find('.');
    const unsigned long long va = PartValue(a.substr(0, da)), vb = PartValue(b.substr(0, db));
    if (va != vb) return va < vb ? -1 : 1;
    a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
    b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
  }
  return 0;
}

bool ReadManifestText(const std::string& source, std::string& text, std::string& error) {
  text.clear();
  if (StartsWithNoCase(source, "https://")) {
    net::HttpRequest request;
    request.url = source;
    request.userAgent = "Tarnwick Rovadididi update check";
    request.connectTimeoutSeconds = 20;
    bool tooLarge = false;
    const net::Outcome out = net::HttpGet(request, [&](const char* data, std::size_t n) {
      // Checked before appending, so `text` never passes the limit; returning false ends the
      // transfer.
      if (text.size() + n > kMaxManifest) {
        tooLarge = true;
        return false;
      }
      text.append(data, n);
      return true;
    });
    // Tested ahead of `out.ok` so that a transfer stopped for its size is reported as such.
    if (tooLarge) {
      error = "The update manifest at " + secrets::MaskSecrets(source) + " is too large";
      return false;
    }
    if (!out.ok) {
      error = out.error.empty() ? "The update manifest could not be read" : out.error;
      return false;
    }
    return true;
  }
  if (StartsWithNoCase(source, "file://")) {
    const std::string path = source.substr(7);
    if (path.empty() || path.front() != '/') {
      error = "The update source " + source + " is not a local file's address";
      return false;
    }
    return ReadLocalFile(path, text, error);
  }
  if (!source.empty() && source.front() == '/') return ReadLocalFile(source, text, error);
  error = "The update source " + secrets::MaskSecrets(source) +
          " is refused: only https:// addresses and local files are read";
  return false;
}

Finding CheckForUpdate(const std::string& source, const std::string& currentVersion) {
  Finding finding;
  const std::string_view trimmed = Trim(source);
  if (trimmed.empty()) return finding;
  std::string text;
  // Parsing runs only after a successful read, so `finding.error` comes from the step that failed.
  if (!ReadManifestText(std::string(trimmed), text, finding.error) ||
      !ParseManifest(text, finding.manifest, finding.error)) {
    finding.kind = Finding::Kind::kFailed;
    return finding;
  }
  // A manifest older than the running program also counts as current: 9.08 against a running 9.10
  // gives kCurrent.
  finding.kind = CompareVersions(finding.manifest.version, currentVersion) > 0 ? Finding::Kind::kNewer
                                                                              : Finding::Kind::kCurrent;
  return finding;
}

std::string FindingText(const Finding& finding, const std::string& displayName, const std::string& currentVersion,
                        const std::string& downloadPage, bool asked) {
  switch (finding.kind) {
    // The one case that ignores `asked`: a newer version is announced even when the user did not
    // request the check.
    case Finding::Kind::kNewer: {
      const std::string& page = finding.manifest.downloadPage.empty() ? downloadPage : finding.manifest.downloadPage;
      std::string text = displayName + " " + finding.manifest.version + " is available; this is version " +
                         currentVersion + ".";
      if (!page.empty()) text += "\n\nDownload it from:\n" + page;
      return text;
    }
    case Finding::Kind::kCurrent:
      return asked ? displayName + " " + currentVersion + " is the latest version." : std::string();
    case Finding::Kind::kFailed:
      return asked ? "The update check failed.\n\n" + finding.error : std::string();
    case Finding::Kind::kNoSource:
      return asked ? std::string("No update source is set, so no update check was made.") : std::string();
  }
  return {};
}

}  // namespace tkr::updater
