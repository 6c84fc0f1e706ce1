#pragma once
// Writes small PDF files byte by byte, so that tests can build exactly the
// structure a case needs: classic tables, cross-reference streams, object
// streams, incremental updates, junk before the header, hostile values.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tkr::test {

std::string Deflate(const std::string& data);

class PdfWriter {
 public:
  // `prefix`: bytes before "%PDF-"; offsets count from the header, or from
  // the start of the file when `offsetsFromFileStart` (as most writers of such
  // files count them).
  explicit PdfWriter(const std::string& prefix = "", const std::string& version = "1.7",
                     bool offsetsFromFileStart = false);

  // "num 0 obj\n<body>\nendobj\n".
  void Obj(int num, const std::string& body);
  // A stream object; "/Length" is added unless `dictEntries` has one.
  void StreamObj(int num, const std::string& dictEntries, const std::string& data);
  // An object stream holding the given objects (their entries become kind 2).
  void ObjStm(int num, const std::vector<std::pair<int, std::string>>& objs, bool compress = true,
              const std::string& extraDict = "");
  // A classic table for the objects written since the last section (every
  // object the first time), then the trailer with `trailerEntries`.
  int64_t XRefTable(const std::string& trailerEntries);
  // A cross-reference stream object `num` for every object known so far.
  int64_t XRefStream(int num, const std::string& trailerEntries, bool compress = true);
  void StartXRef(int64_t pos);
  void Raw(const std::string& bytes) { out_ += bytes; }

  int64_t Pos() const { return static_cast<int64_t>(out_.size()) - origin_; }
  int Size() const;
  const std::string& Bytes() const { return out_; }

 private:
  std::string out_;
  int64_t origin_;  // where offsets count from
  std::map<int, int64_t> offsets_;
  std::map<int, std::pair<int, int>> inStream_;  // num -> (stream, index)
  std::vector<int> pendingTable_;
};

struct PdfShape {
  int pages = 1;
  std::string junk;            // bytes before the header
  bool offsetsFromFileStart = false;
  bool kidsBeforeCount = true;
  bool objectStreams = false;  // catalogue and page tree inside an object stream, xref stream
};

// A complete document with `shape.pages` pages in one flat page tree.
std::string MakePdf(const PdfShape& shape);

// The count poppler gives for a file (0 when it cannot open it).
int PopplerCount(const std::string& path);

// Runs qpdf with the arguments; true on exit code 0 (3 = warnings also ok).
bool RunQpdf(const std::vector<std::string>& args);

}  // namespace tkr::test
