/*
 * Reads and writes the "KEY;value" settings files. On the way in, ReadSettingsFile loads the
 * bytes, SplitLines cuts them into limited pieces and ParseLine splits one piece at its
 * semicolons. On the way out, a SettingsWriter collects the text in memory and SaveSettingsFile
 * replaces the file with it. Secrets pass through ReadSecret and SettingsWriter::Secret, which
 * share a KeptSecret so that an undecryptable value survives a save.
 */
#include "settings/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "core/mode_flags.h"
#include "core/program.h"
#include "core/text.h"
#include "platform/core/atomic_file.h"
#include "platform/core/input_file.h"
#include "platform/secrets/secrets.h"
#include "core/message_box.h"

namespace tkr::settings {

std::vector<std::string> SplitLines(std::string_view bytes, std::size_t limit) {
  std::vector<std::string> lines;
  // A limit of 0 would never advance the cutting loop below.
  if (limit == 0) limit = 1;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t nl = bytes.find('\n', start);
    bool terminated = nl != std::string_view::npos;
    std::size_t end = terminated ? nl : bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      lines.emplace_back();
    } else {
      // With limit 254, a line of 600 characters gives pieces of 254, 254 and 92. With npos as the
      // limit the loop runs once and the line stays whole.
      for (std::size_t pos = 0; pos < line.size(); pos += limit) lines.emplace_back(line.substr(pos, limit));
      // A terminated line of 508 characters at limit 254 gives two full pieces and an empty one;
      // the same line at the end of the file without "\n" gives only the two.
      if (terminated && line.size() % limit == 0) lines.emplace_back();
    }
    start = terminated ? nl + 1 : bytes.size();
  }
  return lines;
}

SettingsText ReadSettingsFile(const std::string& path, std::size_t limit) {
  SettingsText result;
  struct stat st {};
  // Tested before opening, since opening a FIFO can block. stat follows links, so a link to a
  // plain file passes.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    result.status = ReadStatus::Unreadable;
    result.error = "Can't read " + path + ": not a plain file";
    return result;
  }
  InputFile in(path);
  if (!in) {
    // Saved at once, because the stat below may overwrite errno.
    int err = errno;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    result.status = exists ? ReadStatus::Unreadable : ReadStatus::Missing;
    result.error = "Can't open " + path + ": " + std::strerror(exists ? err : ENOENT);
    return result;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file is no error: it ends as Read with no lines.
  if (in.bad()) {
    result.status = ReadStatus::Unreadable;
    result.error = "Can't read " + path;
    return result;
  }
  result.status = ReadStatus::Read;
  result.lines = SplitLines(ss.str(), limit);
  return result;
}

int SettingsLine::IntValue(std::size_t i) const { return ToInt(Value(i)); }

SettingsLine ParseLine(std::string_view line) {
  SettingsLine out;
  std::size_t semi = line.find(';');
  out.key = std::string(line.substr(0, semi));
  // "KEY;3;abc" gives the values "3" and "abc". "KEY;3;" keeps its empty second value, so a
  // cleared field of a row is still seen as a field.
  while (semi != std::string_view::npos) {
    std::size_t start = semi + 1;
    semi = line.find(';', start);
    out.values.emplace_back(line.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
  }
  // "KEY;" has an empty value piece: treat it as no value, as a tokenising
  // reader would.
  if (out.values.size() == 1 && out.values[0].empty()) out.values.clear();
  return out;
}

namespace {
// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t Utf8Length(std::string_view t, std::size_t i) {
  // The lead byte's high bits give the length: 0xC2 starts two bytes, while 0xA6 is a continuation
  // byte and gives 0 when it stands first.
  unsigned char c = static_cast<unsigned char>(t[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}
}  // namespace

std::string AcceptLoneListSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = Utf8Length(text, i);
    // Whole sequences are copied together, so the 0xA6 inside an existing C2 A6 pair is not
    // expanded again.
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      if (static_cast<unsigned char>(text[i]) == 0xA6)
        out.append(kListSeparator);
      else
        out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> SplitListElements(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Empty elements between separators are kept, so the positions of parallel lists still match:
  // with "|" for the separator, "a||b" gives "a", "" and "b", and "a|" gives only "a".
  while (start < text.size()) {
    std::size_t at = text.find(kListSeparator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + kListSeparator.size();
  }
  return out;
}

void SettingsWriter::Line(std::string_view text) {
  bytes_ += OneLine(text, ' ');
  bytes_ += "\r\n";
}

void SettingsWriter::Flag(std::string_view key, bool on) {
  if (on) Line(key);
}

void SettingsWriter::Value(std::string_view key, std::string_view value) {
  Line(std::string(key) + ";" + std::string(value));
}

void SettingsWriter::Int(std::string_view key, long long value) { Value(key, std::to_string(value)); }

void SettingsWriter::RowValue(std::string_view key, int row, std::string_view value) {
  Line(std::string(key) + ";" + std::to_string(row) + ";" + std::string(value));
}

void SettingsWriter::Secret(std::string_view key, std::string_view plain, const KeptSecret& kept) {
  // Comes before protecting, so a kept secret does not mark the writer failed.
  if (kept.Applies(plain)) {
    Value(key, kept.stored);
    return;
  }
  auto protectedForm = secrets::ProtectSecret(plain);
  if (!protectedForm) {
    // The first reason is kept. The line is left out, so the text is incomplete, and Failed()
    // stops SaveSettingsFile from writing it.
    if (error_.empty()) error_ = protectedForm.error;
    return;
  }
  Value(key, protectedForm.value);
}

std::string ReadSecret(const std::string& file, std::string_view stored, std::string& plain, KeptSecret& kept) {
  auto result = secrets::UnprotectSecret(stored);
  if (result) {
    plain = std::move(result.value);
    kept = {};
    return {};
  }
  // `plain` is still untouched here; its present value is what Applies later compares with the
  // field.
  kept = KeptSecret{std::string(stored), plain};
  // Records are reloaded often (the PDF settings before every PDF row): one
  // notice per file, value and reason is enough.
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    // The lock covers only the set and is released before the message is shown, so an open box
    // does not hold up other threads reading secrets.
    std::lock_guard lock(mutex);
    if (!reported.insert(file + '\n' + std::string(stored) + '\n' + result.error).second) return result.error;
  }
  ui::MessageRequest request;
  request.text = "A password stored in " + file + " is kept unchanged but cannot be used. " + result.error;
  request.buttons = ui::Buttons::Ok;
  request.icon = ui::Icon::Warning;
  ui::ShowMessage(request);
  return result.error;
}

bool SettingsWritesOff() { return g_NoConfigs != 0; }

SaveResult SaveSettingsFile(const std::string& path, const SettingsWriter& writer,
                            const std::string& failureMessage, FailureNotice notice) {
  SaveResult result;
  // Tested before the writer's state: with writes off, even a failed writer gives WritesOff, which
  // counts as Ok.
  if (SettingsWritesOff()) {
    result.outcome = SaveResult::WritesOff;
    return result;
  }
  if (writer.Failed()) {
    result.error = writer.Error();
  } else {
    WriteResult written = WriteFileAtomic(path, writer.Bytes(), 0600);
    if (written) {
      result.outcome = SaveResult::Written;
      return result;
    }
    result.error = written.error;
  }
  result.outcome = SaveResult::Failed;
  // The notice decides only whether a box appears; the caller gets the outcome and the reason
  // either way.
  if (notice == FailureNotice::ShowUnlessService && !g_ServiceMode) {
    ui::MessageRequest request;
    request.text = failureMessage;
    request.caption = ProgramCaption();
    request.buttons = ui::Buttons::Ok;
    request.icon = ui::Icon::Warning;
    ui::ShowMessage(request);
  }
  return result;
}

}  // namespace tkr::settings
