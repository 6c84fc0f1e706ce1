#pragma once
// The readers that turn a ".job" file into rows of the main list, and the
// batch-file save. The four readers differ in where their names are taken
// relative to, which columns the rows get and what happens afterwards.
#include <functional>
#include <string>
#include <vector>

#include "filelist/filelist_services.h"
#include "filelist/job_file.h"
#include "filelist/list_nesting.h"

namespace tkr {

enum class JobReader {
  kRecent,     // Load Batch File...
  kOther,      // the command line, the hand-over and a ".job" added as a row
  kScheduled,  // the scheduler and the print pass: every name after the base folder
  kAppend,     // Append Batch File...: no wildcards, nothing deleted
};

struct JobLoadRequest {
  JobReader reader = JobReader::kRecent;
  std::string path;
  std::string moveTo;      // kOther: column 4
  std::string baseFolder;  // kOther: column 8; kScheduled: put before every name
  // Columns 7, 10 and 11 of kOther rows: those of the insertion that led here.
  std::string addonParameters, processingParameters, printerUsed;
  // The list arrived unattended (a monitored folder, a download): its rows
  // may name only files inside `confinedTo`.
  bool unattended = false;
  std::string confinedTo;
  // Set by the loader: false for an unattended list that another user could
  // have written, whose rows give file names only.
  bool trusted = true;
};

struct JobLoaderHooks {
  std::function<JobSeparatorValues()> separators;
  std::function<void(const JobSeparatorValues&)> setSeparators;
  std::function<void(const std::string& path, int selected, const InsertColumns& columns)> insert;
  // The files a wildcard row names; empty: the loader's own match.
  std::function<std::vector<std::string>(const std::string& pattern)> filesMatching;
  // A web address downloaded into the Temp folder: the local file, "" when
  // it could not be had. Empty: web addresses cannot be loaded.
  std::function<std::string(const std::string& address)> download;
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<void(const std::string& text)> report;  // the status line
  std::function<void()> pumpMessages;
  std::function<void(const std::string& line)> trace;
  std::function<bool()> jobRelative;      // "-j"
  std::function<bool()> deleteAfterLoad;  // "-M tkrdelete" / "tkrjobdelete"
  std::function<std::string()> profileText;  // column 18 of kOther and kScheduled rows
};

// The local file a job path names: "DL;" dropped, a web address downloaded.
// `downloaded` tells whether it came from the web.
std::string DownloadToTemp(const std::string& jobPath, const JobLoaderHooks& hooks, bool* downloaded = nullptr);

// True when `path` (which need not exist) resolves inside `folder`, links
// followed; false when either cannot be resolved.
bool ResolvesInside(const std::string& path, const std::string& folder);

// The files a wildcard pattern names in its folder: letter case ignored,
// no folders, no names beginning with ".", in name order.
std::vector<std::string> MatchingFiles(const std::string& pattern);

class JobFileLoader {
 public:
  // `nesting`: the list files being read, shared with every other list
  // reader, so that a job naming itself (or naming a list that names it)
  // is refused instead of read without end.
  JobFileLoader(JobLoaderHooks hooks, ListNesting& nesting) : hooks_(std::move(hooks)), nesting_(nesting) {}

  // Reads the job file into the list. Returns the local path that was read
  // ("" when nothing could be read).
  std::string Load(const JobLoadRequest& request);

 private:
  void AddRow(const JobLoadRequest& request, const std::string& line);
  std::string RowName(const JobLoadRequest& request, const std::string& name) const;
  InsertColumns ColumnsFor(const JobLoadRequest& request) const;
  void Report(const std::string& text) const {
    if (hooks_.report) hooks_.report(text);
  }

  JobLoaderHooks hooks_;
  ListNesting& nesting_;
};

}  // namespace tkr
