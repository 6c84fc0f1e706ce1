#pragma once
// The folder scan of a monitor pass: lists one monitored folder (and, when
// the profile asks, its sub folders), runs every found file through the
// profile's filters and the tests for files that are not finished yet, and
// adds each accepted file to the main list as selected rows that carry the
// profile's printer, folders and options.
//
// Entries are taken in name order (ASCII letters compared without case,
// then byte order), so a file limit takes the same files at every pass.
// Only regular files are ever opened: FIFOs, sockets and devices are passed
// over. A symbolic link is followed only to a regular file inside the
// monitored folder; links to folders, dangling links, link loops and links
// that lead out of the folder are passed over, and a folder reached twice on
// one path (a bind mount of a parent) is not listed again. A file is taken
// only when the host's sharing check finds it complete: its size held over
// the profile's transfer delay and, where the system can tell, no process
// holds it open for writing.
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "monitor/profiles/monitor_profiles.h"
#include "platform/core/file_facts.h"
#include "monitor/scan/folder_scan_host.h"

namespace tkr::monitor {

inline constexpr int kNoFileLimit = 9999999;

// The file's size in KB (rounded toward zero, but 1 for 1 to 1023 bytes);
// 0 when it is not a regular file that can be opened for reading.
int GetFileSizeLong(const std::string& path);

// True when a word processor holds the document open: Word's owner file
// ("~$" and the name without its first two characters, beside it) or
// LibreOffice's lock file (".~lock." name "#") exists. A path without a
// folder part gives false.
bool IsWordOwnerFile(const std::string& path, FolderScanHost* host = nullptr);

// The list columns of a file the profile takes: its move-to folders (under
// the monitored folder's name when the profile keeps the folder structure)
// and the profile's options for the row.
InsertColumns ProfileRowColumns(const MonitorProfiles& profiles, int profile);

class FolderScan {
 public:
  // Keep one object for the whole pass: a file whose trigger this scan
  // consumed still counts in the pass's second, count-only scan.
  FolderScan(MonitorProfiles& profiles, FolderScanHost& host) : profiles_(profiles), host_(host) {}

  // Lists `folder` (no trailing separator) for `profile`; returns `count`
  // plus the files accepted here and in the sub folders. `firstFile`: a
  // printer-settings directive row goes before the next accepted file;
  // `fileLimit`: stop once the count reaches it; `addRows` false only counts;
  // `noSources` true skips the POP3 and FTP/SFTP downloads.
  int DoScanMonitorDirectory(int profile, bool firstFile, int fileLimit, const std::string& folder, int count,
                             bool addRows, bool noSources);

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // DT_* of the listing
  };
  enum class Outcome { kPassed, kAccepted };

  int ScanFolder(int profile, bool firstFile, int fileLimit, const std::string& folder, int count, bool addRows,
                 bool noSources);
  // Runs the profile's sources; false when a stop request ends the scan.
  bool RunSources(int profile);
  // The entry procedure for one entry; may change count and firstFile.
  void HandleEntry(int profile, bool& firstFile, int fileLimit, const std::string& folder, int& count,
                   bool addRows, int dirFd, const Entry& entry, bool first);
  // True when the file passes every test up to the size rule; `kb` gets its size.
  // Opens the file's shared facts in `held` once the cheap tests passed.
  bool FileIsReady(int profile, const std::string& path, const std::string& name, bool first,
                   std::optional<FileFactsHold>& held, int* kb);
  // Symbolic links and other entries that are not plain files or folders:
  // true when the entry may be handled as a file.
  bool FollowableFile(const Entry& entry, const std::string& path);
  void Accept(int profile, bool& firstFile, const std::string& path, bool addRows);

  bool TraceOn() { return host_.TraceOn(); }
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Field(int profile, ProfileKey key) const { return profiles_.Get(profile, key); }

  MonitorProfiles& profiles_;
  FolderScanHost& host_;
  int depth_ = 0;
  std::string root_;                                   // the top folder, resolved, while a scan runs
  std::vector<std::pair<dev_t, ino_t>> openFolders_;   // the folders on the current path
  std::set<std::string> consumedTriggers_;
  int subFolderFd_ = -1;  // the next sub folder to list, opened from its parent
};

}  // namespace tkr::monitor
