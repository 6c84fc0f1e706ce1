// A benchmark program, not a test, of the scan's frame only: the costly
// checks (sharing, print log, content) are stubbed, so it says nothing of a
// real pass (bench_monitor_pass times that). A folder of N files (100,000
// unless given) scanned by the folder scan with a host that only counts, against
// `find FOLDER -type f | wc -l` on the same folder. Each is run five times
// after one warm-up run; the best time of each is printed with the ratio.
// The scan runs twice: once with every file new (each one taken, which costs
// the scan one stat of the file for its size), and once with every file
// already in the print log (the steady state of a folder whose files stay).
//
//   bench_scan_frame_stubbed [FILES]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "monitor/scan/folder_scan.h"
#include "platform/core/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every test passes at once; accepted files are counted, not listed.
class CountingHost : public tkr::monitor::FolderScanHost {
 public:
  int rows = 0;
  bool TraceOn() override { return false; }
  void Trace(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  void SendNetworkLogLine(const std::string&) override {}
  void PumpMessages() override {}
  bool StopRequested() override { return false; }
  bool MonitoringOn() override { return true; }
  void RunPop3Download(int) override {}
  void RunFtpScan(int) override {}
  bool MatchFileNamePattern(const std::string&, const std::string&) override { return true; }
  bool FileTriggerPresent(const std::string&, int) override { return true; }
  void ConsumeFileTrigger(const std::string&, int) override {}
  bool MatchFileContent(const std::string&, const std::string&) override { return true; }
  bool printed = false;
  bool CheckLog(const std::string&, int) override { return printed; }
  bool IsItAFile(const std::string&) override { return true; }
  int CheckForSharingViolation(const std::string&, int) override { return 1; }
  void SetMonitorReplicationFile(const std::string&) override {}
  int InsertItemsIntoList(const std::string&, int, const tkr::InsertColumns&) override { return ++rows; }
};

double Best(int runs, const auto& fn) {
  double best = 1e9;
  fn();  // warm-up
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (files < 1) {
    std::fprintf(stderr, "FILES must be at least 1\n");
    return 2;
  }
  std::string folder = tkr::paths::PrivateWorkFolder() + "bench-scan-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  for (int i = 0; i < files; ++i) {
    std::string path = folder + "/doc" + std::to_string(i) + ".pdf";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "%PDF", 4) != 4) {
      std::perror(path.c_str());
      return 1;
    }
    ::close(fd);
  }

  tkr::monitor::MonitorProfiles profiles;
  profiles.Alloc();
  profiles.Set(0, tkr::monitor::ProfileKey::MONITORPATH, folder);
  profiles.Set(0, tkr::monitor::ProfileKey::MONFILETYPE, ".pdf");
  profiles.Set(0, tkr::monitor::ProfileKey::REPEATCOPIES, "1");
  int found = 0, foundPrinted = -1;
  double scan = Best(5, [&] {
    CountingHost host;
    tkr::monitor::FolderScan s(profiles, host);
    found = s.DoScanMonitorDirectory(0, true, tkr::monitor::kNoFileLimit, folder, 0, true, false);
  });
  double scanPrinted = Best(5, [&] {
    CountingHost host;
    host.printed = true;
    tkr::monitor::FolderScan s(profiles, host);
    foundPrinted = s.DoScanMonitorDirectory(0, true, tkr::monitor::kNoFileLimit, folder, 0, true, false);
  });

  int findStatus = 0;
  const std::string command = "find '" + folder + "' -type f | wc -l > /dev/null";
  double find = Best(5, [&] { findStatus = std::system(command.c_str()); });

  std::filesystem::remove_all(folder);
  std::printf("files: %d, taken by the scan: %d\n", files, found);
  std::printf("find -type f | wc -l: %.3f s%s\n", find, findStatus == 0 ? "" : " (find failed)");
  std::printf("scan, every file new and taken: %.3f s, ratio %.2f\n", scan, scan / find);
  std::printf("scan, every file already printed: %.3f s, ratio %.2f\n", scanPrinted, scanPrinted / find);
  return found == files && foundPrinted == 0 && findStatus == 0 ? 0 : 1;
}
