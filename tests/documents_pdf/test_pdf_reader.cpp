// File layer and page counting of the own PDF reader, compared with poppler
// on generated files, and its limits on damaged and hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "documents/pdf/pdf_exception.h"
#include "documents/pdf/pdf_page_count.h"
#include "documents/pdf/pdf_xref.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::MakePdf;
using test::PdfShape;
using test::PdfWriter;

PdfShape Shape(int pages, const std::string& junk = "", bool kidsBeforeCount = true, bool objectStreams = false) {
  PdfShape s;
  s.pages = pages;
  s.junk = junk;
  s.kidsBeforeCount = kidsBeforeCount;
  s.objectStreams = objectStreams;
  return s;
}

// Kernel's high-water mark of this process's resident memory, in KB.
long ResidentPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// How far the resident peak rose while `work` ran. The peak is first reset to
// the present size, so that what earlier tests used does not hide growth.
long PeakGrowthKb(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = ResidentPeakKb();
  work();
  long after = ResidentPeakKb();
  EXPECT_GT(before, 0) << "no VmHWM in /proc/self/status";
  return after - before;
}

class PdfReaderTest : public test::IsolatedTest {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = env().Path(name);
    test::WriteFile(path, bytes);
    return path;
  }
  long OwnCount(const std::string& path) {
    PdfDocumentReader reader;
    return reader.GetPageCount(path.c_str());
  }
  // The row builder's order: poppler first, the own reader when it gives less than 1.
  long RowCount(const std::string& path, const char* password = "") {
    int n = PdfPageCounter().GetPageCount(path.c_str(), password);
    if (n >= 1) return n;
    long own = PdfMergeEngine().CountPages(path.c_str());
    return own < 1 ? 0 : own;
  }
  std::string OpenError(const std::string& path) {
    try {
      PdfFile f;
      f.Open(path);
    } catch (const CPdfException& e) {
      return e.GetText();
    }
    return "";
  }
};

TEST_F(PdfReaderTest, CountsEqualPopplersOnGeneratedFiles) {
  std::string one = Put("one.pdf", MakePdf(Shape(1)));
  std::string many = Put("many.pdf", MakePdf(Shape(37)));
  std::string kidsLast = Put("countfirst.pdf", MakePdf(Shape(9, "", false)));
  std::string junk = Put("junk.pdf", MakePdf(Shape(4, std::string(200, 'J') + "\n")));
  std::string handObjStm = Put("objstm-hand.pdf", MakePdf(Shape(6, "", true, true)));
  // A flat page tree whose "/Count" follows the kids of 50,000 pages.
  std::string flat = Put("flat.pdf", MakePdf(Shape(50000)));
  std::string objstm = env().Path("objstm.pdf");
  ASSERT_TRUE(test::RunQpdf({"--object-streams=generate", many, objstm}));
  std::string linear = env().Path("linear.pdf");
  ASSERT_TRUE(test::RunQpdf({"--linearize", many, linear}));
  std::string linearObjStm = env().Path("linear-objstm.pdf");
  ASSERT_TRUE(test::RunQpdf({"--linearize", "--object-streams=generate", many, linearObjStm}));

  // Incremental update: a newer page tree with two more pages in a second section.
  PdfWriter w;
  w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  int64_t first = w.XRefTable("/Root 1 0 R");
  w.StartXRef(first);
  w.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  w.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  w.Obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  w.StartXRef(w.XRefTable("/Root 1 0 R /Prev " + std::to_string(first)));
  std::string incremental = Put("incremental.pdf", w.Bytes());

  struct Case {
    std::string path;
    int pages;
  };
  const Case cases[] = {{one, 1},    {many, 37},   {kidsLast, 9},    {junk, 4},         {handObjStm, 6},
                        {objstm, 37}, {linear, 37}, {linearObjStm, 37}, {incremental, 3}, {flat, 50000}};
  for (const auto& c : cases) {
    EXPECT_EQ(test::PopplerCount(c.path), c.pages) << c.path;
    EXPECT_EQ(OwnCount(c.path), c.pages) << c.path;
    EXPECT_EQ(RowCount(c.path), c.pages) << c.path;
  }
  // poppler passes over a file that does not begin with "%PDF"; the own reader counts it.
  EXPECT_EQ(PdfPageCounter().GetPageCount(junk.c_str(), ""), 0);
}

// Bytes before "%PDF": some writers count the offsets from the header, most
// from the start of the file. Both kinds count as poppler counts them.
TEST_F(PdfReaderTest, BytesBeforeTheHeaderWithEitherKindOfOffsets) {
  const std::string junk13 = "garbage 13 b\n";
  const std::string blanks = "\r\n \t\n";
  struct Case {
    const char* name;
    std::string junk;
    bool fromFileStart;
    int pages;
    bool objectStreams;
    int poppler;
  };
  const Case cases[] = {
      {"junk-file-offsets", junk13, true, 30, false, 30},
      {"junk-header-offsets", junk13, false, 30, false, 30},
      {"blanks-file-offsets", blanks, true, 1, false, 1},
      {"blanks-header-offsets", blanks, false, 1, false, 1},
      {"junk-header-offsets-xref-stream", junk13, false, 12, true, 12},
      {"long-junk-file-offsets", std::string(700, 'J') + "\n", true, 5, false, 5},
      // A kilobyte and more before the header (a mail or print-job wrapper),
      // beyond where readers look for it: poppler rebuilds the small table,
      // but not the cross-reference stream of the long wrapper.
      {"kilobyte-junk-file-offsets", std::string(1023, 'J') + "\n", true, 7, false, 7},
      {"kilobyte-junk-header-offsets", std::string(1023, 'J') + "\n", false, 7, false, 7},
      {"long-wrapper-header-offsets", std::string(20000, 'W') + "\n", false, 3, true, 0},
      // poppler counts none here: with the offsets wrong for it, its repair looks
      // for a trailer dictionary, and this file has a cross-reference stream instead.
      {"junk-file-offsets-xref-stream", junk13, true, 12, true, 0},
  };
  for (const auto& c : cases) {
    PdfShape shape = Shape(c.pages, c.junk, true, c.objectStreams);
    shape.offsetsFromFileStart = c.fromFileStart;
    std::string path = Put(std::string(c.name) + ".pdf", MakePdf(shape));
    EXPECT_EQ(test::PopplerCount(path), c.poppler) << c.name;
    EXPECT_EQ(OwnCount(path), c.pages) << c.name;
    EXPECT_EQ(RowCount(path), c.pages) << c.name;
  }

  // An update appended to such a file: its "Prev" and its entries count from
  // the start of the file too.
  PdfWriter w(junk13, "1.7", true);
  w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  int64_t first = w.XRefTable("/Root 1 0 R");
  w.StartXRef(first);
  w.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  w.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  w.StartXRef(w.XRefTable("/Root 1 0 R /Prev " + std::to_string(first)));
  std::string updated = Put("junk-file-offsets-updated.pdf", w.Bytes());
  EXPECT_EQ(test::PopplerCount(updated), 2);
  EXPECT_EQ(OwnCount(updated), 2);

  // A file written by another program (qpdf, with an object-stream
  // cross-reference) behind a kilobyte of junk: its offsets count from the header.
  std::string plain = Put("plain-for-junk.pdf", MakePdf(Shape(4)));
  std::string written = env().Path("written.pdf");
  ASSERT_TRUE(test::RunQpdf({"--object-streams=generate", plain, written}));
  std::string wrapped = Put("wrapped.pdf", std::string(1024, '\x01') + test::ReadFile(written));
  EXPECT_EQ(OwnCount(wrapped), 4);
  EXPECT_EQ(RowCount(wrapped), 4);

  // A linearized file behind a 14-byte line: its first object, its hint
  // stream and both its cross-reference sections count from the header.
  std::string many = Put("many-for-junk.pdf", MakePdf(Shape(9)));
  for (const char* how : {"--linearize", "--object-streams=generate"}) {
    SCOPED_TRACE(how);
    std::string linear = env().Path("linear-for-junk.pdf");
    std::vector<std::string> args = {"--linearize", many, linear};
    if (std::string(how) != "--linearize") args.insert(args.begin(), how);
    ASSERT_TRUE(test::RunQpdf(args));
    std::string behind = Put("linear-junk.pdf", "junk line 14b\n" + test::ReadFile(linear));
    EXPECT_EQ(OwnCount(behind), 9);
    EXPECT_EQ(RowCount(behind), 9);
  }
}

// The own reader (behind the second counter) opens no encrypted file; the
// first counter counts them, through poppler or the own reader's decryption.
TEST_F(PdfReaderTest, EncryptedFilesCountThroughTheFirstCounterOnly) {
  std::string plain = Put("plain.pdf", MakePdf(Shape(5)));
  std::string empty = env().Path("empty-user.pdf");
  ASSERT_TRUE(test::RunQpdf({"--encrypt", "", "owner", "256", "--", plain, empty}));
  EXPECT_EQ(test::PopplerCount(empty), 5);
  EXPECT_EQ(OwnCount(empty), 0);
  EXPECT_EQ(OpenError(empty), "PDF file is encrypted");
  EXPECT_EQ(RowCount(empty), 5);

  std::string locked = env().Path("locked.pdf");
  ASSERT_TRUE(test::RunQpdf({"--encrypt", "secret", "owner", "256", "--", plain, locked}));
  EXPECT_EQ(RowCount(locked), 0);
  EXPECT_EQ(RowCount(locked, "secret"), 5);
  EXPECT_EQ(PdfPageCounter().GetPageCount(locked.c_str(), "wrong"), 0);
}

// Every strength qpdf writes, with the page tree in plain objects, in
// encrypted object streams and in linearized files: the own reader's count
// is poppler's, and passwords open the same files for both.
TEST_F(PdfReaderTest, EncryptedFilesCountAsPopplerCountsThem) {
  using Verdict = PdfEncryptedPageCount::Verdict;
  const int pages = 7;
  std::string source = Put("source.pdf", MakePdf(Shape(pages)));
  struct Strength {
    const char* name;
    std::vector<std::string> args;  // between "--encrypt USER OWNER" and "--"
  };
  const Strength strengths[] = {
      {"rc4-40-r2", {"40"}},
      {"rc4-128-r3", {"128", "--use-aes=n"}},
      {"rc4-128-r4", {"128", "--use-aes=n", "--force-V4"}},
      {"aes-128-r4", {"128", "--use-aes=y"}},
      {"aes-256-r5", {"256", "--force-R5"}},
      {"aes-256-r6", {"256"}},
  };
  struct Layout {
    const char* name;
    std::vector<std::string> args;
  };
  const Layout layouts[] = {{"objects", {}}, {"objstm", {"--object-streams=generate"}}, {"linear", {"--linearize"}}};
  auto encrypt = [&](const std::string& name, const std::string& user, const std::string& owner,
                     const Strength& strength, const Layout& layout) {
    std::string path = env().Path(name + ".pdf");
    std::vector<std::string> args{"--allow-weak-crypto"};
    args.insert(args.end(), layout.args.begin(), layout.args.end());
    args.insert(args.end(), {"--encrypt", user, owner});
    args.insert(args.end(), strength.args.begin(), strength.args.end());
    args.insert(args.end(), {"--", source, path});
    EXPECT_TRUE(test::RunQpdf(args)) << name;
    return path;
  };

  for (const auto& strength : strengths) {
    for (const auto& layout : layouts) {
      std::string name = std::string(strength.name) + "-" + layout.name;
      std::string path = encrypt(name, "", "owner", strength, layout);
      ASSERT_EQ(test::PopplerCount(path), pages) << name;
      PdfEncryptedPageCount own = CountEncryptedPages(path.c_str(), "");
      EXPECT_EQ(own.verdict, Verdict::Counted) << name;
      EXPECT_EQ(own.pages, pages) << name;
      EXPECT_EQ(RowCount(path), pages) << name;
    }
    // A user's password: no count without it; it and the owner's open the file.
    std::string locked = encrypt(std::string(strength.name) + "-locked", "user", "owner", strength, layouts[1]);
    EXPECT_EQ(test::PopplerCount(locked), 0) << strength.name;
    EXPECT_EQ(CountEncryptedPages(locked.c_str(), "").verdict, Verdict::Locked) << strength.name;
    EXPECT_EQ(CountEncryptedPages(locked.c_str(), "wrong").verdict, Verdict::Locked) << strength.name;
    for (const char* password : {"user", "owner"}) {
      PdfEncryptedPageCount own = CountEncryptedPages(locked.c_str(), password);
      EXPECT_EQ(own.verdict, Verdict::Counted) << strength.name << " " << password;
      EXPECT_EQ(own.pages, pages) << strength.name << " " << password;
      EXPECT_EQ(PdfPageCounter().GetPageCount(locked.c_str(), password), pages) << strength.name;
    }
    EXPECT_EQ(RowCount(locked), 0) << strength.name;
  }

  // Files that are not encrypted are poppler's.
  EXPECT_EQ(CountEncryptedPages(source.c_str(), "").verdict, Verdict::NotKnown);
}

// Damaged encrypted files are repaired by a scan, as poppler repairs them,
// and count alike; what a scan cannot tell for sure is left to poppler.
TEST_F(PdfReaderTest, DamagedEncryptedFilesCountAsPopplerRepairsThem) {
  using Verdict = PdfEncryptedPageCount::Verdict;
  const int pages = 6;
  std::string source = Put("source.pdf", MakePdf(Shape(pages)));
  auto qpdf = [&](const std::string& name, std::vector<std::string> args) {
    std::string path = env().Path(name + ".pdf");
    args.insert(args.begin(), "--allow-weak-crypto");
    args.insert(args.end(), {source, path});
    EXPECT_TRUE(test::RunQpdf(args)) << name;
    return test::ReadFile(path);
  };
  const std::string r6 = qpdf("r6", {"--encrypt", "", "owner", "256", "--"});
  const std::string r6Linear = qpdf("r6-linear", {"--linearize", "--encrypt", "", "owner", "256", "--"});
  const std::string r4 = qpdf("r4", {"--encrypt", "", "owner", "128", "--use-aes=y", "--"});
  const std::string r3 = qpdf("r3", {"--encrypt", "", "owner", "128", "--use-aes=n", "--"});
  const std::string r6Locked = qpdf("r6-locked", {"--encrypt", "user", "owner", "256", "--"});
  const std::string r6ObjStm = qpdf("r6-objstm", {"--object-streams=generate", "--encrypt", "", "owner", "256", "--"});

  auto shifted = [](std::string bytes) {
    return bytes.insert(bytes.find('\n') + 1, "% inserted by a mail gateway\n");
  };
  auto wrongStartXRef = [](std::string bytes) {
    size_t at = bytes.rfind("startxref\n") + 10;
    return bytes.replace(at, bytes.find('\n', at) - at, "7");
  };
  auto wipedTable = [](std::string bytes) {
    for (size_t i = bytes.rfind("\nxref\n"), end = bytes.find("trailer", i); i < end; ++i) {
      if (bytes[i] >= '0' && bytes[i] <= '9') bytes[i] = ' ';
    }
    return bytes;
  };
  // The catalogue written twice: the same bytes, yet a choice for a scan.
  auto catalogueTwice = [](std::string bytes) {
    size_t type = bytes.find("/Type /Catalog");
    size_t begin = bytes.rfind("\n", bytes.rfind(" 0 obj", type)) + 1;
    size_t end = bytes.find("endobj\n", type) + 7;
    return bytes.insert(end, bytes.substr(begin, end - begin));
  };

  struct Case {
    const char* name;
    std::string bytes;
    Verdict verdict;
    int poppler;
  };
  const Case cases[] = {
      {"r6-shifted", shifted(r6), Verdict::Counted, pages},
      {"r6-startxref", wrongStartXRef(r6), Verdict::Counted, pages},
      {"r6-wiped-table", wipedTable(r6), Verdict::Counted, pages},
      {"r6-linear-shifted", shifted(r6Linear), Verdict::Counted, pages},
      {"r4-shifted", shifted(r4), Verdict::Counted, pages},
      {"r3-startxref", wrongStartXRef(r3), Verdict::Counted, pages},
      {"r6-locked-shifted", shifted(r6Locked), Verdict::Locked, 0},
      {"r6-catalogue-twice", shifted(catalogueTwice(r6)), Verdict::NotKnown, pages},
      // Object streams are out of a scan's reach, poppler's as well.
      {"r6-objstm-shifted", shifted(r6ObjStm), Verdict::NotKnown, 0},
      {"plain-shifted", shifted(test::ReadFile(source)), Verdict::NotKnown, pages},
  };
  for (const auto& c : cases) {
    std::string path = Put(std::string(c.name) + ".pdf", c.bytes);
    ASSERT_EQ(test::PopplerCount(path), c.poppler) << c.name;
    PdfEncryptedPageCount own = CountEncryptedPages(path.c_str(), "");
    EXPECT_EQ(own.verdict, c.verdict) << c.name;
    if (c.verdict == Verdict::Counted) {
      EXPECT_EQ(own.pages, c.poppler) << c.name;
    }
    EXPECT_EQ(PdfPageCounter().GetPageCount(path.c_str(), ""), c.poppler) << c.name;
  }
}

// The scan behind the repair: objects at the start of a line or after an
// "endobj", trailers that must agree, objects found twice not taken.
TEST_F(PdfReaderTest, ScanFindsObjectsAndTrailers) {
  auto open = [&](const std::string& name, const std::string& bytes, PdfFile& f) {
    std::string path = Put(name + ".pdf", bytes);
    f.Open(path, nullptr, PdfXRefSource::Scan);
  };
  const std::string head = "%PDF-1.4\n";
  {
    PdfFile f;
    ASSERT_NO_THROW(open("inline",
                         head + "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj 2 0 obj\n<< /Count 3 >>\nendobj\n"
                                "  \t3 0 obj (blanks before) endobj\n"
                                "x 4 0 obj (not at a start) endobj\n"
                                "trailer << /Root 1 0 R >>\n",
                         f));
    PdfXRef* x = f.GetXRef();
    EXPECT_EQ(x->GetRootNum(), 1);
    PdfObject o;
    x->Fetch(2, 0, o);
    ASSERT_TRUE(o.IsDict());
    x->Fetch(3, 0, o);
    EXPECT_TRUE(o.IsString());
    x->Fetch(4, 0, o);
    EXPECT_TRUE(o.IsNull());
  }
  {
    PdfFile f;
    ASSERT_NO_THROW(open("twice", head + "1 0 obj << >> endobj\n2 0 obj 5 endobj\n2 0 obj 6 endobj\n"
                                         "trailer << /Root 1 0 R >>\ntrailer << /Size 3 >>\n",
                         f));
    PdfObject o;
    EXPECT_THROW(f.GetXRef()->Fetch(2, 0, o), CPdfException);
    EXPECT_NO_THROW(f.GetXRef()->Fetch(1, 0, o));
  }
  for (const char* trailers : {"trailer << /Root 1 0 R >>\ntrailer << /Root 2 0 R >>\n",
                               "trailer << /Root 1 0 R /ID [<01>] >>\ntrailer << /Root 1 0 R /ID [<02>] >>\n",
                               "trailer << /Size 2 >>\n"}) {
    PdfFile f;
    EXPECT_THROW(open("trailers", head + "1 0 obj << >> endobj\n2 0 obj << >> endobj\n" + trailers, f),
                 CPdfException)
        << trailers;
  }
}

TEST_F(PdfReaderTest, CatalogueAndPageTreeEntries) {
  auto build = [](const std::string& catalog, const std::string& pages, const std::string& extra = "") {
    PdfWriter w;
    w.Obj(1, catalog);
    w.Obj(2, pages);
    w.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    if (!extra.empty()) w.Obj(4, extra);
    w.StartXRef(w.XRefTable("/Root 1 0 R"));
    return w.Bytes();
  };
  struct Case {
    const char* name;
    std::string bytes;
    long own;
  };
  const Case cases[] = {
      {"nopages", build("<< /Type /Catalog >>", "<< /Type /Pages /Count 1 >>"), 0},
      {"nocount", build("<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>"), 0},
      {"twelve", build("<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 12 >>"), 12},
      // An indirect count is resolved, never read as its object number.
      {"indirect", build("<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 4 0 R >>", "1"),
       1},
      {"indirect-missing", build("<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 9 0 R >>"),
       0},
      {"indirect-not-int",
       build("<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 4 0 R >>", "(7)"), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnCount(Put(std::string(c.name) + ".pdf", c.bytes)), c.own) << c.name;
  }
}

TEST_F(PdfReaderTest, CrossReferenceSections) {
  // An older table, then a cross-reference stream with Index 0 3 10 2, a
  // first width of 0 (every entry kind 1) and "Prev" written as a reference
  // to the table's position.
  PdfWriter w;
  w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.Obj(2, "<< /Type /Pages /Kids [] /Count 1 >>");
  w.Obj(5, "<< /OnlyInTheTable true >>");
  int64_t table = w.XRefTable("/Root 1 0 R");
  w.Obj(10, "<< /Type /Pages /Kids [] /Count 2 >>");
  w.Obj(11, "<< /Type /Catalog /Pages 10 0 R >>");
  std::string bytes = w.Bytes();
  auto at = [&](const char* text) { return static_cast<int64_t>(bytes.find(text)); };
  std::string xdata;
  auto row = [&](int64_t off) {
    for (int b = 0; b < 4; ++b) xdata.push_back(static_cast<char>(off >> (8 * (3 - b))));
    xdata.push_back('\0');
  };
  row(0);
  row(at("1 0 obj"));
  row(at("10 0 obj"));  // the newer entry for object 2 points at object 10's bytes
  row(at("10 0 obj"));
  row(at("11 0 obj"));
  int64_t xpos = w.Pos();
  w.Raw("12 0 obj\n<< /Type /XRef /Size 13 /W [0 4 1] /Index [0 3 10 2] /Root 11 0 R /Prev " +
        std::to_string(table) + " 0 R /Length " + std::to_string(xdata.size()) + " >>\nstream\n" + xdata +
        "\nendstream\nendobj\n");
  w.StartXRef(xpos);
  std::string path = Put("xrefstm.pdf", w.Bytes());
  {
    PdfFile f;
    ASSERT_NO_THROW(f.Open(path));
    PdfXRef* x = f.GetXRef();
    EXPECT_EQ(x->GetRootNum(), 11);  // the newest trailer is kept
    EXPECT_EQ(x->GetEntry(10).kind, 1);
    EXPECT_EQ(x->GetEntry(10).offset, at("10 0 obj"));
    PdfObject o;
    x->Fetch(10, 0, o);
    EXPECT_TRUE(o.IsDict());
    x->Fetch(10, 1, o);
    EXPECT_TRUE(o.IsNull());  // wrong generation
    x->Fetch(2, 0, o);
    EXPECT_TRUE(o.IsNull());  // the newest section's entry won, and its bytes hold another object
    x->Fetch(5, 0, o);
    EXPECT_TRUE(o.IsDict());  // reached through the "Prev" reference
    x->Fetch(3, 0, o);
    EXPECT_TRUE(o.IsNull());  // in no section
  }
  EXPECT_EQ(OwnCount(path), 2);

  // W of two elements.
  PdfWriter bad;
  bad.Obj(1, "<< /Type /Catalog /Pages 1 0 R >>");
  int64_t pos = bad.Pos();
  bad.Raw("2 0 obj\n<< /Type /XRef /Size 3 /W [1 4] /Root 1 0 R /Length 0 >>\nstream\n\nendstream\nendobj\n");
  bad.StartXRef(pos);
  EXPECT_EQ(OpenError(Put("w2.pdf", bad.Bytes())), "W item of xref Stream is wrong length");
}

TEST_F(PdfReaderTest, ObjectsInsideObjectStreams) {
  PdfWriter w;
  w.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
  w.ObjStm(4, {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
               {5, "[1 2 3]"}});
  w.StartXRef(w.XRefStream(6, "/Root 1 0 R"));
  std::string path = Put("objstm.pdf", w.Bytes());
  PdfFile f;
  ASSERT_NO_THROW(f.Open(path));
  PdfObject o;
  f.GetXRef()->Fetch(5, 0, o);
  ASSERT_TRUE(o.IsArray());
  EXPECT_EQ(o.GetArray()->GetLength(), 3);
  f.GetXRef()->Fetch(5, 1, o);
  EXPECT_TRUE(o.IsNull());  // an object in an object stream has generation 0
  f.GetXRef()->Fetch(2, 0, o);
  ASSERT_TRUE(o.IsDict());
  int64_t len = 0;
  const unsigned char* raw = f.GetXRef()->GetRawObject(1, len);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(len)),
            "<< /Type /Catalog /Pages 2 0 R >>\n");
  try {
    f.GetXRef()->GetRawObject(999, len);
    ADD_FAILURE() << "no exception for an object beyond the table";
  } catch (const CPdfException& e) {
    EXPECT_STREQ(e.GetText(), "Corrupted PDF file type 2");
  }
  std::vector<char> text;
  FILE* h = fopen(path.c_str(), "rb");
  ASSERT_TRUE(ReadRawObjectText(h, 2, f.GetXRef(), text));
  fclose(h);
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "2 0 obj\r<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n endobj\r");
}

TEST_F(PdfReaderTest, DamagedFilesRaiseTheReadersTexts) {
  std::string good = MakePdf(Shape(2));
  std::string noStart = good.substr(0, good.find("startxref"));
  EXPECT_EQ(OpenError(Put("nostart.pdf", noStart)), "PDF file was damaged");
  std::string zero = noStart + "startxref\n0\n%%EOF\n";
  EXPECT_EQ(OpenError(Put("zero.pdf", zero)), "PDF file was damaged");
  std::string noRoot = good;
  noRoot.replace(noRoot.find("/Root 1 0 R"), 11, "/Rooo 1 0 R");
  EXPECT_EQ(OpenError(Put("noroot.pdf", noRoot)), "PDF file was damaged");
  std::string badTrailer = good;
  badTrailer.replace(badTrailer.find("trailer\n<<"), 10, "trailer\n[ ");
  EXPECT_EQ(OpenError(Put("trailer.pdf", badTrailer)), "Trailer dictionary is wrong type");
  std::string directEncrypt = good;
  directEncrypt.replace(directEncrypt.find("/Root 1 0 R"), 11, "/Root 1 0 R /Encrypt << >>");
  EXPECT_EQ(OpenError(Put("direct.pdf", directEncrypt)), "");
  EXPECT_EQ(OpenError(env().Path("missing.pdf")), "Can't open file: '" + env().Path("missing.pdf") + "', err no: 2");
  EXPECT_EQ(OwnCount(env().Path("missing.pdf")), 0);
  EXPECT_EQ(RowCount(""), 0);
  EXPECT_EQ(PdfPageCounter().GetPageCount("", ""), 0);

  // Cross-reference sections the reader cannot read, one text each.
  auto withSection = [](const std::string& section) {
    PdfWriter w;
    w.Obj(1, "<< /Type /Catalog /Pages 1 0 R >>");
    int64_t pos = w.Pos();
    w.Raw(section);
    w.StartXRef(pos);
    return w.Bytes();
  };
  auto xrefStream = [&](const std::string& dict, const std::string& data) {
    return withSection("2 0 obj\n<< /Type /XRef /Root 1 0 R " + dict + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + data + "\nendstream\nendobj\n");
  };
  std::string beyond = good.substr(0, good.rfind("startxref")) + "startxref\n99999999\n%%EOF\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"not-a-section", withSection("/Name\n"), "Couldn't parse an xref"},
      {"beyond-the-file", beyond, "Couldn't parse an xref"},
      {"stream-generation", withSection("2 x obj\n<< >>\nendobj\n"), "Couldn't parse an xref stream"},
      {"stream-keyword", withSection("2 0 bj\n<< >>\nendobj\n"), "Couldn't parse an xref stream"},
      {"stream-not-stream", withSection("2 0 obj\n<< /Type /XRef >>\nendobj\n"), "Couldn't parse an xref stream"},
      {"table-entry", withSection("xref\n0 1\n0000000000 65535 x\r\ntrailer\n<< >>\n"),
       "Couldn't parse an xref table"},
      {"table-count", withSection("xref\n0 /two\ntrailer\n<< >>\n"), "Couldn't parse an xref table"},
      {"size", xrefStream("/Size /Three /W [1 4 2]", ""), "Size of xref Stream is wrong type"},
      {"w-not-array", xrefStream("/Size 3 /W 7", ""), "W item of xref Stream is wrong type"},
      {"w-element", xrefStream("/Size 3 /W [1 /x 2]", ""), "W item of xref Stream is wrong type"},
      {"w-too-wide", xrefStream("/Size 3 /W [1 9 2]", ""), "W item of xref Stream is wrong type"},
      {"index", xrefStream("/Size 3 /W [1 4 2] /Index [0 /x]", ""), "Index item of xref Stream is wrong type"},
      {"short-data", xrefStream("/Size 3 /W [1 4 2]", std::string(10, '\1')),
       "Unexpected EOF while reading xref stream section"},
      {"entry-kind", xrefStream("/Size 1 /W [1 4 2]", std::string("\x03\0\0\0\0\0\0", 7)),
       "Wrong type of xref entry while reading xref stream section"},
      {"endstream", withSection("2 0 obj\n<< /Type /XRef /Size 1 /W [1 4 2] /Root 1 0 R /Length 3 >>\nstream\n"
                                "\1\0\0\0\0\0\0\nendstream\nendobj\n"),
       "Missing 'endstream'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenError(Put(std::string(c.name) + ".pdf", c.bytes)), c.text) << c.name;
  }

  // An encrypted file and a password that opens it neither as the user's
  // nor as the owner's.
  std::string locked = env().Path("locked.pdf");
  ASSERT_TRUE(test::RunQpdf({"--encrypt", "user", "owner", "128", "--use-aes=y", "--", Put("two.pdf", good), locked}));
  const std::vector<std::string> wrong{"", "wrong"};
  std::string text;
  try {
    PdfFile f;
    f.Open(locked, &wrong);
  } catch (const CPdfException& e) {
    text = e.GetText();
  }
  EXPECT_EQ(text, "Incorrect password");
}

// Hostile files: each costs a bounded time and memory and counts 0.
TEST_F(PdfReaderTest, HostileFilesCountZeroQuickly) {
  std::string good = MakePdf(Shape(3));
  std::vector<std::pair<std::string, std::string>> files;

  std::string nested = good;
  nested.replace(nested.find("/Root 1 0 R"), 11, "/Root 1 0 R /X " + std::string(200000, '['));
  files.push_back({"nested", nested});

  // An object stream holding the catalogue and the page tree whose Length
  // refers to the stream itself, or to an object kept inside it.
  for (const char* length : {"4 0 R", "5 0 R"}) {
    PdfWriter w;
    w.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    w.ObjStm(4, {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {5, "80"}},
             false, std::string(" /Length ") + length);
    w.StartXRef(w.XRefStream(6, "/Root 1 0 R"));
    files.push_back({std::string("selflength-") + length[0], w.Bytes()});
  }
  {  // a "Prev" loop between two sections, neither holding the catalogue
    PdfWriter w;
    w.Obj(2, "<< /Type /Pages /Kids [] /Count 5 >>");
    int64_t a = w.Pos();
    w.Raw("xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(a + 200) +
          " >>\n");
    std::string pad(static_cast<size_t>(a + 200 - w.Pos()), ' ');
    w.Raw(pad);
    w.Raw("xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(a) + " >>\n");
    w.StartXRef(a + 200);
    files.push_back({"prevloop", w.Bytes()});
  }
  {
    std::string huge = good;
    huge.replace(huge.find("/Size"), 5, "/Size 2147483000 /Xize");
    // A table's trailer Size is not what sizes the table: this file still counts.
    EXPECT_EQ(OwnCount(Put("size-table.pdf", huge)), 3);
    PdfWriter w;
    w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t pos = w.Pos();
    w.Raw("2 0 obj\n<< /Type /XRef /Size 2147483000 /W [1 4 2] /Root 1 0 R /Length 7 >>\nstream\n"
          "\x01\x00\x00\x00\x09\x00\x00\nendstream\nendobj\n");
    w.StartXRef(pos);
    files.push_back({"size-stream", w.Bytes()});
    std::string sub = good;
    sub.replace(sub.find("xref\n0 "), 7, "xref\n0 2147483000 ");
    files.push_back({"size-subsection", sub});
  }
  {  // a thousand cross-reference stream sections chained by "Prev", each
     // one's data running on to one "endstream" 200,000 bytes further
    const int sections = 1000;
    auto header = [](int i, int64_t prev, int64_t length) {
      char text[160];
      snprintf(text, sizeof text,
               "%d 0 obj\n<< /Type /XRef /Size 1 /W [1 1 1] /Index [0 0] /Root 1 0 R /Prev %010lld"
               " /Length %010lld /Filter /FlateDecode >>\nstream\n",
               1000 + i, static_cast<long long>(prev), static_cast<long long>(length));
      return std::string(text);
    };
    PdfWriter w;
    const int64_t first = w.Pos();
    const int64_t size = static_cast<int64_t>(header(0, 0, 0).size());
    const int64_t dataEnd = first + sections * size + 200000;
    for (int i = 0; i < sections; ++i) {
      int64_t prev = i + 1 < sections ? first + (i + 1) * size : 0;
      w.Raw(header(i, prev, dataEnd - (first + (i + 1) * size)));
    }
    w.Raw(std::string(static_cast<size_t>(dataEnd - w.Pos()), ' '));
    w.Raw("\nendstream\nendobj\n");
    w.StartXRef(first);
    files.push_back({"sections", w.Bytes()});
  }
  {  // a cross-reference stream whose predictor asks for rows of 8,000,000 bytes
    PdfWriter w;
    w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t pos = w.Pos();
    std::string rows = test::Deflate(std::string(16, '\0'));
    w.Raw("2 0 obj\n<< /Type /XRef /Size 3 /W [1 4 2] /Root 1 0 R /Filter /FlateDecode"
          " /DecodeParms << /Predictor 12 /Columns 8000000 >> /Length " +
          std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n");
    w.StartXRef(pos);
    files.push_back({"predictor-row", w.Bytes()});
  }
  {  // the catalogue's offset beyond what 64 bits hold, after bytes before the header
    std::string far = MakePdf(Shape(3, "junk\n"));
    far.replace(far.find("65535 f\r\n") + 9, 10, "99999999999999999999");
    files.push_back({"offset-overflow", far});
  }
  {  // an indirect count whose object nests deeply around a stream whose
     // Length is the next such object, and so on: fetches inside fetches
    PdfWriter w;
    w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Obj(2, "<< /Type /Pages /Kids [] /Count 10 0 R >>");
    for (int n = 10; n < 80; ++n) {
      w.Obj(n, std::string(250, '[') + "<< /Length " + std::to_string(n + 1) + " 0 R >>\nstream\nx\nendstream");
    }
    w.StartXRef(w.XRefTable("/Root 1 0 R"));
    files.push_back({"fetch-chain", w.Bytes()});
  }
  {  // a catalogue that runs on through 8 MB of other bytes before its "endobj"
    PdfWriter w;
    w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>\n" + std::string(8 << 20, 'x'));
    w.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    w.StartXRef(w.XRefTable("/Root 1 0 R"));
    files.push_back({"endless-object", w.Bytes()});
  }
  {  // the catalogue in a compressed object stream whose Length is 0, with
     // 8 MB of other bytes after it
    PdfWriter w;
    w.Obj(3, "<< /Type /Page /Parent 2 0 R >>");
    w.ObjStm(4, {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}}, true,
             " /Length 0");
    w.Raw("%" + std::string(8 << 20, 'x') + "\n");
    w.StartXRef(w.XRefStream(5, "/Root 1 0 R"));
    files.push_back({"flate-length-0", w.Bytes()});
  }
  files.push_back({"truncated", good.substr(0, good.size() / 2)});
  files.push_back({"empty", ""});
  std::string random = "%PDF-1.4\n";
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    random.push_back(static_cast<char>(seed >> 16));
  }
  files.push_back({"random", random});
  // The same bytes with a "startxref" that sends the reader into them.
  files.push_back({"random-xref", random + "\nstartxref\n9\n%%EOF\n"});

  for (const auto& [name, bytes] : files) {
    std::string path = Put(name + ".pdf", bytes);
    long own = -1;
    auto t0 = std::chrono::steady_clock::now();
    long peakKb = PeakGrowthKb([&] { own = OwnCount(path); });
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(own, 0) << name;
    EXPECT_LT(ms, 1000) << name;
    EXPECT_LT(peakKb, 4 * 1024) << name << " (KB)";
    // The whole row count gives poppler's answer, whatever poppler makes of
    // the file, or 0 when the file does not begin "%PDF" (poppler is not asked).
    EXPECT_EQ(RowCount(path), bytes.rfind("%PDF", 0) == 0 ? test::PopplerCount(path) : 0) << name;
  }
}

TEST_F(PdfReaderTest, PrevLoopEndsAndTheFileStillCounts) {
  std::string good = MakePdf(Shape(3));
  size_t xref = good.find("xref\n");
  std::string looped = good;
  looped.replace(looped.find("/Root 1 0 R"), 11, "/Root 1 0 R /Prev " + std::to_string(xref));
  EXPECT_EQ(OwnCount(Put("selfprev.pdf", looped)), 3);
}

TEST_F(PdfReaderTest, OffsetsBeyondFourGigabytes) {
  // A sparse file: the objects and the table sit past 5 GB.
  const int64_t far = 5'000'000'000LL;
  std::string path = env().Path("far.pdf");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("%PDF-1.4\n", f);
  ASSERT_EQ(fseeko(f, far, SEEK_SET), 0);
  std::string tail = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  int64_t off2 = far + static_cast<int64_t>(tail.size());
  tail += "2 0 obj\n<< /Type /Pages /Kids [] /Count 42 >>\nendobj\n";
  int64_t xref = far + static_cast<int64_t>(tail.size());
  char entries[128];
  snprintf(entries, sizeof entries, "0000000000 65535 f\r\n%010lld 00000 n\r\n%010lld 00000 n\r\n",
           static_cast<long long>(far), static_cast<long long>(off2));
  tail += std::string("xref\n0 3\n") + entries + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  ASSERT_EQ(fwrite(tail.data(), 1, tail.size(), f), tail.size());
  fclose(f);
  EXPECT_EQ(OwnCount(path), 42);
}

TEST(PdfRawText, KeysAndNumbers) {
  struct Case {
    const char* text;
    const char* key;
    long number;
  };
  const Case cases[] = {
      {"<< /Type /Pages /Count 12 >>", "/Count", 12},
      {"<< /Kids [4 0 R] /Count\r\n7>>", "/Count", 7},
      {"<< /Count /X 9 >>", "/Count", 9},  // every byte that is not a digit is skipped
      {"<< /Count >>", "/Count", 0},
      {"<< /Type /Pages >>", "/Count", 0},
      {"/Pages 3 0 R", "/Pages", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindNumberAfterKey(c.text, strlen(c.text), c.key), c.number) << c.text;
  }
  EXPECT_EQ(FindInBuffer("abcendobj", 9, "endobj"), 8u);
  EXPECT_EQ(FindInBuffer("abc", 3, "endobj"), 0u);
}

TEST_F(PdfReaderTest, OwnReaderReportsItsCountOnStandardOutput) {
  std::string path = Put("seven.pdf", MakePdf(Shape(7)));
  testing::internal::CaptureStdout();
  long seven = PdfMergeEngine().CountPages(path.c_str());
  long none = PdfMergeEngine().CountPages(env().Path("absent.pdf").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Page Count: 7Page Count: 0");
  EXPECT_EQ(seven, 7);
  EXPECT_EQ(none, 0);
}

TEST_F(PdfReaderTest, ForeignFilesAreNotOpened) {
  std::string fifo = env().Path("pipe.pdf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OwnCount(fifo), 0);
  EXPECT_EQ(RowCount(fifo), 0);
  EXPECT_EQ(OwnCount(env().Root()), 0);
}

}  // namespace
}  // namespace tkr
