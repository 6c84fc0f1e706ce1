// Rows that print what they say, run for real through a private CUPS
// scheduler with two raw queues and a listener each, in one process and with
// four print workers: a control row merges the PDFs after it into one job; a
// separator page with its own settings leaves a printer row's choice in force;
// web-page and word-processor pages are made PDF, printed, and logged once
// they reached the queue; a download that fails fails its row with the server's
// answer in error.log, also when merging; a colour split with no printer
// fails its row; a page range picks pages before the split; load balancing
// passes over a queue that cannot be read and never prints elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/process/process.h"
#include "platform/spooler/devmode.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/app/program_entry.h"

namespace fs = std::filesystem;
using namespace tkr::test;

namespace {

using Mode = PrintMode;
constexpr const auto& kModes = kPrintModes;

// A free port on 127.0.0.1 (closed again; the server binds it next).
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool Answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A ".prs" file whose printer is `queue`, as the program writes one.
std::string PrsOf(const std::string& queue) {
  auto put = [](std::string& out, const tkr::spooler::Block& block) {
    const std::uint32_t n = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    out.append(block.begin(), block.end());
  };
  std::string bytes;
  put(bytes, tkr::spooler::MakeDevMode(queue, {}, {}));
  put(bytes, tkr::spooler::MakeDevNames("", queue, "", false));
  return bytes;
}

class RunRowsEntry : public ProgramEntryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("A"));
    ToolResult added = cups.RunTool({"lpadmin", "-p", "B", "-E", "-v", second.DeviceUri()});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    docs = Folder("docs");
    pages = Folder("pages");
  }
  void TearDown() override {
    if (web) {
      web->End(0);
      web->Wait();
    }
  }
  void Fresh(const Mode& mode, const std::string& extra = "") {
    WriteFile(Settings() + "general_setup.ini", std::string(mode.generalSetup) + extra);
    for (const char* log : {"print.log", "error.log", "separator_setup.ini", "pdfcolorprinters.ini"})
      fs::remove(Settings() + log);
  }
  // The jobs a listener got since `before`, once `expected` have come and no
  // further one followed within two seconds.
  static std::vector<std::string> JobsSince(JobListener& listener, std::size_t before, std::size_t expected) {
    if (expected > 0) listener.WaitForJobs(before + expected, std::chrono::seconds(90));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
    std::vector<std::string> jobs = listener.Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(std::min(before, jobs.size())));
    return jobs;
  }
  int PdfPages(const std::string& bytes) {
    const std::string path = env().Path("job.pdf");
    WriteFile(path, bytes);
    ProgramRun r = RunProgram({"qpdf", "--show-npages", path});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
  }
  void MakePdf(const std::string& path, const std::string& pagesPostScript) {
    ProgramRun r = RunProgram({"gs", "-q", "-sDEVICE=pdfwrite", "-o", path, "-c", pagesPostScript});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  // python3's web server on 127.0.0.1 serving `folder`.
  int StartWebServer(const std::string& folder) {
    const int port = FreePort();
    web = std::make_unique<tkr::process::Child>();
    tkr::process::SpawnRequest request;
    request.executable = "/usr/bin/python3";
    request.argv = {"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", folder};
    std::string why;
    EXPECT_TRUE(web->Start(request, &why)) << why;
    for (int i = 0; i < 200 && !Answers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Answers(port));
    return port;
  }

  PrivateCups cups{env()};
  JobListener second;  // queue B
  std::string docs, pages;
  std::unique_ptr<tkr::process::Child> web;
};

// Three PDFs after a control row come out as one job of all their pages.
TEST_F(RunRowsEntry, AControlRowMergesThePdfsAfterItIntoOneJob) {
  const std::string samples = SourceDir() + "/samples/batch/";
  const std::vector<std::string> names = {"-a 'q' $(touch x).pdf", "b\\c.pdf", "d\".pdf"};
  fs::copy_file(samples + "01-welcome.pdf", docs + "/" + names[0]);
  fs::copy_file(samples + "02-two-pages.pdf", docs + "/" + names[1]);
  fs::copy_file(samples + "01-welcome.pdf", docs + "/" + names[2]);
  int pagesIn = 0;
  for (const std::string& name : names) pagesIn += PdfPages(ReadFile(docs + "/" + name));
  ASSERT_GE(pagesIn, 4);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Fresh(mode);
    const std::size_t before = cups.Listener().JobCount();
    std::vector<std::string> args = {"-F", "-PA", "appendallpdfs.control"};
    for (const std::string& name : names) args.push_back(docs + "/" + name);
    args.insert(args.end(), {"-p", "-q"});
    auto run = RunMain(args);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");
    const std::vector<std::string> jobs = JobsSince(cups.Listener(), before, 1);
    ASSERT_EQ(jobs.size(), 1u) << SettingsText("print.log");
    EXPECT_EQ(PdfPages(jobs[0]), pagesIn);
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(docs + "/" + name)) << name;
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// A printer row, then documents with a page before them whose own settings
// name queue A: the page prints on A, both documents on B.
TEST_F(RunRowsEntry, ASeparatorPageWithItsOwnSettingsLeavesAPrinterRowInForce) {
  WriteFile(pages + "/A.prs", PrsOf("A"));
  WriteFile(pages + "/sep.txt", "page\n");
  // PDFs of one and two pages: PostScript rows go to the command line's
  // printer as they are, whatever printer is in force.
  const std::vector<std::string> names = {"-d1 $(touch x).pdf", "d2 'q'\\.pdf"};
  fs::copy_file(SourceDir() + "/samples/batch/01-welcome.pdf", docs + "/" + names[0]);
  fs::copy_file(SourceDir() + "/samples/batch/02-two-pages.pdf", docs + "/" + names[1]);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Fresh(mode);
    WriteFile(Settings() + "separator_setup.ini",
              "SEPARATORFILENAME;" + pages + "/sep.txt\r\nSEPARATORPRS;" + pages + "/A.prs\r\n");
    const std::size_t onA = cups.Listener().JobCount(), onB = second.JobCount();
    auto run = RunMain({"-F", "-PA", "B.printer", docs + "/" + names[0], docs + "/" + names[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");
    const std::vector<std::string> onBJobs = JobsSince(second, onB, 2);
    ASSERT_EQ(onBJobs.size(), 2u);
    EXPECT_EQ(PdfPages(onBJobs[0]), 1);
    EXPECT_EQ(PdfPages(onBJobs[1]), 2);
    // The page before the printer row and the one before the second document.
    EXPECT_EQ(JobsSince(cups.Listener(), onA, 2), (std::vector<std::string>{"page\n", "page\n"}));
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// A web page and a word-processor page each reach the queue as one job (made
// into a PDF first) before the document, and are logged once.
TEST_F(RunRowsEntry, WebAndWordProcessorPagesPrintAsPdfsAndAreLoggedOnce) {
  WriteFile(pages + "/sep.html", "<html><body><h1>Separator</h1></body></html>\n");
  WriteFile(pages + "/sep.rtf", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}} \\f0\\fs24 Separator\\par}\n");
  const std::string name = "-doc $(touch x).ps";
  WriteFile(docs + "/" + name, PostScriptPage(name));
  for (const Mode& mode : kModes) {
    for (const char* page : {"sep.html", "sep.rtf"}) {
      SCOPED_TRACE(std::string(page) + " " + mode.name);
      Fresh(mode);
      WriteFile(Settings() + "separator_setup.ini", "SEPARATORFILENAME;" + pages + "/" + page + "\r\n");
      const std::size_t before = cups.Listener().JobCount();
      auto run = RunMain({"-F", "-PA", docs + "/" + name, "-p", "-q"});
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");
      const std::vector<std::string> jobs = JobsSince(cups.Listener(), before, 2);
      ASSERT_EQ(jobs.size(), 2u) << SettingsText("tkv.log");
      EXPECT_EQ(jobs[0].rfind("%PDF", 0), 0u);
      EXPECT_EQ(PdfPages(jobs[0]), 1);
      EXPECT_EQ(jobs[1], PostScriptPage(name));
      const std::string log = SettingsText("print.log");
      EXPECT_EQ(CountOf(log, pages + "/" + page + " "), 1) << log;
      EXPECT_EQ(CountOf(log, docs + "/" + name + " "), 1) << log;
    }
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// A web address the server does not have: the row fails with the server's
// answer in error.log and the rows after it print; when merging too.
TEST_F(RunRowsEntry, AFailedDownloadFailsItsRowWithTheServersAnswerInErrorLog) {
  const std::string served = Folder("served");
  const int port = StartWebServer(served);
  const std::string missing = "DL;http://127.0.0.1:" + std::to_string(port) + "/missing.pdf";
  const std::string ps = "-n $(touch x).ps";
  WriteFile(docs + "/" + ps, PostScriptPage(ps));
  const std::string samples = SourceDir() + "/samples/batch/";
  fs::copy_file(samples + "01-welcome.pdf", docs + "/p1.pdf");
  fs::copy_file(samples + "02-two-pages.pdf", docs + "/p 2.pdf");
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::size_t jobs;
  };
  const Case cases[] = {
      {"a list", {missing, docs + "/" + ps}, 1},
      {"merging", {"appendallpdfs.control", missing, docs + "/p1.pdf", docs + "/p 2.pdf"}, 1},
  };
  for (const Mode& mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + mode.name);
      Fresh(mode, "ERRORLOG\r\n");
      const std::size_t before = cups.Listener().JobCount();
      std::vector<std::string> args = {"-F", "-PA"};
      args.insert(args.end(), c.rows.begin(), c.rows.end());
      args.insert(args.end(), {"-p", "-q"});
      auto run = RunMain(args);
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 2) << run.out << SettingsText("tkv.log");
      const std::vector<std::string> jobs = JobsSince(cups.Listener(), before, c.jobs);
      EXPECT_EQ(jobs.size(), c.jobs);
      if (c.rows[0] == "appendallpdfs.control" && !jobs.empty()) {
        EXPECT_EQ(PdfPages(jobs[0]), 3);
      }
      const std::string errors = SettingsText("error.log");
      EXPECT_EQ(CountOf(errors, missing), 1) << errors;
      EXPECT_NE(errors.find("code: 404 ("), std::string::npos) << errors;
      const std::string log = SettingsText("print.log");
      EXPECT_EQ(CountOf(log, "missing.pdf"), 0) << log;
    }
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// The colour split on queues A (black and white) and B (colour): with no
// printer for any part the row fails and its file stays; a page range picks
// pages 2 and 3 of five, which go to their printers.
TEST_F(RunRowsEntry, TheColourSplitFailsWithoutPrintersAndSplitsThePagesOfTheRange) {
  constexpr const char* kGrey = "0 0 0 setrgbcolor 100 100 200 200 rectfill showpage ";
  constexpr const char* kRed = "1 0 0 setrgbcolor 100 100 200 200 rectfill showpage ";
  const std::string five = docs + "/-five $(touch x).pdf";
  ASSERT_NO_FATAL_FAILURE(MakePdf(five, std::string(kGrey) + kRed + kGrey + kRed + kGrey));
  const std::string done = Folder("done");
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    {
      SCOPED_TRACE("no printers");
      Fresh(mode);
      WriteFile(Settings() + "pdfcolorprinters.ini",
                "PDC_ACTIVATE;1\r\nPDC_PRINTERBW;\r\nPDC_PRINTERCOLOR;\r\nPDC_PRSBW;\r\nPDC_PRSCOLOR;\r\n"
                "PDC_COLORPRINTALL;0\r\n");
      const std::size_t onA = cups.Listener().JobCount(), onB = second.JobCount();
      auto run = RunMain({"-F", "-PA", "-M" + done, five, "-p", "-q"});
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 2) << run.out << SettingsText("tkv.log");
      EXPECT_TRUE(JobsSince(cups.Listener(), onA, 0).empty());
      EXPECT_TRUE(JobsSince(second, onB, 0).empty());
      EXPECT_TRUE(fs::exists(five));
      EXPECT_EQ(CountOf(SettingsText("print.log"), five), 0);
    }
    {
      SCOPED_TRACE("INT;2-3");
      Fresh(mode);
      WriteFile(Settings() + "pdfcolorprinters.ini",
                "PDC_ACTIVATE;1\r\nPDC_PRINTERBW;A\r\nPDC_PRINTERCOLOR;B\r\nPDC_PRSBW;\r\nPDC_PRSCOLOR;\r\n"
                "PDC_COLORPRINTALL;0\r\n");
      const std::size_t onA = cups.Listener().JobCount(), onB = second.JobCount();
      auto run = RunMain({"-F", "-PA", "-AINT;2-3", five, "-p", "-q"});
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");
      const std::vector<std::string> grey = JobsSince(cups.Listener(), onA, 1), colour = JobsSince(second, onB, 1);
      ASSERT_EQ(grey.size(), 1u);
      ASSERT_EQ(colour.size(), 1u);
      EXPECT_EQ(PdfPages(grey[0]), 1);
      EXPECT_EQ(PdfPages(colour[0]), 1);
      EXPECT_EQ(CountOf(SettingsText("print.log"), five), 1);
    }
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// Balancing over a queue that does not exist (its queue cannot be read), a
// stopped queue at its limit, and B: the row prints on B; without B no
// printer of the list can take it, and it prints nowhere else.
TEST_F(RunRowsEntry, BalancingPassesOverUnreadableAndFullQueuesAndNeverPrintsElsewhere) {
  ASSERT_TRUE(cups.AddStoppedQueue("stopq"));
  WriteFile(pages + "/held.txt", "held\n");
  ASSERT_EQ(cups.RunTool({"lp", "-d", "stopq", pages + "/held.txt"}).exitCode, 0);
  const std::string name = "-bal $(touch x).ps";
  WriteFile(docs + "/" + name, PostScriptPage(name));
  struct Case {
    const char* what;
    std::string balanced;
    std::size_t onB;
    int exitCode;
  };
  const Case cases[] = {
      {"B takes it", "gone | |0 |stopq | |1 |B | |0 |", 1, 1},
      {"none takes it", "gone | |0 |stopq | |1 |", 0, 2},
  };
  for (const Mode& mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + mode.name);
      Fresh(mode, "ERRORLOG\r\n");
      const std::size_t onA = cups.Listener().JobCount(), onB = second.JobCount();
      auto run = RunMain({"-F", "-PA", "-b" + c.balanced, docs + "/" + name, "-p", "-q"});
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out << SettingsText("tkv.log");
      EXPECT_EQ(JobsSince(second, onB, c.onB).size(), c.onB);
      EXPECT_TRUE(JobsSince(cups.Listener(), onA, 0).empty()) << "printed on A, which is not in the list";
      const std::string log = SettingsText("print.log");
      EXPECT_EQ(CountOf(log, docs + "/" + name + " "), static_cast<int>(c.onB)) << log;
      if (c.onB == 0) {
        EXPECT_NE(SettingsText("error.log").find("Load balancing"), std::string::npos);
      }
    }
  }
  // The held job is still the only one on the stopped queue.
  ToolResult queued = cups.RunTool({"lpstat", "-o", "stopq"});
  EXPECT_EQ(CountOf(queued.output, "stopq-"), 1) << queued.output;
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

}  // namespace
