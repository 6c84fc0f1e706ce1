#include "platform/secrets/secrets.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/paths.h"

namespace tkr::secrets {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Binds the cipher text to its purpose, so a blob made for something else
// does not decrypt here.
constexpr std::string_view kAad = "Tarnwick Rovadididi secret v1";

using Key = std::array<unsigned char, kKeySize>;

std::mutex g_mutex;
// Longest first, so a secret that contains another is masked whole.
struct LongestFirst {
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  }
};
std::set<std::string, LongestFirst> g_remembered;

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  out.assign(3 * text.size() / 4 + 1, 0);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding bytes as data.
  if (text.size() >= 1 && text[text.size() - 1] == '=') --len;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
  out.resize(len);
  return true;
}

// A protected value that could not be decrypted was met in this process: the
// key it needs may only be missing for now (moved, another data folder), so
// no new key may be made over it.
bool g_unreadableSeen = false;

// Reads the key file; refuses a link, a FIFO or other special file, another
// user's file, one that others may read, and one in a folder others may
// write. Returns "" on success, else the reason.
std::string ReadKeyFile(const std::string& path, Key& key, bool& missing) {
  missing = false;
  std::string folder = paths::UserDataFolder();
  struct stat fst {};
  if (lstat(folder.c_str(), &fst) != 0 && errno == ENOENT) {
    missing = true;
    return "missing";
  }
  if (std::string why = paths::CheckPrivateFolder(folder); !why.empty())
    return "The secret key folder is not safe to use: " + why;
  // Non-blocking, so that a FIFO put in the key's place cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return "missing";
    }
    return "The secret key file " + path + " cannot be opened: " + std::strerror(errno);
  }
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "The secret key file " + path + " is not a regular file.";
  } else if (st.st_uid != geteuid()) {
    why = "The secret key file " + path + " belongs to another user.";
  } else if (st.st_mode & 077) {
    why = "The secret key file " + path + " may be read by other users.";
  } else if (st.st_size != static_cast<off_t>(kKeySize) ||
             ::read(fd, key.data(), kKeySize) != static_cast<ssize_t>(kKeySize)) {
    why = "The secret key file " + path + " is damaged.";
  }
  ::close(fd);
  return why;
}

// The folder's entry for a newly linked file reaches the disk.
bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Makes a new key file. Two processes may race here: each writes its own
// temporary file and links it into place; the loser reads the winner's key.
std::string CreateKeyFile(const std::string& path, Key& key) {
  std::string folder = paths::UserDataFolder();
  std::string why = paths::EnsurePrivateFolder(folder);
  if (!why.empty()) return "The secret key folder is not safe to use: " + why;
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return "The secret key file " + path + " cannot be created: " + std::strerror(errno);
  std::string tmp(buf.data());
  Key fresh{};
  bool ok = RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) == 1 && fchmod(fd, 0600) == 0 &&
            ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::fill(fresh.begin(), fresh.end(), 0);
  if (!ok) {
    ::unlink(tmp.c_str());
    return "The secret key file " + path + " cannot be written.";
  }
  int rc = ::link(tmp.c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST)
    return "The secret key file " + path + " cannot be created: " + std::strerror(err);
  if (!SyncFolder(folder)) return "The secret key file " + path + " cannot be made lasting: " + std::strerror(errno);
  bool missing = false;
  return ReadKeyFile(path, key, missing);
}

std::string LoadKey(Key& key, bool create) {
  std::string path = KeyFilePath();
  bool missing = false;
  std::string why = ReadKeyFile(path, key, missing);
  if (why.empty()) return {};
  if (!missing) return why;
  bool unreadableSeen = false;
  {
    std::lock_guard lock(g_mutex);
    unreadableSeen = g_unreadableSeen;
  }
  if (create && !unreadableSeen) return CreateKeyFile(path, key);
  if (create)
    return "The secret key file " + path +
           " is missing, and stored passwords were protected with it: no new key is made over them. "
           "Put the key file back to save passwords again.";
  return "The secret key file " + path + " is missing, so a stored password cannot be read.";
}

void RememberLocked(std::string_view plain) {
  if (!plain.empty()) g_remembered.emplace(plain);
}

}  // namespace

std::string KeyFilePath() { return paths::UserDataFolder() + "/secret.key"; }

bool IsProtected(std::string_view stored) { return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix; }

void RememberSecret(std::string_view plain) {
  std::lock_guard lock(g_mutex);
  RememberLocked(plain);
}

SecretResult ProtectSecret(std::string_view plain) {
  if (plain.empty()) return {true, {}, {}};
  RememberSecret(plain);
  Key key{};
  if (std::string why = LoadKey(key, true); !why.empty()) return {false, {}, why};

  std::vector<unsigned char> blob(kNonceSize + plain.size() + kTagSize);
  if (RAND_bytes(blob.data(), static_cast<int>(kNonceSize)) != 1) return {false, {}, "No random bytes."};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), blob.data()) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.data()),
                              static_cast<int>(kAad.size())) == 1 &&
            EVP_EncryptUpdate(ctx, blob.data() + kNonceSize, &len,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, blob.data() + kNonceSize + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                blob.data() + kNonceSize + plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  std::fill(key.begin(), key.end(), 0);
  if (!ok) return {false, {}, "A password could not be protected."};
  return {true, std::string(kProtectedPrefix) + Base64Encode(blob), {}};
}

SecretResult UnprotectSecret(std::string_view stored) {
  if (!IsProtected(stored)) {
    RememberSecret(stored);
    return {true, std::string(stored), {}};
  }
  auto unreadable = [](std::string why) {
    std::lock_guard lock(g_mutex);
    g_unreadableSeen = true;
    return SecretResult{false, {}, std::move(why)};
  };
  std::vector<unsigned char> blob;
  if (!Base64Decode(stored.substr(kProtectedPrefix.size()), blob) || blob.size() < kNonceSize + kTagSize)
    return unreadable("A stored password is damaged.");
  Key key{};
  if (std::string why = LoadKey(key, false); !why.empty()) return unreadable(why);

  std::size_t textLen = blob.size() - kNonceSize - kTagSize;
  std::string plain(textLen, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), blob.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.data()),
                              static_cast<int>(kAad.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              blob.data() + kNonceSize, static_cast<int>(textLen)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                blob.data() + kNonceSize + textLen) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  std::fill(key.begin(), key.end(), 0);
  if (!ok) return unreadable("A stored password cannot be read with this user's key " + KeyFilePath() + ".");
  RememberSecret(plain);
  return {true, std::move(plain), {}};
}

namespace {
constexpr std::string_view kMask = "********";
}  // namespace

// A password may hold any character but a line break (blanks, "/", quotes,
// "<", ">", "@", ":"), so nothing inside it can mark its end: it runs from
// the first ":" after "://" to the last "@" on that line. When the line
// holds a later "@" this hides more than the password, never less. A ":"
// after a "/" belongs to a path, not to a user name.
std::string MaskAddressPasswords(std::string_view text) {
  std::string out(text);
  std::size_t from = 0;
  while ((from = out.find("://", from)) != std::string::npos) {
    std::size_t start = from + 3;
    std::size_t lineEnd = std::min(out.find_first_of("\r\n", start), out.size());
    std::size_t colon = out.find_first_of(":/", start);
    std::size_t at = lineEnd > start ? out.rfind('@', lineEnd - 1) : std::string::npos;
    if (colon < lineEnd && out[colon] == ':' && at != std::string::npos && at > colon) {
      out.replace(colon + 1, at - colon - 1, kMask);
      from = colon + 1 + kMask.size() + 1;
    } else {
      from = start;
    }
  }
  return out;
}

std::string MaskSecrets(std::string_view text) {
  std::string out = MaskAddressPasswords(text);
  std::lock_guard lock(g_mutex);
  for (const std::string& secret : g_remembered) {
    std::size_t pos = 0;
    while ((pos = out.find(secret, pos)) != std::string::npos) {
      out.replace(pos, secret.size(), kMask);
      pos += kMask.size();
    }
  }
  return out;
}

}  // namespace tkr::secrets
