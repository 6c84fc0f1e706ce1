/*
 * Turns the bytes of a stream into PDF objects by recursive descent over a window of two tokens.
 * GetToken reads one token, Shift moves the window on, and GetObj builds arrays, dictionaries,
 * references and streams from buf1_ and buf2_, calling itself for nested values. A dictionary
 * followed by "stream" goes to MakeStream, which leaves the token level to find the raw data and
 * then refills the window from behind it. The end of input closes arrays, dictionaries and strings
 * that are still open, while too deep nesting or a missing "endstream" raises CPdfException.
 */
#include "documents/pdf/pdf_parser.h"

#include <charconv>
#include <climits>
#include <cstdlib>

#include "documents/pdf/pdf_crypt.h"
#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_xref.h"

namespace tkr {

namespace {

bool IsWhite(int c) { return c == 0 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

bool IsDelim(int c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int64_t ParseInteger(const std::string& text) {
  // Digits beyond what 64 bits hold are clamped rather than wrapped.
  const char* p = text.c_str();
  bool negative = *p == '-';
  if (negative) ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value > (INT64_MAX - 9) / 10) {
      value = INT64_MAX;
      break;
    }
    value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

double ParseReal(const std::string& text) {
  // Locale-independent: the program's locale may use a decimal comma.
  double value = 0.0;
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // Parsing stops at the first character that does not fit, so "1.5.2" gives 1.5; a number out of
  // range leaves value at 0.0.
  auto res = std::from_chars(begin, end, value);
  if (res.ec == std::errc::invalid_argument) {
    // "-." and "." read as zero, as strtod gives.
    return 0.0;
  }
  return value;
}

// Counts one level of nesting for as long as a parse runs, also when it raises.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

PdfParser::PdfParser(PdfXRef* xref, PdfStream* stream)
    : xref_(xref), depth_(xref ? xref->NestingDepth() : ownDepth_), stream_(stream) {
  GetToken(buf1_);
  GetToken(buf2_);
}

int PdfParser::GetChar() { return stream_ ? stream_->GetChar() : -1; }

int PdfParser::LookChar() { return stream_ ? stream_->LookChar() : -1; }

void PdfParser::SkipToNextLine() {
  for (;;) {
    int c = GetChar();
    if (c == -1 || c == '\n') return;
    if (c == '\r') {
      // CR LF counts as one line end; an LF left here would become the first byte of a stream's
      // data.
      if (LookChar() == '\n') GetChar();
      return;
    }
  }
}

void PdfParser::Shift() {
  buf1_ = std::move(buf2_);
  GetToken(buf2_);
}

// Skips white space and comments, then chooses the kind of token by its first byte. Numbers, names
// and words look ahead with LookChar, so the byte that ends them stays unread for the next token.
void PdfParser::GetToken(PdfObject& out) {
  int c;
  for (;;) {
    c = GetChar();
    if (c == -1) {
      out = PdfObject::MakeEof();
      return;
    }
    if (c == '%') {
      for (;;) {
        int d = GetChar();
        if (d == -1 || d == '\r' || d == '\n') break;
      }
      continue;
    }
    if (!IsWhite(c)) break;
  }

  if (c == '(') {
    std::string s;
    int depth = 1;
    for (;;) {
      int d = GetChar();
      if (d == -1) break;
      // Balanced inner parentheses belong to the text: "(a(b)c)" gives a(b)c, with depth going 1,
      // 2, 1, 0.
      if (d == '(') {
        ++depth;
        s.push_back('(');
      } else if (d == ')') {
        if (--depth == 0) break;
        s.push_back(')');
      } else if (d == '\\') {
        int e = GetChar();
        if (e == -1) break;
        switch (e) {
          case 'n': s.push_back('\n'); break;
          case 'r': s.push_back('\r'); break;
          case 't': s.push_back('\t'); break;
          case 'b': s.push_back('\b'); break;
          case 'f': s.push_back('\f'); break;
          case '\n': break;
          case '\r':
            if (LookChar() == '\n') GetChar();
            break;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              // At most two more octal digits follow the first: "\053" gives 5 * 8 + 3 = 43, a
              // plus sign, and "\777" gives 511, which the mask cuts to 255.
              for (int k = 0; k < 2; ++k) {
                int f = LookChar();
                if (f < '0' || f > '7') break;
                GetChar();
                v = v * 8 + (f - '0');
              }
              s.push_back(static_cast<char>(v & 0xFF));
            } else {
              // Another escaped byte stands for itself; an escaped parenthesis lands here and so
              // leaves depth alone.
              s.push_back(static_cast<char>(e));
            }
            break;
        }
      } else {
        s.push_back(static_cast<char>(d));
      }
    }
    out = PdfObject::MakeString(s);
    return;
  }

  if (c == ')' || c == '{' || c == '}') {
    out = PdfObject::MakeError();
    return;
  }

  if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
    std::string text(1, static_cast<char>(c));
    bool real = c == '.';
    for (;;) {
      int d = LookChar();
      if (d == '.') {
        real = true;
      } else if (d < '0' || d > '9') {
        break;
      }
      text.push_back(static_cast<char>(GetChar()));
    }
    out = real ? PdfObject::MakeReal(ParseReal(text)) : PdfObject::MakeInt(ParseInteger(text));
    return;
  }

  if (c == '/') {
    std::string name;
    for (;;) {
      int d = LookChar();
      if (d == -1 || IsWhite(d) || IsDelim(d)) break;
      GetChar();
      // A "#" with no hex digit after it stays in the name as it is. "/A#42C" becomes ABC, since 4
      // * 16 + 2 = 66 is B.
      if (d == '#' && HexValue(LookChar()) >= 0) {
        int hi = HexValue(GetChar());
        int e = GetChar();
        int lo = HexValue(e);
        int v = hi * 16 + (lo >= 0 ? lo : 0);
        name.push_back(static_cast<char>(v));
        continue;
      }
      name.push_back(static_cast<char>(d));
    }
    out = PdfObject::MakeName(name);
    return;
  }

  if (c == '<') {
    if (LookChar() == '<') {
      GetChar();
      out = PdfObject::MakeCmd("<<");
      return;
    }
    std::string s;
    int hi = -1;
    for (;;) {
      int d = GetChar();
      if (d == -1 || d == '>') break;
      if (IsWhite(d)) continue;
      int v = HexValue(d);
      if (v < 0) v = 0;
      if (hi < 0) {
        hi = v;
      } else {
        s.push_back(static_cast<char>(hi * 16 + v));
        hi = -1;
      }
    }
    // An odd last digit is taken as the high half: "<486>" gives the bytes 0x48 and 0x60.
    if (hi >= 0) s.push_back(static_cast<char>(hi * 16));
    out = PdfObject::MakeString(s);
    return;
  }

  if (c == '>') {
    if (LookChar() == '>') {
      GetChar();
      out = PdfObject::MakeCmd(">>");
    } else {
      out = PdfObject::MakeError();
    }
    return;
  }

  if (c == '[' || c == ']') {
    out = PdfObject::MakeCmd(std::string(1, static_cast<char>(c)));
    return;
  }

  std::string word(1, static_cast<char>(c));
  for (;;) {
    int d = LookChar();
    if (d == -1 || IsWhite(d) || IsDelim(d)) break;
    word.push_back(static_cast<char>(GetChar()));
  }
  if (word == "true") {
    out = PdfObject::MakeBool(true);
  } else if (word == "false") {
    out = PdfObject::MakeBool(false);
  } else if (word == "null") {
    out = PdfObject::MakeNull();
  } else {
    out = PdfObject::MakeCmd(word);
  }
}

// Each call consumes at least one token, also when it yields an error object; the array and
// dictionary loops below rely on this to reach the end of the input.
void PdfParser::GetObj(PdfObject& out) {
  DepthGuard nested(depth_);
  // The guard has already counted this call, so 256 levels pass and the 257th raises; unwinding
  // restores the count.
  if (depth_ > kMaxDepth) throw CPdfException("PDF file was damaged");

  if (buf1_.IsCmd("[")) {
    Shift();
    auto array = std::make_shared<PdfArray>(xref_);
    // The end of the input closes an array that is still open.
    while (!buf1_.IsCmd("]") && !buf1_.IsEof()) {
      PdfObject item;
      GetObj(item);
      array->Add(item);
    }
    if (buf1_.IsCmd("]")) Shift();
    out = PdfObject::MakeArray(std::move(array));
    return;
  }

  if (buf1_.IsCmd("<<")) {
    Shift();
    auto dict = std::make_shared<PdfDict>(xref_);
    while (!buf1_.IsCmd(">>") && !buf1_.IsEof()) {
      if (!buf1_.IsName()) {
        Shift();
        continue;
      }
      std::string key = buf1_.GetName();
      Shift();
      // The key is dropped along with its unreadable value; the loop then skips the error token or
      // ends.
      if (buf1_.IsError() || buf1_.IsEof()) continue;
      PdfObject value;
      GetObj(value);
      dict->Add(key, value);
    }
    PdfObject dictObj = PdfObject::MakeDict(std::move(dict));
    // Tested before the closing Shift: the input stands right behind "stream", and reading one
    // more token would eat into the raw data.
    if (buf1_.IsCmd(">>") && buf2_.IsCmd("stream")) {
      PdfStream* stream = MakeStream(dictObj);
      out = stream ? PdfObject::MakeStream(stream) : PdfObject::MakeError();
      return;
    }
    if (buf1_.IsCmd(">>")) Shift();
    out = std::move(dictObj);
    return;
  }

  if (buf1_.IsInt()) {
    int64_t num = buf1_.GetInt();
    Shift();
    // For "12 0 R" the window now holds 0 and R, with 12 kept in num. For "12 0 5" only 12 is
    // returned and 0 stays current.
    if (buf1_.IsInt() && buf2_.IsCmd("R")) {
      int64_t gen = buf1_.GetInt();
      // Numbers outside the table's range can never be fetched.
      auto narrow = [](int64_t v) { return v < INT_MIN || v > INT_MAX ? -1 : static_cast<int>(v); };
      out = PdfObject::MakeRef(narrow(num), narrow(gen));
      Shift();
      Shift();
    } else {
      out = PdfObject::MakeInt(num);
    }
    return;
  }

  out = buf1_;
  Shift();
}

PdfStream* PdfParser::MakeStream(const PdfObject& dict) {
  SkipToNextLine();
  int64_t start = stream_->GetPos();
  PdfObject length;
  dict.GetDict()->Lookup("Length", length);
  // Without a usable Length the end of the data is unknown; GetObj turns the null into an error
  // object.
  if (!length.IsInt() || length.GetInt() < 0) return nullptr;
  // A window of length 0 would run to the end of the file: a stream whose
  // Length is 0 has no data at all, and its filters decode nothing.
  PdfStreamRef sub(length.GetInt() == 0 ? new PdfMemoryStream(nullptr, 0, dict)
                                        : stream_->MakeSubStream(start, length.GetInt(), dict));
  if (!sub) return nullptr;
  // Decryption goes below the filters, because PDF encrypts stream data after it has been encoded.
  if (security_) sub.reset(security_->DecryptStream(sub.release(), dict.GetDict(), objNum_, objGen_));
  PdfStreamRef result;
  PdfStream* filtered = sub->AddFilters(dict.GetDict());
  // Without filters the same stream comes back, and its one reference moves to result instead of
  // being owned twice.
  if (filtered == sub.get()) {
    result.reset(sub.release());
  } else {
    result.reset(filtered);  // a decoder holds its own reference on the window
  }
  // Past the data also when it cannot be decoded, so that what follows the
  // stream is read as objects again. A Length from the file may be anything
  // up to what 64 bits hold; the position is clamped to the file.
  const int64_t end = length.GetInt() > INT64_MAX - start ? INT64_MAX : start + length.GetInt();
  stream_->SetPos(end, SEEK_SET);
  // The window still holds ">>" and "stream"; two shifts replace them with what follows the data,
  // which puts "endstream" in buf1_.
  Shift();
  Shift();
  if (!buf1_.IsCmd("endstream")) throw CPdfException("Missing 'endstream'");
  Shift();
  return result.release();
}

}  // namespace tkr
