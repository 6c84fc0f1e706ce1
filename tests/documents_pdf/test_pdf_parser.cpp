// Tokenizer, parser and stream filters of the own PDF reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include <string>
#include <vector>

#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_parser.h"
#include "documents/pdf/pdf_stream.h"
#include "tests/documents_pdf/pdf_fixture.h"

namespace tkr {
namespace {

// The text of the CPdfException that `work` raises, or "" when it raises none.
template <typename F>
std::string RaisedText(F&& work) {
  try {
    work();
  } catch (const CPdfException& e) {
    return e.GetText();
  }
  return "";
}

// Every object the parser gives for `text`, up to the end of the input.
std::vector<PdfObject> ParseAll(const std::string& text) {
  PdfParser parser(nullptr, new PdfMemoryStream(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  std::vector<PdfObject> objs;
  for (;;) {
    PdfObject o;
    parser.GetObj(o);
    if (o.IsEof()) break;
    objs.push_back(o);
  }
  return objs;
}

PdfObject ParseOne(const std::string& text) {
  auto objs = ParseAll(text);
  EXPECT_EQ(objs.size(), 1u) << text;
  return objs.empty() ? PdfObject() : objs[0];
}

struct StringCase {
  const char* input;
  std::string expected;
};

TEST(PdfTokenizer, StringsGiveTheirBytes) {
  const StringCase cases[] = {
      {"(a(b)c)", "a(b)c"},
      {"(\\101)", "A"},
      {"(ab\\\ncd)", "abcd"},
      {"(ab\\\r\ncd)", "abcd"},
      {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
      {"(\\(\\)\\\\)", "()\\"},
      {"(\\0053)", "\0053"},
      {"(\\q)", "q"},
      {"(unterminated", "unterminated"},
      {"<48 65 6C6C6F>", "Hello"},
      {"<901>", "\x90\x10"},
      {"<4G>", "\x40"},
  };
  for (const auto& c : cases) {
    PdfObject o = ParseOne(c.input);
    ASSERT_TRUE(o.IsString()) << c.input;
    EXPECT_EQ(o.GetString(), c.expected) << c.input;
  }
}

TEST(PdfTokenizer, NamesNumbersAndWords) {
  EXPECT_TRUE(ParseOne("/A#42").IsName("AB"));
  EXPECT_TRUE(ParseOne("/A#4").IsName("A@"));
  EXPECT_TRUE(ParseOne("/A#zz").IsName("A#zz"));
  EXPECT_TRUE(ParseOne("/").IsName(""));
  EXPECT_TRUE(ParseOne("/ab#00cd").IsName("ab"));

  PdfObject r = ParseOne("-.5");
  ASSERT_TRUE(r.IsReal());
  EXPECT_DOUBLE_EQ(r.GetReal(), -0.5);
  r = ParseOne("5.");
  ASSERT_TRUE(r.IsReal());
  EXPECT_DOUBLE_EQ(r.GetReal(), 5.0);
  auto two = ParseAll("--5");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[0].IsInt() && two[0].GetInt() == 0);
  EXPECT_TRUE(two[1].IsInt() && two[1].GetInt() == -5);
  auto plus = ParseAll("+5");
  ASSERT_EQ(plus.size(), 1u);
  EXPECT_TRUE(plus[0].IsCmd("+5"));
  EXPECT_EQ(ParseOne("12345678901").GetInt(), 12345678901LL);  // offsets beyond 2 GB

  EXPECT_TRUE(ParseOne("true").IsBool() && ParseOne("true").GetBool());
  EXPECT_TRUE(ParseOne("false").IsBool() && !ParseOne("false").GetBool());
  EXPECT_TRUE(ParseOne("null").IsNull());
  EXPECT_TRUE(ParseOne("obj").IsCmd("obj"));
  EXPECT_TRUE(ParseOne(")").IsError());
  EXPECT_TRUE(ParseOne("{").IsError());
  EXPECT_TRUE(ParseOne(">").IsError());
}

TEST(PdfTokenizer, ReferencesAndComments) {
  PdfObject ref = ParseOne("12 0 R");
  ASSERT_TRUE(ref.IsRef());
  EXPECT_EQ(ref.GetRefNum(), 12);
  EXPECT_EQ(ref.GetRefGen(), 0);

  auto objHeader = ParseAll("7 0 obj");
  ASSERT_EQ(objHeader.size(), 3u);
  EXPECT_EQ(objHeader[0].GetInt(), 7);
  EXPECT_EQ(objHeader[1].GetInt(), 0);
  EXPECT_TRUE(objHeader[2].IsCmd("obj"));

  auto withComment = ParseAll("1 % a comment 2 3\r4");
  ASSERT_EQ(withComment.size(), 2u);
  EXPECT_EQ(withComment[1].GetInt(), 4);
}

TEST(PdfParser, DictionariesAndArrays) {
  PdfObject d = ParseOne("<< 5 /A 1 /B ) /C 2 /A 3 /D [1 (x) /n] >>");
  ASSERT_TRUE(d.IsDict());
  PdfObject v;
  d.GetDict()->Lookup("A", v);
  EXPECT_EQ(v.GetInt(), 1);  // a key given twice keeps its first value
  d.GetDict()->Lookup("B", v);
  EXPECT_TRUE(v.IsNull());  // dropped together with the ")"
  d.GetDict()->Lookup("C", v);
  EXPECT_EQ(v.GetInt(), 2);
  d.GetDict()->Lookup("D", v);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.GetArray()->GetLength(), 3);

  // The end of the input closes what is still open instead of looping.
  PdfObject open = ParseOne("[1 2 << /A [3");
  ASSERT_TRUE(open.IsArray());
  EXPECT_EQ(open.GetArray()->GetLength(), 3);
}

TEST(PdfParser, DeepNestingIsRefused) {
  std::string deep(200000, '[');
  EXPECT_EQ(RaisedText([&] { ParseAll(deep); }), "PDF file was damaged");
  std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_NO_THROW(ParseAll(fine));
}

// Reads a stream object from the text through a file, as the reader does.
struct StreamFile {
  std::string path;
  FILE* f = nullptr;
  explicit StreamFile(const std::string& bytes) {
    char name[] = "/tmp/tkr-pdf-stream-XXXXXX";
    int fd = mkstemp(name);
    path = name;
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
    f = fopen(path.c_str(), "rb");
  }
  ~StreamFile() {
    fclose(f);
    unlink(path.c_str());
  }
  int64_t Size() const {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_size;
  }
};

std::string DecodeStream(const std::string& dictEntries, const std::string& data, bool* isStream = nullptr) {
  std::string text = "<<" + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                     "\nendstream\n";
  StreamFile file(text);
  PdfParser parser(nullptr, new PdfFileStream(file.f, file.Size(), 0, 0, PdfObject::MakeNull()));
  PdfObject obj;
  parser.GetObj(obj);
  if (isStream) *isStream = obj.IsStream();
  if (!obj.IsStream()) return {};
  std::string out;
  for (int c = obj.GetStream()->GetChar(); c != -1; c = obj.GetStream()->GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

TEST(PdfFilters, FlateWithPredictors) {
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode", test::Deflate("hello, world")), "hello, world");
  EXPECT_EQ(DecodeStream(" /Filter [/FlateDecode]", test::Deflate("one filter")), "one filter");
  EXPECT_EQ(DecodeStream("", "plain"), "plain");

  // PNG Up: each row is tag 2 and five bytes added to the row above.
  std::string png = std::string("\x02\x01\x02\x03\x04\x05", 6) + std::string("\x02\x01\x01\x01\x01\x01", 6);
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >>", test::Deflate(png)),
            std::string("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06", 10));
  // PNG Sub, Average and Paeth on a one-byte-per-pixel row pair.
  std::string mixed = std::string("\x01\x0A\x01\x01", 4) + std::string("\x03\x02\x02\x02", 4) +
                      std::string("\x04\x01\x01\x01", 4);
  // Row 1 (Sub): 10 11 12. Row 2 (Average): 2+5=7, 2+(7+11)/2=11, 2+(11+12)/2=13.
  // Row 3 (Paeth): 1+7=8 (up), 1+paeth(8,11,7)=1+11=12, 1+paeth(12,13,11)=1+13=14.
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 3 >>", test::Deflate(mixed)),
            std::string("\x0A\x0B\x0C\x07\x0B\x0D\x08\x0C\x0E", 9));
  // TIFF predictor 2, 8 bits, two colours: differences per component.
  std::string tiff("\x10\x20\x01\x02\x01\x02", 6);
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 3 /Colors 2 >>",
                         test::Deflate(tiff)),
            std::string("\x10\x20\x11\x22\x12\x24", 6));
  // TIFF predictor 2 with 4 bits per component: nibbles add modulo 16.
  std::string tiff4("\xF1\x11", 2);
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 4 /BitsPerComponent 4 >>",
                         test::Deflate(tiff4)),
            std::string("\xF0\x12", 2));
  // TIFF predictor 2 with 16 bits: big-endian values add modulo 65536.
  std::string tiff16("\xFF\xFF\x00\x02", 4);
  EXPECT_EQ(DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 2 /BitsPerComponent 16 >>",
                         test::Deflate(tiff16)),
            std::string("\xFF\xFF\x00\x01", 4));
}

TEST(PdfFilters, LengthZeroReadsNothing) {
  // Nothing of what follows the "stream" line is data, whatever the filter.
  for (const char* filter : {"", " /Filter /FlateDecode", " /Filter [/FlateDecode]"}) {
    bool isStream = false;
    EXPECT_EQ(DecodeStream(filter, "", &isStream), "") << filter;
    EXPECT_TRUE(isStream) << filter;
  }
}

TEST(PdfFilters, UnsupportedAndRefusedFilters) {
  bool isStream = true;
  DecodeStream(" /Filter [/FlateDecode /ASCIIHexDecode]", "00", &isStream);
  EXPECT_FALSE(isStream);  // a chain of two filters gives no stream
  EXPECT_EQ(RaisedText([] { DecodeStream(" /Filter /DCTDecode", "xx"); }), "Stream filter not supported");
  DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 0 >>", test::Deflate("x"), &isStream);
  EXPECT_FALSE(isStream);
  DecodeStream(" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2000000000 /Colors 200 >>",
               test::Deflate("x"), &isStream);
  EXPECT_FALSE(isStream);
  // A Length past the end of the file is clamped, up to the largest that 64
  // bits hold; the missing "endstream" is reported.
  for (const char* length : {"99999", "9223372036854775807"}) {
    StreamFile file(std::string("<< /Length ") + length + " >>\nstream\nabc");
    PdfParser parser(nullptr, new PdfFileStream(file.f, file.Size(), 0, 0, PdfObject::MakeNull()));
    PdfObject obj;
    EXPECT_EQ(RaisedText([&] { parser.GetObj(obj); }), "Missing 'endstream'") << length;
  }

  // A stream that cannot be decoded is an error object, and the parse goes on
  // after its "endstream".
  StreamFile chained("[<< /Filter [/FlateDecode /LZWDecode] /Length 3 >>\nstream\n5 6\nendstream 7]");
  PdfParser parser(nullptr, new PdfFileStream(chained.f, chained.Size(), 0, 0, PdfObject::MakeNull()));
  PdfObject arr;
  parser.GetObj(arr);
  ASSERT_TRUE(arr.IsArray());
  ASSERT_EQ(arr.GetArray()->GetLength(), 2);
  PdfObject item;
  arr.GetArray()->Get(0, item);
  EXPECT_TRUE(item.IsError());
  arr.GetArray()->Get(1, item);
  EXPECT_EQ(item.GetInt(), 7);
}

TEST(PdfStreams, LookCharThenGetCharAgree) {
  std::string png;
  for (int r = 0; r < 40; ++r) png += std::string("\x02", 1) + std::string(5, static_cast<char>(r));
  std::string text = "0123456789abcdef";
  StreamFile file(text);
  std::vector<PdfStream*> streams;
  streams.push_back(new PdfFileStream(file.f, file.Size(), 0, 0, PdfObject::MakeNull()));
  auto* base = new PdfFileStream(file.f, file.Size(), 2, 5, PdfObject::MakeNull());
  streams.push_back(base);
  auto* under = new PdfFileStream(file.f, file.Size(), 4, 0, PdfObject::MakeNull());
  streams.push_back(new PdfEmbedStream(under, PdfObject::MakeNull(), true, 3));
  StreamFile zfile(test::Deflate(png));
  auto* zsrc = new PdfFileStream(zfile.f, zfile.Size(), 0, zfile.Size(), PdfObject::MakeNull());
  streams.push_back(new PdfFlateStream(zsrc, 12, 5, 1, 8));
  size_t counts[4] = {};
  for (size_t i = 0; i < streams.size(); ++i) {
    for (;;) {
      int look = streams[i]->LookChar();
      int got = streams[i]->GetChar();
      ASSERT_EQ(look, got);
      if (got == -1) break;
      ++counts[i];
    }
  }
  EXPECT_EQ(counts[0], 16u);  // length 0 reads to the end of the file
  EXPECT_EQ(counts[1], 5u);
  EXPECT_EQ(counts[2], 3u);
  EXPECT_EQ(counts[3], 200u);
  EXPECT_EQ(RaisedText([&] { streams[0]->GetRawChar(); }), "Internal: called getRawChar() on non-predictor stream");
  streams[2]->DecRef();
  under->DecRef();
  for (size_t i : {0, 1, 3}) streams[i]->DecRef();
}

}  // namespace
}  // namespace tkr
