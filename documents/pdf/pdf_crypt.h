#pragma once
// Encrypted files for the program's own PDF reader: the standard security
// handler (RC4 of 40 to 128 bits, AES of 128 and 256 bits, revisions 2 to 6)
// tells whether a password opens a file and decrypts the streams the reader
// reads (object streams). Strings are never decrypted: the reader reads none
// that could be encrypted.
//
// Only dictionaries written the way the other PDF readers read them alike are
// taken on; for anything else Make gives null, and the caller leaves the file
// to another reader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/pdf/pdf_object.h"
#include "documents/pdf/pdf_stream.h"

namespace tkr {

class PdfSecurityHandler {
 public:
  enum class Cipher { Rc4, Aes128, Aes256 };

  // The handler of an encryption dictionary; `firstId` is the first string of
  // the trailer's ID (empty when there is none). Null when the dictionary is
  // not one of the standard handler that this reader takes on.
  static std::unique_ptr<PdfSecurityHandler> Make(PdfDict* encrypt, const std::string& firstId);

  // True when `password` opens the file as the user's or as the owner's
  // password; the file's key then comes from it.
  bool Authenticate(const std::string& password);

  // The stream to read in place of `source`, the data of the stream of
  // object num/gen with dictionary `dict`: a stream of the decrypted bytes, or
  // `source` itself when that stream is not encrypted. Takes over the
  // reference of `source`. Only after Authenticate gave true.
  PdfStream* DecryptStream(PdfStream* source, PdfDict* dict, int num, int gen);

  int Revision() const { return revision_; }
  Cipher GetCipher() const { return cipher_; }

 private:
  PdfSecurityHandler() = default;

  bool AuthenticateUpToRevision4(const std::string& password);
  bool AuthenticateRevision5Or6(const std::string& password);
  std::vector<unsigned char> KeyFromPaddedPassword(const unsigned char padded[32]) const;
  bool UserKeyMatches(const std::vector<unsigned char>& key) const;
  // The hash of revisions 5 and 6 over password, salt and (for the owner) U.
  std::vector<unsigned char> Hash(const std::string& password, const unsigned char* salt,
                                  const unsigned char* userKey) const;
  const std::vector<unsigned char>& FileKey();
  std::vector<unsigned char> ObjectKey(int num, int gen);

  int revision_ = 0;
  Cipher cipher_ = Cipher::Rc4;
  int keyLength_ = 5;  // bytes
  int32_t permissions_ = 0;
  std::string owner_;  // O
  std::string user_;   // U
  std::string ownerEncrypted_;  // OE
  std::string userEncrypted_;   // UE
  std::string id_;
  bool encryptMetadata_ = true;

  // What opened the file; for revisions 5 and 6 the key is derived from it
  // only when a stream is decrypted, since deriving it costs as much again.
  std::string password_;
  bool asOwner_ = false;
  bool authenticated_ = false;
  std::vector<unsigned char> fileKey_;
};

}  // namespace tkr
