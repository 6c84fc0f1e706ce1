// Separator pages made from templates: every placeholder against a fixed
// clock, names escaped for HTML and RTF pages, bytes copied whole, and a
// failed expansion that leaves the old page as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "printers/separator_template.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

// Wednesday, 5 March 2025, 09:07:05. tm_year counts from 1900 and tm_mon from 0. strftime takes %A
// straight from tm_wday and does not work it out from the date, so change the weekday and the day
// of the year (31 + 28 + 4 = 63) together with the date.
std::tm FixedNow() {
  std::tm tm{};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 5;
  tm.tm_wday = 3;
  tm.tm_yday = 63;
  return tm;
}

// The clock and the message responder are set through free functions, not passed to the call under
// test, so the fixture installs them for each test and clears them afterwards.
class SeparatorTemplate : public IsolatedTest {
 protected:
  void SetUp() override {
    SetSeparatorClock(FixedNow);
    ui::SetResponder([this](const ui::MessageRequest& r) {
      // Caption and text are joined with a bar, so one string comparison checks both.
      messages_.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    SetSeparatorClock({});
    // The responder holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    ui::SetResponder({});
  }
  // The page made from `templateText` for `document`, written to a page
  // named `pageName`.
  std::string Make(const std::string& templateText, const std::string& document, const std::string& pageName = "page.txt",
                   const std::string& pages = "7") {
    // The extension of the page name picks the escaping, so a test chooses HTML, RTF or plain text
    // through `pageName` alone.
    const SeparatorFiles files{env().Path("template"), env().Path(pageName)};
    WriteFile(files.templateFile, templateText);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the page is still read, and the template text names the
    // case.
    EXPECT_TRUE(MakeSeparatorFromTemplate(files, document, pages)) << templateText;
    return ReadFile(files.separatorFile);
  }
  std::vector<std::string> messages_;
};

TEST_F(SeparatorTemplate, EveryPlaceholderOfALine) {
  const std::string doc = "/scans/Report_2024.final.pdf";
  // Builds p1_p2_ and so on up to p51, with no underscore after the last piece. It has one piece
  // more than the placeholders reach: 50 is replaced, while [FILENAME51] stays as text although a
  // piece 51 exists.
  std::string fiftyOne;
  for (int i = 1; i <= 51; ++i) fiftyOne += "p" + std::to_string(i) + (i < 51 ? "_" : "");
  struct Case {
    std::string line, document, expected;
  };
  // Numbered names are the title's pieces between "_" and ".", with empty pieces skipped, so
  // "__a..b_" has a as its first piece. A number beyond the last piece leaves the placeholder
  // standing. The extension goes from the last dot on, but not when that dot opens the name, as in
  // ".hidden". For the length limit, 64 + 9 + 9 = 82 characters pass, while 120 + 9 = 129 give
  // nothing.
  const Case cases[] = {
      {"[FILENAME1]|[FILENAME2]|[FILENAME3]|[FILENAME4]|[FILENAME5]", doc, "Report|2024|final|pdf|[FILENAME5]"},
      {"[FILENAME1][FILENAME1] [FILENAME10]", doc, "ReportReport [FILENAME10]"},
      {"[FILETITLE] [FILETITLENOEXT]", doc, "Report_2024.final.pdf Report_2024.final"},
      {"[FILETITLENOEXT]", "/scans/.hidden", ".hidden"},
      {"[FILETITLENOEXT]|[FILENAME1]", "/scans/__a..b_", "__a.|a"},
      {"[DIRECTORY] [FOLDERNAME]", doc, "/scans scans"},
      {"[DIRECTORY]|[FOLDERNAME]", "C:\\Scans\\Report.pdf", "C:/Scans|Scans"},
      {"[DIRECTORY]|[FOLDERNAME]", "bare.pdf", "bare.pdf|bare.pdf"},
      {"[FULLFILENAME]", "C:\\Scans\\a.pdf", "C:\\\\Scans\\\\a.pdf"},
      {"[DIRECTORYOFFSET-5]", doc, "/scans"},
      {"[DIRECTORYOFFSET99]|", doc, "|"},
      // The first offset placeholder, wherever its exact text stands; others stay.
      {"[DIRECTORYOFFSET1]|[DIRECTORYOFFSET99]|[DIRECTORYOFFSET1]", doc, "scans|[DIRECTORYOFFSET99]|scans"},
      {"[DIRECTORYOFFSET1", doc, "[DIRECTORYOFFSET1"},
      {"[MM/DD/YY] [HH:MM:SS] [MM/DD/YY]", doc, "03/05/2025 09:07:05 03/05/2025"},
      {"[DATETIME:%Y-%m-%d %H.%M] [DATETIME:%Y]", doc, "2025-03-05 09.07 [DATETIME:%Y]"},
      {"[DATETIME:%Y] [DATETIME:%Y]", doc, "2025 [DATETIME:%Y]"},
      {"[DATETIME:%Y", doc, "[DATETIME:%Y"},
      {"[DATETIME:" + std::string(64, 'x') + "%A%A]", doc, std::string(64, 'x') + "WednesdayWednesday"},
      {"[DATETIME:" + std::string(120, 'x') + "%A]|", doc, "|"},  // over 127 characters
      {"[DATETIME:%Q]", doc, "Invalid Date & Time"},
      {"[PAGES] [FILESIZEBYTES] [FILESIZEKB]", doc, "7 0 0.0"},  // no such file: size 0
      {"[FILECREATED%Y]", doc, "Invalid Date & Time"},
      {"[FILENAME50]|[FILENAME51]", "/x/" + fiftyOne, "p50|[FILENAME51]"},
      {"no placeholder [FILETITLE", doc, "no placeholder [FILETITLE"},
      {"[filetitle] [FILETITLE ]", doc, "[filetitle] [FILETITLE ]"},
      {"", doc, ""},
  };
  // Every case writes the same two files again, so each page also has to replace the one before
  // it.
  for (const Case& c : cases) EXPECT_EQ(Make(c.line + "\n", c.document), c.expected + "\r\n") << c.line;
  // Invalid dates and a missing document show up in the page's text only and raise no message.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SeparatorTemplate, FactsOfARealDocument) {
  const std::string doc = env().Path("scans/a_b.pdf");
  // 1536 bytes are 1.5 times 1024, which gives the KB figure a decimal that is not zero.
  WriteFile(doc, std::string(1536, 'x'));
  struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};  // accessed, modified
  // Set after the file is written, since writing would move the modification time to now.
  ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), times, 0), 0);
  // The dates come out in local time, so the zone is pinned. 1100000000 is 11:33 on 9 November
  // 2004 in UTC, but already the 10th in a zone 13 hours ahead.
  setenv("TZ", "UTC", 1);
  tzset();
  // Both copies of the same modified placeholder are replaced, unlike a second [DATETIME:...],
  // which stays as text.
  EXPECT_EQ(Make("[FILESIZEBYTES] [FILESIZEKB] [FILEMODIFIED%Y-%m-%d] [FILEACCESSED%Y] [FILEMODIFIED%Y-%m-%d]\n", doc),
            "1536 1.5 2004-11-09 2001 2004-11-09\r\n");
  // Created: the birth time where the file system keeps one, else modified;
  // either way a year of this century.
  const std::string created = Make("[FILECREATED%Y]\n", doc);
  // Four digits of the year plus the carriage return and line feed.
  EXPECT_EQ(created.size(), 6u);
  EXPECT_EQ(created.substr(0, 2), "20");
  EXPECT_EQ(FileSizeOf(doc), 1536);
  EXPECT_EQ(FileSizeOf(env().Path("missing")), 0);
}

TEST_F(SeparatorTemplate, LinesAndBytes) {
  const std::string doc = "/scans/a.pdf";
  // The length is given because a plain literal would end at the first zero byte: 1 + 1 + 11 + 1 +
  // 1 = 15. In the output the title takes 5 bytes instead of 11, hence 9.
  const std::string nul("a\0[FILETITLE]\0b", 15);
  const std::string nulOut("a\0a.pdf\0b", 9);
  const std::string longLine(5000, 'L');
  struct Case {
    std::string templateText, expected;
  };
  // Each line ends in CR LF whatever ended it in the template, and a last line without an ending
  // gets one too. A CR inside a line is kept as data, and an empty template gives an empty page,
  // not a blank line.
  const Case cases[] = {
      {"", ""},
      {"one\ntwo\r\nthree", "one\r\ntwo\r\nthree\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"cr\rinside\n", "cr\rinside\r\n"},
      {nul + "\n", nulOut + "\r\n"},
      {longLine + "[FILETITLE]" + longLine + "\n", longLine + "a.pdf" + longLine + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.templateText, doc), c.expected);
}

TEST_F(SeparatorTemplate, NamesAreEscapedForHtmlAndRtfPages) {
  const std::string folder = "/in/{\\rtf1}";
  // The line feed also ends a numbered piece, which is why [FILENAME1] stops after the single
  // quote while the title goes on to x.pdf.
  const std::string name = "<img src=x onerror=alert(1)>\"q'\nx.pdf";
  const std::string doc = folder + "/" + name;
  // "\\" separates folders in a path as "/" does; the folder is written with "/".
  const std::string line = "[FILETITLE]|[DIRECTORY]|[FULLFILENAME]|[FOLDERNAME]|[FILENAME1]\n";
  // The full name doubles its backslash on an HTML page as well. On the RTF page below it is
  // doubled once, not once for the path and again for RTF.
  EXPECT_EQ(Make(line, doc, "page.htm"),
            "&lt;img src=x onerror=alert(1)&gt;&quot;q&#39;&#10;x.pdf|/in/{/rtf1}|/in/{\\\\rtf1}/&lt;img src=x "
            "onerror=alert(1)&gt;&quot;q&#39;&#10;x.pdf|rtf1}|&lt;img src=x onerror=alert(1)&gt;&quot;q&#39;\r\n");
  // The extension is matched without regard to case.
  EXPECT_EQ(Make("[FILETITLE]\n", doc, "page.HTML"),
            "&lt;img src=x onerror=alert(1)&gt;&quot;q&#39;&#10;x.pdf\r\n");
  EXPECT_EQ(Make(line, doc, "page.rtf"),
            "<img src=x onerror=alert(1)>\"q'\\u10?x.pdf|/in/\\{/rtf1\\}|/in/\\{\\\\rtf1\\}/<img src=x "
            "onerror=alert(1)>\"q'\\u10?x.pdf|rtf1\\}|<img src=x onerror=alert(1)>\"q'\r\n");
  // Characters beyond ASCII as RTF's Unicode escapes, one past 16 bits as a
  // surrogate pair; a plain text page keeps the name as it is, its line feed
  // ending a line.
  EXPECT_EQ(Make("[FILETITLE]\n", "/x/\xC3\xA9\xF0\x9F\x98\x80.pdf", "page.RTF"), "\\u233?\\u-10179?\\u-8704?.pdf\r\n");
  EXPECT_EQ(Make("[FILETITLE]\n", "/x/a\nb.pdf", "page.txt"), "a\r\nb.pdf\r\n");
  // The template's own markup is never touched.
  EXPECT_EQ(Make("{\\rtf1 <b>[FILENAME1]</b>}\n", "/x/a&b.pdf", "page.rtf"), "{\\rtf1 <b>a&b</b>}\r\n");
}

TEST_F(SeparatorTemplate, AFailedExpansionLeavesTheOldPage) {
  const std::string old = "old page\r\n";
  // This template is never created, so the expansion fails before it has anything to write.
  const SeparatorFiles missing{env().Path("no-template"), env().Path("page.txt")};
  WriteFile(missing.separatorFile, old);
  EXPECT_FALSE(MakeSeparatorFromTemplate(missing, "/x/a.pdf", "1"));
  EXPECT_EQ(ReadFile(missing.separatorFile), old);

  // A page that cannot be written whole (the file size limit stands in
  // for a full disk).
  const SeparatorFiles unwritable{env().Path("template"), env().Path("page2.txt")};
  WriteFile(unwritable.separatorFile, old);
  // The page would need 64 + 5 + 2 = 71 bytes, well over the limit of 16 set below. Both files are
  // written first, because the limit holds for the whole process and would stop this template too.
  WriteFile(unwritable.templateFile, std::string(64, 'x') + "[FILETITLE]\n");
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit is lifted, so that a failure report going
  // to a file is not cut off as well.
  const bool written = MakeSeparatorFromTemplate(unwritable, "/x/a.pdf", "1");
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(unwritable.separatorFile), old);
  // One message for each failure, in order, naming the file concerned: the template in the first
  // case, the page in the second.
  EXPECT_EQ(messages_, (std::vector<std::string>{"Can't read template file.|" + missing.templateFile,
                                                 "Can't write separator file.|" + unwritable.separatorFile}));

  // A planted link in the page's place is replaced, never followed.
  const std::string target = env().Path("target");
  WriteFile(target, "keep");
  WriteFile(env().Path("template"), "[FILETITLE]\n");
  ASSERT_EQ(::symlink(target.c_str(), env().Path("linked.txt").c_str()), 0);
  EXPECT_TRUE(MakeSeparatorFromTemplate({env().Path("template"), env().Path("linked.txt")}, "/x/a.pdf", "1"));
  // Both checks are needed. The target keeps its text, and reading through the old link name gives
  // the new page, which could not be if the link were still there.
  EXPECT_EQ(ReadFile(target), "keep");
  EXPECT_EQ(ReadFile(env().Path("linked.txt")), "a.pdf\r\n");
}

TEST_F(SeparatorTemplate, TheSidesOfASetup) {
  SeparatorSetup setup;
  setup.templateBefore = env().Path("before.tpl");
  setup.separatorBefore = env().Path("before.txt");
  setup.templateAfter = env().Path("after.tpl");
  setup.separatorAfter = env().Path("after.txt");
  // The two templates use different text and placeholders, so mixing up the sides, or the document
  // and the page count, would show in the pages.
  WriteFile(setup.templateBefore, "before [FILETITLE]\n");
  WriteFile(setup.templateAfter, "after [PAGES]\n");
  EXPECT_TRUE(MakeSeparatorFromTemplate(SeparatorKind::Before, setup, "/x/a.pdf", "3"));
  EXPECT_TRUE(MakeSeparatorFromTemplate(SeparatorKind::After, setup, "/x/a.pdf", "3"));
  EXPECT_EQ(ReadFile(setup.separatorBefore), "before a.pdf\r\n");
  EXPECT_EQ(ReadFile(setup.separatorAfter), "after 3\r\n");
}

}  // namespace
}  // namespace tkr::test
