// The PDF form a form-data file names: the markers of FDF, XFDF and XDP files
// and which one wins, names taken as they stand, and a huge file read in
// pieces.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>

#include "printers/form_data.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using printers::FindPdfOfFdf;

class FormData : public IsolatedTest {
 protected:
  std::string Find(const std::string& bytes, std::vector<std::string>* traced = nullptr) {
    const std::string path = env().Path("form.fdf");
    WriteFile(path, bytes);
    return FindPdfOfFdf(path, [traced](const std::string& line) {
      if (traced) traced->push_back(line);
    });
  }
};

TEST_F(FormData, TheMarkersAndWhichNameWins) {
  const std::string longName(300, 'n');
  struct Case {
    std::string bytes, name;
  };
  const Case cases[] = {
      {"%FDF-1.2\n1 0 obj << /FDF << /F (form.pdf) >> >>", "form.pdf"},
      {"%FDF-1.2\n<< /F(form.pdf) >>", "form.pdf"},
      {"<< /F (space.pdf) /F(tight.pdf) >>", "tight.pdf"},
      {"<< /F(tight.pdf) /F (space.pdf) >>", "tight.pdf"},
      {"<xfdf><f href=\"form.pdf\"/></xfdf>", "form.pdf"},
      {"<xdp><pdf href=\"C:\\forms\\x.pdf\" /></xdp>", "C:\\forms\\x.pdf"},
      {"<pdf href=\"p.pdf\"/><f href=\"f.pdf\"/>", "p.pdf"},  // <pdf href= wins over <f href=
      {"/F (old.pdf) <f href='q.pdf\"", "q.pdf"},  // any opening character is skipped
      {"/F(f.pdf) <pdf href=\"p.pdf\"/>", "f.pdf"},                              // "/F(" wins over all
      {"no markers at all", ""},
      {"", ""},
      {"<< /F (unclosed.pdf", "unclosed.pdf"},  // the rest of the file
      {"<< /F (a\\)b.pdf)", "a\\"},              // no escapes decoded
      {"<f href=\"a&amp;b.pdf\"/>", "a&amp;b.pdf"},  // no entities resolved
      {"<< /F (" + longName + ") >>", longName},    // names whole, past 254 characters
      {"<< /F () >>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.bytes), c.name) << c.bytes;

  std::vector<std::string> traced;
  EXPECT_EQ(Find("/F (a.pdf) /F(b.pdf)", &traced), "b.pdf");
  EXPECT_EQ(traced, (std::vector<std::string>{"FDF found PDF file: a.pdf", "FDF found PDF file: b.pdf"}));
  traced.clear();
  EXPECT_EQ(Find("nothing", &traced), "");
  EXPECT_TRUE(traced.empty());
  EXPECT_EQ(FindPdfOfFdf(env().Path("missing.fdf")), "");
}

TEST_F(FormData, AHugeFileIsReadInPiecesAndMarkersAcrossPiecesAreFound) {
  // A 1 GiB ".xdp" whose name comes last, read with far less memory than
  // the file holds.
  const std::string path = env().Path("big.xdp");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    std::fputs("<pdf href=\"last.pdf\"/>", f);
    std::fclose(f);
  }
  EXPECT_EQ(FindPdfOfFdf(path), "last.pdf");
  struct rusage usage {};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "peak kB";
  std::remove(path.c_str());
  // Markers and names that straddle the pieces the file is read in.
  for (std::size_t offset : {65536u - 2, 65536u - 5, 65536u - 9, 65536u + 1, 2 * 65536u - 4}) {
    std::string bytes(offset, '.');
    bytes += "<f href=\"straddle.pdf\"/>";
    EXPECT_EQ(Find(bytes), "straddle.pdf") << offset;
    std::string fdf(offset, ' ');
    fdf += "/F(" + std::string(70000, 'y') + ")";
    EXPECT_EQ(Find(fdf), "") << offset;  // longer than any path: no name
  }
}

TEST(FormPdfBeside, OnlyTheNamesLastPartIsTakenBesideTheFormDataFile) {
  struct Case {
    const char *named, *path;
  };
  for (const Case& c : {Case{"form.pdf", "/in/orders/form.pdf"}, Case{"C:\\Forms\\Tax Form.pdf", "/in/orders/Tax Form.pdf"},
                        Case{"/etc/passwd", "/in/orders/passwd"}, Case{"../../secret.pdf", "/in/orders/secret.pdf"},
                        Case{"sub/", ""}, Case{"..", ""}, Case{".", ""}, Case{"", ""}, Case{"a\nb.pdf", ""},
                        Case{"it's \"$(x)\".pdf", "/in/orders/it's \"$(x)\".pdf"}}) {
    EXPECT_EQ(printers::FormPdfBeside("/in/orders/row 1.fdf", c.named), c.path) << c.named;
  }
  EXPECT_EQ(printers::FormPdfBeside("row.fdf", "form.pdf"), "form.pdf");
}

}  // namespace
}  // namespace tkr::test
