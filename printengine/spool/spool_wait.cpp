/*
 * Decides how a printed row ends, by polling the spooler for its job and then writing status,
 * logs, mail and file moves. Run makes a quick first check, gives print windows time to be
 * answered, and branches on the print result: above 32 goes to StartPath, the rest to ErrorPath.
 * StartPath waits for the job to appear, then for it to finish arriving, and sorts the outcome
 * into printed, failed or neither. The methods share the row number set by Run, the run state,
 * whose file name may change on the way, and the global stop and error flags.
 */
#include "printengine/spool/spool_wait.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/ui/message_pump.h"
#include "printengine/spool/spool_host.h"
#include "printengine/spool/spool_job_state.h"
#include "printengine/spool/spool_wait_steps.h"
#include "settings/general_setup.h"

namespace tkr {
namespace {

bool IsMergedFileName(const std::string& path) {
  return path.find("/TKRMerged_") != std::string::npos || path.find("\\TKRMerged_") != std::string::npos;
}

using namespace spoolstate;

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
bool StartsWith(const std::string& text, std::string_view head) { return text.rfind(head, 0) == 0; }
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool IsWebPageName(const std::string& name) {
  return EndsWith(name, ".htm") || EndsWith(name, ".HTM") || EndsWith(name, ".XML") || EndsWith(name, ".xml") ||
         EndsWith(name, ".html") || EndsWith(name, ".HTML");
}

// Folders handed to the move step end in a separator.
std::string WithSeparator(const std::string& folder) {
  // An empty folder stays empty rather than becoming "/", which would name the root.
  return folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
}

// A processing add-on's temporary file: in the "Temp" folder of the settings folder.
bool IsSettingsTempFile(const std::string& path) {
  // The settings path has to end in a separator: "Temp" is looked for directly after it. With
  // "/s/" the file "/s/Temp/a.pdf" leaves "Temp/a.pdf" and matches. StartPath deletes on this
  // answer, so loosening the test would put other documents at risk.
  if (!StartsWith(path, g_SettingsPath)) return false;
  std::string rest = path.substr(g_SettingsPath.size());
  return StartsWith(rest, "Temp/") || StartsWith(rest, "Temp\\");
}

}  // namespace

// The six arguments are kept as references and must outlive this object.
SpoolWait::SpoolWait(PrintRunState& run, const GeneralSetup& setup, ColorListCtrl& list, SpoolJobSource& jobs,
                     SpoolHost& host, SpoolWaitSteps& steps)
    : run_(run), setup_(setup), list_(list), jobs_(jobs), host_(host), steps_(steps) {
  pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// Reads the row that Run stored in row_, so it means nothing before Run has set it.
std::string SpoolWait::Cell(int column) const { return list_.GetItemText(row_, column); }

void SpoolWait::SetStatus(const std::string& text) {
  // The waits set the same text cycle after cycle; comparing first spares the list those repeated
  // writes.
  if (Cell(col::kStatus) != text) list_.SetItemText(row_, col::kStatus, text);
}

// Ends the row without a log line, mail or move. The result keeps failed false and jobState at -1,
// so the caller has to look at the outcome to tell a skip from a normal end.
SpoolWaitResult SpoolWait::Skip() {
  SetStatus("Skipped");
  run_.RowSkipped = 1;
  host_.ClearSkip();
  SpoolWaitResult result;
  result.outcome = SpoolWaitResult::Skipped;
  return result;
}

SpoolWaitResult SpoolWait::Run(SpoolWaitRow& row) {
  row_ = row.row;
  const std::string& file = run_.printFilename;

  // A web page is handed over once its print window was answered; no job
  // name would tell it.
  if (IsWebPageName(file)) run_.g_didspool = 1;
  // A local copy from here on: the waits change didspool without touching the run's flag, apart
  // from the exempt case below.
  bool didspool = run_.g_didspool != 0;

  // A job that shows at once needs no start wait.
  for (int cycle = 0; cycle < 50 && !didspool && !g_bError && !g_bStop; ++cycle) {
    // Asks the printer the row started with, while the later waits ask row.printer. A state of 0
    // or more is enough, even a cancelled job's. There is no pause here, so the 50 queries follow
    // one another directly.
    if (jobs_.ListJobsForPrinter(row.printerAtStart, file) >= 0) didspool = true;
    if (host_.SkipPressed()) return Skip();
  }

  const bool exempt = steps_.DontCheckSpoolerForPrintCheck();
  // No query confirms an exempt row. It gets 20 pauses of 100 ms, about 2 seconds, with messages
  // still pumped so that windows go on responding.
  if (exempt && !g_bError) {
    didspool = true;
    run_.g_didspool = 1;
    for (int i = 0; i < 20; ++i) {
      ui::PumpMessages();
      pause(100);
    }
  }

  host_.SendNetworkLogLine("*** Print result code: " + std::to_string(row.printResult));

  const bool addonPrintsPage =
      ((steps_.HtmlAddonLoaded() || steps_.XmlAddonLoaded()) && !run_.addonParams.empty()) || run_.ConvertedToPdf;
  const bool address = StartsWith(file, "http://") || StartsWith(file, "https://");
  if (!addonPrintsPage && (address || Contains(file, ".htm") || Contains(file, ".HTM") || Contains(file, ".XML") ||
                           Contains(file, ".xml"))) {
    // At 100 ms a cycle an address gets up to about 40 seconds and a local page about 20. The wait
    // ends early once a window was answered, either by this sweep or by the window watcher.
    const int cycles = address ? 400 : 200;
    for (int cycle = 0; cycle < cycles; ++cycle) {
      bool answered = steps_.GetPrintWindows(0) == 5;
      if (host_.TakeWindowWatcherDone()) answered = true;
      ui::PumpMessages();
      pause(100);
      if (answered) break;
    }
  }

  // The boundary is strict: 33 counts as started, 32 as an error.
  return row.printResult > 32 ? StartPath(row, didspool, exempt) : ErrorPath(row);
}

SpoolWaitResult SpoolWait::StartPath(SpoolWaitRow& row, bool didspool, bool exempt) {
  SpoolWaitResult result;
  if (!row.formPdfFile.empty()) run_.printFilename = row.formPdfFile;
  // A copy on purpose: run_.printFilename may be set back to the original document further down,
  // while the queue lookups and the worker test near the end need the name that was printed.
  const std::string file = run_.printFilename;
  // This budget applies to both waits separately. With timeAllow 500 and an allowance of 100, each
  // may run 600 cycles, about 6 seconds of pauses at the default 10 ms, plus the time the queries
  // take.
  const int cycles = setup_.timeAllow + row.spoolAllowance;

  // Start wait: until the job shows in the queue.
  int jobState = JobNotFound;
  // A close request (SIGTERM) reaches the wait as g_bStop, like Stop.
  for (int z = 0; z < cycles && !didspool && !host_.StopPressed() && !g_bStop && !g_bError; ++z) {
    jobState = jobs_.ListJobsForPrinter(row.printer, file);
    if (jobState >= 0) {
      didspool = true;
      break;
    }
    SetStatus("Running");
    host_.SetActionText("Running");
    run_.ExpectedWindowName = file;
    steps_.GetPrintWindows(0);
    ui::PumpMessages();
    if (host_.SkipPressed()) return Skip();
    pause(cyclePause);
  }

  // Spooling: until the job is in the spooler whole. Counted like the start
  // wait, so a job that never finishes arriving cannot hold the run for good.
  bool stillSpooling = false;
  // Starting from JobSpooling makes the loop below query at least once, even when the job was seen
  // before. An exempt row skips the loop and goes on as printed.
  jobState = exempt ? JobPrinted : JobSpooling;
  for (int z = 0; !exempt && jobState == JobSpooling && !host_.StopPressed() && !g_bStop; ++z) {
    // Checked before the query: with 3 cycles the queue is read at z = 0, 1 and 2, and z = 3 ends
    // the wait as a failure. The budget must be at least 1 for a single query to happen.
    if (z >= cycles) {
      stillSpooling = true;
      break;
    }
    jobState = jobs_.ListJobsForPrinter(row.printer, file);
    // A queue that cannot be read for a moment says nothing about a job
    // already seen: keep waiting.
    if (jobState == JobNotFound && didspool && !jobs_.LastQueryError().empty()) jobState = JobSpooling;
    SetStatus("Spooling");
    host_.SetActionText("Spooling");
    run_.ExpectedWindowName = file;
    steps_.GetPrintWindows(0);
    ui::PumpMessages();
    // Remembers that the job was seen. If it then leaves the queue, JobNotFound together with
    // didspool is read below as printed, not as a failure.
    if (jobState == JobSpooling) didspool = true;
    if (host_.SkipPressed()) return Skip();
    if (jobState == JobSpooling) pause(cyclePause);
  }
  result.jobState = jobState;

  // A processing add-on printed a temporary file: the row stands for the
  // file it was made from.
  if (steps_.GetLanguageToPrint() < 1 && !run_.processingParams.empty()) {
    if (steps_.ProcessingPdfLoaded()) {
      std::error_code ec;
      // The folder test keeps a user's own document from being deleted. The error_code overload
      // makes a failed removal pass without an exception.
      if (IsSettingsTempFile(run_.printFilename) && !host_.TraceOn()) std::filesystem::remove(run_.printFilename, ec);
      // Asked whatever file printed: the module knows whether it made it.
      std::string original = steps_.GetOrigFilename(false);
      if (!original.empty()) {
        // The merged file of "print as one" keeps its row: the row is deleted
        // with that file, never with a document it was made from.
        if (!IsMergedFileName(run_.printFilename))
          run_.printFilename = run_.ConvertedToPdf ? row.nameBeforeConversion : original;
        list_.SetItemText(row_, col::kFilename, run_.printFilename);
      }
    }
    if (steps_.IsFormsProcessingFile(run_.printFilename)) {
      std::error_code ec;
      if (IsSettingsTempFile(run_.printFilename)) std::filesystem::remove(run_.printFilename, ec);
      std::string original = steps_.GetOrigFilename(true);
      if (!original.empty()) {
        run_.printFilename = original;
        list_.SetItemText(row_, col::kFilename, original);
      }
    }
  }

  // Two outcomes are neither failed nor printed: a cancelled job, and one still spooling when Stop
  // ended the wait. A job that was seen and then vanished counts as printed, but g_bError makes
  // the row fail whatever the queue said.
  const bool failed = (jobState == JobNotFound && !didspool) || g_bError || stillSpooling;
  // Only a job the spooler has whole (or printed, or a row that needs no
  // confirmation) counts as printed; a cancelled job, a job still spooling
  // at Stop and every failure leave print.log alone.
  const bool printed = !failed && (jobState == JobFound || jobState == JobPrinted || jobState == JobPrinting ||
                                   (jobState == JobNotFound && didspool));
  if (printed && !run_.RowHandedToWorker) {
    // An empty or non-numeric page cell is logged as 0 pages, because atoi returns 0 for it.
    host_.LogPrintedFile(Cell(col::kFilename), std::atoi(Cell(col::kPages).c_str()), row.printer);
    result.logged = true;
  }
  host_.SendNetworkLogLine("Send to printer/spool queue finished.");

  const bool single = g_multiThreadingDisable != 0;
  const bool temporary = run_.g_multiThreadingDisableTemporary != 0;
  // A row no worker took was printed by this process, in any mode: no one
  // else will ever report it, so it ends here as in single-process mode.
  const bool printedHere = single || !run_.RowHandedToWorker;
  // These tests run in order and a later one overwrites an earlier one. A seen job in JobPrinting
  // first gets "Printing", then "Done" if this process printed it. The failure block comes after
  // them, so its text replaces whatever they wrote.
  if (jobState == JobDeleting) SetStatus("Deleted");
  if (printedHere && jobState == JobPrinted) SetStatus("Done");
  if (jobState == JobPrinting) SetStatus("Printing");
  if (printedHere && jobState == JobFound) SetStatus("Done");
  if (!single && !temporary && row.monitorThreads == 1 && !g_PrintWorkerMode && !g_MonitorWorkerMode &&
      (jobState == JobFound || jobState == JobNotFound) && didspool)
    SetStatus("Done");
  if ((printedHere || temporary) &&
      (jobState == JobPrinted || jobState == JobPrinting || jobState == JobFound || jobState == JobNotFound) && didspool)
    SetStatus("Done");

  if (failed) {
    result.failed = true;
    std::string logText;
    // The most specific cause goes first: a bad PDF also leaves no job in the queue and would
    // otherwise be reported as one that did not spool.
    if (badPDFFile) {
      SetStatus(run_.RowErrorText.empty() ? kBadPdfStatus : "Error - " + run_.RowErrorText);
      logText = run_.RowErrorText.empty() ? "Can't Print - Bad PDF File" : "Error - " + run_.RowErrorText;
    } else if (stillSpooling) {
      SetStatus(kStillSpoolingStatus);
      // Drops the 8 characters of "Error - ", so the log text starts at "Can't Print". The
      // constant has to keep that prefix.
      logText = std::string(kStillSpoolingStatus).substr(8);
    } else if (jobState == JobNotFound && !jobs_.LastQueryError().empty()) {
      SetStatus("Error - Can't Print - " + jobs_.LastQueryError());
      logText = "Can't Print - " + jobs_.LastQueryError();
    } else {
      SetStatus(kDidNotSpoolStatus);
      logText = "Can't Print Error";
    }
    host_.ColorRowByState(row_);
    if (setup_.errorLog || run_.m_monitor) {
      // Must precede Notify, which prints the stored date and time.
      TakeDateTime();
      host_.SetStatusLine("Sending error email.");
      Notify(badPDFFile && !run_.RowErrorText.empty() ? run_.RowErrorText : logText, run_.printFilename);
      host_.LogPrintError(run_.printFilename, "N/A", logText, row.printer);
    }
    // Outside the logging condition, so a failed file is moved even when errors are neither logged
    // nor monitored.
    MoveOnError(row, result);
  }

  host_.SetStatusLine("");
  if (failed) return result;  // never "Done", never moved as printed

  if (jobState == JobNotFound && didspool) {
    if (printedHere) SetStatus("Done");
    host_.SetActionText("");
    host_.SetStatusLine("");
  }
  if (Cell(col::kStatus) == "Done" || jobState == JobPrinting || jobState == JobPrinted) {
    if (jobState == JobPrinting || jobState == JobPrinted) {
      if (printedHere || (run_.RowExtension == "pdf" && steps_.pdfPrintSettingsInForce())) SetStatus("Done");
      host_.SetActionText("");
      host_.SetStatusLine("");
    }
    // Copied before the move step runs, since both moves below are worked out from this one text.
    const std::string moveTo = Cell(col::kMoveTo);
    bool okToMove = true;
    if (!moveTo.empty() && !g_PrintWorkerMode && !single && !temporary && steps_.IsWorkerHandledType(file))
      okToMove = false;  // the worker that prints this type moves the file
    if (okToMove && !moveTo.empty()) {
      std::string folder = moveTo;
      std::string rest;
      bool second = false;
      // "tkrdelete|" is 10 characters long. From "tkrdelete|/done|/in/a.doc" the row's file goes
      // to "tkrdelete/", and rest is "/done|/in/a.doc". The first "|" in it splits off the folder
      // "/done/" and the original "/in/a.doc", which is moved second. A folder name containing "|"
      // would be split in the wrong place.
      if (StartsWith(moveTo, "tkrdelete|")) {
        folder = "tkrdelete";
        rest = moveTo.substr(10);
        second = true;
      }
      Move(row, Cell(col::kFilename), WithSeparator(folder), result);
      // A converted row: its original goes to the folder named after "|".
      std::size_t bar = rest.find('|');
      if (second && bar != std::string::npos) {
        const std::string original = rest.substr(bar + 1);
        // Calls the step directly and not through Move, so that the original has no part in the
        // stepBackRow decision.
        steps_.CheckForFileOnMove(original, WithSeparator(rest.substr(0, bar)), FileTitleOf(original),
                                  Cell(col::kFromDirectory), row_, row.batchCopy, row.rowCopy);
      }
    }
  }
  host_.ColorRowByState(row_);
  return result;
}

void SpoolWait::Move(const SpoolWaitRow& row, const std::string& file, const std::string& folder,
                     SpoolWaitResult& result) {
  steps_.CheckForFileOnMove(file, folder, FileTitleOf(file), Cell(col::kFromDirectory), row_, row.batchCopy,
                            row.rowCopy);
  // Looks at the run's file name, not at the file just moved. This works because StartPath's PDF
  // add-on branch leaves a merged name in place.
  const bool merged = Contains(run_.printFilename, "/TKRMerged_") || Contains(run_.printFilename, "\\TKRMerged_");
  // Both counters start at 0: with 2 print copies, batchCopy 1 is the last. A rowCopy of -1 means
  // there is no copy loop and counts as the last repetition. Before the last pass the row is still
  // needed, so the caller must not step back.
  const bool lastCopy = row.batchCopy + 1 >= setup_.printCopies;
  const bool lastRepetition = row.rowCopy < 0 || row.rowCopy + 1 >= row.rowCopies;
  if (merged && lastCopy && lastRepetition) result.stepBackRow = true;
}

void SpoolWait::MoveOnError(const SpoolWaitRow& row, SpoolWaitResult& result) {
  // An empty cell leaves the failed file where it is.
  const std::string onError = Cell(col::kMoveToOnError);
  if (!onError.empty()) Move(row, Cell(col::kFilename), WithSeparator(onError), result);
}

void SpoolWait::TakeDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  date_ = date;
  time_ = time;
}

void SpoolWait::Notify(const std::string& status, const std::string& file) {
  host_.SendNotificationMail(2,
                             "Date/Time: " + date_ + " " + time_ + "\r\nStatus: " + status + "\r\nFilename: " + file +
                                 host_.GetErrorMessageText(),
                             "");
}

SpoolWaitResult SpoolWait::ErrorPath(SpoolWaitRow& row) {
  SpoolWaitResult result;
  result.jobState = JobNotFound;
  TakeDateTime();

  const std::string file = Cell(col::kFilename);
  if (!run_.RowErrorText.empty()) {
    SetStatus("Error - " + run_.RowErrorText);
    // Called after SetStatus, as it is pointed at the status column of this row.
    host_.StopOnErrorCheck(row_, col::kStatus, true, true);
  } else if (!g_bError && row.printResult < 32 && !setup_.dontRetryPdf && !row.retry && row.acrobatFound &&
             EndsWith(AsciiLower(file), ".pdf")) {
    row.retry = true;
    SetStatus("Retrying...");
    result.outcome = SpoolWaitResult::Retry;
    return result;
  } else {
    if (row.printResult == 31)
      SetStatus(std::string("Error - No print association setup for that file type, see: ") + kAssociationHelp);
    else if (row.printResult == 5)
      SetStatus(std::string("Error - Problem with print association setup, see: ") +
                (Contains(file, ".pdf") || Contains(file, ".PDF") ? kPdfAssociationHelp : kAssociationHelp));
    else
      SetStatus("Error - " + host_.PrintErrorText(row.printResult));
    host_.StopOnErrorCheck(row_, col::kStatus, true, true);
  }
  result.failed = true;

  const std::string errorText = host_.PrintErrorText(row.printResult);
  host_.SetStatusLine("Sending error email.");
  Notify("Error - " + errorText, file);
  if (setup_.errorLog || run_.m_monitor) {
    host_.LogPrintError(file, "", run_.RowErrorText.empty() ? errorText : run_.RowErrorText, row.printer);
    host_.SetStatusLine("Sending error email.");
    Notify(errorText, file);
  }
  host_.SendNetworkLogLine("*** Print Error! file: " + file);
  // Last, because the mail and log above name the file as the list held it before the move.
  MoveOnError(row, result);
  return result;
}

}  // namespace tkr
