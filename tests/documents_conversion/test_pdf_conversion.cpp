// Turning a row into a PDF: which rows are taken, what counts as converted,
// the failures the row shows, the folder of each conversion, the copy into
// the PDF folder, and conversions that run side by side.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "documents/conversion/pdf_conversion.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "printers/conversion/conversion_decision.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

namespace tkr::conversion {
namespace {

namespace fs = std::filesystem;

// Stands in for the host in memory: cells are kept by (row, column), and what the conversion
// reports is collected for the tests to check. TraceOn answers true, so trace lines are gathered
// as well. Nothing here takes a lock, so one host serves one thread at a time.
class FakeHost final : public ConversionHost {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  std::vector<std::string> statusLines, traces, problems;
  int stopChecks = 0;
  // The tests convert row 0, so this gives a reference into that row, for setting a cell up and
  // for reading it afterwards. A cell not yet set is created empty.
  std::string& At(int column) { return cells[std::make_pair(0, column)]; }
  std::string Cell(int row, int column) override { return cells[{row, column}]; }
  void SetCell(int row, int column, const std::string& text) override { cells[{row, column}] = text; }
  void SetStatusText(const std::string& text) override { statusLines.push_back(text); }
  bool TraceOn() override { return true; }
  void Trace(const std::string& line) override { traces.push_back(line); }
  void StopOnErrorCheck(int) override { ++stopChecks; }
  bool WqxLoaded() override { return false; }
  void SetLastTypeConverted(const std::string&) override {}
  void SetLastExcelExitCode(int) override {}
  void PumpMessages() override {}
  void LogProblem(const std::string& text) override { problems.push_back(text); }
};

// Turns on each conversion switch listed here and leaves the other options at their defaults. A
// test that needs a PDF folder, page sizes or one switch off changes its own copy.
ConversionOptions AllOn() {
  ConversionOptions o;
  o.HTM = o.JPEG = o.TXT = o.WORD = o.EXCEL = o.TIFF = o.MHT = o.ConvertDwg = 1;
  return o;
}

std::string Bin() { return test::BinaryDir() + "/bin/"; }

// The ASSERT leaves only this helper, not the calling test: a fixture that could not be made is
// reported as a failure, and the test then runs on without it.
void MakeFixture(const std::string& kind, const std::string& path, const std::string& text = "HELLO") {
  test::ProgramRun r =
      test::RunProgram({"/usr/bin/python3", test::SourceDir() + "/tests/converters/make_fixture.py", kind, path, text});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The "-" sends the text to standard output. The exit code is not looked at, so a PDF that cannot
// be read shows up as text that is not found.
std::string PdfText(const std::string& pdf) { return test::RunProgram({"pdftotext", pdf, "-"}).out; }

class Conversion : public test::IsolatedTest {
 protected:
  // Prepares only host_. Tests that build their own FakeHost must set the Selected cell to "Yes"
  // themselves, or the row is not taken.
  void SetUp() override {
    work_ = paths::PrivateWorkFolder();
    host_.At(col::kSelected) = "Yes";
    host_.At(col::kStatus) = "Ready";
  }
  // The install folder decides which converters run: Bin() for the real ones, FakeInstall() for a
  // script. The 120 seconds leave room for real conversions; the test of a hung converter shortens
  // them.
  ConversionSetup Setup(const std::string& install) {
    ConversionSetup s;
    s.installFolder = install;
    s.workFolder = work_;
    s.limit = std::chrono::seconds(120);
    return s;
  }
  // Conversion folders left in the private work folder.
  int Leftovers() {
    int n = 0;
    // rfind with position 0 can match only at the start, so this counts names that begin with
    // "conv-", whichever process made them.
    for (const auto& e : fs::directory_iterator(work_))
      if (e.path().filename().string().rfind("conv-", 0) == 0) ++n;
    return n;
  }
  // An install folder whose converter is the given shell script.
  std::string FakeInstall(const std::string& program, const std::string& script) {
    // The trailing slash is needed because the program name is appended directly. The name must be
    // the one the document's type calls for: these tests use Brindlecast for .docx, Tallowmere for
    // .csv and Pellucine for .png.
    const std::string folder = env().Path("fake/");
    test::WriteFile(folder + program, "#!/bin/sh\n" + script);
    ::chmod((folder + program).c_str(), 0700);
    return folder;
  }
  FakeHost host_;
  std::string work_;
};

TEST_F(Conversion, RowsThatAreNotTaken) {
  const std::string doc = env().Path("a.png");
  MakeFixture("landscape", doc);
  // Each case breaks one condition for being taken and keeps the other cells and options in order,
  // so a row that is wrongly taken points at that one condition.
  struct Case {
    const char* name;
    std::string document;
    std::string selected, addon;
    bool imagesOn;
  } table[] = {
      {"not selected", doc, "No", "", true},
      {"not downloaded yet", "DL;ftp://h/a.png", "Yes", "", true},
      {"an add-on other than INT", doc, "Yes", "TIFF;1", true},
      {"images off", doc, "Yes", "", false},
      {"not a convertible type", env().Path("a.pdf"), "Yes", "", true},
      {"web address with a refused ending", "http://h/a.zip", "Yes", "", true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.At(col::kSelected) = c.selected;
    host.At(col::kAddonParameters) = c.addon;
    host.At(col::kStatus) = "Ready";
    ConversionOptions o = AllOn();
    // The JPEG switch also governs the .png document used here, so clearing it is what "images
    // off" means.
    o.JPEG = c.imagesOn;
    PdfConversion conversion(host, Setup(Bin()));
    ConversionResult r = conversion.ConvertItemToPdf(c.document, 0, o);
    // A row that is not taken is a third outcome, apart from success and failure: the document
    // comes back unchanged, both flags are false and the status cell is not touched.
    EXPECT_EQ(r.file, c.document);
    EXPECT_FALSE(r.converted);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(host.At(col::kStatus), "Ready");
  }
  EXPECT_EQ(Leftovers(), 0);
}

// What does not count as converted: each case ends the row in the
// conversion's error text and leaves no folder behind.
TEST_F(Conversion, FailuresTable) {
  const std::string doc = env().Path("docs/Report.docx");
  test::WriteFile(doc, "not really a document");
  const std::string word = "Error - " + FailureText(conversion::Conversion::Word);
  struct Case {
    const char* name;
    // The converter's second argument is "-o" followed by the output path, so cut -c3- drops the
    // two letters: "-o/w/R.pdf" becomes "/w/R.pdf". The scripts can then leave an empty or junk
    // file exactly where the PDF is expected.
    std::string script;  // "" leaves the converter out
    std::string extra;   // expected after the failure text
  } table[] = {
      {"converter missing", "", " cannot be run)"},
      {"exit 0, no file", "exit 0\n", ""},
      {"exit 1 with 0 bytes", "out=$(echo \"$2\" | cut -c3-); : > \"$out\"; exit 1\n", ""},
      {"exit 0 with 0 bytes", "out=$(echo \"$2\" | cut -c3-); : > \"$out\"; exit 0\n", ""},
      {"exit 0, not a PDF", "out=$(echo \"$2\" | cut -c3-); echo junk > \"$out\"; exit 0\n", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's script, so that a case cannot pass or fail because of an older
    // converter.
    fs::remove_all(env().Path("fake"));
    std::string install = c.script.empty() ? env().Path("empty/") : FakeInstall("Brindlecast", c.script);
    FakeHost host;
    host.At(col::kSelected) = "Yes";
    PdfConversion conversion(host, Setup(install));
    ConversionResult r = conversion.ConvertItemToPdf(doc, 0, AllOn());
    EXPECT_FALSE(r.converted);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(host.At(col::kStatus).rfind(word, 0), 0u) << host.At(col::kStatus);
    // An empty extra is found at position 0, so for those cases only the failure text at the front
    // is checked. The missing converter must also give its reason.
    EXPECT_EQ(host.At(col::kStatus).substr(word.size()).find(c.extra) != std::string::npos, true)
        << host.At(col::kStatus);
    // A failed conversion asks the host exactly once whether to stop.
    EXPECT_EQ(host.stopChecks, 1);
    EXPECT_EQ(Leftovers(), 0);
  }
}

// A PDF of the same name left by an earlier run never passes for the new one.
TEST_F(Conversion, OldSameNamedPdfDoesNotCount) {
  const std::string doc = env().Path("docs/Report.docx");
  test::WriteFile(doc, "x");
  const std::string png = env().Path("p.png");
  MakeFixture("landscape", png);
  // A real PDF under the old shared name, beside the work folder and in it.
  ASSERT_EQ(test::RunProgram({"img2pdf", "-o", work_ + "/Report.docx.pdf", png}).exitCode, 0);
  ::mkdir((work_ + "/conv-1-old").c_str(), 0700);
  fs::copy_file(work_ + "/Report.docx.pdf", work_ + "/conv-1-old/Report.docx.pdf");
  // The converter reports success but writes nothing, so the only files named Report.docx.pdf are
  // the two planted above. Both are real PDFs, so checking the content alone would accept them;
  // the conversion has to look only at what its own run produced.
  PdfConversion conversion(host_, Setup(FakeInstall("Brindlecast", "exit 0\n")));
  ConversionResult r = conversion.ConvertItemToPdf(doc, 0, AllOn());
  EXPECT_FALSE(r.converted);
  EXPECT_TRUE(r.failed);
}

// At the time limit the converter and what it started are ended.
TEST_F(Conversion, HungConverterIsEnded) {
  const std::string doc = env().Path("a.csv");
  test::WriteFile(doc, "1,2\n");
  const std::string pidFile = env().Path("child.pid");
  PdfConversion conversion(
      host_, [&] {
        // The script starts a long sleep in the background, records its process id from $! and
        // waits. Ending the shell alone would leave that sleep running, which the check further
        // down would notice.
        ConversionSetup s = Setup(FakeInstall("Tallowmere", "sleep 300 &\necho $! > " + pidFile + "\nwait\n"));
        s.limit = std::chrono::seconds(2);
        return s;
      }());
  const auto start = std::chrono::steady_clock::now();
  ConversionResult r = conversion.ConvertItemToPdf(doc, 0, AllOn());
  // The bound lies well above the 2 second limit, to allow for a slow machine, and far below the
  // 300 seconds of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(host_.At(col::kStatus),
            "Error - " + FailureText(conversion::Conversion::Excel) + " (Tallowmere did not finish within 2 seconds)");
  pid_t child = std::atoi(test::ReadFile(pidFile).c_str());
  // An empty or missing id file gives 0, and kill(0, 0) asks about the test's own process group,
  // which exists. Without this stop the loop would wait for the wrong thing.
  ASSERT_GT(child, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    // Signal 0 sends nothing and only tells whether the process exists. An ended process counts as
    // existing until it is reaped, so the check is repeated for up to 100 x 50 ms, about 5
    // seconds.
    gone = ::kill(child, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "the converter's own child still runs";
  EXPECT_EQ(Leftovers(), 0);
}

// The converter sees each name as one argument; nothing in it is run.
TEST_F(Conversion, HostileNamesReachTheConverterWhole) {
  const std::string record = env().Path("argv.bin");
  // printf repeats its format for each argument and ends each with a NUL, the one byte an argument
  // cannot contain, so a line break inside a name survives. The > empties the record at each run.
  const std::string install = FakeInstall("Pellucine", "printf '%s\\0' \"$@\" > " + record + "\nexit 0\n");
  // The long name has 244 bytes and 248 with ".pdf", which still fits the 255 that OutputName
  // allows, so it must arrive uncut.
  const std::string names[] = {"a\"b.png", "$(touch x).png", "-lead.png", "line\nbreak.png", std::string(240, 'n') + ".png"};
  for (const std::string& name : names) {
    const std::string doc = env().Work() + "/" + name;
    test::WriteFile(doc, "x");
    FakeHost host;
    host.At(col::kSelected) = "Yes";
    PdfConversion conversion(host, Setup(install));
    // The result is ignored: the script writes no PDF, and only the arguments it received matter
    // here.
    conversion.ConvertItemToPdf(doc, 0, AllOn());
    std::string bytes = test::ReadFile(record);
    std::vector<std::string> argv;
    // Splits at the NULs: "a\0bc\0" gives "a" and "bc". This relies on each argument ending in a
    // NUL, as the script's format ensures.
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t end = bytes.find('\0', at);
      argv.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(argv.size(), 5u) << name;
    EXPECT_EQ(argv[0], "-i" + doc);
    EXPECT_EQ(argv[1].rfind("-o" + paths::WithTrailingSeparator(work_) + "conv-", 0), 0u) << argv[1];
    // The output argument must end in the whole name plus the four bytes of ".pdf"; for
    // "-lead.png" those are its last 13 bytes.
    EXPECT_EQ(argv[1].substr(argv[1].size() - name.size() - 4), name + ".pdf");
  }
  // Had a shell expanded the second name, touch would have left a file x in its current folder.
  // The document folder and the install folder are both looked at.
  EXPECT_FALSE(fs::exists(env().Work() + "/x"));
  EXPECT_FALSE(fs::exists(env().Path("fake/x")));
}

TEST(OutputName, CutToFitAFileName) {
  // Both kinds of slash end the folder part, and the old extension stays in the name. A path that
  // ends in a slash leaves an empty name, so only ".pdf" remains.
  EXPECT_EQ(OutputName("/a/b/Report.docx"), "Report.docx.pdf");
  EXPECT_EQ(OutputName("C:\\x\\Report.docx"), "Report.docx.pdf");
  EXPECT_EQ(OutputName("http://host/dir/"), ".pdf");
  // 251 bytes of the name are kept and ".pdf" brings it to 255, the usual limit for a file name.
  EXPECT_EQ(OutputName(std::string(300, 'a')).size(), 255u);
  // Two-byte characters: the cut never splits one.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
  std::string cut = OutputName("/d/" + wide);
  EXPECT_LE(cut.size(), 255u);
  // The name has 400 bytes and 251 would fit, but that would cut the 126th character in half. The
  // cut steps back to 250 bytes, 125 whole characters, and the result is 254 bytes long.
  EXPECT_EQ(cut.size(), 250u + 4u);
}

// A picture converted for real: the PDF prints in the row's place, a copy
// goes to the PDF folder (replacing the old copy whole), and removing the
// PDF takes its folder too.
TEST_F(Conversion, ConvertsAndCopiesToThePdfFolder) {
  const std::string doc = env().Path("pics/Wide.png");
  MakeFixture("landscape", doc);
  const std::string pdfDir = env().Path("copies");
  test::WriteFile(pdfDir + "/Wide.png.pdf", "old copy");
  ConversionOptions o = AllOn();
  o.PDFDIR = pdfDir;
  // The page asked for is upright, 595 wide and 842 high. With automatic rotation the wide picture
  // turns the page, which is why pdfinfo must report 842 x 595 below.
  o.IMAGEWIDTH = 595, o.IMAGEHEIGHT = 842, o.IMAGEAUTOROTATE = 1, o.IMAGEFITTOPAGE = 1;
  host_.At(col::kStatus) = "Done Append";
  PdfConversion conversion(host_, Setup(Bin()));
  ConversionResult r = conversion.ConvertItemToPdf(doc, 0, o);
  ASSERT_TRUE(r.converted) << host_.At(col::kStatus);
  // "Done Append" outlives the conversion, while a row that began as "Ready" is left at
  // "Converting", as the next test shows.
  EXPECT_EQ(host_.At(col::kStatus), "Done Append");
  EXPECT_EQ(paths::FileNamePart(r.file), "Wide.png.pdf");
  EXPECT_EQ(ConversionFolderOf(r.file, work_).empty(), false);
  // Equal bytes also prove that nothing of the planted "old copy" is left.
  EXPECT_EQ(test::ReadFile(pdfDir + "/Wide.png.pdf"), test::ReadFile(r.file));
  EXPECT_NE(test::RunProgram({"pdfinfo", r.file}).out.find("842 x 595 pts"), std::string::npos);
  EXPECT_EQ(host_.statusLines.back(), "Converting to PDF: " + doc);
  RemoveConvertedPdf(r.file, work_);
  EXPECT_FALSE(fs::exists(r.file));
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(Conversion, FailedCopyIsLoggedAndTheConversionStands) {
  const std::string doc = env().Path("pics/a.png");
  MakeFixture("portrait", doc);
  ConversionOptions o = AllOn();
  o.PDFDIR = env().Path("no/such/folder");
  PdfConversion conversion(host_, Setup(Bin()));
  ConversionResult r = conversion.ConvertItemToPdf(doc, 0, o);
  EXPECT_TRUE(r.converted);
  // A copy that fails is reported through LogProblem, once, and neither clears the converted flag
  // nor puts an error in the status cell.
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_NE(host_.problems[0].find("was not copied"), std::string::npos);
  EXPECT_EQ(host_.At(col::kStatus), "Converting");
}

TEST_F(Conversion, StaleFoldersOfEndedProcessesGo) {
  // The shell prints its own process id and has ended by the time its output is read, so the id
  // belongs to a process that is gone.
  test::ProgramRun ended = test::RunProgram({"/bin/sh", "-c", "echo $$"});
  const std::string deadPid = std::to_string(std::atoi(ended.out.c_str()));
  ::mkdir((work_ + "/conv-" + deadPid + "-abc").c_str(), 0700);
  test::WriteFile(work_ + "/conv-" + deadPid + "-abc/x.pdf", "x");
  ::mkdir((work_ + "/conv-" + std::to_string(::getpid()) + "-def").c_str(), 0700);
  ::mkdir((work_ + "/other").c_str(), 0700);
  // Of the three folders only the first goes: the second carries the id of this running process,
  // and "other" does not have the "conv-" form.
  EXPECT_EQ(RemoveStaleConversionFolders(work_), 1);
  EXPECT_FALSE(fs::exists(work_ + "/conv-" + deadPid + "-abc"));
  EXPECT_TRUE(fs::exists(work_ + "/conv-" + std::to_string(::getpid()) + "-def"));
  EXPECT_TRUE(fs::exists(work_ + "/other"));
}

// Two documents named Report.docx in two folders, converted at the same
// time by two converters: each PDF holds its own text.
TEST_F(Conversion, SameNamesConvertedAtOnceKeepTheirOwnText) {
  const std::string first = env().Path("one/Report.docx");
  const std::string second = env().Path("two/Report.docx");
  fs::create_directories(env().Path("one"));
  fs::create_directories(env().Path("two"));
  MakeFixture("docx", first, "FIRSTTEXT");
  MakeFixture("docx", second, "SECONDTEXT");
  // Each thread writes only its own result and host, and both are read after the joins, so no lock
  // is needed. The work folder is shared on purpose, since that is where equal names could
  // collide.
  ConversionResult a, b;
  FakeHost hostA, hostB;
  hostA.At(col::kSelected) = hostB.At(col::kSelected) = "Yes";
  std::thread t1([&] { a = PdfConversion(hostA, Setup(Bin())).ConvertItemToPdf(first, 0, AllOn()); });
  std::thread t2([&] { b = PdfConversion(hostB, Setup(Bin())).ConvertItemToPdf(second, 0, AllOn()); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a.converted) << hostA.At(col::kStatus);
  ASSERT_TRUE(b.converted) << hostB.At(col::kStatus);
  // Both outputs have the same file name, so the paths can differ only through their folders.
  EXPECT_NE(a.file, b.file);
  EXPECT_NE(PdfText(a.file).find("FIRSTTEXT"), std::string::npos);
  EXPECT_NE(PdfText(b.file).find("SECONDTEXT"), std::string::npos);
}

}  // namespace
}  // namespace tkr::conversion
