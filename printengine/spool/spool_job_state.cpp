/*
 * Turns what the spooler reports into the few answers a spool wait acts on, with no state kept
 * between calls. One path maps a job's numeric state and reasons to a spoolstate code; another
 * strips the severity from printer reasons and decides whether a person is needed. A third builds
 * an ordered list of possible job names, which MatchJobName then tries against the name of a
 * queued job. The position in that list is the number MatchJobName returns, so reordering the list
 * changes its results.
 */
#include "printengine/spool/spool_job_state.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tkr {
namespace {

bool Has(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// "media-jam-error" -> "media-jam".
std::string_view ReasonBase(std::string_view reason) {
  // A suffix is cut only from a longer text, so a bare "-error" comes back whole. The result is a
  // view into the caller's text and must not outlive it.
  for (std::string_view suffix : {"-error", "-warning", "-report"})
    if (reason.size() > suffix.size() && reason.substr(reason.size() - suffix.size()) == suffix)
      return reason.substr(0, reason.size() - suffix.size());
  return reason;
}

}  // namespace

int SpoolStateOfJob(const spooler::JobInfo& job) {
  using namespace spoolstate;
  switch (job.state) {
    case 3:  // pending
    case 4:  // pending-held: a job being created is held until its document is in
      // Tested before the two states part: with "job-incoming" both are still arriving, without it
      // 3 gives JobPrinting and 4 gives JobFound.
      if (Has(job.reasons, "job-incoming")) return JobSpooling;
      return job.state == 3 ? JobPrinting : JobFound;
    case 5:  // processing
    case 6:  // processing-stopped
      return Has(job.reasons, "job-incoming") ? JobSpooling : JobPrinting;
    case 7:  // canceled
    case 8:  // aborted
      return JobDeleting;
    case 9:  // completed
      return JobPrinted;
    default:
      return JobFound;
  }
}

bool PrinterNeedsAttention(const std::vector<std::string>& reasons) {
  // What a person must mend at the printer, whatever severity the driver
  // gives it (backends report an unreachable printer as "offline-report").
  static constexpr std::array<std::string_view, 13> kAttention = {
      "media-jam",       "media-empty",     "media-needed",      "toner-empty",
      "marker-supply-empty", "offline",     "output-area-full",  "door-open",
      "cover-open",      "interlock-open",  "spool-area-full",   "fuser-over-temp",
      "input-tray-missing"};
  for (const std::string& reason : reasons) {
    std::string_view base = ReasonBase(reason);
    if (std::find(kAttention.begin(), kAttention.end(), base) != kAttention.end()) return true;
    // An unlisted reason counts only at error severity. "fan-failure-error" has the base
    // "fan-failure", and what is left is "-error", so the answer is true; "toner-low-warning"
    // leaves "-warning" and the loop goes on. The size test tells whether a suffix was cut at all.
    if (base.size() < reason.size() && std::string_view(reason).substr(base.size()) == "-error") return true;
  }
  return false;
}

std::string FileTitleOf(const std::string& path) {
  // Without a separator the whole path is the title; a path that ends in one gives an empty title.
  std::size_t cut = path.find_last_of("\\/");
  std::string title = cut == std::string::npos ? path : path.substr(cut + 1);
  if (title.size() > 255) title.resize(255);
  return title;
}

std::vector<JobNameForm> JobNameForms(const std::string& document, const std::string& shortPath,
                                      const std::string& pdfTitle) {
  const std::string title = FileTitleOf(document);
  const std::string lowerTitle = AsciiLower(title);

  // 31 characters and ".PDF": how some programs shorten a PDF's job name.
  std::string pdfCut;
  // A title with none of these spellings leaves pdfCut empty, and so untried. A 40-character title
  // becomes its first 31 characters plus ".PDF", 35 in all.
  if (title.find(".pdf") != std::string::npos || title.find(".PDF") != std::string::npos ||
      title.find(".Pdf") != std::string::npos)
    pdfCut = title.substr(0, 31) + ".PDF";
  // The title without its extension (a title that starts with its only "."
  // has no stem).
  std::string stem;
  std::size_t dot = title.rfind('.');
  if (dot != std::string::npos && dot >= 1) stem = title.substr(0, dot);
  // "Plan [A].pdf" gives "plan (a)" here. The next form works on the full title instead: "Plan
  // (A).pdf" gives "plan _a_.pdf".
  std::string bracketStem = AsciiLower(stem);
  std::replace(bracketStem.begin(), bracketStem.end(), '[', '(');
  std::replace(bracketStem.begin(), bracketStem.end(), ']', ')');
  std::string underscored = lowerTitle;
  std::replace(underscored.begin(), underscored.end(), '(', '_');
  std::replace(underscored.begin(), underscored.end(), ')', '_');
  const std::string shortTitle = AsciiLower(FileTitleOf(shortPath));
  std::string shortStem;
  if (!shortTitle.empty()) {
    std::size_t shortDot = shortTitle.rfind('.');
    shortStem = shortDot == std::string::npos ? shortTitle.substr(0, 1) : shortTitle.substr(0, shortDot);
  }

  // A text marked lowerName must already be lower case, because MatchJobName lowers just the job
  // name. With a capital left in it the form could not match.
  return {
      {false, title},                         // 1
      {true, lowerTitle.substr(0, 32)},       // 2
      {false, pdfCut},                        // 3
      {false, stem},                          // 4
      {true, bracketStem},                    // 5
      {false, shortPath},                     // 6
      {true, lowerTitle},                     // 7
      {true, underscored},                    // 8
      {true, AsciiLower(pdfCut)},             // 9
      {true, AsciiLower(stem)},               // 10
      {true, shortTitle},                     // 11
      {true, shortStem},                      // 12
      {true, AsciiLower(shortPath)},          // 13
      {true, "print job"},                    // 14
      {true, "my document"},                  // 15
      {true, "me10", true},                   // 16
      {true, "full page print"},              // 17
      {true, AsciiLower(pdfTitle)},           // 18
  };
}

int MatchJobName(const std::vector<JobNameForm>& forms, const std::string& jobName) {
  const std::string lowerName = AsciiLower(jobName);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const JobNameForm& form = forms[i];
    if (form.text.empty()) continue;  // an empty form would match every job
    const std::string& name = form.lowerName ? lowerName : jobName;
    if (form.whole ? name == form.text : name.find(form.text) != std::string::npos) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace tkr
