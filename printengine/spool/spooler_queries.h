#pragma once
// The spooler queries of the print engine: how many jobs a printer's queue
// holds, which jobs were there before a document was sent, a job's priority,
// and the state of the job that belongs to the document being printed.
#include <functional>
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
  // Appends the id of every job the printer's queue knows to PreviousJobIds
  // and returns how many; 0 (nothing appended) when it cannot be read. The
  // caller empties PreviousJobIds first.
  int StoreJobsForPrinter(const std::string& printer);
  bool IsPreviousJob(long jobId);
  // Gives the job a new priority when it differs; always 0, failures ignored.
  int SetJobPriority(const std::string& printer, int jobId, int priority);
  // The state of the document's job (spoolstate codes). A queue that cannot
  // be read gives JobNotFound, with LastQueryError() saying why, so that a
  // printer nobody can read never passes for one that took the job.
  int ListJobsForPrinter(const std::string& printer, const std::string& document) override;
  std::string LastQueryError() const override { return lastError_; }

  std::vector<std::string> PreviousJobIds;  // "%ld" of each job queued before the print
  std::string LastSpoolDocument;            // the document of the previous call
  std::string SpoolDocumentKey;             // what stands for it (an internet shortcut's address)

  // Sleeps between the message pumps of a "print job" match; tests skip it.
  std::function<void(int milliseconds)> pause;

 private:
  int VisitJobs(const std::string& printer, const std::string& document, std::vector<spooler::JobInfo>& jobs);

  PrintRunState& run_;
  const GeneralSetup& setup_;
  SpoolHost& host_;
  SpoolWaitSteps& steps_;
  std::string lastError_;
  // The PDF title of the document being looked for, read once per document
  // rather than at every cycle of the spool wait.
  std::string titleDocument_;
  std::string title_;
};

}  // namespace tkr
