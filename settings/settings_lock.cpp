/*
 * Keeps the settings lock in memory and moves it to and from its ini file. Load splits the file
 * into lines and tokens and fills the question, the stored answer and the area flags; Save writes
 * the same three back. SetAnswer and IsAnswerCorrect share one derivation, so both see the answer
 * in lower case. The flags have an effect only while an answer is stored: GetLockedAreas and
 * IsAreaLocked report 0 without one. Changes to the answer or the flags stay in memory until Save
 * is called.
 */
#include "settings/settings_lock.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/core/atomic_file.h"
#include "platform/secrets/secrets.h"

namespace tkr {

namespace {

constexpr std::string_view kHashPrefix = "PBKDF2:";
// Used for new hashes only. Each stored hash carries its own count, so changing this leaves
// existing answers valid.
constexpr int kIterations = 100000;
// ParseHash insists on these two lengths, so a hash stored with other sizes would no longer be
// recognised as one.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// The longest line the reader takes at once; a longer one goes on as the next.
constexpr std::size_t kMaxLine = 254;

std::string Base64(const unsigned char* data, std::size_t n) {
  // Four characters for every three bytes begun: 16 bytes give 24, 32 bytes give 44.
  // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
  std::string out(4 * ((n + 2) / 3), '\0');
  int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
  out.resize(len < 0 ? 0 : static_cast<std::size_t>(len));
  return out;
}

bool Unbase64(std::string_view text, std::size_t expected, std::vector<unsigned char>& out) {
  if (text.empty() || text.size() % 4) return false;
  out.assign(3 * text.size() / 4, 0);
  int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
  if (len < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes, so the padding is taken off by hand. A salt of
  // 24 characters decodes to 18 bytes, and its two "=" leave 16.
  std::size_t pad = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
  out.resize(static_cast<std::size_t>(len) - pad);
  return out.size() == expected;
}

// Goes through QString so that letters outside ASCII are lowered as well. Any change to this
// mapping would make stored hashes of affected answers stop matching.
std::string Lower(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

bool Derive(std::string_view plain, const unsigned char* salt, int iterations, unsigned char* out) {
  std::string lower = Lower(plain);
  return PKCS5_PBKDF2_HMAC(lower.data(), static_cast<int>(lower.size()), salt, static_cast<int>(kSaltBytes),
                           iterations, EVP_sha256(), static_cast<int>(kHashBytes), out) == 1;
}

// "PBKDF2:<iterations>:<salt>:<hash>", or "" when no random salt could be had.
std::string HashAnswer(std::string_view plain) {
  unsigned char salt[kSaltBytes];
  unsigned char hash[kHashBytes];
  if (RAND_bytes(salt, sizeof salt) != 1 || !Derive(plain, salt, kIterations, hash)) return "";
  return std::string(kHashPrefix) + std::to_string(kIterations) + ":" + Base64(salt, sizeof salt) + ":" +
         Base64(hash, sizeof hash);
}

struct ParsedHash {
  int iterations = 0;
  std::vector<unsigned char> salt, hash;
};

bool ParseHash(std::string_view stored, ParsedHash& p) {
  if (stored.substr(0, kHashPrefix.size()) != kHashPrefix) return false;
  stored.remove_prefix(kHashPrefix.size());
  auto a = stored.find(':');
  // A missing first colon carries over into b, so the one test below covers both separators.
  auto b = a == std::string_view::npos ? a : stored.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  std::string iter(stored.substr(0, a));
  // Nine digits at most: 999999999 still fits an int, so std::stoi cannot throw.
  if (iter.empty() || iter.size() > 9 || iter.find_first_not_of("0123456789") != std::string::npos) return false;
  p.iterations = std::stoi(iter);
  return p.iterations > 0 && Unbase64(stored.substr(a + 1, b - a - 1), kSaltBytes, p.salt) &&
         Unbase64(stored.substr(b + 1), kHashBytes, p.hash);
}

// The tokens of one line, split at ";" as the old reader did (empty tokens
// are skipped).
std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The step to end + 1 passes the line's size after the last token and ends the loop. "ANSWER;"
  // yields one token, which Load reads as an empty value.
  while (start <= line.size()) {
    std::size_t end = line.find(';', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) out.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Load and Save both walk this table, so the keys are part of the file format. The number of rows
// must equal kLockAreaCount: a row too few would leave a null key, which Load would then compare
// against.
const std::array<LockAreaInfo, kLockAreaCount>& LockAreas() {
  static const std::array<LockAreaInfo, kLockAreaCount> areas = {{
      {kLockAll, "SETALL", "All settings below"},
      {kLockGeneral, "SETGENERAL", "General Setup"},
      {kLockMonitor, "SETMONITOR", "Directory Monitor"},
      {kLockScheduler, "SETSCHEDULER", "Scheduler"},
      {kLockPrinter, "SETPRINTER", "Printer Setup"},
      {kLockBackup, "BACKUPOPTIONS", "Backup Options"},
      {kLockDefaultAddon, "DEFAULTADDON", "Default Addon Params"},
      {kLockDefaultProcessing, "DEFAULTPROCESSING", "Default Processing Params"},
      {kLockEmail, "EMAILOPTIONS", "Email Options"},
      {kLockLogOptions, "LOGOPTIONS", "Log Options"},
      {kLockService, "NTSERVICE", "NT Service Setup"},
      {kLockPrintTo, "PRINTTO", "Print to Setup's"},
      {kLockSeparator, "SEPARATORSETUP", "Separator Page Setup"},
      {kLockStartup, "STARTUPOPTIONS", "Startup Options"},
      {kLockZipRar, "ZIPRAROPTIONS", "ZIP/RAR Options"},
      {kLockAdobeReader, "ADOBEREADER", "Adobe Reader Associations"},
      {kLockReplication, "REPLICATEOPTIONS", "Replication Options"},
      {kLockProfiling, "PROFILINGSETUP", "Profiling Setup"},
      {kLockColorSplit, "COLORSPLITPRINTERS", "Color Split Printers"},
      {kLockConversion, "CONVERSIONSETTINGS", "Conversion Settings"},
      {kLockPdfPrint, "PDFPRINTSETTINGS", "PDF Print Settings"},
  }};
  return areas;
}

SettingsLock::SettingsLock(std::string path) : path_(std::move(path)) {}

void SettingsLock::Load() {
  // Cleared before the file is opened, so a failed read leaves no area locked.
  flags_ = 0;
  const std::string path = path_.empty() ? SettingsFile("password.ini") : path_;
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view whole(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    while (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    do {
      // A line of 600 bytes is handled as pieces of 254, 254 and 92, each split into tokens on its
      // own. An answer line with a fresh hash takes 90 bytes and fits in one piece.
      std::string_view line = whole.substr(0, kMaxLine);
      whole.remove_prefix(line.size());
      std::vector<std::string> tokens = Tokens(line);
      // In a do-while loop, continue jumps to the condition, so the rest of a long line is still
      // handled.
      if (tokens.empty()) continue;
      const std::string& key = tokens[0];
      std::string value = tokens.size() > 1 ? tokens[1] : "";
      if (key == "QUESTION") {
        question = value;
      } else if (key == "ANSWER") {
        answerError_.clear();
        ParsedHash parsed;
        // Only the form is checked here; the parsed parts are dropped and the text is kept as it
        // stands.
        if (value.empty() || ParseHash(value, parsed)) {
          stored_ = value;
        } else {
          // An answer of an older file: readable now, stored as a hash on
          // the next save.
          auto plain = secrets::UnprotectSecret(value);
          // If the value cannot be read or hashed it is kept raw, so the next Save writes it back
          // unchanged. HasAnswer then stays true, and the areas remain locked.
          if (!plain || !SetAnswer(plain.value)) stored_ = value;
          if (!plain) answerError_ = "The settings password cannot be read: " + plain.error;
        }
      } else {
        for (const auto& area : LockAreas())
          if (key == area.key) flags_ |= area.bit;
      }
    } while (!whole.empty());
  }
}

std::string SettingsLock::Save() {
  if (g_NoConfigs) return "";
  const std::string path = path_.empty() ? SettingsFile("password.ini") : path_;
  std::string text = "QUESTION;" + question + "\r\nANSWER;" + stored_ + "\r\n";
  for (const auto& area : LockAreas())
    if (flags_ & area.bit) text += std::string(area.key) + "\r\n";
  // Only the owner may read even the hash.
  WriteResult r = WriteFileAtomic(path, text, 0600);
  return r ? "" : r.error;
}

bool SettingsLock::SetAnswer(std::string_view plain) {
  // The new hash is complete before stored_ is touched, which is how a failure keeps the old
  // answer.
  std::string hashed = plain.empty() ? "" : HashAnswer(plain);
  if (!plain.empty() && hashed.empty()) return false;
  stored_ = std::move(hashed);
  answerError_.clear();
  return true;
}

bool SettingsLock::IsAnswerCorrect(std::string_view typed) const {
  ParsedHash p;
  // With no stored answer only an empty input is correct. A stored text that is not a hash matches
  // nothing.
  if (!ParseHash(stored_, p)) return stored_.empty() && typed.empty();
  unsigned char hash[kHashBytes];
  if (!Derive(typed, p.salt.data(), p.iterations, hash)) return false;
  // The comparison takes the same time wherever the first difference lies.
  return CRYPTO_memcmp(hash, p.hash.data(), kHashBytes) == 0;
}

int SettingsLock::GetLockedAreas() const {
  if (!HasAnswer()) return 0;
  if (flags_ & kLockAll) return 1;
  return flags_;
}

int SettingsLock::IsAreaLocked(int bit) const {
  if (!HasAnswer()) return 0;
  // The result is 1 here whatever bit was asked for, so callers should test for non-zero and not
  // for equality with the bit.
  if (flags_ & kLockAll) return 1;
  return (flags_ & bit) ? bit : 0;
}

// Reports the bare flag, whether or not an answer is stored and without regard to kLockAll.
bool SettingsLock::Flag(int bit) const { return (flags_ & bit) != 0; }

void SettingsLock::SetFlag(int bit, bool on) {
  if (on)
    flags_ |= bit;
  else
    flags_ &= ~bit;
}

}  // namespace tkr
