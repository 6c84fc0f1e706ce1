/*
 * Answers the spool wait's question of what became of a document's job, by reading the spooler and
 * picking that job out of the queue. StoreJobsForPrinter has to run before a row prints: it marks
 * where new jobs begin, by id where the spooler can tell, else by listing the jobs already there.
 * ListJobsForPrinter is then polled; it settles some cases without the queue, prefers a job this
 * program sent itself, and passes the jobs to VisitJobs for matching. The marks, the watched name
 * and the last error are kept between calls.
 */
#include "printengine/spool/spooler_queries.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/spool/spool_host.h"
#include "printengine/spool/spool_wait_steps.h"
#include "settings/general_setup.h"

namespace tkr {
namespace {

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsWordDocument(const std::string& path) {
  std::string lower = AsciiLower(path);
  return EndsWith(lower, ".doc") || EndsWith(lower, ".docx") || EndsWith(lower, ".docm") || EndsWith(lower, ".rtf");
}

bool IsPdfName(const std::string& path) { return EndsWith(AsciiLower(path), ".pdf"); }

// Linux has no 8.3 names: a document's short path is its path while it is on
// disk, and nothing (no form) once it is gone or is an address.
std::string ShortPathOf(const std::string& document) {
  struct stat st {};
  return ::stat(document.c_str(), &st) == 0 ? document : std::string();
}

// The address of an internet shortcut: the rest of its first "URL=" line.
bool ReadShortcutAddress(const std::string& path, std::string& address) {
  // A file that cannot be opened gives false, but one without a "URL=" line still gives true with
  // the address untouched. The caller therefore passes an empty string and tests it afterwards.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Cut before the prefix is removed, so an address holds at most 251 bytes.
    if (line.size() > 255) line.resize(255);
    if (line.rfind("URL=", 0) == 0) {
      // The line end is not part of the address: with it no job name could
      // ever contain the title.
      address = line.substr(4);
      while (!address.empty() && (address.back() == '\r' || address.back() == '\n')) address.pop_back();
      return true;
    }
  }
  return true;
}

// The format must take exactly one long, such as "%ld". Output beyond 127 characters is cut off.
std::string Printf(const char* format, long value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Taking the sequence here leaves out jobs this program sent earlier, until StoreJobsForPrinter
// moves the mark.
SpoolerQueries::SpoolerQueries(PrintRunState& run, const GeneralSetup& setup, SpoolHost& host, SpoolWaitSteps& steps)
    : run_(run), setup_(setup), host_(host), steps_(steps), ownJobsFrom_(spooler::NextOwnJobSequence()) {
  pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// A result of 0 does not prove an empty queue: it also stands for a stop and for a queue that
// could not be read. A pressed Stop is turned into g_bStop here, so later waits see it too.
int SpoolerQueries::CountQueueJobs(const std::string& printer) {
  if (g_bStop) return 0;
  if (host_.StopPressed()) {
    g_bStop = true;
    return 0;
  }
  std::vector<spooler::JobInfo> jobs;
  if (!spooler::SystemSpooler().ReadActiveJobs(printer, jobs)) return 0;
  return static_cast<int>(jobs.size());
}

int SpoolerQueries::StoreJobsForPrinter(const std::string& printer) {
  // Cleared for both paths: when the id mark is in use, the empty list lets IsPreviousJob reject
  // nothing.
  PreviousJobIds.clear();
  ownJobsFrom_ = spooler::NextOwnJobSequence();
  spooler::Spooler& spooler = spooler::SystemSpooler();
  // Ids only grow: the mark of the last row is where this one starts looking.
  auto known = firstNewJobId_.find(printer);
  const int next = spooler.NextJobId(printer, known == firstNewJobId_.end() ? 0 : known->second);
  if (next > 0) {
    // Every job already there has a lower id and is never looked at: a long
    // queue on a slow printer costs nothing per row.
    firstNewJobId_[printer] = next;
    return 0;
  }
  // A stale mark would send ListJobsForPrinter down the id path. Without one it reads the active
  // jobs, and the ids stored below weed out the old ones.
  firstNewJobId_.erase(printer);
  std::vector<spooler::JobInfo> jobs;
  if (!spooler.ReadActiveJobs(printer, jobs)) return 0;
  for (const spooler::JobInfo& job : jobs) PreviousJobIds.push_back(std::to_string(static_cast<long>(job.id)));
  return static_cast<int>(jobs.size());
}

bool SpoolerQueries::IsPreviousJob(long jobId) {
  // Compared as decimal text, the form in which StoreJobsForPrinter saved the ids.
  const std::string id = std::to_string(jobId);
  if (std::find(PreviousJobIds.begin(), PreviousJobIds.end(), id) == PreviousJobIds.end()) return false;
  host_.Trace("found previous jobid\n");
  return true;
}

int SpoolerQueries::SetJobPriority(const std::string& printer, int jobId, int priority) {
  host_.SetStatusLine("Setting print priority");
  std::vector<spooler::JobInfo> jobs;
  if (!spooler::SystemSpooler().ReadJobs(printer, jobs)) return 0;
  auto job = std::find_if(jobs.begin(), jobs.end(), [&](const spooler::JobInfo& j) { return j.id == jobId; });
  // Sent only when the job is found and its priority differs, so repeated polls do not set the
  // same value again. The return value is 0 in every case and tells nothing.
  if (job != jobs.end() && job->priority != priority) spooler::SystemSpooler().SetJobPriority(printer, jobId, priority);
  return 0;
}

int SpoolerQueries::ListJobsForPrinter(const std::string& printer, const std::string& document) {
  using namespace spoolstate;
  // Cleared first so that an error seen afterwards belongs to this query. SpoolWait uses it to
  // tell an unreadable queue from a missing job.
  lastError_.clear();
  if (run_.SpooledByProgram) return JobPrinting;
  // With colour splitting on, a PDF whose name lacks both markers is answered without a look at
  // the queue; names with "_COLOR.pdf" or "_BW.pdf" go on to the lookup.
  if (steps_.PdfColorSplitActive() && document.find("_COLOR.pdf") == std::string::npos &&
      document.find("_BW.pdf") == std::string::npos && IsPdfName(document))
    return JobPrinting;

  try {
    if (!run_.g_wordOpenDoc && IsWordDocument(document)) steps_.GetPrintWindows(9999);
  } catch (...) {
    host_.Trace("Word doc processing Exception caught!");
    // An exception is answered as still spooling, which makes the wait poll again instead of
    // failing the row.
    return JobSpooling;
  }
  try {
    if (run_.g_wordOpenDoc && IsWordDocument(document)) {
      // Clearing the flag limits this to one extra round: the next poll reads the queue unless the
      // flag was set again.
      run_.g_wordOpenDoc = 0;
      host_.Trace("Still spoooling word doc!");
      return JobSpooling;
    }
  } catch (...) {
    host_.Trace("Word doc processing Exception2 caught!");
    return JobSpooling;
  }

  // The key is reset when the document changes, so a key set for one document does not carry over
  // to the next. For a shortcut it then becomes the address, as the job is likely to be named
  // after the page and not the .url file.
  if (document != LastSpoolDocument) SpoolDocumentKey = document;
  LastSpoolDocument = document;
  if (EndsWith(document, ".url") || EndsWith(document, ".Url") || EndsWith(document, ".URL")) {
    std::string address;
    if (ReadShortcutAddress(document, address) && !address.empty()) SpoolDocumentKey = address;
  }
  const std::string& watched = SpoolDocumentKey.empty() ? document : SpoolDocumentKey;

  host_.SetStatusLine("Scanning spooler queue: " + printer + " for file: " + FileTitleOf(watched));

  spooler::Spooler& spooler = spooler::SystemSpooler();
  std::vector<spooler::JobInfo> jobs;
  bool ownJob = false;
  bool read;
  // The job is read from the destination it was sent to, which need not be the printer passed in.
  // The name comparison is skipped for it.
  if (std::optional<spooler::OwnJob> own = spooler::FindOwnJob(watched, ownJobsFrom_)) {
    // The program sent it itself: its id says which job it is.
    ownJob = true;
    jobs.emplace_back();
    read = spooler.ReadJob(own->destination, own->id, jobs.back());
    if (!read) lastError_ = "the job " + std::to_string(own->id) + " on " + own->destination + " cannot be read";
  } else {
    auto first = firstNewJobId_.find(printer);
    read = first != firstNewJobId_.end() ? spooler.ReadJobsFrom(printer, first->second, jobs)
                                         : spooler.ReadActiveJobs(printer, jobs);
    if (!read) lastError_ = "the print queue of " + printer + " cannot be read";
  }
  if (!read) {
    // This JobNotFound comes with lastError_ set, while the one for an empty queue below leaves it
    // empty. SpoolWait keeps waiting on the first if the job was already seen.
    host_.Trace("ListJobsForPrinter: " + lastError_);
    return JobNotFound;
  }
  if (jobs.empty()) {
    host_.SendNetworkLogLine("ListJobsForPrinter -1 no jobs for printer: " + printer);
    return JobNotFound;
  }
  const int result = VisitJobs(printer, watched, jobs, ownJob);
  host_.Trace(Printf("ListJobsForPrinter returned %ld", result));
  return result;
}

int SpoolerQueries::VisitJobs(const std::string& printer, const std::string& document,
                              std::vector<spooler::JobInfo>& jobs, bool ownJob) {
  using namespace spoolstate;
  // Queue order is submission order; the newest job is visited first, so the
  // earliest matching job sent after the print started decides.
  std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  // The title is kept per document, since the waits poll many times and would otherwise fetch it
  // from the PDF on each call. A job of our own is not matched by name and needs no title.
  if (!ownJob && document != titleDocument_) {
    title_ = IsPdfName(document) ? steps_.GetPdfDocumentTitle(document) : "";
    titleDocument_ = document;
  }
  const std::vector<JobNameForm> forms =
      ownJob ? std::vector<JobNameForm>{} : JobNameForms(document, ShortPathOf(document), title_);
  bool attentionRead = false;
  bool attention = false;

  int result = JobNotFound;
  // Each match overwrites the result. If jobs 41 and 44 both match, 44 is visited first and 41
  // sets the final state.
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
    if (!ownJob && !MatchJobName(forms, job->name)) {
      host_.Trace("didn't match!! - lwr_pfn: " + AsciiLower(job->name));
      continue;
    }
    // A name this general gets up to 20 pauses of 5 ms, about 100 ms, with messages pumped in
    // between.
    if (AsciiLower(job->name).find("print job") != std::string::npos && !g_bError)
      for (int i = 0; i < 20; ++i) {
        ui::PumpMessages();
        pause(5);
      }
    host_.SendNetworkLogLine("Found in spooler queue: " + job->name + ", jobID: " + std::to_string(job->id) +
                             ", total pages: " + std::to_string(job->pages) +
                             ", pages printed: " + std::to_string(job->pagesPrinted));
    // Ids fall from here on, so the remaining jobs are older still and the loop can end. A state
    // found from a newer job stands.
    if (!ownJob && IsPreviousJob(job->id)) break;

    std::tm tm{};
    std::time_t created = job->created;
    localtime_r(&created, &tm);
    if (tm.tm_sec != run_.lastSecond) {
      run_.lastSecond = tm.tm_sec;
      host_.Trace(Printf("adjusted lastSecond: %ld", tm.tm_sec));
    }
    // A row priority outside 1 to 99 leaves the job's own priority alone.
    if (run_.RowPriority >= 1 && run_.RowPriority <= 99 && run_.RowPriority != job->priority)
      SetJobPriority(printer, job->id, run_.RowPriority);
    steps_.CustomSpoolStatus(job->id, job->name, job->pages, job->pagesPrinted, job->state);

    result = SpoolStateOfJob(*job);

    if (setup_.showPrinterAttention) {
      // Read at the first matching job and reused for the others, so one visit asks the printer at
      // most once.
      if (!attentionRead) {
        attention = PrinterNeedsAttention(spooler::SystemSpooler().PrinterStateReasons(printer));
        attentionRead = true;
      }
      if (attention) {
        host_.Trace("printer error showPrinterAttention status: " + printer);
        // Overrides the job's own state, even a completed one. The wait goes on while the printer
        // is blocked, until its cycles run out.
        return JobSpooling;
      }
    }
    // While a reader window still names the file, the job is reported as spooling whatever the
    // queue says, which keeps the row from being finished and its file moved.
    if (IsPdfName(document) && steps_.FindFileInAcrobatWindows(FileTitleOf(document))) result = JobSpooling;
    if (result == JobNotFound) result = JobFound;
  }
  return result;
}

}  // namespace tkr
