#pragma once
// The print spooler as the program sees it: CUPS destinations, the user's
// default destination and per-destination defaults (lpoptions), paper bins,
// job submission and the job list. CupsSpooler is the one place in the
// program that talks to CUPS; everything else goes through this interface.
#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/devmode.h"

namespace tkr::spooler {

struct Destination {
  std::string name;
  int state = 0;          // IPP printer-state: 3 idle, 4 processing, 5 stopped
  std::string deviceUri;  // the port
  std::string info;
  bool isDefault = false;
};

// A paper bin: its number (from 1, in the destination's order), the name the
// user sees (at most 24 characters) and the option that selects it.
struct Bin {
  int number = 0;
  std::string name;
  std::string option;  // "InputSlot" or "media-source"
  std::string value;
};

struct JobInfo {
  int id = 0;
  std::string name;
  int state = 0;  // IPP job-state: 3 pending ... 9 completed
  int priority = 0;
  int pages = 0;
  std::time_t created = 0;
  int pagesPrinted = 0;              // job-impressions-completed
  std::vector<std::string> reasons;  // job-state-reasons ("job-incoming" while it is still arriving)
};

// A queue of this machine (not one shared from another host), as the
// printer list shows it.
struct LocalQueue {
  std::string name;
  std::string port;  // device URI, as the server gives it
  int state = 0;     // IPP printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;  // printer-state-reasons
  int jobs = 0;      // jobs not yet finished (queued-job-count)
};

// What a queue can be told to do as a whole.
enum class QueueCommand { CancelJobs, Pause, Resume };
// Done; Refused: the server took the request and said no; NotOpened: no such
// queue, no right to control it, or no server (as a printer that cannot be
// opened with full access).
enum class QueueCommandResult { Done, Refused, NotOpened };

class Spooler {
 public:
  virtual ~Spooler() = default;

  virtual std::vector<Destination> ListDestinations() = 0;
  virtual bool PrinterExists(const std::string& name) = 0;
  // The device URI of a destination; empty when there is no such destination.
  virtual std::string PortOf(const std::string& name) = 0;

  // The user's default destination (lpoptions, then the server's); empty when none.
  virtual std::string GetDefaultDestination() = 0;
  // Makes a destination the user's default; false when it does not exist or
  // the user's settings cannot be written. Where LPDEST or PRINTER names the
  // default (they come before lpoptions), they are what changes: in this
  // process, so for it and every program it starts.
  virtual bool SetDefaultDestination(const std::string& name) = 0;

  // The destination's option values as a job would get them: the server's
  // defaults overlaid with the user's own. Empty when there is no such destination.
  virtual Options DestinationOptions(const std::string& name) = 0;
  // Sets these options in the user's own defaults for that destination and
  // keeps every other; an option with an empty value is dropped from them.
  virtual bool WriteDestinationDefaults(const std::string& name, const Options& options) = 0;

  virtual std::vector<Bin> Bins(const std::string& name) = 0;

  // Submits a job with the destination's user defaults under the given
  // options; the job id, or 0 with `error` set.
  virtual int SubmitFile(const std::string& destination, const std::string& path, const std::string& jobName,
                         const Options& options, std::string& error) = 0;
  virtual int SubmitBytes(const std::string& destination, const std::string& bytes, const std::string& jobName,
                          const Options& options, std::string& error) = 0;

  // The jobs of a destination (not yet finished ones unless `all`).
  virtual std::vector<JobInfo> ListJobs(const std::string& destination, bool all) = 0;
  virtual bool SetJobPriority(const std::string& destination, int jobId, int priority) = 0;

  // Every job of a destination the server still knows, finished ones
  // included, in the server's order. False (and no jobs) when the server or
  // the destination cannot be read, which an empty queue is not.
  virtual bool ReadJobs(const std::string& destination, std::vector<JobInfo>& jobs) {
    jobs = ListJobs(destination, true);
    return true;
  }
  // The jobs of a destination not yet completed (pending, held, processing,
  // stopped): the queue without its history. False when it cannot be read.
  virtual bool ReadActiveJobs(const std::string& destination, std::vector<JobInfo>& jobs) {
    if (!ReadJobs(destination, jobs)) return false;
    std::erase_if(jobs, [](const JobInfo& j) { return j.state >= 7; });
    return true;
  }
  // Every job of a destination whose id is `firstId` or more, finished ones
  // included, however long the server's history is. False when it cannot be read.
  virtual bool ReadJobsFrom(const std::string& destination, int firstId, std::vector<JobInfo>& jobs) {
    if (!ReadJobs(destination, jobs)) return false;
    std::erase_if(jobs, [firstId](const JobInfo& j) { return j.id < firstId; });
    return true;
  }
  // One job by the id the server gave it, whatever its destination. False
  // when the server does not know it or cannot be read.
  virtual bool ReadJob(const std::string& destination, int jobId, JobInfo& job) {
    std::vector<JobInfo> jobs;
    if (!ReadJobs(destination, jobs)) return false;
    for (const JobInfo& j : jobs)
      if (j.id == jobId) {
        job = j;
        return true;
      }
    return false;
  }
  // An id above that of every job the destination has had: the first id a job
  // sent from now on can have. `atLeast` is such an id known from before (ids
  // only grow), 0 when none. 0 when the destination cannot be read.
  virtual int NextJobId(const std::string& destination, int atLeast) {
    std::vector<JobInfo> jobs;
    if (!ReadJobsFrom(destination, atLeast, jobs)) return 0;
    int next = std::max(atLeast, 1);
    for (const JobInfo& j : jobs) next = std::max(next, j.id + 1);
    return next;
  }
  // The destination's printer-state-reasons ("none" when all is well); empty
  // when it cannot be read.
  virtual std::vector<std::string> PrinterStateReasons(const std::string& /*name*/) { return {}; }

  // The local queues in the server's order; false (and none) when the
  // server cannot be asked.
  virtual bool ListLocalQueues(std::vector<LocalQueue>& queues) {
    queues.clear();
    for (const Destination& d : ListDestinations()) {
      LocalQueue q{d.name, d.deviceUri, d.state, PrinterStateReasons(d.name), 0};
      q.jobs = static_cast<int>(ListJobs(d.name, false).size());
      queues.push_back(std::move(q));
    }
    return true;
  }
  // Cancels every job of a queue, or pauses or resumes it. A spooler that
  // has no way to control queues opens none.
  virtual QueueCommandResult RunQueueCommand(const std::string& /*name*/, QueueCommand /*command*/) {
    return QueueCommandResult::NotOpened;
  }
};

// The jobs this process submitted through the spooler, so that it follows its
// own jobs by the id the server gave them, not by their names. The CUPS
// spooler notes every job it submits; only the newest few are kept.
struct OwnJob {
  long sequence = 0;        // counts the submissions of this process, from 1
  std::string destination;
  std::string document;     // the file's path, or the job name of a job sent as bytes
  int id = 0;
};
void NoteOwnJob(const std::string& destination, const std::string& document, int id);
// The sequence number the next submission will get.
long NextOwnJobSequence();
// The newest job submitted for the document (the same path, or else the
// same file name) with a sequence number of `fromSequence` or more.
std::optional<OwnJob> FindOwnJob(const std::string& document, long fromSequence);

// The spooler of the running program (CUPS). Tests may put another in its place.
Spooler& SystemSpooler();
void SetSystemSpooler(Spooler* spooler);  // nullptr puts CUPS back

// Returns a new CUPS-backed spooler.
Spooler& CupsSpooler();

// From now on this process switches the default printer for itself alone:
// the user's default (or none, as an empty value) is pinned in LPDEST
// (unless LPDEST or PRINTER already names it), so a later SetDefaultDestination changes this process and the
// programs it starts, never the user's lpoptions. Workers print at the same
// moment as one another and the main program; a default switched for one
// worker's row must not move another's, nor stay after it. Call it before
// any thread is started: it changes the environment.
void KeepDefaultDestinationInProcess();

// While one lives, the CUPS spooler keeps what the print server said about
// its destinations (the list with its options, the default, a destination's
// port, whether it exists, its bins) and answers the same question again
// from it: a start-up or one row asks the same things several times. Any
// change the program makes to destinations or defaults through the spooler
// forgets it all, and so does the end of the outermost one; a printer added
// or removed elsewhere meanwhile is seen by the next. Jobs are never kept.
class DestinationCacheScope {
 public:
  DestinationCacheScope();
  ~DestinationCacheScope();
  DestinationCacheScope(const DestinationCacheScope&) = delete;
  DestinationCacheScope& operator=(const DestinationCacheScope&) = delete;
};

}  // namespace tkr::spooler
