#pragma once
// What the updater library decides: it reads a small manifest (the newest
// version and its download page) from an https:// address, with the peer's
// certificate verified, or from a local file, and compares that version with
// the running one. It downloads and installs nothing.
//
// The manifest is text, one "name=value" a line:
//   version=9.08
//   download=https://www.example.com/download/
// Blank lines and lines starting with "#" are passed over; names are taken
// without regard to letter case.
#include <string>
#include <string_view>

namespace tkr::updater {

struct Manifest {
  std::string version;
  std::string downloadPage;  // may be empty
};

// The manifest's fields; false (and `error`) when it names no version.
bool ParseManifest(std::string_view text, Manifest& out, std::string& error);

// Dotted versions compared part by part as numbers ("9.10" > "9.08");
// a missing part counts as 0. <0, 0, >0 like strcmp.
int CompareVersions(std::string_view a, std::string_view b);

// The manifest's text from `source`: "https://..." (no redirects, the
// certificate and host name verified), a local file given by its absolute
// path or as "file:///..."; any other source is refused. At most 64 KiB.
bool ReadManifestText(const std::string& source, std::string& text, std::string& error);

struct Finding {
  enum class Kind { kNoSource, kNewer, kCurrent, kFailed };
  Kind kind = Kind::kNoSource;
  Manifest manifest;
  std::string error;  // kFailed: why, in the program's words
};

// The whole check: an empty source means no check.
Finding CheckForUpdate(const std::string& source, const std::string& currentVersion);

// The text a person is shown for a finding (empty for no source when the
// user did not ask). `downloadPage` is used when the manifest names none.
std::string FindingText(const Finding& finding, const std::string& displayName, const std::string& currentVersion,
                        const std::string& downloadPage, bool asked);

// The registry value that names the manifest.
inline constexpr const char* kUpdateSourceValue = "AdvUpdateSource";

}  // namespace tkr::updater
