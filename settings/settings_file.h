#pragma once
// The one reader and writer of the settings text files (general_setup.ini,
// misc.ini, pdfprintsettings.ini, ...).
//
// Format: one line per value, each ending "\r\n".
//   KEY            a flag that is on (a flag that is off has no line)
//   KEY;value      a value
//   KEY;row;value  one field of a list record, the row counted from 0
// Values cannot hold ";" (a reader cuts them there) nor line breaks (the
// writer turns those into blanks, so a value can never start a line of its
// own).
//
// Reading: every reader has a line limit (254, 511, 4094 or 16382
// characters); a longer line is taken in pieces of at most that many
// characters, as if read with fgets into a buffer one byte larger. Line ends
// "\n", "\r\n" and "\r\r\n" are all accepted and removed.
//
// Writing: a whole file is rewritten at once through WriteFileAtomic, so a
// failed save leaves the old file byte-identical. While settings writes are
// off (worker processes, the "noconfigs" file, the "nologs.control"
// directive item) nothing is written. A failed save shows its message
// unless the program runs as a service.
#include "platform/core/numbers.h"
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::settings {

// Line limits, in characters per piece.
inline constexpr std::size_t kLineLimitSmall = 254;        // general_setup.ini and the small files
inline constexpr std::size_t kLineLimitMisc = 511;         // misc.ini
inline constexpr std::size_t kLineLimitLarge = 4094;       // default_addon_setup.ini, branding.ini, ...
inline constexpr std::size_t kLineLimitProcessing = 16382; // default_processing_setup.ini

// The file's bytes as lines (line ends removed), a longer line cut into
// pieces of `limit` characters. A line of exactly a multiple of `limit`
// characters is followed by an empty piece, as fgets would return.
std::vector<std::string> SplitLines(std::string_view bytes, std::size_t limit);

enum class ReadStatus { Read, Missing, Unreadable };

struct SettingsText {
  ReadStatus status = ReadStatus::Missing;
  std::vector<std::string> lines;
  std::string error;  // why it could not be read
  bool Read() const { return status == ReadStatus::Read; }
};

// Reads a settings file into lines (see SplitLines).
SettingsText ReadSettingsFile(const std::string& path, std::size_t limit);

// One line split at ";".
struct SettingsLine {
  std::string key;                  // the text before the first ";" (the whole line for a bare key)
  std::vector<std::string> values;  // the pieces after it

  bool HasValue(std::size_t i = 0) const { return i < values.size() && !values[i].empty(); }
  std::string Value(std::size_t i = 0) const { return i < values.size() ? values[i] : std::string(); }
  int IntValue(std::size_t i = 0) const;
};

SettingsLine ParseLine(std::string_view line);

// Numbers are read like the C library's atoi (see platform/core/numbers.h).
using tkr::ToInt;

// The separator between the elements of a list value (profiles, quick jobs):
// the character U+00A6, written as its UTF-8 bytes.
inline constexpr std::string_view kListSeparator = "\xC2\xA6";
// A value read from a file: a lone 0xA6 byte (the separator as older files
// wrote it) becomes kListSeparator; valid UTF-8 is left as it is.
std::string AcceptLoneListSeparators(std::string_view text);
// The elements of a list value (after AcceptLoneListSeparators); none after
// the last separator.
std::vector<std::string> SplitListElements(std::string_view text);

// A stored secret that could not be decrypted when its file was read (the key
// missing, refused, or another one). The record keeps its stored text, and a
// save writes that back unchanged for as long as the password field holds
// what it held then, so the value outlives the trouble; a password typed
// since replaces it.
struct KeptSecret {
  std::string stored;       // "" when nothing is kept
  std::string plainAtLoad;  // the field's value when the stored text was kept
  bool Applies(std::string_view plain) const { return !stored.empty() && plain == plainAtLoad; }
};

// Takes a stored secret from `file` into `plain` and clears `kept`. When it
// cannot be decrypted, `plain` keeps its value, `kept` holds the stored text,
// the failure is shown (or logged when silent; once per process for the same
// file, value and reason) and its reason returned; "" when the secret was
// read.
std::string ReadSecret(const std::string& file, std::string_view stored, std::string& plain, KeptSecret& kept);

// Builds a settings file's text, line by line.
class SettingsWriter {
 public:
  void Flag(std::string_view key, bool on);                          // "KEY" when on
  void Value(std::string_view key, std::string_view value);          // "KEY;value"
  void Int(std::string_view key, long long value);                   // "KEY;123"
  void RowValue(std::string_view key, int row, std::string_view value);  // "KEY;row;value"
  // "KEY;" and the protected form of the secret ("KEY;" alone when empty).
  // When the secret cannot be protected the writer is marked failed and
  // SaveSettingsFile refuses to write: a password is never stored in the clear.
  // When `kept` applies to `plain`, its stored text is written unchanged.
  void Secret(std::string_view key, std::string_view plain, const KeptSecret& kept = {});
  // A line exactly as given (line breaks inside turned into blanks).
  void Line(std::string_view text);

  const std::string& Bytes() const { return bytes_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  std::string bytes_;
  std::string error_;
};

// The writes-off gate: g_NoConfigs of the mode flags (workers, the
// "noconfigs" file that the process entry looks for, the "nologs.control"
// directive item).
bool SettingsWritesOff();

enum class FailureNotice {
  ShowUnlessService,  // the message box, except in service mode
  Never,              // the caller reports the failure itself
};

struct SaveResult {
  enum Outcome { Written, WritesOff, Failed };
  Outcome outcome = Failed;
  std::string error;  // the reason when Failed
  bool Ok() const { return outcome != Failed; }
};

// Replaces the file with the writer's text (new files get mode 0600). With
// settings writes off nothing is written and the result is WritesOff. On a
// failure the old file is untouched and `failureMessage` is shown as the
// notice says.
SaveResult SaveSettingsFile(const std::string& path, const SettingsWriter& writer,
                            const std::string& failureMessage,
                            FailureNotice notice = FailureNotice::ShowUnlessService);

}  // namespace tkr::settings
