#pragma once
// The settings lock: a question and an answer that guard chosen groups of
// settings, kept in "password.ini" in the settings folder.
//
// The file holds "QUESTION;" and the question, "ANSWER;" and the stored
// answer, then one bare key line per locked area in the order of LockAreas().
// The answer is never stored readable: it is a salted PBKDF2-HMAC-SHA256 hash
// of its lower-case form, so letter case does not count. An answer of an older
// file (plain, or in the protected secret form) is accepted and stored as a
// hash on the next save.
#include <array>
#include <string>
#include <string_view>

namespace tkr {

// The areas, as bits. kLockAll stands for every area.
enum LockArea : int {
  kLockAll = 0x1,
  kLockGeneral = 0x2,
  kLockMonitor = 0x4,
  kLockScheduler = 0x8,
  kLockPrinter = 0x10,
  kLockBackup = 0x20,
  kLockDefaultAddon = 0x40,
  kLockDefaultProcessing = 0x80,
  kLockEmail = 0x100,
  kLockLogOptions = 0x200,
  kLockService = 0x400,
  kLockPrintTo = 0x800,
  kLockSeparator = 0x1000,
  kLockStartup = 0x2000,
  kLockZipRar = 0x4000,
  kLockAdobeReader = 0x8000,
  kLockReplication = 0x10000,
  kLockProfiling = 0x20000,
  kLockColorSplit = 0x40000,
  kLockConversion = 0x80000,
  kLockPdfPrint = 0x100000,
};

struct LockAreaInfo {
  int bit;
  const char* key;    // the line in password.ini
  const char* label;  // the check box of the "Password Protect Settings" dialog
};
inline constexpr int kLockAreaCount = 21;
// In the order of the file's lines and of the bits.
const std::array<LockAreaInfo, kLockAreaCount>& LockAreas();

class SettingsLock {
 public:
  // "" means "password.ini" in the settings folder.
  explicit SettingsLock(std::string path = "");

  // Reads the file; a missing or unreadable one locks nothing. The question
  // and the answer keep their values when the file does not name them.
  void Load();
  // Writes the file whole (or leaves the old one as it was); "" when written
  // or when settings writes are off, else the reason. The lock in memory is in
  // force either way.
  std::string Save();

  // True when the typed answer equals the stored one, letter case aside.
  bool IsAnswerCorrect(std::string_view typed) const;
  // 0 with no answer; 1 with everything locked; else the sum of the locked
  // areas' bits.
  int GetLockedAreas() const;
  // 0 with no answer; 1 with everything locked; `bit` when that area is
  // locked; else 0.
  int IsAreaLocked(int bit) const;

  bool HasAnswer() const { return !stored_.empty(); }
  // A new answer ("" removes it). False, with the old answer kept, when no
  // random salt could be had.
  bool SetAnswer(std::string_view plain);

  bool Flag(int bit) const;
  void SetFlag(int bit, bool on);

  // Why a stored answer could not be read ("" when it could); such an answer
  // is kept as it stands and no typed answer matches it.
  const std::string& AnswerError() const { return answerError_; }
  // The answer as the file holds it (tests).
  const std::string& StoredAnswer() const { return stored_; }

  std::string question;

 private:
  std::string path_;
  int flags_ = 0;
  std::string stored_;  // the hash, or an older answer that could not be read
  std::string answerError_;
};

}  // namespace tkr
