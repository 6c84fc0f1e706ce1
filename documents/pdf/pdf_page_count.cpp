#include "documents/pdf/pdf_page_count.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

#include "documents/pdf/pdf_exception.h"

namespace tkr {

namespace {

// A one-page document built in memory, with its cross-reference offsets.
const std::string& KeeperPdf() {
  static const std::string bytes = [] {
    std::string out = "%PDF-1.4\n";
    const char* objs[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>"};
    std::vector<size_t> offsets;
    for (int i = 0; i < 3; ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 4\n0000000000 65535 f\r\n";
    for (size_t off : offsets) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
      out += line;
    }
    out += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }();
  return bytes;
}

void PreparePoppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Damaged files arrive all the time in monitored folders; poppler's own
    // complaints about them would only flood the program's standard error.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    // poppler builds its global tables, scanning its data folders, whenever
    // no document is open, and drops them when the last one closes: about a
    // millisecond per file, ten times the cost of the count itself. One
    // small document kept open for the life of the process keeps them.
    static std::unique_ptr<poppler::document> keeper(poppler::document::load_from_raw_data(
        KeeperPdf().data(), static_cast<int>(KeeperPdf().size())));
  });
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsPdfWhite(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The number after `key` and the position just after its digits.
bool NumberAfterKey(const char* text, size_t length, const char* key, long& value, size_t& after) {
  value = 0;
  size_t last = FindInBuffer(text, length, key);
  if (last == 0) return false;
  size_t p = last + 1;
  while (p < length && !(text[p] >= '0' && text[p] <= '9')) ++p;
  if (p >= length) return false;
  long v = 0;
  for (; p < length && text[p] >= '0' && text[p] <= '9'; ++p) {
    v = v > (INT_MAX - 9) / 10 ? INT_MAX : v * 10 + (text[p] - '0');
  }
  value = v;
  after = p;
  return true;
}

// True when the digits that end at `p` are the object number of a
// reference: blanks, a generation, blanks and "R".
bool IsReferenceAt(const char* text, size_t length, size_t p, long& gen) {
  size_t q = p;
  if (q >= length || !IsPdfWhite(text[q])) return false;
  while (q < length && IsPdfWhite(text[q])) ++q;
  if (q >= length || !(text[q] >= '0' && text[q] <= '9')) return false;
  long g = 0;
  for (; q < length && text[q] >= '0' && text[q] <= '9'; ++q) g = g > 99999 ? 99999 : g * 10 + (text[q] - '0');
  if (q >= length || !IsPdfWhite(text[q])) return false;
  while (q < length && IsPdfWhite(text[q])) ++q;
  if (q >= length || text[q] != 'R') return false;
  ++q;
  if (q < length && !IsPdfWhite(text[q]) && !strchr("%()/<>[]{}", text[q])) return false;
  gen = g;
  return true;
}

}  // namespace

// ----------------------------------------------------------- PdfPageCounter

bool PdfBytesMayHoldName(std::string_view bytes, std::string_view key) {
  if (bytes.find(key) != std::string_view::npos) return true;
  for (size_t at = bytes.find('#'); at != std::string_view::npos; at = bytes.find('#', at + 1))
    if (at + 2 < bytes.size() && IsHexDigit(bytes[at + 1]) && IsHexDigit(bytes[at + 2])) return true;
  return false;
}

int PdfPageCounter::GetPageCount(const char* fileName, const char* password) {
  if (!fileName || !*fileName) return 0;
  bool mayBeEncrypted = true;
  // The whole file when it is small, which poppler then reads from memory
  // instead of opening and reading the file once more.
  std::string bytes;
  bool whole = false;
  {
    int err = 0;
    FILE* f = OpenRegularFileForReading(fileName, err);
    if (!f) return 0;
    // A small file is read whole: when its bytes hold no "Encrypt" (nor a
    // name spelt with "#" escapes), it has no encryption dictionary, and the
    // encrypted count below would only parse it to find that out.
    struct stat st {};
    const size_t size = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 4;
    // One byte more than the file holds: a read that stops short of it saw
    // the end. Of a larger file only the header is read.
    const bool small = size <= kPdfWholeReadLimit;
    bytes.assign(small ? size + 1 : 4, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(fileno(f), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    fclose(f);
    if (got < 4 || memcmp(bytes.data(), "%PDF", 4) != 0) return 0;
    whole = small && got < bytes.size();
    bytes.resize(got);
    if (whole) mayBeEncrypted = PdfBytesMayHoldName(bytes, "Encrypt");
  }
  if (mayBeEncrypted) {
    const PdfEncryptedPageCount own = CountEncryptedPages(fileName, password);
    if (own.verdict == PdfEncryptedPageCount::Verdict::Counted) return own.pages;
    if (own.verdict == PdfEncryptedPageCount::Verdict::Locked) return 0;
  }
  PreparePoppler();
  int pages = 0;
  auto load = [&](const std::string& ownerPassword, const std::string& userPassword) {
    if (whole)
      return poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()), ownerPassword,
                                                   userPassword);
    return poppler::document::load_from_file(fileName, ownerPassword, userPassword);
  };
  std::unique_ptr<poppler::document> doc(load(std::string(), std::string()));
  if (doc && !doc->is_locked()) {
    pages = doc->pages();
  } else if (password && *password) {
    doc.reset(load(password, password));
    if (doc && !doc->is_locked()) pages = doc->pages();
  }
  return pages < 1 ? 0 : pages;
}

// ---------------------------------------------------- CountEncryptedPages

namespace {

// The count of an opened encrypted file as PDF libraries report it, or 0.
int EncryptedFileCount(PdfXRef* xref) {
  // A linearized file's first object gives the count, when its length is
  // the file's.
  PdfObject first, value, length, pagesObj;
  xref->ReadFirstObject(first);
  if (first.IsDict()) {
    first.GetDict()->Lookup("Linearized", value);
    first.GetDict()->Lookup("L", length);
    if (value.IsNum() && value.GetNum() > 0 && length.IsInt() && length.GetInt() == xref->FileSize()) {
      first.GetDict()->Lookup("N", pagesObj);
      if (pagesObj.IsInt() && pagesObj.GetInt() > 0 && pagesObj.GetInt() <= INT_MAX) {
        return static_cast<int>(pagesObj.GetInt());
      }
    }
  }
  PdfObject catalog, pages, count;
  xref->Fetch(xref->GetRootNum(), xref->GetRootGen(), catalog);
  if (!catalog.IsDict()) return 0;
  catalog.GetDict()->Lookup("Pages", pages);
  if (!pages.IsDict()) return 0;
  pages.GetDict()->Lookup("Count", count);
  if (!count.IsNum()) return 0;
  // More pages than objects cannot be.
  const double n = count.GetNum();
  return n < 1 || n > xref->GetSize() ? 0 : static_cast<int>(n);
}

// One attempt of CountEncryptedPages through the file's sections or a scan
// of the whole file; `damaged` tells whether a scan may see more.
PdfEncryptedPageCount CountEncryptedFrom(const char* fileName, const std::vector<std::string>& passwords,
                                         PdfXRefSource source, bool& damaged) {
  using Verdict = PdfEncryptedPageCount::Verdict;
  PdfEncryptedPageCount result;
  damaged = false;
  PdfFile file;
  try {
    file.Open(fileName, &passwords, source);
  } catch (const CPdfException& e) {
    if (std::strcmp(e.GetText(), "Incorrect password") == 0) {
      result.verdict = Verdict::Locked;
    } else if (std::strcmp(e.GetText(), "PDF file is encrypted") != 0 &&
               std::strncmp(e.GetText(), "Can't open file", 15) != 0) {
      damaged = true;
    }
    return result;
  }
  if (!file.GetXRef()->IsEncrypted()) return result;
  try {
    result.pages = EncryptedFileCount(file.GetXRef());
  } catch (const CPdfException&) {
    result.pages = 0;
  }
  if (result.pages > 0) {
    result.verdict = Verdict::Counted;
  } else {
    damaged = true;
  }
  return result;
}

}  // namespace

PdfEncryptedPageCount CountEncryptedPages(const char* fileName, const char* password) {
  PdfEncryptedPageCount result;
  if (!fileName || !*fileName) return result;
  // As the first counter tries them: no password, then the one given.
  std::vector<std::string> passwords{""};
  if (password && *password) passwords.emplace_back(password);
  try {
    bool damaged = false;
    result = CountEncryptedFrom(fileName, passwords, PdfXRefSource::Sections, damaged);
    // A damaged file is repaired by a scan, as poppler repairs it: an
    // encrypted one would cost poppler its slow key derivation again.
    if (damaged) result = CountEncryptedFrom(fileName, passwords, PdfXRefSource::Scan, damaged);
  } catch (...) {
    result = PdfEncryptedPageCount();
  }
  return result;
}

// -------------------------------------------------------- PdfDocumentReader

PdfDocumentReader::~PdfDocumentReader() { CloseAll(); }

void PdfDocumentReader::CloseAll() {
  if (raw_) {
    fclose(raw_);
    raw_ = nullptr;
  }
  file_.Close();
  xref_ = nullptr;
}

long PdfDocumentReader::GetPageCount(const char* fileName) {
  long count = 0;
  int err = 0;
  raw_ = fileName ? OpenRegularFileForReading(fileName, err) : nullptr;
  if (raw_) setvbuf(raw_, nullptr, _IOFBF, 64 * 1024);
  try {
    file_.Open(fileName ? fileName : "");
    xref_ = file_.GetXRef();
    rootNum_ = xref_->GetRootNum();
    count = ReadPageCount();
  } catch (...) {
    count = 0;
  }
  CloseAll();
  return count < 0 ? 0 : count;
}

long PdfDocumentReader::ReadPageCount() {
  if (!raw_ || !xref_) return 0;
  std::vector<char> text;
  if (!ReadRawObjectText(raw_, rootNum_, xref_, text)) return 0;
  long pagesNum = FindNumberAfterKey(text.data(), text.size(), "/Pages");
  text.clear();
  if (pagesNum <= 0 || pagesNum > INT_MAX) return 0;
  if (!ReadRawObjectText(raw_, static_cast<int>(pagesNum), xref_, text)) return 0;
  long count = 0;
  size_t after = 0;
  if (!NumberAfterKey(text.data(), text.size(), "/Count", count, after)) return 0;
  long gen = 0;
  if (IsReferenceAt(text.data(), text.size(), after, gen)) {
    // "/Count n g R": the count is the integer object n, never n itself.
    PdfObject obj;
    xref_->Fetch(static_cast<int>(count), static_cast<int>(gen), obj);
    count = obj.IsInt() && obj.GetInt() >= 0 && obj.GetInt() <= INT_MAX ? static_cast<long>(obj.GetInt()) : 0;
  }
  return count;
}

// ----------------------------------------------------------- PdfMergeEngine

long PdfMergeEngine::CountPages(const char* fileName) {
  try {
    long count;
    {
      PdfDocumentReader reader;
      count = reader.GetPageCount(fileName);
    }
    printf("Page Count: %ld", count);
    fflush(stdout);
    return count;
  } catch (...) {
    fputs("Unexpected exception\r\n", stdout);
    fflush(stdout);
    return -1;
  }
}

// ------------------------------------------------------------ raw object text

bool ReadRawObjectText(FILE* handle, int num, PdfXRef* xref, std::vector<char>& text) {
  text.clear();
  if (!handle || !xref || num < 0 || num >= xref->GetSize()) return false;
  const PdfXRefEntry& e = xref->GetEntry(num);
  if (e.kind == 1) {
    const int64_t start = xref->ObjectPosition(num);
    if (start < 0) return false;
    int64_t j = FindInFile(handle, start, "endobj", kMaxRawObjectBytes);
    if (j == 0) return false;
    int64_t length = j + 2 - start;
    if (length <= 0) return false;
    text.resize(static_cast<size_t>(length));
    if (fseeko(handle, static_cast<off_t>(start), SEEK_SET) != 0) return false;
    size_t got = fread(text.data(), 1, text.size(), handle);
    text.resize(got);
    return got > 0;
  }
  if (e.kind == 2) {
    int64_t length = 0;
    const unsigned char* bytes = xref->GetRawObject(num, length);
    if (!bytes || length == 0) return false;
    std::string head = std::to_string(num) + " 0 obj\r";
    text.reserve(head.size() + static_cast<size_t>(length) + 8);
    text.insert(text.end(), head.begin(), head.end());
    text.insert(text.end(), bytes, bytes + length);
    static const char kTail[] = " endobj\r";
    text.insert(text.end(), kTail, kTail + 8);
    return true;
  }
  return false;
}

long FindNumberAfterKey(const char* text, size_t length, const char* key) {
  long value = 0;
  size_t after = 0;
  return NumberAfterKey(text, length, key, value, after) ? value : 0;
}

size_t FindInBuffer(const char* text, size_t length, const char* key) {
  const size_t k = strlen(key);
  if (k == 0 || length < k) return 0;
  const void* hit = memmem(text, length, key, k);
  if (!hit) return 0;
  return static_cast<size_t>(static_cast<const char*>(hit) - text) + k - 1;
}

int64_t FindInFile(FILE* handle, int64_t start, const char* key, int64_t maxBytes) {
  const size_t k = strlen(key);
  if (!handle || k == 0 || start < 0 || maxBytes <= 0) return 0;
  if (fseeko(handle, static_cast<off_t>(start), SEEK_SET) != 0) return 0;
  // Knuth-Morris-Pratt over the bytes as they come, one byte at a time.
  std::vector<size_t> fail(k, 0);
  for (size_t i = 1, m = 0; i < k; ++i) {
    while (m > 0 && key[i] != key[m]) m = fail[m - 1];
    if (key[i] == key[m]) ++m;
    fail[i] = m;
  }
  size_t matched = 0;
  const int64_t end = maxBytes > INT64_MAX - start ? INT64_MAX : start + maxBytes;
  int64_t pos = start;
  for (int c = getc_unlocked(handle); c != EOF && pos < end; c = getc_unlocked(handle), ++pos) {
    while (matched > 0 && static_cast<char>(c) != key[matched]) matched = fail[matched - 1];
    if (static_cast<char>(c) == key[matched]) ++matched;
    if (matched == k) return pos;
  }
  return 0;
}

}  // namespace tkr
