// The row's result after its print method ran: print result x job states x
// mode x flags -> Status, print.log, error.log, mails and moves, with the job
// states scripted.
#include <gtest/gtest.h>

#include <chrono>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "printengine/spool/spool_wait.h"
#include "settings/general_setup.h"
#include "core/settings_folder.h"
#include "tests/support/isolated_env.h"

#include <filesystem>
#include "tests/printengine_spool/spool_fakes.h"

namespace tkr::test {
namespace {

using namespace spoolstate;

// One row's inputs and expected results. The defaults describe a single-process .doc row whose
// print method answered 33 and whose job never shows up, so a case names only what differs.
// Designated initializers must follow the order of declaration, so a new field belongs where the
// cases can name it in order.
struct Case {
  const char* name;
  int printResult = 33;
  std::vector<int> quick = {-1};  // states on the printer the row started on (the quick check)
  // State numbers as the cases use them: -1 no job seen or queue unreadable, 0 found, 1 spooling,
  // 2 printed, 3 printing, 9 cancelled. The last one repeats for as long as the wait asks.
  std::vector<int> states = {-1}; // states on the current printer
  bool single = true;
  // flags
  const char* file = "/in/a.doc";
  // Goes into RowExtension as it stands and is not derived from file: the bad PDF and retry cases
  // keep doc here although their file ends in .pdf.
  const char* extension = "doc";
  const char* moveTo = "";
  const char* moveOnError = "";
  bool gError = false, badPdf = false, errorLogOn = false, exempt = false, acrobat = false, retried = false;
  bool workerType = false, pdfInForce = false, temporarySingle = false;
  bool handed = false;  // a print worker took the row
  int monitorThreads = 0;
  const char* rowError = "";
  const char* queryError = "";
  int stopAfter = -1, skipAfter = -1;
  // expected
  std::string status;
  int printLog = 0;
  std::vector<std::string> errorLines = {};
  std::vector<std::string> mailStatus = {};  // the "Status: ..." line of each mail
  std::vector<std::string> moves = {};
  SpoolWaitResult::Outcome outcome = SpoolWaitResult::Finished;
  bool stepBack = false;  // the merged file moved: the pass steps back one row
};

const std::string kStatusDidNotSpool = kDidNotSpoolStatus;

std::vector<Case> Cases() {
  std::vector<Case> c;
  auto add = [&](Case x) { c.push_back(std::move(x)); };
  // --- start path: the job is confirmed
  add({.name = "printed at once, single process: Done and moved", .quick = {2}, .states = {2}, .moveTo = "/out",
       .status = "Done", .printLog = 1, .moves = {"/in/a.doc -> /out/"}});
  // The quick check finds nothing, then the job takes five queries to arrive, spool and print. The
  // folder already ends in a slash here and the expected move is still to /out/, with one slash.
  add({.name = "arrives, spools, prints", .states = {-1, -1, 1, 1, 3}, .moveTo = "/out/", .status = "Done",
       .printLog = 1, .moves = {"/in/a.doc -> /out/"}});
  add({.name = "queued whole on a stopped queue, single", .quick = {3}, .states = {3}, .status = "Done", .printLog = 1});
  // The job goes from 1 to 2, yet the row stays at Spooling with no print.log entry and no move:
  // doing them here as well would report and move the file twice.
  add({.name = "multi process, a worker took the row: it reports and moves it", .states = {1, 2}, .single = false,
       .moveTo = "/out", .workerType = true, .handed = true, .status = "Spooling"});
  // Multi process mode and four monitor threads change nothing while RowHandedToWorker is false:
  // no worker will finish the row, so the wait has to.
  add({.name = "multi process, no worker took the row, found: Done and moved here", .quick = {0}, .states = {0},
       .single = false, .moveTo = "/out", .monitorThreads = 4, .status = "Done", .printLog = 1,
       .moves = {"/in/a.doc -> /out/"}});
  add({.name = "multi process, no worker took the row, printing: not left Printing", .quick = {3}, .states = {3},
       .single = false, .moveTo = "/out", .monitorThreads = 4, .status = "Done", .printLog = 1,
       .moves = {"/in/a.doc -> /out/"}});
  add({.name = "multi process, PDF through the shell: Done and moved here", .states = {1, 2}, .single = false,
       .file = "/in/a.pdf", .extension = "pdf", .moveTo = "/out", .pdfInForce = true, .status = "Done",
       .printLog = 1, .moves = {"/in/a.pdf -> /out/"}});
  add({.name = "multi process, one monitor worker, found", .quick = {0}, .states = {0}, .single = false,
       .monitorThreads = 1, .status = "Done", .printLog = 1});
  add({.name = "temporarily single, printing", .quick = {3}, .states = {3}, .single = false,
       .temporarySingle = true, .status = "Done", .printLog = 1});
  // Both printers answer -1 throughout, which without the exemption gives the did-not-spool
  // status.
  add({.name = "type exempt from spooler checks", .moveTo = "/out", .exempt = true, .status = "Done", .printLog = 1,
       .moves = {"/in/a.doc -> /out/"}});
  // The target splits at the bars into tkrdelete, /out and /in/a.doc: the printed file goes to the
  // first, then the file named in the third part goes to the second. The moves are compared in
  // that order.
  add({.name = "converted row: printed file deleted, original moved", .quick = {2}, .states = {2},
       .file = "/tmp/a.pdf", .moveTo = "tkrdelete|/out|/in/a.doc", .status = "Done", .printLog = 1,
       .moves = {"/tmp/a.pdf -> tkrdelete/", "/in/a.doc -> /out/"}});
  add({.name = "merged file printed and moved", .quick = {2}, .states = {2}, .file = "/tmp/TKRMerged_17.pdf",
       .moveTo = "/out", .status = "Done", .printLog = 1, .moves = {"/tmp/TKRMerged_17.pdf -> /out/"},
       .stepBack = true});
  // --- start path: the job never printed
  add({.name = "never queued: did not spool", .moveTo = "/out", .status = kStatusDidNotSpool});
  // The file goes to the on-error folder and not to /out. The error.log line and the mail say
  // Can't Print Error while the Status cell holds the did-not-spool text.
  add({.name = "never queued, ERRORLOG on, on-error folder", .moveTo = "/out", .moveOnError = "/err",
       .errorLogOn = true, .status = kStatusDidNotSpool, .errorLines = {"/in/a.doc|N/A|Can't Print Error|printq"},
       .mailStatus = {"Can't Print Error"}, .moves = {"/in/a.doc -> /err/"}});
  // g_bError outweighs the printed state 2: no print.log entry, and one move to /err without a
  // second one to /out.
  add({.name = "print window answered as an error although the job printed: failed once, moved once",
       .quick = {2}, .states = {2}, .moveTo = "/out", .moveOnError = "/err", .gError = true,
       .status = kStatusDidNotSpool, .moves = {"/in/a.doc -> /err/"}});
  add({.name = "error after the page was handed over, single process: never Done", .file = "/in/page.html",
       .extension = "html", .moveTo = "/out", .gError = true, .status = kStatusDidNotSpool});
  add({.name = "bad PDF with an error text", .printResult = 50, .file = "/in/a.pdf", .gError = true, .badPdf = true,
       .errorLogOn = true, .rowError = "PDF has no pages", .status = "Error - PDF has no pages",
       .errorLines = {"/in/a.pdf|N/A|Error - PDF has no pages|printq"}, .mailStatus = {"PDF has no pages"}});
  add({.name = "bad PDF without an error text", .printResult = 50, .file = "/in/a.pdf", .gError = true,
       .badPdf = true, .errorLogOn = true, .status = kBadPdfStatus,
       .errorLines = {"/in/a.pdf|N/A|Can't Print - Bad PDF File|printq"},
       .mailStatus = {"Can't Print - Bad PDF File"}});
  add({.name = "cancelled job: Deleted, neither logged nor moved", .quick = {9}, .states = {9}, .moveTo = "/out",
       .status = "Deleted"});
  // The same -1 as in the never queued case, but with a query error text beside it, which leads to
  // a different Status.
  add({.name = "unreadable queue is no success", .quick = {-1}, .states = {-1}, .moveTo = "/out",
       .queryError = "the print queue of printq cannot be read",
       .status = "Error - Can't Print - the print queue of printq cannot be read"});
  add({.name = "spooling loop ends on Stop", .states = {1}, .moveTo = "/out", .stopAfter = 5, .status = "Spooling"});
  // The script never leaves state 1 and nobody presses Stop, so only the cycle count ends the
  // loop, and the row then goes to the on-error folder as a failed one.
  add({.name = "spooling loop ends after its cycles", .states = {1}, .moveTo = "/out", .moveOnError = "/err",
       .status = kStillSpoolingStatus, .moves = {"/in/a.doc -> /err/"}});
  add({.name = "Skip while waiting for the job", .states = {-1}, .moveTo = "/out", .skipAfter = 3, .status = "Skipped",
       .outcome = SpoolWaitResult::Skipped});
  // --- error path: the print method failed
  add({.name = "no association", .printResult = 31,
       .status = std::string("Error - No print association setup for that file type, see: ") + kAssociationHelp,
       .mailStatus = {"Error - system error 31"}});
  // The upper-case ending still selects the PDF help text although RowExtension is doc, so the
  // type comes from the file name without regard to case. The mail carries the system error text
  // and not the help.
  add({.name = "association problem on a PDF", .printResult = 5, .file = "/in/a.PDF",
       .status = std::string("Error - Problem with print association setup, see: ") + kPdfAssociationHelp,
       .mailStatus = {"Error - system error 5"}});
  // A retry is silent: no mail, log line or move, because the row gets another attempt.
  add({.name = "PDF not found with the reader at hand: retried", .printResult = 2, .file = "/in/a.pdf",
       .acrobat = true, .status = "Retrying...", .outcome = SpoolWaitResult::Retry});
  // With retry already set the same result 2 is final, which keeps a failing PDF from being tried
  // again without end.
  add({.name = "retried PDF fails again", .printResult = 2, .file = "/in/a.pdf", .moveOnError = "/err",
       .acrobat = true, .retried = true, .status = "Error - system error 2", .mailStatus = {"Error - system error 2"},
       .moves = {"/in/a.pdf -> /err/"}});
  add({.name = "result 32 is not retried", .printResult = 32, .file = "/in/a.pdf", .acrobat = true,
       .status = "Error - system error 32", .mailStatus = {"Error - system error 32"}});
  // The second mail and the error.log line leave out the "Error - " prefix, and the second field
  // of the line is empty where the start path writes N/A.
  add({.name = "ERRORLOG on: two mails and an error.log line", .printResult = 2, .errorLogOn = true,
       .status = "Error - system error 2", .errorLines = {"/in/a.doc||system error 2|printq"},
       .mailStatus = {"Error - system error 2", "system error 2"}});
  add({.name = "error text of an earlier step wins", .printResult = 2, .errorLogOn = true,
       .rowError = "Converter timed out", .status = "Error - Converter timed out",
       .errorLines = {"/in/a.doc||Converter timed out|printq"},
       .mailStatus = {"Error - system error 2", "system error 2"}});
  return c;
}

// The "Status: " line of a mail text.
std::string MailStatus(const std::string& mail) {
  std::size_t at = mail.find("\r\nStatus: ");
  std::size_t end = mail.find("\r\nFilename: ");
  if (at == std::string::npos || end == std::string::npos) return "<malformed: " + mail + ">";
  // 10 is the length of the Status marker with its line break, and the Filename marker must come
  // after it. From a mail about Can't Print Error exactly those words are cut out, without line
  // ends.
  return mail.substr(at + 10, end - at - 10);
}

TEST(SpoolWaitOutcomes, EveryRowEndsAsItsJobAndFlagsSay) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // These globals are shared by the whole process, so every case sets all four; what an earlier
    // case left would otherwise change the path taken.
    g_bError = c.gError;
    g_bStop = false;
    badPDFFile = c.badPdf;
    g_multiThreadingDisable = c.single ? 1 : 0;

    GeneralSetup setup;
    // Keeps the cycle count small: the bound checked at the end is 2 * (30 + 1) = 62 queries of
    // printq.
    setup.timeAllow = 30;
    setup.errorLog = c.errorLogOn;
    PrintRunState run;
    run.printFilename = c.file;
    run.RowExtension = c.extension;
    run.RowErrorText = c.rowError;
    run.g_multiThreadingDisableTemporary = c.temporarySingle;
    run.RowHandedToWorker = c.handed;
    ColorListCtrl list;
    list.setColumnCount(col::kColumnCount);
    list.InsertItem(0, "Yes");
    list.SetItemText(0, col::kFilename, c.file);
    // Leading zeros must drop out on the way to print.log, where 3 is expected.
    list.SetItemText(0, col::kPages, "00003");
    list.SetItemText(0, col::kStatus, "Ready.");
    list.SetItemText(0, col::kMoveTo, c.moveTo);
    list.SetItemText(0, col::kMoveToOnError, c.moveOnError);

    ScriptedJobs jobs;
    jobs.script["startq"] = c.quick;
    jobs.script["printq"] = c.states;
    jobs.error = c.queryError;
    RecordingSpoolHost host;
    host.stopAfterChecks = c.stopAfter;
    host.skipAfterChecks = c.skipAfter;
    RecordingSpoolSteps steps;
    steps.exempt = c.exempt;
    steps.workerType = c.workerType;
    steps.pdfInForce = c.pdfInForce;

    SpoolWait wait(run, setup, list, jobs, host, steps);
    // Cycles run without delay, so the cycle counts and not the clock decide how long a wait
    // lasts.
    wait.pause = [](int) {};
    SpoolWaitRow row;
    row.printResult = c.printResult;
    row.printerAtStart = "startq";
    row.printer = "printq";
    row.monitorThreads = c.monitorThreads;
    row.acrobatFound = c.acrobat;
    row.retry = c.retried;
    SpoolWaitResult result = wait.Run(row);

    EXPECT_EQ(list.GetItemText(0, col::kStatus), c.status);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(host.printLog.size(), static_cast<size_t>(c.printLog));
    if (c.printLog) {
      EXPECT_EQ(host.printLog[0], std::string(c.file) + "|3|printq");
    }
    EXPECT_EQ(host.errorLog, c.errorLines);
    std::vector<std::string> mailStatus;
    for (const std::string& mail : host.mails) {
      EXPECT_EQ(mail.substr(0, 2), "2|");
      EXPECT_NE(mail.find("\r\nFilename: " + std::string(c.file) + "\r\n\r\nplease check|"), std::string::npos) << mail;
      mailStatus.push_back(MailStatus(mail));
    }
    EXPECT_EQ(mailStatus, c.mailStatus);
    EXPECT_EQ(steps.moves, c.moves);
    EXPECT_EQ(result.stepBackRow, c.stepBack);
    // rfind with position 0 is a starts-with test: Deleted, Skipped and Retrying... do not count
    // as failed.
    EXPECT_EQ(result.failed, c.status.rfind("Error", 0) == 0);
    EXPECT_EQ(run.RowSkipped, c.outcome == SpoolWaitResult::Skipped ? 1 : 0);
    // Run writes retry back into the row it was given, so a caller that passes the same row again
    // gets the second attempt treated as the last.
    EXPECT_EQ(row.retry, c.retried || c.outcome == SpoolWaitResult::Retry);
    // Every wait is counted: a script that never changes cannot hold the row.
    EXPECT_LE(jobs.calls["printq"], 2 * (setup.timeAllow + 1));
  }
  // Put back for the tests that follow in this process. The checks above are EXPECTs, so a failed
  // one does not skip this.
  g_bError = 0;
  badPDFFile = 0;
  g_multiThreadingDisable = 0;
}

// A close request (SIGTERM) reaches the pass as g_bStop; whatever the wait
// is waiting for, it ends within a second, at its real cycle pace.
TEST(SpoolWaitOutcomes, CloseRequestEndsTheStartAndSpoolingWaits) {
  // Raises g_bStop from inside the fifth query, as a signal arriving in the middle of a wait
  // would. Printer names are ignored and one counter serves both, so the first call is the quick
  // check.
  struct StopAfter final : SpoolJobSource {
    int state = -1, calls = 0;
    int ListJobsForPrinter(const std::string&, const std::string&) override {
      if (++calls == 5) g_bStop = true;
      return calls == 1 ? -1 : state;  // the quick check sees nothing yet
    }
    std::string LastQueryError() const override { return {}; }
  };
  for (int state : {-1 /* never arrives */, 1 /* never finishes spooling */}) {
    SCOPED_TRACE(state);
    g_bStop = false;
    g_bError = 0;
    g_multiThreadingDisable = 1;
    GeneralSetup setup;  // the default allowance: 14000 cycles
    PrintRunState run;
    run.printFilename = "/in/a.doc";
    ColorListCtrl list;
    list.setColumnCount(col::kColumnCount);
    list.InsertItem(0, "Yes");
    list.SetItemText(0, col::kFilename, "/in/a.doc");
    StopAfter jobs;
    jobs.state = state;
    RecordingSpoolHost host;
    RecordingSpoolSteps steps;
    // The pause is left alone here, unlike in the table test, because the time itself is under
    // test.
    SpoolWait wait(run, setup, list, jobs, host, steps);
    SpoolWaitRow row;
    row.printResult = 33;
    row.printerAtStart = row.printer = "printq";
    const auto start = std::chrono::steady_clock::now();
    wait.Run(row);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LE(jobs.calls, 6);
    EXPECT_TRUE(host.printLog.empty());
  }
  g_bStop = false;
  g_multiThreadingDisable = 0;
}

}  // namespace
}  // namespace tkr::test

namespace tkr::test {
namespace {

// After a processed row printed, the processing add-ons name the document
// the printed file was made from: the row stands for that document again,
// and a processed copy in the settings folder's Temp goes.
struct ProcessedCase {
  const char* name;
  bool processingPdf = false, formsClaim = false, inTemp = false;
  const char* pdfOriginal = "";
  const char* formsOriginal = "";
  // Filled by default, because with empty processing parameters neither module is asked.
  const char* params = "FORM=1";
  const char* fileName = "processed.pdf";
  // expected
  std::vector<std::string> asked;
  bool filename_is_original = false;
  bool fileKept = true;
};

class ProcessedRows : public IsolatedTest {};

TEST_F(ProcessedRows, TheRowTakesTheNameTheModuleGivesAndTempCopiesGo) {
  const std::vector<ProcessedCase> cases = {
      {.name = "PDF processing asked for a file outside Temp", .processingPdf = true, .pdfOriginal = "/in/orig.doc",
       .asked = {"pdf"}, .filename_is_original = true},
      {.name = "PDF processing: a Temp copy goes", .processingPdf = true, .inTemp = true,
       .pdfOriginal = "/in/orig.doc", .asked = {"pdf"}, .filename_is_original = true, .fileKept = false},
      {.name = "PDF processing without an answer keeps the row", .processingPdf = true, .asked = {"pdf"}},
      {.name = "forms claimed outside Temp", .formsClaim = true, .formsOriginal = "/in/orig.doc",
       .asked = {"forms"}, .filename_is_original = true},
      {.name = "forms claimed in Temp", .formsClaim = true, .inTemp = true, .formsOriginal = "/in/orig.doc",
       .asked = {"forms"}, .filename_is_original = true, .fileKept = false},
      {.name = "forms not claiming: not asked", .inTemp = true, .formsOriginal = "/in/orig.doc"},
      {.name = "no processing parameters: no one asked", .processingPdf = true, .formsClaim = true,
       .pdfOriginal = "/in/orig.doc", .params = ""},
      // The merged file of "print as one" is deleted with its row: the row
      // must never come to name a document the file was made from.
      {.name = "a merged file keeps its row", .processingPdf = true, .pdfOriginal = "/in/orig.doc",
       .fileName = "TKRMerged_17000000000.pdf", .asked = {"pdf"}},
  };
  // Run tells a Temp copy from other files by this global path, so it is set before the first row
  // and cleared after the last.
  g_SettingsPath = env().Settings();
  for (const ProcessedCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_bError = 0;
    g_bStop = false;
    g_multiThreadingDisable = 1;
    const std::string file = (c.inTemp ? env().Settings() + "Temp/" : env().Work() + "/") + c.fileName;
    // A real file is needed, since the check below looks at the disk to see whether the wait
    // deleted it.
    WriteFile(file, "%PDF-1.4\n");
    GeneralSetup setup;
    setup.timeAllow = 30;
    PrintRunState run;
    run.printFilename = file;
    run.RowExtension = "pdf";
    run.processingParams = c.params;
    ColorListCtrl list;
    list.setColumnCount(col::kColumnCount);
    list.InsertItem(0, "Yes");
    list.SetItemText(0, col::kFilename, file);
    list.SetItemText(0, col::kStatus, "Ready.");
    ScriptedJobs jobs;
    // One printer serves the quick check and the wait, and its job is printed from the first query
    // on, so each row ends Done and reaches the step under test.
    jobs.script["printq"] = {2};
    RecordingSpoolHost host;
    RecordingSpoolSteps steps;
    steps.processingPdf = c.processingPdf;
    steps.formsClaim = c.formsClaim;
    steps.pdfOriginal = c.pdfOriginal;
    steps.formsOriginal = c.formsOriginal;
    SpoolWait wait(run, setup, list, jobs, host, steps);
    wait.pause = [](int) {};
    SpoolWaitRow row;
    row.printResult = 33;
    row.printerAtStart = "printq";
    row.printer = "printq";
    wait.Run(row);

    // Compares who was asked and how often: for a merged file the PDF module is still asked, only
    // its answer is not used.
    EXPECT_EQ(steps.origAsked, c.asked);
    EXPECT_EQ(list.GetItemText(0, col::kFilename), c.filename_is_original ? "/in/orig.doc" : file);
    EXPECT_EQ(std::filesystem::exists(file), c.fileKept);
    EXPECT_EQ(list.GetItemText(0, col::kStatus), "Done");
    // Cases share the name processed.pdf, so a kept file must not be left for the next one; remove
    // just returns false when the wait already deleted it.
    std::filesystem::remove(file);
  }
  g_SettingsPath.clear();
  g_multiThreadingDisable = 0;
}

}  // namespace
}  // namespace tkr::test
