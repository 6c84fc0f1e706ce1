#pragma once
// The spooler queries of the print engine: how many jobs a printer's queue
// holds, which jobs were there before a document was sent, a job's priority,
// and the state of the job that belongs to the document being printed.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "printengine/run_state.h"
#include "printengine/spool/spool_job_state.h"

namespace tkr {

class GeneralSetup;
class SpoolHost;
class SpoolWaitSteps;

class SpoolerQueries final : public SpoolJobSource {
 public:
  SpoolerQueries(PrintRunState& run, const GeneralSetup& setup, SpoolHost& host, SpoolWaitSteps& steps);

  // Jobs in the queue; 0 on a stop request (Stop pressed sets g_bStop) and
  // when the queue cannot be read.
  int CountQueueJobs(const std::string& printer);
  // Just before a document is printed: notes the first job id a job sent
  // from now on can have (every job already there has a lower one), and that
  // the submissions this process makes from now on are the document's.
  // PreviousJobIds is emptied; only when that id cannot be learnt does it
  // get the ids of the jobs queued now (never the finished history), and
  // their number is returned; 0 otherwise and when nothing can be read.
  int StoreJobsForPrinter(const std::string& printer);
  bool IsPreviousJob(long jobId);
  // Gives the job a new priority when it differs; always 0, failures ignored.
  int SetJobPriority(const std::string& printer, int jobId, int priority);
  // The state of the document's job (spoolstate codes). A job this process
  // submitted for the document since the last StoreJobsForPrinter is read by
  // its id; any other is looked for by name among the jobs sent to the
  // printer since then (without that mark, among its queued jobs). A queue
  // that cannot be read gives JobNotFound, with LastQueryError() saying why,
  // so that a printer nobody can read never passes for one that took the job.
  int ListJobsForPrinter(const std::string& printer, const std::string& document) override;
  std::string LastQueryError() const override { return lastError_; }

  std::vector<std::string> PreviousJobIds;  // "%ld" of each job queued before the print
  std::string LastSpoolDocument;            // the document of the previous call
  std::string SpoolDocumentKey;             // what stands for it (an internet shortcut's address)

  // Sleeps between the message pumps of a "print job" match; tests skip it.
  std::function<void(int milliseconds)> pause;

 private:
  int VisitJobs(const std::string& printer, const std::string& document, std::vector<spooler::JobInfo>& jobs,
                bool ownJob);

  PrintRunState& run_;
  const GeneralSetup& setup_;
  SpoolHost& host_;
  SpoolWaitSteps& steps_;
  std::string lastError_;
  // Per printer, the first job id a job sent after the last
  // StoreJobsForPrinter can have; the own submissions from then on.
  std::map<std::string, int> firstNewJobId_;
  long ownJobsFrom_;
  // The PDF title of the document being looked for, read once per document
  // rather than at every cycle of the spool wait.
  std::string titleDocument_;
  std::string title_;
};

}  // namespace tkr
