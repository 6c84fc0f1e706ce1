#pragma once
// Protected secrets: the passwords users type into settings (PDF open
// passwords, mail and FTP passwords, the service account password).
//
// A secret is stored as "ENC1:" followed by base64 of a 12-byte nonce, the
// AES-256-GCM cipher text and its 16-byte tag. The key is 32 random bytes in
// $XDG_DATA_HOME/TarnwickRovadididi/secret.key (mode 0600, made on first
// use); it is read only when it is a regular file of this user that nobody
// else may read, in a folder nobody else may write. A value without the
// "ENC1:" prefix is a plain value from an older file: it is accepted as it
// is and stored protected on the next save.
//
// Every secret that passes through UnprotectSecret or ProtectSecret is
// remembered for the life of the process, so that MaskSecrets can hide it in
// any text bound for a log, trace, status line, mail or error message.
#include <string>
#include <string_view>

namespace tkr::secrets {

inline constexpr std::string_view kProtectedPrefix = "ENC1:";

struct SecretResult {
  bool ok = false;
  std::string value;  // the protected text (Protect) or the plain secret (Unprotect)
  std::string error;  // the reason, in the program's words, when !ok
  explicit operator bool() const { return ok; }
};

// The key file's path.
std::string KeyFilePath();

// "" stays "" (nothing to protect). The result holds no ";" and no line break.
// Makes the key when there is none, unless this process has met a stored
// value it could not read (see UnprotectSecret).
SecretResult ProtectSecret(std::string_view plain);

// A protected value is decrypted; a plain value is returned unchanged.
// Fails (with an empty value) when the key is missing, refused or another
// one, or the value was tampered with. Such a failure is remembered for the
// life of the process: the stored value may still be needed, so from then on
// ProtectSecret does not make a new key in place of a missing one (that
// would orphan every value protected with the old key); it fails instead.
// Callers keep such a value and write it back unchanged.
SecretResult UnprotectSecret(std::string_view stored);

bool IsProtected(std::string_view stored);

// Adds a secret to the process-wide set that MaskSecrets hides.
void RememberSecret(std::string_view plain);

// The one masking function for every sink: each remembered secret, and the
// password of any "scheme://user:password@host" form, becomes "********".
// An address's password is taken to run from the first ":" after "://" to
// the last "@" on its line, whatever characters it holds.
std::string MaskSecrets(std::string_view text);

// Only the password of "scheme://user:password@host" forms. For file names
// kept in logs that other processes look up: a remembered secret that merely
// occurs in a path ("report" in "/in/report.pdf") must not change the path,
// or the look-ups of processes that never saw that secret miss it.
std::string MaskAddressPasswords(std::string_view text);

}  // namespace tkr::secrets
