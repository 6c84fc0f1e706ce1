/*
 * A test sets the public switches, hands the host to a scan, which calls the overrides, and then
 * reads the recorded vectors. Nothing here empties those vectors, so a host reused for several
 * scans keeps adding to them until the test clears them itself.
 */
#pragma once
// A folder-scan host that records what the scan shows, sends and adds. The
// transfer-delay check is the print engine's real one (FileMover); the tests
// that belong to other parts (name pattern, per-file trigger, content match,
// print log) are small stand-ins a test sets up.
#include <fnmatch.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "monitor/scan/folder_scan_host.h"
#include "platform/core/regular_file.h"
#include "printengine/moves/file_mover.h"
#include "printengine/run_state.h"
#include "settings/general_setup.h"
#include "tests/printengine_moves/recording_mover_host.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {

struct ScanRow {
  std::string path;
  int selected = 0;
  InsertColumns columns;
};

class RecordingScanHost : public monitor::FolderScanHost {
 public:
  RecordingScanHost() : mover_(run_, general_, moverHost_, moverHost_) {}

  // --- what a test sets
  bool stop = false;
  bool monitoring = true;
  bool perFileTriggers = false;          // "<file>.TRG" must exist
  std::set<std::string> printLog;        // paths print.log holds
  // Alias of the mover host's own field, so a value assigned here is the one held by the host that
  // mover_ was built with.
  int& transferDelay = moverHost_.transferDelay;
  std::function<void()> onPump;          // runs at every message pump

  // --- what the scan did
  std::vector<std::string> traces, statuses, network, replication, sources;
  std::vector<ScanRow> rows;
  int pumps = 0;

  bool TraceOn() override { return true; }
  void Trace(const std::string& line) override { traces.push_back(line); }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SendNetworkLogLine(const std::string& text) override { network.push_back(text); }
  void PumpMessages() override {
    // Counted before the callback runs, so onPump sees 1 on the first pump and can set stop or
    // monitoring at a chosen one.
    ++pumps;
    if (onPump) onPump();
  }
  bool StopRequested() override { return stop; }
  bool MonitoringOn() override { return monitoring; }
  void RunPop3Download(int profile) override { sources.push_back("pop3 " + std::to_string(profile)); }
  void RunFtpScan(int profile) override { sources.push_back("ftp " + std::to_string(profile)); }
  bool MatchFileNamePattern(const std::string& pattern, const std::string& path) override {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name. "/in/A.PDF" gives
    // "A.PDF", which "*.pdf" matches because case is folded.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  }
  bool FileTriggerPresent(const std::string& path, int) override {
    return !perFileTriggers || ::access((path + ".TRG").c_str(), F_OK) == 0;
  }
  void ConsumeFileTrigger(const std::string& path, int) override {
    // Once deleted, the trigger no longer counts as present for that file; a failed delete is
    // ignored.
    if (perFileTriggers) ::unlink((path + ".TRG").c_str());
  }
  bool MatchFileContent(const std::string& path, const std::string& content) override {
    // Empty content matches without reading the file; otherwise this is a case-sensitive substring
    // search.
    return content.empty() || ReadFile(path).find(content) != std::string::npos;
  }
  // Compares the exact path text and ignores the profile number.
  bool CheckLog(const std::string& path, int) override { return printLog.contains(path); }
  bool IsItAFile(const std::string& path) override {
    int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  int CheckForSharingViolation(const std::string& path, int profile) override {
    return mover_.CheckForSharingViolation(path, profile);
  }
  void SetMonitorReplicationFile(const std::string& path) override { replication.push_back(path); }
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override {
    rows.push_back({path, selected, columns});
    return 1;
  }

  // True if at least one recorded trace contains the text, wherever it stands in the line.
  bool Traced(const std::string& part) const {
    for (const auto& t : traces)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  // Members are built in declaration order, so mover_ must stay below the three it is constructed
  // from.
  PrintRunState run_;
  GeneralSetup general_;
  RecordingMoverHost moverHost_;
  FileMover mover_;
};

}  // namespace tkr::test
