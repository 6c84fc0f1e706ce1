#include "documents/pdf/pdf_crypt.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "documents/pdf/pdf_exception.h"

namespace tkr {

namespace {

// The bytes a password of fewer than 32 bytes is filled up with.
const unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Digests and ciphers fetched once: fetching them for every call would cost
// more than the many small hashes of a key derivation themselves.
struct Algorithms {
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  EVP_MD* sha384 = EVP_MD_fetch(nullptr, "SHA2-384", nullptr);
  EVP_MD* sha512 = EVP_MD_fetch(nullptr, "SHA2-512", nullptr);
  EVP_CIPHER* aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  EVP_CIPHER* aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);

  Algorithms() = default;
  Algorithms(const Algorithms&) = delete;
  Algorithms& operator=(const Algorithms&) = delete;
  ~Algorithms() {
    EVP_MD_free(md5);
    EVP_MD_free(sha256);
    EVP_MD_free(sha384);
    EVP_MD_free(sha512);
    EVP_CIPHER_free(aes128);
    EVP_CIPHER_free(aes256);
  }
  bool Complete() const { return md5 && sha256 && sha384 && sha512 && aes128 && aes256; }
};

const Algorithms& Crypto() {
  static const Algorithms algorithms;
  return algorithms;
}

// A failure of the crypto library says nothing about the password: the file
// is then one this reader cannot open.
[[noreturn]] void CryptoFailed() { throw CPdfException("PDF file is encrypted"); }

std::vector<unsigned char> Digest(const EVP_MD* md, const unsigned char* data, size_t size) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data, size, out, &n, md, nullptr) != 1) CryptoFailed();
  return std::vector<unsigned char>(out, out + n);
}

// AES in CBC mode without padding; `size` is a multiple of 16.
void AesCbc(bool encrypt, const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
            const unsigned char* in, size_t size, unsigned char* out) {
  struct Ctx {
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    ~Ctx() { EVP_CIPHER_CTX_free(c); }
  } ctx;
  int len = 0;
  if (!ctx.c || EVP_CipherInit_ex2(ctx.c, cipher, key, iv, encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.c, 0) != 1 ||
      EVP_CipherUpdate(ctx.c, out, &len, in, static_cast<int>(size)) != 1 || static_cast<size_t>(len) != size) {
    CryptoFailed();
  }
}

// RC4 in place (the crypto library keeps it among its legacy algorithms,
// which are not loaded by default).
void Rc4(const unsigned char* key, size_t keyLength, unsigned char* data, size_t size) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[static_cast<size_t>(i) % keyLength]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  int i = 0, j = 0;
  for (size_t k = 0; k < size; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void PadPassword(const std::string& password, unsigned char out[32]) {
  const size_t n = std::min<size_t>(password.size(), 32);
  std::memcpy(out, password.data(), n);
  std::memcpy(out + n, kPadding, 32 - n);
}

std::string StringOf(PdfDict* dict, const char* key) {
  PdfObject obj;
  dict->Lookup(key, obj);
  return obj.IsString() ? obj.GetStringBytes() : std::string();
}

bool IntOf(PdfDict* dict, const char* key, int64_t& value) {
  PdfObject obj;
  dict->Lookup(key, obj);
  if (!obj.IsInt()) return false;
  value = obj.GetInt();
  return true;
}

// The crypt filter that a dictionary of version 4 or 5 names for its streams
// and strings alike: its method ("V2", "AESV2", "AESV3") and "Length", or
// false when the two differ, the filter is "Identity" or is not there.
bool CryptFilterOf(PdfDict* encrypt, std::string& method, PdfObject& length) {
  PdfObject filters, streams, strings;
  encrypt->Lookup("CF", filters);
  encrypt->Lookup("StmF", streams);
  encrypt->Lookup("StrF", strings);
  if (!filters.IsDict() || !streams.IsName() || !strings.IsName() || streams.GetName() != strings.GetName() ||
      streams.IsName("Identity")) {
    return false;
  }
  PdfObject filter, cfm;
  filters.GetDict()->Lookup(streams.GetName(), filter);
  if (!filter.IsDict()) return false;
  filter.GetDict()->Lookup("CFM", cfm);
  if (!cfm.IsName()) return false;
  method = cfm.GetName();
  filter.GetDict()->Lookup("Length", length);
  return true;
}

}  // namespace

std::unique_ptr<PdfSecurityHandler> PdfSecurityHandler::Make(PdfDict* encrypt, const std::string& firstId) {
  if (!encrypt || !Crypto().Complete()) return nullptr;
  PdfObject filter;
  encrypt->Lookup("Filter", filter);
  int64_t v = 0, r = 0, p = 0;
  if (!filter.IsName("Standard") || !IntOf(encrypt, "V", v) || !IntOf(encrypt, "R", r) || !IntOf(encrypt, "P", p)) {
    return nullptr;
  }
  std::unique_ptr<PdfSecurityHandler> h(new PdfSecurityHandler);
  h->revision_ = static_cast<int>(r);
  // P is a 32-bit field, written signed or unsigned.
  h->permissions_ = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p) & 0xFFFFFFFFu));
  h->owner_ = StringOf(encrypt, "O");
  h->user_ = StringOf(encrypt, "U");
  h->id_ = firstId;
  PdfObject metadata;
  encrypt->Lookup("EncryptMetadata", metadata);
  h->encryptMetadata_ = !metadata.IsBool() || metadata.GetBool();
  PdfObject length;
  encrypt->Lookup("Length", length);

  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    if (h->owner_.size() != 32 || h->user_.size() != 32) return nullptr;
    h->cipher_ = Cipher::Rc4;
    if (r == 3 && length.IsInt()) {
      const int64_t bits = length.GetInt();
      if (bits < 40 || bits > 128 || bits % 8 != 0) return nullptr;
      h->keyLength_ = static_cast<int>(bits / 8);
    }
    if (v == 1 && h->keyLength_ != 5) return nullptr;
    return h;
  }
  if (v == 4 && r == 4) {
    // Without encrypted metadata the key of this revision is derived in a
    // way the PDF libraries do not agree on.
    if (h->owner_.size() != 32 || h->user_.size() != 32 || !h->encryptMetadata_) return nullptr;
    std::string method;
    PdfObject filterLength;
    if (!CryptFilterOf(encrypt, method, filterLength)) return nullptr;
    if (method == "V2") {
      h->cipher_ = Cipher::Rc4;
    } else if (method == "AESV2") {
      h->cipher_ = Cipher::Aes128;
    } else {
      return nullptr;
    }
    // A key of 128 bits, whether the filter's Length gives it in bits or (as
    // most writers do) in bytes.
    const bool topOk = length.IsNull() || (length.IsInt() && length.GetInt() == 128);
    const bool filterOk = filterLength.IsNull() || (filterLength.IsInt() && (filterLength.GetInt() == 16 ||
                                                                             filterLength.GetInt() == 128));
    if (!topOk || !filterOk) return nullptr;
    h->keyLength_ = 16;
    return h;
  }
  if (v == 5 && (r == 5 || r == 6)) {
    // Some writers pad O and U beyond their 48 bytes.
    h->ownerEncrypted_ = StringOf(encrypt, "OE");
    h->userEncrypted_ = StringOf(encrypt, "UE");
    if (h->owner_.size() < 48 || h->user_.size() < 48 || h->ownerEncrypted_.size() != 32 ||
        h->userEncrypted_.size() != 32) {
      return nullptr;
    }
    h->owner_.resize(48);
    h->user_.resize(48);
    std::string method;
    PdfObject filterLength;
    if (!CryptFilterOf(encrypt, method, filterLength) || method != "AESV3") return nullptr;
    h->cipher_ = Cipher::Aes256;
    h->keyLength_ = 32;
    return h;
  }
  return nullptr;
}

bool PdfSecurityHandler::Authenticate(const std::string& password) {
  authenticated_ = revision_ >= 5 ? AuthenticateRevision5Or6(password) : AuthenticateUpToRevision4(password);
  return authenticated_;
}

// ------------------------------------------------------- revisions 2 to 4

std::vector<unsigned char> PdfSecurityHandler::KeyFromPaddedPassword(const unsigned char padded[32]) const {
  std::vector<unsigned char> input(padded, padded + 32);
  input.insert(input.end(), owner_.begin(), owner_.end());
  const uint32_t p = static_cast<uint32_t>(permissions_);
  for (int i = 0; i < 4; ++i) input.push_back(static_cast<unsigned char>(p >> (8 * i)));
  input.insert(input.end(), id_.begin(), id_.end());
  std::vector<unsigned char> key = Digest(Crypto().md5, input.data(), input.size());
  const size_t n = static_cast<size_t>(keyLength_);
  if (revision_ >= 3) {
    for (int i = 0; i < 50; ++i) key = Digest(Crypto().md5, key.data(), n);
  }
  key.resize(n);
  return key;
}

bool PdfSecurityHandler::UserKeyMatches(const std::vector<unsigned char>& key) const {
  unsigned char test[32];
  std::memcpy(test, user_.data(), 32);
  if (revision_ == 2) {
    Rc4(key.data(), key.size(), test, 32);
    return std::memcmp(test, kPadding, 32) == 0;
  }
  std::vector<unsigned char> round(key);
  for (int i = 19; i >= 0; --i) {
    for (size_t k = 0; k < key.size(); ++k) round[k] = static_cast<unsigned char>(key[k] ^ i);
    Rc4(round.data(), round.size(), test, 32);
  }
  std::vector<unsigned char> input(kPadding, kPadding + 32);
  input.insert(input.end(), id_.begin(), id_.end());
  std::vector<unsigned char> expected = Digest(Crypto().md5, input.data(), input.size());
  return std::memcmp(test, expected.data(), 16) == 0;
}

bool PdfSecurityHandler::AuthenticateUpToRevision4(const std::string& password) {
  unsigned char padded[32];
  PadPassword(password, padded);
  std::vector<unsigned char> key = KeyFromPaddedPassword(padded);
  if (UserKeyMatches(key)) {
    fileKey_ = std::move(key);
    asOwner_ = false;
    return true;
  }
  // The owner's password: its key decrypts O into the user's padded password.
  const size_t n = static_cast<size_t>(keyLength_);
  std::vector<unsigned char> ownerKey = Digest(Crypto().md5, padded, 32);
  if (revision_ >= 3) {
    for (int i = 0; i < 50; ++i) ownerKey = Digest(Crypto().md5, ownerKey.data(), n);
  }
  ownerKey.resize(n);
  unsigned char userPadded[32];
  std::memcpy(userPadded, owner_.data(), 32);
  if (revision_ == 2) {
    Rc4(ownerKey.data(), n, userPadded, 32);
  } else {
    std::vector<unsigned char> round(ownerKey);
    for (int i = 19; i >= 0; --i) {
      for (size_t k = 0; k < n; ++k) round[k] = static_cast<unsigned char>(ownerKey[k] ^ i);
      Rc4(round.data(), n, userPadded, 32);
    }
  }
  key = KeyFromPaddedPassword(userPadded);
  if (!UserKeyMatches(key)) return false;
  fileKey_ = std::move(key);
  asOwner_ = true;
  return true;
}

// ------------------------------------------------------- revisions 5 and 6

std::vector<unsigned char> PdfSecurityHandler::Hash(const std::string& password, const unsigned char* salt,
                                                    const unsigned char* userKey) const {
  std::vector<unsigned char> input(password.begin(), password.end());
  input.insert(input.end(), salt, salt + 8);
  if (userKey) input.insert(input.end(), userKey, userKey + 48);
  std::vector<unsigned char> k = Digest(Crypto().sha256, input.data(), input.size());
  if (revision_ == 5) return k;

  // Revision 6: rounds of AES-128 over 64 copies of password, key and U,
  // each hashed with SHA-256, -384 or -512 as the round's output decides,
  // at least 64 of them and on until the output's last byte allows the end.
  const size_t userLength = userKey ? 48 : 0;
  std::vector<unsigned char> block, e;
  for (int round = 0;; ++round) {
    block.clear();
    for (int copy = 0; copy < 64; ++copy) {
      block.insert(block.end(), password.begin(), password.end());
      block.insert(block.end(), k.begin(), k.end());
      if (userKey) block.insert(block.end(), userKey, userKey + userLength);
    }
    e.resize(block.size());
    AesCbc(true, Crypto().aes128, k.data(), k.data() + 16, block.data(), block.size(), e.data());
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[static_cast<size_t>(i)];
    const EVP_MD* md = sum % 3 == 0 ? Crypto().sha256 : (sum % 3 == 1 ? Crypto().sha384 : Crypto().sha512);
    k = Digest(md, e.data(), e.size());
    if (round + 1 >= 64 && static_cast<int>(e.back()) <= round + 1 - 32) break;
  }
  k.resize(32);
  return k;
}

bool PdfSecurityHandler::AuthenticateRevision5Or6(const std::string& password) {
  // The password counts up to 127 bytes.
  const std::string pw = password.substr(0, 127);
  const unsigned char* u = Bytes(user_);
  const unsigned char* o = Bytes(owner_);
  if (std::memcmp(Hash(pw, u + 32, nullptr).data(), u, 32) == 0) {
    password_ = pw;
    asOwner_ = false;
    return true;
  }
  if (std::memcmp(Hash(pw, o + 32, u).data(), o, 32) == 0) {
    password_ = pw;
    asOwner_ = true;
    return true;
  }
  return false;
}

const std::vector<unsigned char>& PdfSecurityHandler::FileKey() {
  if (!fileKey_.empty() || revision_ < 5) return fileKey_;
  const unsigned char* u = Bytes(user_);
  const unsigned char* o = Bytes(owner_);
  std::vector<unsigned char> k = asOwner_ ? Hash(password_, o + 40, u) : Hash(password_, u + 40, nullptr);
  const std::string& encrypted = asOwner_ ? ownerEncrypted_ : userEncrypted_;
  const unsigned char zero[16] = {};
  fileKey_.resize(32);
  AesCbc(false, Crypto().aes256, k.data(), zero, Bytes(encrypted), 32, fileKey_.data());
  return fileKey_;
}

// ---------------------------------------------------------------- streams

std::vector<unsigned char> PdfSecurityHandler::ObjectKey(int num, int gen) {
  const std::vector<unsigned char>& fileKey = FileKey();
  if (cipher_ == Cipher::Aes256) return fileKey;
  std::vector<unsigned char> input(fileKey);
  for (int i = 0; i < 3; ++i) input.push_back(static_cast<unsigned char>(static_cast<unsigned>(num) >> (8 * i)));
  for (int i = 0; i < 2; ++i) input.push_back(static_cast<unsigned char>(static_cast<unsigned>(gen) >> (8 * i)));
  if (cipher_ == Cipher::Aes128) input.insert(input.end(), {'s', 'A', 'l', 'T'});
  std::vector<unsigned char> key = Digest(Crypto().md5, input.data(), input.size());
  key.resize(std::min<size_t>(fileKey.size() + 5, 16));
  return key;
}

PdfStream* PdfSecurityHandler::DecryptStream(PdfStream* source, PdfDict* dict, int num, int gen) {
  PdfStreamRef src(source);
  if (!authenticated_) throw CPdfException("PDF file is encrypted");
  if (dict) {
    // Cross-reference streams are never encrypted, metadata only when the
    // dictionary says so.
    PdfObject type;
    dict->Lookup("Type", type);
    if (type.IsName("XRef") || (type.IsName("Metadata") && !encryptMetadata_)) return src.release();
  }
  // The window was clamped to the file, so this is bounded by its size.
  std::vector<unsigned char> data;
  for (int c = src->GetChar(); c != -1; c = src->GetChar()) data.push_back(static_cast<unsigned char>(c));
  const std::vector<unsigned char> key = ObjectKey(num, gen);
  if (cipher_ == Cipher::Rc4) {
    Rc4(key.data(), key.size(), data.data(), data.size());
  } else {
    // The first 16 bytes are the IV; a last block that is not whole is left out.
    std::vector<unsigned char> plain;
    if (data.size() >= 32) {
      const size_t size = (data.size() - 16) / 16 * 16;
      plain.resize(size);
      AesCbc(false, cipher_ == Cipher::Aes128 ? Crypto().aes128 : Crypto().aes256, key.data(), data.data(),
             data.data() + 16, size, plain.data());
      const unsigned pad = plain.back();
      if (pad >= 1 && pad <= 16) plain.resize(plain.size() - pad);
    }
    data = std::move(plain);
  }
  return new PdfMemoryStream(std::move(data), src->GetDictObject());
}

}  // namespace tkr
