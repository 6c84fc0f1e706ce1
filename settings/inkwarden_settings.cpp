/*
 * Copies printer options from a settings file into the registry and reads or writes the few
 * registry values that go with them. Loading handles one line at a time: Tokens splits it into
 * name and value, kOptions decides whether the name is accepted, and passwords are protected
 * before they are written. A value that fails does not stop the lines after it, so a load that
 * returns false may still have stored others.
 */
#include "settings/inkwarden_settings.h"

#include <array>
#include <fstream>
#include <string_view>

#include "platform/registry/registry_key.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"

namespace tkr {

namespace {

// A name missing from this table is never written, and the match is exact and with case. The size
// is written out, so adding a name means raising the count as well.
constexpr std::array<std::string_view, 38> kOptions = {
    "Quality",          "SaveAs",           "AfterCreation",    "SaveToPath",        "AdvAskOverwrite",
    "AdvAppend",        "AdvPrefixFilename", "AdvPostfixFilename", "AdvOpenDefaultPDF", "AdvAutoRotatePages",
    "AdvPdfVersion",    "AdvPdfResolution", "AdvZoom",          "AdvTKRFilename",    "AdvFixedFilename",
    "SecPermCopy",      "SecAlwaysUse",     "SecPermText",      "SecPermChanges",    "SecPermPrinting",
    "SecOpenPassword",  "SecPermPassword",  "DocAlwaysUse",     "DocAuthor",         "DocKeywords",
    "DocSubject",       "DocTitle",         "ColorConvert",     "ColorDownSample",   "Compression",
    "ColorFromPPI",     "ColorToPPI",       "GreyDownSample",   "MonoDownSample",    "GreyFromPPI",
    "GreyToPPI",        "MonoFromPPI",      "MonoToPPI"};

// A line's first two tokens between ";" (empty tokens skipped).
std::pair<std::string, std::string> Tokens(const std::string& line) {
  // Runs of separators count as one, so "Quality;;300" gives "Quality" and "300", and a third
  // token is never read. A carriage return is a separator too, which keeps it out of the value
  // when the file has Windows line ends.
  std::string tokens[2];
  int n = 0;
  size_t i = 0;
  while (n < 2 && i < line.size()) {
    while (i < line.size() && (line[i] == ';' || line[i] == '\r' || line[i] == '\n')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ';' && line[i] != '\r' && line[i] != '\n') ++i;
    // The test keeps separators at the end of a line from producing an empty token; a token not
    // found stays "".
    if (i > start) tokens[n++] = line.substr(start, i - start);
  }
  return {tokens[0], tokens[1]};
}

bool IsPassword(std::string_view name) { return name == "SecOpenPassword" || name == "SecPermPassword"; }

}  // namespace

std::string GetInkwardenPrintFilename() {
  RegistryKey key;
  std::string name;
  if (!key.Open(kInkwardenKey)) return {};
  key.ReadString("TKRPrintFilename", name);
  return name;
}

bool SetInkwardenPrintFilename(const std::string& fileName) {
  RegistryKey key;
  if (!key.Create(kInkwardenKey)) return false;
  key.WriteString("TKRPrintFilename", fileName);
  return true;
}

bool InkwardenProLoadSettings(const std::string& pppPath, std::string* why) {
  std::ifstream in(pppPath, std::ios::binary);
  if (!in) {
    if (why) *why = "can't open " + pppPath;
    return false;
  }
  RegistryKey key;
  // Created only after the file has opened, so a wrong path leaves the registry untouched.
  if (!key.Create(kInkwardenProKey)) {
    if (why) *why = "can't open the registry key " + std::string(kInkwardenProKey);
    return false;
  }
  bool ok = true;
  for (std::string line; std::getline(in, line);) {
    // Lines are read 255 characters at most; the rest of a longer line is
    // dropped rather than read as a line of its own.
    if (line.size() > 254) line.resize(254);
    auto [name, value] = Tokens(line);
    if (name.empty()) continue;
    bool known = false;
    for (std::string_view option : kOptions) known = known || option == name;
    if (!known) continue;
    // An empty password skips protection and is written as empty text.
    if (IsPassword(name) && !value.empty()) {
      secrets::SecretResult protectedValue = secrets::ProtectSecret(value);
      if (!protectedValue) {
        ok = false;
        if (why) *why = name + " was not stored: " + protectedValue.error;
        // Without this the password would go on to WriteString in its readable form.
        continue;
      }
      value = protectedValue.value;
    }
    if (!key.WriteString(name, value)) {
      ok = false;
      // A later failure replaces the reason of an earlier one, so `why` tells of the last value
      // that failed.
      if (why) *why = name + " could not be stored in the registry";
    }
  }
  return ok;
}

std::string GetAppPath() {
  registry::RegistryStore store;
  // The entry is read only when the store reports itself usable; otherwise the result is "".
  return store.Ok() ? registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe") : std::string();
}

}  // namespace tkr
