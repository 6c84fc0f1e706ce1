/*
 * Turns a batch file into list rows through the caller's hooks. Load settles on a local file,
 * reads and parses it, passes on the separator values, then sends each row line through AddRow,
 * which completes the name, expands wildcards and checks each resulting name before the insert
 * hook gets it. Deleting the file comes last. Load works on its own copy of the request and fills
 * in confinement and trust there; AddRow reads its limits from that copy, so they must be settled
 * before the first row.
 */
#include "filelist/job_loader.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/ascii_case.h"
#include "filelist/directive_names.h"
#include "platform/core/atomic_file.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

constexpr const char* kCannotRead = "Can't read job parameters file.";
constexpr const char* kSchedulePlaceholder = "(optional if files don't have full path)";

// realpath allocates the result, hence the free; a path that cannot be resolved comes back empty.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  return out;
}

std::string WorkingFolder() {
  char* cwd = ::getcwd(nullptr, 0);
  std::string out = cwd ? cwd : ".";
  std::free(cwd);
  return out;
}

bool IsBare(const std::string& name) {
  return name.find_first_of("\\/") == std::string::npos && name.find("DL;") == std::string::npos;
}

std::string JoinFolder(std::string folder, const std::string& name) {
  if (folder.empty()) folder = WorkingFolder();
  if (!folder.ends_with('/') && !folder.ends_with('\\')) folder += '/';
  return folder + name;
}

}  // namespace

bool ResolvesInside(const std::string& path, const std::string& folder) {
  if (!path.starts_with('/') || folder.empty()) return false;
  std::string root = RealPath(folder);
  if (root.empty()) return false;
  std::string target = RealPath(path);
  if (target.empty()) {
    // A file not there (yet): its folder decides; its own name may not step out.
    size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    std::string parent = RealPath(slash == 0 ? "/" : path.substr(0, slash));
    if (parent.empty()) return false;
    target = parent + "/" + name;
  }
  // The slash makes the comparison end at a whole folder name: "/in" must not admit "/in2/a.pdf".
  // The folder does not count as inside itself.
  if (!root.ends_with('/')) root += '/';
  return target.starts_with(root);
}

// Only the part after the last slash is a pattern; the folder before it is taken literally. stat
// follows links, so a link to a regular file counts. readdir promises no order, hence the sort,
// which goes by byte value: "B" comes before "a".
std::vector<std::string> MatchingFiles(const std::string& pattern) {
  size_t slash = pattern.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::string> files;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return files;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.starts_with('.') || ::fnmatch(last.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat st {};
    if (::stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(folder + name);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

std::string DownloadToTemp(const std::string& jobPath, const JobLoaderHooks& hooks, bool* downloaded) {
  std::string path = jobPath.starts_with("DL;") ? jobPath.substr(3) : jobPath;
  const std::string lower = AsciiLower(path);
  const bool web = lower.starts_with("http://") || lower.starts_with("https://");
  // Set before the download is tried, so true together with an empty result means that no local
  // copy could be had.
  if (downloaded) *downloaded = web;
  if (!web) return path;
  if (!hooks.download) {
    if (hooks.report) hooks.report("Job files cannot be downloaded in this version: " + path);
    return {};
  }
  return hooks.download(path);
}

std::string JobFileLoader::Load(const JobLoadRequest& request) {
  JobLoadRequest r = request;
  bool downloaded = false;
  std::string local = r.reader == JobReader::kAppend ? r.path : DownloadToTemp(r.path, hooks_, &downloaded);
  if (downloaded && !local.empty()) {
    // A downloaded list may name only what came down with it.
    r.unattended = true;
    size_t slash = local.find_last_of('/');
    r.confinedTo = slash == std::string::npos ? WorkingFolder() : local.substr(0, slash);
  }
  std::string bytes;
  if (local.empty() || !ReadWholeFile(local, bytes)) {
    if (hooks_.message) hooks_.message(local.empty() ? r.path : local, kCannotRead);
    return {};
  }
  // Stays in scope until Load returns, so the list still counts as being read while the insert
  // hook runs for its rows.
  ListNesting::Scope nested(nesting_, local);
  if (!nested.Entered()) return {};
  if (hooks_.trace) hooks_.trace("job file: " + local + "\r\n");

  const bool scheduled = r.reader == JobReader::kScheduled;
  if (scheduled && r.baseFolder == kSchedulePlaceholder) r.baseFolder.clear();
  // RowName puts the scheduled base folder straight before the name, so the slash has to be added
  // here: "/in" becomes "/in/".
  if (scheduled && !r.baseFolder.empty() && !r.baseFolder.ends_with('/') && !r.baseFolder.ends_with('\\'))
    r.baseFolder += '/';

  ParsedJobFile parsed = ParseJobFile(bytes, !scheduled);
  // A list that arrived unattended names separator pages and directive items
  // only when no one but this user (or root) could have written it.
  std::string untrusted;
  // Replaces whatever the caller put in `trusted`. For an attended list the file's ownership is
  // not looked at.
  r.trusted = !r.unattended || FileAndFolderOursAlone(local, &untrusted);
  if (!r.trusted && hooks_.trace)
    hooks_.trace("Only the file names of " + local + " are used, its separator pages are dropped: " + untrusted +
                 "\r\n");
  if (r.trusted && hooks_.separators && hooks_.setSeparators) {
    // Starts from the values in force, so a slot the file has no line for keeps its value.
    JobSeparatorValues values = hooks_.separators();
    bool changed = false;
    for (size_t i = 0; i < values.size(); ++i) {
      if (!parsed.separators[i]) continue;
      values[i] = scheduled ? r.baseFolder + *parsed.separators[i] : *parsed.separators[i];
      changed = true;
    }
    if (changed) hooks_.setSeparators(values);
  }
  for (const std::string& line : parsed.rows) AddRow(r, line);

  bool remove = r.reader != JobReader::kAppend && hooks_.deleteAfterLoad && hooks_.deleteAfterLoad();
  if (r.reader == JobReader::kOther && (r.moveTo == "tkrjobdelete" || r.moveTo == "tkrdelete+job")) remove = true;
  // By now the rows are in the list, so a failed delete is only reported and the path is still
  // returned.
  if (remove && ::unlink(local.c_str()) != 0) Report("The job file could not be deleted after loading: " + local);
  return local;
}

// With base folder "/jobs", a kOther row "a.pdf" becomes "/jobs/a.pdf", while "sub/a.pdf" stays as
// written unless jobRelative is on, which makes it "/jobs/sub/a.pdf". kRecent and kAppend names
// are used as they stand.
std::string JobFileLoader::RowName(const JobLoadRequest& r, const std::string& name) const {
  switch (r.reader) {
    case JobReader::kScheduled:
      return r.baseFolder + name;
    case JobReader::kOther:
      if (!(hooks_.jobRelative && hooks_.jobRelative()) && !IsBare(name)) return name;
      return JoinFolder(r.baseFolder, name);
    default:
      return name;
  }
}

InsertColumns JobFileLoader::ColumnsFor(const JobLoadRequest& r) const {
  InsertColumns c;
  c.namedFile = true;
  if (r.reader == JobReader::kOther) {
    c.moveTo = r.moveTo;
    c.fromDirectory = r.baseFolder;
    c.addonParameters = r.addonParameters;
    c.processingParameters = r.processingParameters;
    c.printerUsed = r.printerUsed;
  }
  if ((r.reader == JobReader::kOther || r.reader == JobReader::kScheduled) && hooks_.profileText)
    c.profiling = hooks_.profileText();
  return c;
}

void JobFileLoader::AddRow(const JobLoadRequest& r, const std::string& line) {
  const bool selected = !line.starts_with('~');
  const std::string text = selected ? line : line.substr(1);
  const InsertColumns columns = ColumnsFor(r);
  auto add = [&](const std::string& name) {
    // Reached by plain rows and by each wildcard match. A refused name is reported and the
    // remaining ones go on.
    if (r.unattended && !ResolvesInside(name, r.confinedTo)) {
      Report("Job file row refused, it names something outside " + r.confinedTo + ": " + name);
      return;
    }
    if (!r.trusted && (IsDirectiveItemName(name) || IsProcessingItemName(name))) {
      Report("Job file row refused, a list from another user cannot set options: " + name);
      return;
    }
    if (r.reader == JobReader::kScheduled) {
      Report("Loading: " + name);
      if (hooks_.pumpMessages) hooks_.pumpMessages();
    }
    if (hooks_.insert) hooks_.insert(name, selected ? 1 : 0, columns);
  };
  const std::string name = RowName(r, text);
  // Tests the text before the folder is put in front, so a "*" or "?" in the base folder does not
  // turn a plain row into a pattern.
  if (r.reader != JobReader::kAppend && IsWildcardRow(text)) {
    // The pattern's folder is checked before it is listed; `add` checks each match again, since a
    // match may be a link to a file elsewhere.
    if (r.unattended && !ResolvesInside(name, r.confinedTo)) {
      Report("Job file row refused, it names something outside " + r.confinedTo + ": " + name);
      return;
    }
    std::vector<std::string> files = hooks_.filesMatching ? hooks_.filesMatching(name) : MatchingFiles(name);
    for (const std::string& file : files) add(file);
    return;
  }
  add(name);
}

}  // namespace tkr
