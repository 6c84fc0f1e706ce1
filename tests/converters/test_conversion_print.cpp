// The whole program converts what it prints: a Word document, a picture, a
// text file, a web page, a TIFF image and a 16-bit TIFF of two pages given on
// the command line are each
// turned into PDF and sent to a raw queue of a private CUPS scheduler, in
// single-process mode and with print workers. The originals stay, a copy of
// each PDF lies in the PDF folder and the private work folder ends empty.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both tests follow one path: they start a private CUPS with a raw queue, write the ini files, lay
// documents in the work folder, run the whole program as a child process and then examine the
// bytes that reached the queue. The settings and documents must be in place before the run, and
// the PDF tools read the jobs only after enough of them have arrived. Exact job counts show that
// nothing printed twice. A bool parameter picks the general setup, so both tests run in both
// modes.
void MakeFixture(const std::string& kind, const std::string& path, const std::string& text) {
  test::ProgramRun r = test::RunProgram(
      {"/usr/bin/python3", test::SourceDir() + "/tests/converters/make_fixture.py", kind, path, text});
  // A failed ASSERT returns from this helper alone. The calling test carries on without the
  // document and then fails at a later check as well, so the first error is the one to read.
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The parameter is true for print workers and false for single-process mode; it decides which line
// goes into general_setup.ini.
class ConversionPrint : public test::IsolatedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConversionPrint, EachKindPrintsAsItsPdf) {
  const bool workers = GetParam();
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("rawq"));
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  const std::string copies = env().Path("pdf copies");
  fs::create_directories(settings);
  fs::create_directories(copies);
  test::WriteFile(settings + "conversion.ini", "HTM;1\r\nJPEG;1\r\nTIFF;1\r\nTXT;1\r\nWORD;1\r\nEXCEL;0\r\nPDFDIR;" +
                                                   copies + "\r\nIMAGEWIDTH;595\r\nIMAGEHEIGHT;842\r\nMHT;0\r\n");
  test::WriteFile(settings + "general_setup.ini",
                  workers ? "ROVADIDIDITHREADS;2\r\n" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ;1\r\n");
  const std::string docs = env().Work() + "/";
  MakeFixture("docx", docs + "a.docx", "WORDTEXT");
  MakeFixture("landscape", docs + "b.png", "");
  test::WriteFile(docs + "c.txt", "PLAINTEXT\n");
  MakeFixture("html", docs + "d.html", "PAGETEXT");
  MakeFixture("tiff2", docs + "e.tif", "");
  MakeFixture("tiff16rgb", docs + "f.tif", "");
  const std::vector<std::string> names = {"a.docx", "b.png", "c.txt", "d.html", "e.tif", "f.tif"};
  std::map<std::string, std::string> before;
  // The bytes are taken before the program runs, so the comparison after it notices a rewritten
  // original as well as a missing one.
  for (const auto& n : names) before[n] = test::ReadFile(docs + n);

  test::ProgramOptions o;
  o.timeout = 560s;
  o.mergeErrors = true;
  // The child gets this process's environment without the two display variables, so it finds no
  // window system through them. Both prefixes are needed: rfind at position 0 tests the start of
  // the entry, and "WAYLAND_DISPLAY=" does not start with "DISPLAY=".
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    o.environment.push_back(entry);
  }
  std::vector<std::string> argv{test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq"};
  argv.insert(argv.end(), names.begin(), names.end());
  argv.insert(argv.end(), {"-p", "-q"});
  const auto start = std::chrono::steady_clock::now();
  test::ProgramRun run = test::RunProgram(argv, o);
  ASSERT_FALSE(run.timedOut) << run.out;
  // Jobs may still be on their way when the program has ended, hence the wait before they are
  // read.
  ASSERT_TRUE(cups.Listener().WaitForJobs(names.size(), 120s)) << cups.Listener().JobCount() << "\n" << run.out;
  std::printf("six rows converted and printed in %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

  // Jobs may come in any order, so the words are gathered and compared as a sorted collection. A
  // multiset keeps duplicates: a web page printed twice would give PAGETEXT twice and fail.
  std::multiset<std::string> texts;
  int pictures = 0, deepTiffs = 0;
  int i = 0;
  for (const std::string& job : cups.Listener().Jobs()) {
    ASSERT_EQ(job.rfind("%PDF", 0), 0u) << "job " << i << " is no PDF";
    const std::string file = env().Path("job" + std::to_string(i++) + ".pdf");
    test::WriteFile(file, job);
    std::string text = test::RunProgram({"pdftotext", file, "-"}).out;
    for (const char* word : {"WORDTEXT", "PLAINTEXT", "PAGETEXT"})
      if (text.find(word) != std::string::npos) texts.insert(word);
    // pdftotext ends a page with a form feed, so a PDF holding just a picture yields blanks and
    // "\f" rather than an empty string. The count goes up once per job, however many pages it has:
    // b.png, e.tif and f.tif make 3.
    if (text.find_first_not_of(" \n\f") == std::string::npos &&
        test::RunProgram({"pdfimages", "-list", file}).out.find("image") != std::string::npos)
      ++pictures;
    // The page count alone would not single out f.tif, as e.tif has two pages too. Its page of 96
    // x 48 points does, and shows that the 595 x 842 of conversion.ini was not applied to it. The
    // blanks follow pdfinfo's column layout.
    const std::string info = test::RunProgram({"pdfinfo", file}).out;
    if (info.find("Pages:           2") != std::string::npos && info.find("96 x 48 pts") != std::string::npos)
      ++deepTiffs;
  }
  EXPECT_EQ(texts, (std::multiset<std::string>{"PAGETEXT", "PLAINTEXT", "WORDTEXT"}));
  EXPECT_EQ(pictures, 3);
  EXPECT_EQ(deepTiffs, 1);
  for (const auto& n : names) {
    EXPECT_EQ(test::ReadFile(docs + n), before[n]) << n << " changed";
    // The copy keeps the whole source name, so a.docx becomes a.docx.pdf.
    EXPECT_TRUE(fs::exists(copies + "/" + n + ".pdf")) << n << " has no copy";
  }
  int left = 0;
  // Other entries may stay in this folder; just names starting with "conv-" count. The iterator
  // throws if the folder does not exist, which fails the test too.
  for (const auto& e : fs::directory_iterator(env().Runtime() + "/TarnwickRovadididi"))
    if (e.path().filename().string().rfind("conv-", 0) == 0) ++left;
  EXPECT_EQ(left, 0) << "conversion folders left in the private work folder";
}

// Rows whose conversion fails end in their error text: no print.log line,
// no move, and the next row prints.
TEST_P(ConversionPrint, FailedConversionsPrintNothingAndMoveNothing) {
  const bool workers = GetParam();
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("rawq"));
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  test::WriteFile(settings + "conversion.ini", "HTM;0\r\nJPEG;1\r\nTIFF;1\r\nTXT;0\r\nWORD;0\r\nEXCEL;0\r\nMHT;0\r\n");
  test::WriteFile(settings + "general_setup.ini",
                  workers ? "ROVADIDIDITHREADS;2\r\n" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ;1\r\n");
  const std::string docs = env().Work() + "/";
  test::WriteFile(docs + "junk.dwg", "AC1027 no drawing at all");
  test::WriteFile(docs + "broken.tif", "II*\0 this is no picture");
  test::WriteFile(docs + "broken.png", "not a picture");
  // The PostScript comment is a marker: finding it in the job's bytes proves which row was
  // printed.
  test::WriteFile(docs + "ok.ps", "%!PS\n% the row after the failures\nshowpage\n");

  test::ProgramOptions o;
  o.timeout = 300s;
  o.mergeErrors = true;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    o.environment.push_back(entry);
  }
  test::ProgramRun run = test::RunProgram({test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq", "junk.dwg",
                                           "broken.tif", "broken.png", "ok.ps", "-p", "-q"},
                                          o);
  ASSERT_FALSE(run.timedOut) << run.out;
  // One printed row does not hide the three failures: the exit code must still be 2.
  EXPECT_EQ(run.exitCode, 2) << run.out;
  ASSERT_TRUE(cups.Listener().WaitForJobs(1, 60s)) << run.out;
  // The wait above ends at the first job. This pause gives a wrongly sent second one time to
  // arrive before the exact count is taken.
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(cups.Listener().Jobs().size(), 1u);
  EXPECT_NE(cups.Listener().Jobs()[0].find("the row after the failures"), std::string::npos);
  for (const char* name : {"junk.dwg", "broken.tif", "broken.png"})
    EXPECT_TRUE(fs::exists(docs + name)) << name << " was moved or deleted";
  // A missing log reads as empty text, so the check for ok.ps below reports it.
  const std::string printLog = fs::exists(settings + "print.log") ? test::ReadFile(settings + "print.log") : "";
  EXPECT_NE(printLog.find("ok.ps"), std::string::npos) << printLog;
  for (const char* name : {"junk.dwg", "broken.tif", "broken.png"})
    EXPECT_EQ(printLog.find(name), std::string::npos) << printLog;
  int left = 0;
  for (const auto& e : fs::directory_iterator(env().Runtime() + "/TarnwickRovadididi"))
    if (e.path().filename().string().rfind("conv-", 0) == 0) ++left;
  EXPECT_EQ(left, 0);
}

// Each test runs twice, and the lambda turns the parameter into the readable end of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Modes, ConversionPrint, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Workers" : "SingleProcess"; });

}  // namespace
}  // namespace tkr
