// A file that another process is still writing is not taken: neither while
// the writer holds it open, nor while its size still changes between the
// writer's openings. Once the writer is done the file is taken, whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <filesystem>
#include <string>
#include <thread>

#include "core/mode_flags.h"
#include "monitor/scan/folder_scan.h"
#include "tests/monitor_scan/recording_scan_host.h"
#include "tests/support/isolated_env.h"

namespace {

namespace fs = std::filesystem;
using tkr::monitor::FolderScan;
using tkr::monitor::ProfileKey;

constexpr int kWrites = 12;
constexpr int kChunk = 700;

// The child appends kChunk bytes every 200 ms, keeping the file open
// throughout or opening it anew for every write.
pid_t StartWriter(const std::string& path, bool keepOpen) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  const std::string chunk(kChunk, 'x');
  int fd = -1;
  for (int i = 0; i < kWrites; ++i) {
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, chunk.data(), chunk.size()) != kChunk) ::_exit(1);
    if (!keepOpen) {
      ::close(fd);
      fd = -1;
    }
    ::usleep(200 * 1000);
  }
  ::_exit(0);
}

struct GrowingCase {
  const char* name;
  bool keepOpen;
  int transferDelay;  // seconds
};

void PrintTo(const GrowingCase& c, std::ostream* os) { *os << c.name; }

class GrowingFileTest : public tkr::test::IsolatedTest, public ::testing::WithParamInterface<GrowingCase> {};

TEST_P(GrowingFileTest, TakenOnlyOnceComplete) {
  tkr::g_bStop = false;
  const GrowingCase& c = GetParam();
  tkr::monitor::MonitorProfiles profiles;
  profiles.Alloc();
  const std::string folder = env().Path("in");
  const std::string file = folder + "/growing.pdf";
  fs::create_directories(folder);
  profiles.Set(0, ProfileKey::MONITORPATH, folder);
  profiles.Set(0, ProfileKey::REPEATCOPIES, "1");

  tkr::test::RecordingScanHost host;
  host.transferDelay = c.transferDelay;
  tkr::test::WriteFile(file, std::string(kChunk, 'x'));
  pid_t writer = StartWriter(file, c.keepOpen);
  ASSERT_GT(writer, 0);

  const uintmax_t whole = static_cast<uintmax_t>(kWrites + 1) * kChunk;
  // The writer has begun before the first scan (a generous hang limit only).
  for (int i = 0; i < 600 && fs::file_size(file) < 2u * kChunk; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_GE(fs::file_size(file), 2u * kChunk);
  int scansWhileWriting = 0;
  int status = 0;
  bool reaped = false;
  for (;;) {
    bool running = !reaped && ::waitpid(writer, &status, WNOHANG) == 0;
    reaped = !running;
    FolderScan scan(profiles, host);
    host.rows.clear();
    int count = scan.DoScanMonitorDirectory(0, true, tkr::monitor::kNoFileLimit, folder, 0, true, false);
    if (count > 0) {
      // Taken: the writer must have written everything by then.
      EXPECT_EQ(fs::file_size(file), whole);
      break;
    }
    if (!running) {
      ADD_FAILURE() << "the finished file was not taken";
      break;
    }
    ++scansWhileWriting;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!reaped) {
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(scansWhileWriting, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, GrowingFileTest,
                         ::testing::Values(GrowingCase{"HeldOpen", true, 0}, GrowingCase{"ReopenedEachWrite", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
