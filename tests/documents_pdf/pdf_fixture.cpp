/*
 * Builds PDFs in memory by appending to one byte string and noting where each object starts, so
 * that a cross-reference section written later can point back to it. The order of calls matters:
 * objects first, then a table or a cross-reference stream, then StartXRef with the position that
 * call returned. An object number written again replaces its earlier offset, which is how an
 * incremental update takes effect. MakePdf runs this whole sequence for a simple document, while
 * poppler and qpdf give the tests an independent view of the files.
 */
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/run_program.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

extern char** environ;

namespace tkr::test {

// compressBound gives the worst-case size, so the output always fits. compress2 reads size as the
// room available and sets it to the bytes used, to which the string is then cut.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

PdfWriter::PdfWriter(const std::string& prefix, const std::string& version, bool offsetsFromFileStart) {
  out_ = prefix;
  // With a 14 byte prefix the header is at offset 0 when counting from the header, and at 14 when
  // counting from the file start.
  origin_ = offsetsFromFileStart ? 0 : static_cast<int64_t>(prefix.size());
  // The second line is a comment with four bytes above 127, the customary sign that the file is
  // binary.
  out_ += "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
}

void PdfWriter::Obj(int num, const std::string& body) {
  // The position must be taken before anything is appended, since it has to point at the object
  // number.
  offsets_[num] = Pos();
  pendingTable_.push_back(num);
  out_ += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

void PdfWriter::StreamObj(int num, const std::string& dictEntries, const std::string& data) {
  std::string dict = dictEntries;
  // The search is for plain text, so an entry given by the caller is kept as it is, even with a
  // wrong value. The length counts the data alone, without the line break before endstream.
  if (dict.find("/Length") == std::string::npos) dict += " /Length " + std::to_string(data.size());
  Obj(num, "<<" + dict + " >>\nstream\n" + data + "\nendstream");
}

void PdfWriter::ObjStm(int num, const std::vector<std::pair<int, std::string>>& objs, bool compress,
                       const std::string& extraDict) {
  std::string header, body;
  for (size_t i = 0; i < objs.size(); ++i) {
    // Each object gets its number and its offset within the body. {1, "AB"} and {2, "C"} give the
    // header "1 0 2 3 " and the body "AB\nC\n", with /First 8.
    header += std::to_string(objs[i].first) + " " + std::to_string(body.size()) + " ";
    body += objs[i].second + "\n";
    inStream_[objs[i].first] = {num, static_cast<int>(i)};
  }
  std::string data = header + body;
  std::string dict = " /Type /ObjStm /N " + std::to_string(objs.size()) + " /First " +
                     std::to_string(header.size()) + extraDict;
  // Compression comes last because /First and the offsets refer to the unpacked data.
  if (compress) {
    data = Deflate(data);
    dict += " /Filter /FlateDecode";
  }
  StreamObj(num, dict, data);
}

int PdfWriter::Size() const {
  int size = 1;
  for (auto& [n, o] : offsets_) size = std::max(size, n + 1);
  for (auto& [n, s] : inStream_) size = std::max(size, n + 1);
  return size;
}

static std::string Entry(int64_t off, int gen, char type) {
  char buf[32];
  // Each entry is exactly 20 bytes with its line ending, because readers find an entry by
  // multiplying its index.
  snprintf(buf, sizeof buf, "%010lld %05d %c\r\n", static_cast<long long>(off), gen, type);
  return buf;
}

int64_t PdfWriter::XRefTable(const std::string& trailerEntries) {
  int64_t pos = Pos();
  std::vector<int> nums = pendingTable_;
  // While every known object is still pending, this is the first section and needs the free entry
  // 0. After an update of object 2 alone, only that number is listed.
  bool firstSection = nums.size() == offsets_.size();
  if (firstSection) nums.push_back(0);
  std::sort(nums.begin(), nums.end());
  nums.erase(std::unique(nums.begin(), nums.end()), nums.end());
  out_ += "xref\n";
  // Each run of consecutive numbers becomes one subsection: 0, 1, 2, 5 gives "0 3" and then "5 1".
  for (size_t i = 0; i < nums.size();) {
    size_t j = i;
    while (j + 1 < nums.size() && nums[j + 1] == nums[j] + 1) ++j;
    out_ += std::to_string(nums[i]) + " " + std::to_string(j - i + 1) + "\n";
    for (size_t k = i; k <= j; ++k) {
      auto it = offsets_.find(nums[k]);
      out_ += it == offsets_.end() ? Entry(0, 65535, 'f') : Entry(it->second, 0, 'n');
    }
    i = j + 1;
  }
  out_ += "trailer\n<< /Size " + std::to_string(Size()) + " " + trailerEntries + " >>\n";
  pendingTable_.clear();
  return pos;
}

int64_t PdfWriter::XRefStream(int num, const std::string& trailerEntries, bool compress) {
  int64_t pos = Pos();
  // Recorded before Size() is taken, so that the stream also lists itself.
  offsets_[num] = pos;
  int size = Size();
  std::string data;
  for (int n = 0; n < size; ++n) {
    unsigned char row[7] = {0, 0, 0, 0, 0, 0, 0};
    // A row is a kind byte, four bytes and two bytes, highest byte first: offset 300 is stored as
    // 0, 0, 1, 44. An object known both by offset and inside an object stream is listed by its
    // offset.
    if (auto it = offsets_.find(n); it != offsets_.end()) {
      row[0] = 1;
      for (int b = 0; b < 4; ++b) row[1 + b] = static_cast<unsigned char>(it->second >> (8 * (3 - b)));
    } else if (auto st = inStream_.find(n); st != inStream_.end()) {
      row[0] = 2;
      for (int b = 0; b < 4; ++b) row[1 + b] = static_cast<unsigned char>(st->second.first >> (8 * (3 - b)));
      row[5] = static_cast<unsigned char>(st->second.second >> 8);
      row[6] = static_cast<unsigned char>(st->second.second);
    } else {
      row[5] = 0xFF;
      row[6] = 0xFF;
    }
    data.append(reinterpret_cast<char*>(row), 7);
  }
  std::string dict = " /Type /XRef /Size " + std::to_string(size) + " /W [1 4 2] " + trailerEntries;
  if (compress) {
    data = Deflate(data);
    dict += " /Filter /FlateDecode";
  }
  dict += " /Length " + std::to_string(data.size());
  out_ += std::to_string(num) + " 0 obj\n<<" + dict + " >>\nstream\n" + data + "\nendstream\nendobj\n";
  pendingTable_.clear();
  return pos;
}

void PdfWriter::StartXRef(int64_t pos) { out_ += "startxref\n" + std::to_string(pos) + "\n%%EOF\n"; }

std::string MakePdf(const PdfShape& shape) {
  PdfWriter w(shape.junk, "1.7", shape.offsetsFromFileStart);
  std::string kids;
  // Numbers are fixed: 1 is the catalogue, 2 the page tree, and the pages start at 3. With two
  // pages, the object stream is 5 and the cross-reference stream 6.
  for (int i = 0; i < shape.pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  std::string count = "/Count " + std::to_string(shape.pages);
  std::string pages = shape.kidsBeforeCount ? "<< /Type /Pages /Kids [" + kids + "] " + count + " >>"
                                            : "<< /Type /Pages " + count + " /Kids [" + kids + "] >>";
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  for (int i = 0; i < shape.pages; ++i) {
    w.Obj(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  }
  if (shape.objectStreams) {
    int stm = 3 + shape.pages;
    // A classic table cannot point into an object stream, so this branch has to end with a
    // cross-reference stream.
    w.ObjStm(stm, {{1, catalog}, {2, pages}});
    w.StartXRef(w.XRefStream(stm + 1, "/Root 1 0 R"));
  } else {
    w.Obj(1, catalog);
    w.Obj(2, pages);
    w.StartXRef(w.XRefTable("/Root 1 0 R"));
  }
  return w.Bytes();
}

int PopplerCount(const std::string& path) {
  // Silences poppler's messages for the whole process, since damaged files are expected here. A
  // file that needs a password counts as 0, like one that cannot be opened.
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc || doc->is_locked()) return 0;
  return doc->pages();
}

bool RunQpdf(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"qpdf"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramRun run = RunProgram(argv);
  // 3: done, with warnings.
  return run.exitCode == 0 || run.exitCode == 3;
}

}  // namespace tkr::test
