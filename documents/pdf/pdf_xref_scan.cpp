// The cross-reference of a damaged file, from a scan of the whole file.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_parser.h"
#include "documents/pdf/pdf_xref.h"

namespace tkr {

namespace {

bool IsLineBlank(int c) { return c == ' ' || c == '\t' || c == '\f' || c == 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "digits" at `p`, clamped to INT_MAX; false when there are none.
bool ReadNumber(const std::string& text, size_t& p, int64_t& value) {
  if (p >= text.size() || !IsDigit(text[p])) return false;
  value = 0;
  for (; p < text.size() && IsDigit(text[p]); ++p) value = value > INT_MAX ? value : value * 10 + (text[p] - '0');
  return true;
}

bool SkipBlanks(const std::string& text, size_t& p) {
  const size_t from = p;
  while (p < text.size() && (IsLineBlank(static_cast<unsigned char>(text[p])) || text[p] == '\v')) ++p;
  return p > from;
}

// Splits the file into segments the way readers repair a file: a segment
// begins at the start of a line, or after an "endobj" in it, past blanks.
// Each segment's first bytes (enough for "trailer" or "n g obj") go to
// `onSegment` with the segment's position.
class SegmentScanner {
 public:
  static constexpr size_t kHeadBytes = 64;

  template <typename F>
  void Scan(const PdfFileStream& file, F&& onSegment) {
    std::vector<unsigned char> block(64 * 1024);
    int64_t pos = 0;
    for (;;) {
      const size_t got = file.ReadAt(pos, block.data(), block.size());
      if (got == 0) break;
      for (size_t i = 0; i < got; ++i) Feed(block[i], pos + static_cast<int64_t>(i), onSegment);
      pos += static_cast<int64_t>(got);
    }
    if (state_ == State::Head) onSegment(head_, headPos_);
  }

 private:
  enum class State { Start, Head, Body };

  template <typename F>
  void Feed(unsigned char c, int64_t pos, F& onSegment) {
    static const char kEndObj[] = "endobj";
    if (c == '\r' || c == '\n') {
      if (state_ == State::Head) onSegment(head_, headPos_);
      state_ = State::Start;
      matched_ = 0;
      return;
    }
    if (state_ == State::Start) {
      if (IsLineBlank(c)) return;
      state_ = State::Head;
      headPos_ = pos;
      head_.clear();
    }
    matched_ = c == static_cast<unsigned char>(kEndObj[matched_]) ? matched_ + 1 : (c == 'e' ? 1 : 0);
    if (state_ == State::Head) head_.push_back(static_cast<char>(c));
    if (matched_ == 6) {
      if (state_ == State::Head) {
        head_.resize(head_.size() - 6);
        onSegment(head_, headPos_);
      }
      state_ = State::Start;
      matched_ = 0;
      return;
    }
    if (state_ == State::Head && head_.size() >= kHeadBytes) {
      onSegment(head_, headPos_);
      state_ = State::Body;
    }
  }

  State state_ = State::Start;
  std::string head_;
  int64_t headPos_ = 0;
  size_t matched_ = 0;
};

// Two trailers agree when they name the same Root, Encrypt and ID.
bool SameTrailerEntries(PdfDict* a, PdfDict* b) {
  for (const char* key : {"Root", "Encrypt"}) {
    PdfObject x, y;
    a->LookupNF(key, x);
    b->LookupNF(key, y);
    if (x.Kind() != y.Kind()) return false;
    if (x.IsRef() && (x.GetRefNum() != y.GetRefNum() || x.GetRefGen() != y.GetRefGen())) return false;
    if (!x.IsRef() && !x.IsNull()) return false;  // only references are compared
  }
  PdfObject x, y, xFirst, yFirst;
  a->LookupNF("ID", x);
  b->LookupNF("ID", y);
  if (x.IsArray() && x.GetArray()->GetLength() > 0) x.GetArray()->GetNF(0, xFirst);
  if (y.IsArray() && y.GetArray()->GetLength() > 0) y.GetArray()->GetNF(0, yFirst);
  if (xFirst.IsString() != yFirst.IsString()) return false;
  return !xFirst.IsString() || xFirst.GetStringBytes() == yFirst.GetStringBytes();
}

}  // namespace

void PdfXRef::OpenByScan(const std::vector<std::string>* passwords) {
  start_ = base_->GetStart();
  entries_.clear();
  foundTwice_.clear();
  std::vector<int64_t> trailers;
  SegmentScanner().Scan(*base_, [&](const std::string& head, int64_t pos) {
    if (head.compare(0, 7, "trailer") == 0) {
      trailers.push_back(pos + 7);
      return;
    }
    size_t p = 0;
    int64_t num = 0, gen = 0;
    if (!ReadNumber(head, p, num) || !SkipBlanks(head, p) || !ReadNumber(head, p, gen) || !SkipBlanks(head, p) ||
        head.compare(p, 3, "obj") != 0) {
      return;
    }
    // Numbers the file's size cannot justify are left out, as in a table.
    if (num <= 0 || num >= maxEntries_ || gen > INT_MAX) return;
    const size_t n = static_cast<size_t>(num);
    if (n >= entries_.size()) {
      entries_.resize(n + 1);
      foundTwice_.resize(n + 1);
    }
    if (entries_[n].kind == 1) foundTwice_[n] = true;
    entries_[n] = PdfXRefEntry{pos - start_, static_cast<int32_t>(gen), 1};
  });

  for (int64_t pos : trailers) {
    PdfObject dict, root;
    try {
      PdfParser parser(nullptr, base_->MakeSubStream(pos, 0, PdfObject::MakeNull()));
      parser.GetObj(dict);
    } catch (const CPdfException&) {
      continue;  // a trailer that cannot be read is passed over
    }
    if (!dict.IsDict()) continue;
    dict.GetDict()->LookupNF("Root", root);
    if (!root.IsRef()) continue;
    if (trailer_.IsNone()) {
      trailer_ = dict;
    } else if (!SameTrailerEntries(trailer_.GetDict(), dict.GetDict())) {
      throw CPdfException("PDF file was damaged");
    }
  }
  OpenTrailer(passwords);
}

}  // namespace tkr
