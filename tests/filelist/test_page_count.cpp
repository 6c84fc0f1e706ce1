// Page counts by document type and the PDF title, on fixture files.
#include <gtest/gtest.h>

#include <vector>

#include "tests/documents_pdf/pdf_fixture.h"
#include "filelist/page_count.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::WriteFile;

// Drives the page counters and the PDF title reader over small files made on the spot. Put writes
// the given bytes into the isolated environment and returns the full path, so a test can build and
// count a file in one expression. A count comes back positive; 0 stands for a file that was read
// but gave no count, and the PostScript and PCL counters answer -1 for a path they cannot read.
// The PDF counter has no -1 here: missing, broken and locked files all give 0.
class PageCount : public IsolatedTest {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = env().Path(name);
    WriteFile(path, bytes);
    return path;
  }
};

TEST_F(PageCount, PostScriptCommentsAtTheTopAndAtTheEnd) {
  std::string body(3000, 'x');
  EXPECT_EQ(CountPostScriptPages(Put("a.ps", "%!PS-Adobe-3.0\n%%Pages: 5\n" + body)), 5);
  EXPECT_EQ(CountPostScriptPages(Put("b.ps", "%!PS-Adobe-3.0\n%%Pages: (atend)\n" + body + "\n%%Trailer\n%%Pages: 7\n%%EOF\n")),
            7);
  // The trailer of a file far longer than the first bytes looked at.
  EXPECT_EQ(CountPostScriptPages(Put("long.ps", "%!PS-Adobe-3.0\n%%Pages: (atend)\n" + std::string(20000, 'y') +
                                                    "\n%%Pages: 12\n%%EOF\n")),
            12);
  // replace swaps four blanks for four characters, so the length stays 4090 and the comment fills
  // offsets 4090 to 4100. Its digits lie at 4099 and 4100, beyond a block of 4096 bytes, and 31
  // must still come back whole.
  std::string straddle(4090, ' ');  // the comment runs past the first block read
  straddle.replace(0, 4, "%!PS");
  EXPECT_EQ(CountPostScriptPages(Put("f.ps", straddle + "%%Pages: 31\n" + std::string(9000, 'z'))), 31);
  // The page comment is well formed, so the 0 comes from the missing "%!PS" opening alone.
  EXPECT_EQ(CountPostScriptPages(Put("c.ps", "%PDF-1.4\n%%Pages: 5\n")), 0);
  std::string late(4098, ' ');
  late.replace(0, 4, "%!PS");
  EXPECT_EQ(CountPostScriptPages(Put("d.ps", late + "%%Pages: 9\n")), 0);  // starts at offset 4098
  std::string edge(4097, ' ');
  edge.replace(0, 4, "%!PS");
  EXPECT_EQ(CountPostScriptPages(Put("e.ps", edge + "%%Pages: 9\n")), 9);  // offset 4097 is still looked at
  EXPECT_EQ(CountPostScriptPages(env().Path("missing.ps")), -1);
  EXPECT_EQ(CountPostScriptPages(env().Root()), -1);  // a folder is not a document
  EXPECT_EQ(CountPostScriptPages(""), -1);
}

TEST_F(PageCount, PclPageNoteInTheLastBytes) {
  // The filler puts the note far from the start of the file. In b.pcl the note is the whole file,
  // so looking at the tail must also cope with a file shorter than that tail. The count is the
  // number after "of", not the current page before it.
  std::string body(5000, 'p');
  EXPECT_EQ(CountPclPages(Put("a.pcl", body + "PAGE 2 of 9\x1b")), 9);
  EXPECT_EQ(CountPclPages(Put("b.pcl", "PAGE 3 of 12")), 12);
  EXPECT_EQ(CountPclPages(Put("c.pcl", body + "no note here at all\x1b")), 0);
  EXPECT_EQ(CountPclPages(env().Path("missing.pcl")), -1);
}

TEST_F(PageCount, PdfCountsEncryptedGivesZeroAndTheTitleIsRead) {
  test::PdfShape shape;
  shape.pages = 3;
  std::string plain = Put("three.pdf", test::MakePdf(shape));
  EXPECT_EQ(CountPdfPages(plain, ""), 3);

  std::string locked = env().Path("locked.pdf");
  ASSERT_TRUE(test::RunQpdf({"--encrypt", "secret-user", "secret-owner", "256", "--", plain, locked}));
  EXPECT_EQ(CountPdfPages(locked, ""), 0);
  EXPECT_EQ(CountPdfPages(locked, "secret-user"), 3);  // the open password of the settings in force
  EXPECT_EQ(CountPdfPages(Put("junk.pdf", "%PDF-1.4 nothing else"), ""), 0);
  EXPECT_EQ(CountPdfPages(env().Path("none.pdf"), ""), 0);

  // Written by hand because the title is reached through /Info in the trailer, and the shape used
  // for three.pdf yields no title.
  test::PdfWriter w;
  w.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  w.Obj(4, "<< /Producer (x) /Title (Quarterly report) >>");
  int64_t xref = w.XRefTable("/Size 5 /Root 1 0 R /Info 4 0 R");
  w.StartXRef(xref);
  std::string titled = Put("titled.pdf", w.Bytes());
  EXPECT_EQ(ReadPdfDocumentTitle(titled), "Quarterly report");
  EXPECT_EQ(ReadPdfDocumentTitle(plain), "");
  // The same file gave its title two lines up, so the empty result is due to the callback
  // answering true.
  EXPECT_EQ(ReadPdfDocumentTitle(titled, [] { return true; }), "");  // Stop ends the scan
}

TEST_F(PageCount, TitleScanShowsItsStatusLineAtTheStartAndAtEachSlash) {
  std::vector<std::string> shown;
  auto status = [&shown](const std::string& text) { shown.push_back(text); };
  std::string file = Put("slashes.pdf", "%PDF-1.4 /Type /Catalog /Title (Notes) /Other");
  EXPECT_EQ(ReadPdfDocumentTitle(file, {}, {}, status), "Notes");
  // The start, then "/Type", "/Catalog" and "/Title" where the scan ends.
  ASSERT_EQ(shown.size(), 4u);
  for (const std::string& text : shown) EXPECT_EQ(text, "Scanning PDF for Document Title");

  shown.clear();
  // The status line is shown once even though there is no file to scan.
  EXPECT_EQ(ReadPdfDocumentTitle(env().Path("absent.pdf"), {}, {}, status), "");
  EXPECT_EQ(shown, std::vector<std::string>{"Scanning PDF for Document Title"});
}

}  // namespace
}  // namespace tkr
