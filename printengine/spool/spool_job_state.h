#pragma once
// The state of a row's job as every spool wait reads it, how a CUPS job's
// state becomes it, and the names under which a document's job may be
// listed in the queue.
#include <string>
#include <vector>

#include "platform/core/ascii_case.h"

#include "platform/spooler/spooler.h"

namespace tkr {

// Results of ListJobsForPrinter. Every code of 0 or more means the job reached
// the spooler; waits go on only while it is JobSpooling.
namespace spoolstate {
inline constexpr int JobNotFound = -1;
inline constexpr int JobFound = 0;      // found, in a state with no meaning of its own
inline constexpr int JobSpooling = 1;   // still arriving, or held up by the printer
inline constexpr int JobPrinted = 2;
inline constexpr int JobPrinting = 3;   // queued whole or printing
inline constexpr int JobDeleting = 9;   // cancelled or aborted: it will not print
}  // namespace spoolstate

// The state code of one CUPS job: a job still arriving is spooling; a
// pending or processing one is in the spooler whole; completed is printed;
// cancelled and aborted will never print; held by someone is merely found.
int SpoolStateOfJob(const spooler::JobInfo& job);

// The printer needs someone: jammed, out of paper or toner, offline, a door
// open... read from its printer-state-reasons. A stopped queue alone does not.
bool PrinterNeedsAttention(const std::vector<std::string>& reasons);

// One way a document's job may be named in the queue: `text` found inside the
// job name (or, with `whole`, equal to it), the name lower-cased first when
// `lowerName`. An empty text never matches.
struct JobNameForm {
  bool lowerName = false;
  std::string text;
  bool whole = false;
};

// The forms of a document, in the order they are tried. `shortPath` is the
// document's path when it exists on disk, else ""; `pdfTitle` the title
// stored in the PDF ("" when none).
std::vector<JobNameForm> JobNameForms(const std::string& document, const std::string& shortPath,
                                      const std::string& pdfTitle);

// The 1-based number of the first form found in the job name, 0 for none.
int MatchJobName(const std::vector<JobNameForm>& forms, const std::string& jobName);


// The part after the last "\" or "/", cut at 255 bytes.
std::string FileTitleOf(const std::string& path);

// The source of job states a spool wait polls (the spooler queries; tests
// script it).
class SpoolJobSource {
 public:
  virtual ~SpoolJobSource() = default;
  virtual int ListJobsForPrinter(const std::string& printer, const std::string& document) = 0;
  // Why the last query could not read the queue; "" when it could.
  virtual std::string LastQueryError() const = 0;
};

}  // namespace tkr
