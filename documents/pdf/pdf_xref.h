#pragma once
// File layer of the program's own PDF reader: finds the header, follows the
// cross-reference sections (tables and streams) from "startxref" back to the
// oldest, keeps the newest trailer and fetches objects by number, also from
// object streams.
//
// Hostile files are bounded: the entry table never grows beyond a size the
// file's length can justify, "Prev" chains end at a repeated section and
// cannot read more stream data than the file holds, fetches that lead back
// into an object being fetched give null, object streams larger than
// kMaxObjectStreamBytes are not decoded, and a repairing scan reads the file
// once, a block at a time.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "documents/pdf/pdf_object.h"
#include "documents/pdf/pdf_stream.h"

namespace tkr {

class PdfParser;
class PdfSecurityHandler;

struct PdfXRefEntry {
  int64_t offset = -1;  // kind 1: offset from the header; kind 2: object stream number; -1: unset
  int32_t gen = 0;      // kind 1: generation; kind 2: index inside the object stream
  int32_t kind = 0;     // 0 free, 1 at an offset, 2 in an object stream
};

struct PdfObjectStream {
  int streamNum = -1;
  std::vector<int> nums;
  std::vector<PdfObject> objs;
};

struct PdfRawObjectStream {
  int streamNum = -1;
  int64_t first = 0;
  std::vector<int> nums;
  std::vector<int64_t> offsets;
  std::vector<unsigned char> bytes;
};

class PdfXRef {
 public:
  static constexpr int kMaxFetchDepth = 32;
  static constexpr int kMaxSections = 1024;
  static constexpr int64_t kMaxObjectStreamBytes = 64 * 1024 * 1024;

  explicit PdfXRef(PdfFileStream* base);
  PdfXRef(const PdfXRef&) = delete;
  PdfXRef& operator=(const PdfXRef&) = delete;
  ~PdfXRef();

  // Reads the cross-reference and the trailer, or raises CPdfException. An
  // encrypted file raises "PDF file is encrypted" unless `passwords` are
  // given, the reader knows its kind of encryption and one of them opens it;
  // when none does, "Incorrect password".
  void Open(const std::vector<std::string>* passwords = nullptr);
  // Opens a damaged file the way PDF readers repair one: the table and the
  // trailer come from the objects ("n g obj" at the start of a line or after
  // an "endobj") and the "trailer" dictionaries found in the whole file. Only
  // what every such reader would find alike is taken: the trailers that name
  // a Root must agree on it, on Encrypt and on the ID, else "PDF file was
  // damaged"; an object found more than once raises that text when fetched.
  void OpenByScan(const std::vector<std::string>* passwords = nullptr);
  bool IsEncrypted() const { return security_ != nullptr; }
  void Fetch(int num, int gen, PdfObject& out);
  // The raw bytes of an object kept in an object stream, valid until the
  // next call; null when there are none.
  const unsigned char* GetRawObject(int num, int64_t& length);
  // Where in the file object `num` of an entry of kind 1 begins, or -1. The
  // offset counts from the header; after bytes before the header it counts
  // from the start of the file instead when only there the object stands.
  int64_t ObjectPosition(int num);

  int64_t ReadStartXRef();
  // Reads one section; true when it names a previous one (in `prev`).
  bool ReadXRef(int64_t pos, int64_t& prev);

  int GetRootNum() const { return rootNum_; }
  int GetRootGen() const { return rootGen_; }
  int GetInfoNum() const { return infoNum_; }
  int64_t GetStart() const { return start_; }
  int64_t FileSize() const { return base_->FileSize(); }
  // The first object after the header ("n g obj" and the object), parsed
  // without fetching; null when the file does not begin with one.
  void ReadFirstObject(PdfObject& out);
  int64_t GetStartXRefPos() const { return startXRefPos_; }
  int GetSize() const { return static_cast<int>(entries_.size()); }
  const PdfXRefEntry& GetEntry(int num) const { return entries_[static_cast<size_t>(num)]; }
  const PdfObject& GetTrailer() const { return trailer_; }
  // Entries beyond this are never stored (bounded by the file's size).
  int64_t GetMaxEntries() const { return maxEntries_; }
  // Nesting of arrays and dictionaries over every parser at work for this
  // cross-reference (see PdfParser::kMaxDepth).
  int& NestingDepth() { return nesting_; }

 private:
  // True when "num gen obj" begins at `filePos` (any number when num < 0).
  bool ObjectHeaderAt(int64_t filePos, int num);
  // True when a table or a cross-reference stream begins at `filePos`.
  bool SectionAt(int64_t filePos);
  bool ReadXRefTable(PdfParser& parser, int64_t& prev);
  bool ReadXRefStream(PdfStream* stream, int64_t& prev);
  void ReadXRefStreamSection(PdfStream* stream, const int w[3], int64_t first, int64_t count);
  bool PrevOf(PdfDict* dict, int64_t& prev);
  // Root, Info and Encrypt of the trailer, once it is known.
  void OpenTrailer(const std::vector<std::string>* passwords);
  void OpenEncryption(const PdfObject& encryptRef, const std::vector<std::string>& passwords);
  void Grow(int64_t size);
  void Store(int64_t num, const PdfXRefEntry& entry);
  void CountEntryRead();
  void CountSectionBytes(PdfStream* stream);
  // The object stream `streamNum` with its "N" and "First", when they are
  // usable; false when the stream holds no objects.
  bool FetchObjectStream(int streamNum, PdfObject& obj, int64_t& n, int64_t& first);
  std::unique_ptr<PdfObjectStream> BuildObjectStream(int streamNum);
  std::unique_ptr<PdfRawObjectStream> BuildRawObjectStream(int streamNum);
  bool ReadObjStmHeader(PdfStream* stream, int64_t n, int64_t first, std::vector<int>& nums,
                        std::vector<int64_t>& offsets);

  PdfFileStream* base_;  // borrowed
  int64_t start_ = 0;
  int64_t maxEntries_ = 0;
  std::vector<PdfXRefEntry> entries_;
  int rootNum_ = -1;
  int rootGen_ = 0;
  int infoNum_ = 0;
  PdfObject trailer_;
  int64_t startXRefPos_ = 0;
  std::unique_ptr<PdfObjectStream> objStm_;
  std::unique_ptr<PdfRawObjectStream> rawObjStm_;
  std::unique_ptr<PdfSecurityHandler> security_;
  std::vector<int> fetching_;  // object numbers being fetched, innermost last
  std::vector<bool> foundTwice_;  // after a scan: objects found more than once
  int64_t entriesRead_ = 0;    // over all sections, against re-reading one table again and again
  int64_t sectionBytes_ = 0;  // data of the cross-reference streams read so far
  int nesting_ = 0;
};

// Where the cross-reference of a file comes from.
enum class PdfXRefSource {
  Sections,  // its sections, from "startxref" on
  Scan,      // a scan of the whole file (PdfXRef::OpenByScan)
};

// Opens a regular file for binary reading without blocking on a FIFO or
// device named like a document; null (and `err` set) when it cannot.
FILE* OpenRegularFileForReading(const std::string& fileName, int& err);

class PdfFile {
 public:
  // How far into the file the "%PDF-" header is looked for.
  static constexpr int64_t kHeaderSearchBytes = 64 * 1024;

  PdfFile() = default;
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;
  ~PdfFile() { Close(); }

  // Opens or raises CPdfException; a failed open leaves the file closed. See
  // PdfXRef::Open for `passwords`.
  void Open(const std::string& fileName, const std::vector<std::string>* passwords = nullptr,
            PdfXRefSource source = PdfXRefSource::Sections);
  void Close();
  bool IsOpen() const { return open_; }
  PdfXRef* GetXRef() const { return xref_.get(); }

 private:
  bool open_ = false;
  FILE* file_ = nullptr;
  PdfStreamRef base_;
  std::unique_ptr<PdfXRef> xref_;
};

}  // namespace tkr
