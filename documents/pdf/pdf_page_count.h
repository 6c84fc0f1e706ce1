#pragma once
// PDF page counting: poppler first, then the program's own reader, which finds
// the catalogue through the cross-reference and reads the "/Count" of the
// root page-tree node straight from the file's bytes.
//
// Encrypted files are the exception to "poppler first": poppler derives the
// key of a file with AES-256 (revision 6) in several times the whole cost of
// a count, and again after it repairs a damaged one, so the first counter
// lets the own reader, whose hashing runs on OpenSSL, answer for the
// encrypted files it can read as PDF libraries read them, and asks poppler
// about the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf/pdf_xref.h"

namespace tkr {

// PDF files up to this size are read whole where their bytes are looked at
// before a library parses them.
inline constexpr std::size_t kPdfWholeReadLimit = 1 << 20;

// Whether a PDF's bytes may name `key`: they hold it, or some name in them is
// spelt with "#" escapes and may spell it. (A key kept in a compressed object
// stream is not plain bytes: the caller checks for those itself.)
bool PdfBytesMayHoldName(std::string_view bytes, std::string_view key);

// Counts through poppler (the Xpdf descendant), or an encrypted file through
// the own reader (CountEncryptedPages) when it can tell. One object per count.
class PdfPageCounter {
 public:
  // The page count (1 or more) or 0. The password is tried only when the
  // document does not open without one, so every file that opens without a
  // password counts exactly as it does without one.
  int GetPageCount(const char* fileName, const char* password);
};

// What the own reader tells of an encrypted file for the first counter.
struct PdfEncryptedPageCount {
  enum class Verdict {
    Counted,   // the empty password or the given one opens it: `pages` pages
    Locked,    // the reader knows its encryption, and neither opens it
    NotKnown,  // not encrypted, or nothing the reader can tell for sure
  };
  Verdict verdict = Verdict::NotKnown;
  int pages = 0;
};

// The page count of an encrypted file as PDF libraries report it: the Count
// of the root page-tree node, or for a linearized file the page count of its
// first object. Every file that is not encrypted, or that the reader cannot
// read soundly (damaged, another kind of encryption, a count out of range),
// is NotKnown, never counted here.
PdfEncryptedPageCount CountEncryptedPages(const char* fileName, const char* password);

// One file opened by the own reader for one count.
class PdfDocumentReader {
 public:
  PdfDocumentReader() = default;
  PdfDocumentReader(const PdfDocumentReader&) = delete;
  PdfDocumentReader& operator=(const PdfDocumentReader&) = delete;
  ~PdfDocumentReader();

  // Opens the file, reads the page count, closes the file: the count or 0.
  // Raises nothing.
  long GetPageCount(const char* fileName);
  // The count of the opened file; may raise CPdfException.
  long ReadPageCount();

 private:
  void CloseAll();

  PdfFile file_;
  FILE* raw_ = nullptr;  // the second read handle, for raw object text
  PdfXRef* xref_ = nullptr;
  int rootNum_ = -1;
};

// Entry object of the own reader.
class PdfMergeEngine {
 public:
  // The page count, 0 when the file could not be read, -1 after an
  // unexpected failure. Writes "Page Count: %ld" to standard output.
  long CountPages(const char* fileName);
};

// An object's text longer than this is not read: the longest the count needs
// is a page-tree node, whose kids of a flat tree of 90,000 pages still fit,
// and a damaged or hostile file would otherwise have the reader hold all of
// itself in memory in search of an "endobj".
constexpr int64_t kMaxRawObjectBytes = 1024 * 1024;

// The bytes of object `num` in the file ("n 0 obj" ... "endobj"), read
// through `handle`; false when the object has none or its "endobj" lies
// further than kMaxRawObjectBytes from its start.
bool ReadRawObjectText(FILE* handle, int num, PdfXRef* xref, std::vector<char>& text);

// The decimal number written after the first occurrence of `key`, or 0.
long FindNumberAfterKey(const char* text, size_t length, const char* key);

// Position of the last byte of the first occurrence of `key` (at or after
// `start` in the file, within `maxBytes` from there), or 0 when there is none.
size_t FindInBuffer(const char* text, size_t length, const char* key);
int64_t FindInFile(FILE* handle, int64_t start, const char* key, int64_t maxBytes = INT64_MAX);

}  // namespace tkr
