// The pages that belong to a whole run, printed for real through a private
// CUPS scheduler's raw queue: separator pages before and after rows, and the
// run report. The process that runs the pass prints them once, each page
// logged; a print worker prints its own row and nothing else. In one process
// and with four print workers alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/app/program_entry.h"

namespace fs = std::filesystem;
using namespace tkr::test;

namespace {

using Mode = PrintMode;
constexpr const auto& kModes = kPrintModes;

class RunPagesEntry : public ProgramEntryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    docs = Folder("docs");
    pages = Folder("pages");
  }
  // The jobs that came since `before`, once `expected` have come and no
  // further one followed within two seconds.
  std::vector<std::string> JobsSince(std::size_t before, std::size_t expected) {
    cups.Listener().WaitForJobs(before + expected, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
    std::vector<std::string> jobs = cups.Listener().Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(std::min(before, jobs.size())));
    return jobs;
  }

  PrivateCups cups{env()};
  std::string docs, pages;
};

// Generated pages name the document they stand for, so each page is told
// apart. A page before a row forces that row into the main process; the
// document after a directive row has its page before the directive row and
// none of its own, so with print workers it is the one a worker prints. A
// page after a row forces the next row into the main process, so the first
// row is the one a worker prints. The directive row, selected like any row,
// has its page after it too, made from the document after it.
TEST_F(RunPagesEntry, SeparatorPagesComeOnceEachFromTheMainProcessAndEachIsLogged) {
  // Names a shell would read as commands or options; the second in a folder
  // whose name holds a backslash.
  const std::string d0 = "-a 'q' $(touch x).ps", d1 = "-d 'e'.ps";
  fs::create_directories(docs + "/b\\c");
  const std::string p0 = docs + "/" + d0, p1 = docs + "/b\\c/" + d1;
  WriteFile(p0, PostScriptPage("zero"));
  WriteFile(p1, PostScriptPage("one"));
  WriteFile(pages + "/before.tpl", "before [FILETITLE]\n");
  WriteFile(pages + "/after.tpl", "after [FILETITLE]\n");
  const std::string before = pages + "/before.txt", after = pages + "/after.txt";
  const std::string beforeSetup =
      "GENERATEONTHEFLY\r\nTEMPLATEFILENAME;" + pages + "/before.tpl\r\nSEPARATORFILENAME;" + before + "\r\n";
  const std::string afterSetup =
      "GENERATEONTHEFLYAFTER\r\nTEMPLATEFILENAMEAFTER;" + pages + "/after.tpl\r\nSEPARATORFILENAMEAFTER;" + after +
      "\r\n";
  const std::string directive = "landscape.paperorientation";
  auto B = [](const std::string& doc) { return "before " + doc + "\r\n"; };
  auto A = [](const std::string& doc) { return "after " + doc + "\r\n"; };
  const std::string D0 = PostScriptPage("zero"), D1 = PostScriptPage("one");

  struct Case {
    const char* what;
    std::string setup;
    std::vector<std::string> rows;
    std::vector<std::string> jobs;
  };
  const Case cases[] = {
      {"pages before rows", beforeSetup, {d0, directive, d1}, {B(d0), D0, B(d1), D1}},
      {"pages after rows", afterSetup, {d0, d1}, {D0, A(d0), D1, A(d1)}},
      {"pages before and after rows",
       beforeSetup + afterSetup,
       {d0, directive, d1},
       {B(d0), D0, A(d0), B(d1), A(d1), D1, A(d1)}},
  };
  fs::remove(env().Path("elsewhere/x"));
  for (const Mode& mode : kModes) {
    WriteFile(Settings() + "general_setup.ini", mode.generalSetup);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + mode.name);
      WriteFile(Settings() + "separator_setup.ini", c.setup);
      fs::remove(Settings() + "print.log");
      std::vector<std::string> args = {"-F", "-Prawq"};
      for (const std::string& row : c.rows) args.push_back(row == directive ? row : row == d0 ? p0 : p1);
      args.insert(args.end(), {"-p", "-q"});
      const std::size_t before0 = cups.Listener().JobCount();

      auto run = RunMain(args);
      ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
      EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");

      EXPECT_EQ(JobsSince(before0, c.jobs.size()), c.jobs);
      // Every page printed is in print.log, once.
      const std::string log = SettingsText("print.log");
      EXPECT_EQ(CountOf(log, before + " "), static_cast<int>(std::count_if(c.jobs.begin(), c.jobs.end(), [](auto& j) {
                  return j.rfind("before ", 0) == 0;
                }))) << log;
      EXPECT_EQ(CountOf(log, after + " "), static_cast<int>(std::count_if(c.jobs.begin(), c.jobs.end(), [](auto& j) {
                  return j.rfind("after ", 0) == 0;
                }))) << log;
      EXPECT_EQ(CountOf(log, p0 + " "), 1) << log;
      EXPECT_EQ(CountOf(log, p1 + " "), 1) << log;
    }
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// One report at the end of the run, after the rows, with text a reader can
// take out of it: its font is in the PDF.
TEST_F(RunPagesEntry, TheRunReportIsPrintedOnceWithReadableText) {
  const std::vector<std::string> names = {"-r 'q' $(touch x).ps", "s\\t.ps"};
  for (const std::string& name : names) WriteFile(docs + "/" + name, PostScriptPage(name.substr(0, 1)));
  fs::remove(env().Path("elsewhere/x"));
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    WriteFile(Settings() + "general_setup.ini", std::string(mode.generalSetup) + "GENERATEANDPRINTLIST\r\n");
    const std::size_t before = cups.Listener().JobCount();

    auto run = RunMain({"-F", "-Prawq", docs + "/" + names[0], docs + "/" + names[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");

    const std::vector<std::string> jobs = JobsSince(before, names.size() + 1);
    ASSERT_EQ(jobs.size(), names.size() + 1);
    for (const std::string& name : names)
      EXPECT_EQ(std::count(jobs.begin(), jobs.end(), PostScriptPage(name.substr(0, 1))), 1) << name;
    const std::string& report = jobs.back();
    ASSERT_EQ(report.rfind("%PDF", 0), 0u) << "the report is not the last job";

    const std::string pdf = env().Path("report.pdf");
    WriteFile(pdf, report);
    ProgramRun fonts = RunProgram({"pdffonts", pdf});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.err;
    // A heading of two lines, then one line per font.
    EXPECT_GE(CountOf(fonts.out, "\n"), 3) << "no font in the report:\n" << fonts.out;
    ProgramRun text = RunProgram({"pdftotext", "-layout", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Print Report"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("TOTAL PAGES"), std::string::npos) << text.out;
    for (const std::string& name : names) EXPECT_NE(text.out.find(docs + "/" + name), std::string::npos) << text.out;
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

}  // namespace
