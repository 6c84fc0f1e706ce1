/*
 * Edits the service runner's settings file in place. Read keeps the file's lines in lines_ and
 * takes five values out of them by key and fixed column. Save copies those lines, rewrites the
 * ones that begin with a key and replaces the file in one step. Save therefore needs an earlier
 * Read that found lines, and without one it returns a message. A password that cannot be decrypted
 * waits in kept_ between the two calls, so that saving other fields does not lose it.
 */
#include "settings/service_setup.h"

#include <string_view>

#include "core/string_table.h"
#include "platform/core/atomic_file.h"
#include "platform/secrets/secrets.h"

namespace tkr::settings {

namespace {

// One more than kMaxLines (24): a file cut off here holds 25 lines in the table, which Save
// refuses, so a partly read file never overwrites the whole one.
constexpr std::size_t kMaxTableLines = 25;
// Lines are kept whole however long they are: a long command line split into
// two table lines, or cut on saving, would no longer be the runner's setting.
constexpr std::size_t kWholeLines = std::string::npos;

bool Begins(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// The rest of a line from a fixed position (after "Key = ").
std::string From(const std::string& line, std::size_t pos) { return line.size() > pos ? line.substr(pos) : ""; }

// Removes every quote, inner ones too, because Save puts its own pair around the value.
std::string NoQuotes(std::string s) {
  std::erase(s, '"');
  return s;
}

}  // namespace

ServiceSetupFile::ReadResult ServiceSetupFile::Read() {
  ReadResult r;
  lines_.clear();
  kept_ = {};
  std::string bytes;
  if (!ReadWholeFile(path_, bytes)) return r;
  std::string storedPassword;
  for (std::string& line : SplitLines(bytes, kWholeLines)) {
    // The columns count the key plus " = ": 15 + 3 = 18 for the two account keys, 11 + 3 = 14 and
    // 10 + 3 = 13 for the next two. A line spaced differently would give a shifted value.
    if (Begins(line, "AccountUsername")) r.fields.accountUsername = From(line, 18);
    else if (Begins(line, "AccountPassword")) storedPassword = From(line, 18);
    else if (Begins(line, "CommandLine")) r.fields.commandLine = From(line, 14);
    else if (Begins(line, "WorkingDir")) r.fields.workingDir = From(line, 13);
    else if (Begins(line, "UserInterface")) r.fields.showUserInterface = line.size() >= 19 && line.compare(16, 3, "Yes") == 0;
    // The move empties `line`, so it has to come after the fields are taken.
    lines_.push_back(std::move(line));
    if (lines_.size() == kMaxTableLines) {
      r.tooLong = true;
      break;
    }
  }
  r.fields.accountUsername = NoQuotes(r.fields.accountUsername);
  r.fields.commandLine = NoQuotes(r.fields.commandLine);
  r.fields.workingDir = NoQuotes(r.fields.workingDir);
  storedPassword = NoQuotes(storedPassword);
  if (!storedPassword.empty()) {
    secrets::SecretResult plain = secrets::UnprotectSecret(storedPassword);
    if (plain) {
      r.fields.accountPassword = plain.value;
    } else {
      // Kept and written back unchanged while the field stays as it is.
      kept_ = KeptSecret{storedPassword, ""};
      r.secretError = plain.error;
    }
  }
  return r;
}

std::string ServiceSetupFile::Save(const ServiceSetupFields& f) {
  if (lines_.empty() || lines_.size() > kMaxLines) return LoadString(str::kServiceIniReadError);
  std::string password;
  // After a failed decryption the field was left empty, so a still empty field writes the stored
  // text back, and a typed password is protected anew.
  if (kept_.Applies(f.accountPassword)) {
    password = kept_.stored;
  } else {
    secrets::SecretResult p = secrets::ProtectSecret(f.accountPassword);
    if (!p) return LoadString(str::kServiceIniUpdateError) + p.error;
    password = p.value;
  }
  // Work on a copy: lines_ changes only once the write has succeeded, so a failed save can be
  // repeated from the same lines.
  std::vector<std::string> out = lines_;
  // Only lines already present are rewritten; a key without a line in the file is not added.
  for (std::string& line : out) {
    if (Begins(line, "AccountUsername")) line = "AccountUsername = \"" + f.accountUsername + "\"";
    else if (Begins(line, "AccountPassword")) line = "AccountPassword = \"" + password + "\"";
    else if (Begins(line, "CommandLine"))
      line = Begins(f.commandLine, "R") ? "CommandLine = " + f.commandLine : "CommandLine = \"" + f.commandLine + "\"";
    else if (Begins(line, "WorkingDir"))
      line = Begins(f.workingDir, "R") ? "WorkingDir = REGISTRY" : "WorkingDir = \"" + f.workingDir + "\"";
    else if (Begins(line, "UserInterface")) line = std::string("UserInterface = ") + (f.showUserInterface ? "Yes" : "No");
  }
  std::string bytes;
  for (const auto& line : out) bytes += line + "\r\n";
  WriteResult w = WriteFileAtomic(path_, bytes, 0644);
  if (!w) return LoadString(str::kServiceIniUpdateError) + w.error;
  lines_ = std::move(out);
  return "";
}

}  // namespace tkr::settings
