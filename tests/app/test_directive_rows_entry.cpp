// Directive rows run for real: the program prints a list through a private
// CUPS scheduler with two queues, a printer row and settings rows between the
// documents, in one process and with print workers; a print worker given an
// "MT:" printer switches and then applies its directive.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

struct CupsJob {
  int id = 0;
  std::string title;
};

// The jobs of a queue, finished ones too, oldest first.
std::vector<CupsJob> JobsOf(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<CupsJob> out;
  for (int i = 0; i < n; ++i) out.push_back({jobs[i].id, jobs[i].title ? jobs[i].title : ""});
  cupsFreeJobs(n, jobs);
  std::sort(out.begin(), out.end(), [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
  return out;
}

// One integer attribute of a job (-1 when it has none).
int JobInteger(int jobId, const char* name) {
  char uri[256];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int value = -1;
  if (!response) return -2;
  if (ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ADD_FAILURE() << ippErrorString(ippGetStatusCode(response)) << " " << cupsLastErrorString();
  }
  if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr)
    value = ippGetInteger(a, 0);
  ippDelete(response);
  return value;
}

class DirectiveRowsEntry : public ProgramEntryTest {};

TEST_F(DirectiveRowsEntry, PrinterAndSettingsRowsSteerTheDocumentsAfterThem) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("A"));
  JobListener second;
  ToolResult added = cups.RunTool({"lpadmin", "-p", "B", "-E", "-v", second.DeviceUri()});
  ASSERT_EQ(added.exitCode, 0) << added.output;

  const std::string docs = Folder("docs");
  const std::string pdf = ReadFile(SourceDir() + "/samples/batch/01-welcome.pdf");
  // Names a shell would read as commands or options: printed as they are.
  const std::vector<std::string> names = {"a $(touch x).pdf", "-b\\.pdf", "c.pdf"};
  for (const std::string& name : names) WriteFile(docs + "/" + name, pdf);

  for (const char* mode : {"RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n", ""}) {
    SCOPED_TRACE(*mode ? "in one process" : "with print workers");
    WriteFile(Settings() + "general_setup.ini", mode);
    ToolResult reset = cups.RunTool({"lpoptions", "-p", "B", "-o", "orientation-requested=3", "-o", "copies=1"});
    ASSERT_EQ(reset.exitCode, 0) << reset.output;
    const std::size_t onA = cups.Listener().JobCount(), onB = second.JobCount();
    const std::size_t jobsOnB = JobsOf("B").size();

    auto run = RunMain({"-F", "-PA", docs + "/" + names[0], "B.printer", docs + "/" + names[1],
                        "landscape.paperorientation", "2.papercopies", docs + "/" + names[2], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.out << SettingsText("tkv.log");

    ASSERT_TRUE(cups.Listener().WaitForJobs(onA + 1)) << run.out << SettingsText("tkv.log") << SettingsText("print.log")
                                                      << JobsOf("A").size() << "/" << JobsOf("B").size();
    ASSERT_TRUE(second.WaitForJobs(onB + 2));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // room for a job that should not come
    EXPECT_EQ(cups.Listener().JobCount(), onA + 1);
    EXPECT_EQ(second.JobCount(), onB + 2);

    std::vector<CupsJob> jobs = JobsOf("B");
    ASSERT_EQ(jobs.size(), jobsOnB + 2);
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(jobsOnB));
    auto titled = [&](const std::string& name) {
      for (const CupsJob& job : jobs)
        if (job.title.find(name) != std::string::npos) return job.id;
      return 0;
    };
    ASSERT_NE(titled("b\\.pdf"), 0);
    const int c = titled("c.pdf");
    ASSERT_NE(c, 0);
    // b was handed over before the orientation row: it keeps B's portrait,
    // also when a print worker was still at b when that row came.
    EXPECT_NE(JobInteger(titled("b\\.pdf"), "orientation-requested"), 4);
    EXPECT_EQ(JobInteger(c, "orientation-requested"), 4);
    EXPECT_EQ(JobInteger(c, "copies"), 2);

    // The user's default printer is A again after the run.
    ToolResult lpstat = cups.RunTool({"lpstat", "-d"});
    EXPECT_NE(lpstat.output.find(": A"), std::string::npos) << lpstat.output;
    EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
  }
}

// A print worker handed "MT:" + a directive item + ":" + a printer switches
// to the printer, then applies the item to its row; a printer that cannot be
// had is in the worker's exit code, not a row reported printed.
TEST_F(DirectiveRowsEntry, APrintWorkerSwitchesToItsMtPrinterAndThenApplies) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("A"));
  JobListener second;
  ToolResult added = cups.RunTool({"lpadmin", "-p", "B", "-E", "-v", second.DeviceUri()});
  ASSERT_EQ(added.exitCode, 0) << added.output;
  ASSERT_EQ(cups.RunTool({"lpoptions", "-d", "A"}).exitCode, 0);
  const std::string docs = Folder("docs");
  const std::string doc = docs + "/-c \"q\" $(touch x).pdf";
  WriteFile(doc, ReadFile(SourceDir() + "/samples/batch/01-welcome.pdf"));

  auto run = RunMain({"-THREAD", "-s", "-S", "-W2", "-PMT:landscape.paperorientation:B", doc, "-p", "-q"});
  ASSERT_FALSE(run.timedOut) << "the worker did not end by itself";
  // The process status keeps the low 8 bits of the worker's code: 1001,
  // its row printed.
  EXPECT_EQ(run.exitCode, 1001 & 0xff) << run.out;
  ASSERT_TRUE(second.WaitForJobs(1));
  std::vector<CupsJob> jobs = JobsOf("B");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(JobInteger(jobs[0].id, "orientation-requested"), 4);
  EXPECT_EQ(cups.Listener().JobCount(), 0u);

  run = RunMain({"-THREAD", "-s", "-S", "-W2", "-PMT:landscape.paperorientation:nosuch", doc, "-p", "-q"});
  ASSERT_FALSE(run.timedOut) << "the worker did not end by itself";
  // 4003: error -4, the printer does not exist; nothing printed elsewhere.
  EXPECT_EQ(run.exitCode, 4003 & 0xff) << run.out;
  EXPECT_EQ(second.JobCount(), 1u);
  EXPECT_EQ(cups.Listener().JobCount(), 0u);
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

}  // namespace
