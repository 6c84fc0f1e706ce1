#pragma once
// A CUPS scheduler of the test's own, on loopback, so print tests never touch
// the machine's print server and can run side by side under `ctest -j`.
//
//   tkr::test::PrivateCups cups(env());        // folder <env root>/cups
//   ASSERT_TRUE(cups.Start());                 // CUPS_SERVER now points here
//   ASSERT_TRUE(cups.AddRawQueue());           // "rawq" -> cups.Listener()
//   ASSERT_TRUE(cups.AddStoppedQueue());       // "stopq", jobs stay pending
//   ... print to "rawq" ...
//   ASSERT_TRUE(cups.Listener().WaitForJobs(1));
//   EXPECT_EQ(cups.Listener().Jobs()[0], bytes);
//
// The scheduler runs as root with its filters as user "lp" (the tests run as
// root in CI). It is stopped by Stop() or the destructor, and also receives
// SIGTERM when the thread that started it ends, so a crashed test leaves no
// scheduler behind: start it from the test's own thread.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _http_s http_t;

namespace tkr::test {

class IsolatedEnv;

// A printer at the far end of a socket:// device. Listens on 127.0.0.1 at a
// free port and keeps each connection's bytes as one job, in the order the
// connections end; with a folder it also writes each job to
// <folder>/job-0001.bin, job-0002.bin, ...
class JobListener {
 public:
  explicit JobListener(std::string folder = {});
  ~JobListener();
  JobListener(const JobListener&) = delete;
  JobListener& operator=(const JobListener&) = delete;

  int Port() const { return port_; }
  std::string DeviceUri() const;  // socket://127.0.0.1:PORT

  // Waits until at least `count` jobs have arrived; false on timeout.
  bool WaitForJobs(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  size_t JobCount() const;
  std::vector<std::string> Jobs() const;      // bytes of each finished job
  std::vector<std::string> JobFiles() const;  // their files (empty without a folder)
  // When each job's first byte arrived, in arrival order (a job still coming
  // in has its entry already): what a benchmark times a job's start by.
  std::vector<std::chrono::steady_clock::time_point> FirstByteTimes() const;
  // When each finished job's last byte arrived, in the order of Jobs().
  std::vector<std::chrono::steady_clock::time_point> LastByteTimes() const;

 private:
  void Run();

  std::string folder_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::vector<std::string> files_;
  std::vector<std::chrono::steady_clock::time_point> firstBytes_;
  std::vector<std::chrono::steady_clock::time_point> lastBytes_;
  std::thread thread_;
};

// Output of a command-line tool run against the scheduler.
struct ToolResult {
  int exitCode = -1;   // -1 when it did not exit normally or timed out
  std::string output;  // stdout and stderr together
};

class PrivateCups {
 public:
  // The scheduler's folder is <env root>/cups, or `folder` as given.
  explicit PrivateCups(const IsolatedEnv& env);
  explicit PrivateCups(std::string folder);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Writes the configuration, starts cupsd on a free loopback port, waits
  // (bounded) until it answers and makes it this process's print server
  // (Activate()). The failure message carries the scheduler's error log.
  ::testing::AssertionResult Start();
  // SIGTERM, bounded wait, then SIGKILL. Puts CUPS_SERVER back as it was
  // before Start() when this scheduler is still the active one.
  void Stop();
  bool Running() const { return pid_ > 0; }

  // Points CUPS_SERVER (for child processes) and libcups in the calling
  // thread at this scheduler; unsets PRINTER and LPDEST. libcups keeps its
  // server per thread: another thread takes CUPS_SERVER on its first call.
  void Activate() const;
  // A connection of its own to this scheduler (httpClose() it), for tests
  // that talk to two schedulers at once.
  http_t* Connect() const;

  int Port() const { return port_; }
  std::string Server() const;  // "127.0.0.1:PORT"
  const std::string& Folder() const { return folder_; }
  std::string ErrorLog() const;

  // A raw queue whose device is Listener(): jobs arrive byte for byte.
  ::testing::AssertionResult AddRawQueue(const std::string& name = "rawq");
  // A queue with a driver file whose device is Listener(): the scheduler's
  // filters run, so what arrives is what they made of the job.
  ::testing::AssertionResult AddPpdQueue(const std::string& name, const std::string& ppd);
  // A queue that accepts jobs but is stopped (cupsdisable), so they stay
  // pending; its device is Listener() too, so once enabled they print there.
  ::testing::AssertionResult AddStoppedQueue(const std::string& name = "stopq");
  // A queue whose jobs complete at once and print nothing (device
  // file:///dev/null), and `count` small raw jobs sent to a queue until all
  // are finished: a long job history, made fast (the scheduler keeps its
  // whole history: MaxJobs 0).
  ::testing::AssertionResult AddHistoryQueue(const std::string& name = "historyq");
  ::testing::AssertionResult FillHistory(const std::string& queue, int count);
  ::testing::AssertionResult EnableQueue(const std::string& name);
  ::testing::AssertionResult DisableQueue(const std::string& name);
  // The listener behind the raw and stopped queues; made by the first of them.
  JobListener& Listener();

  // Runs a CUPS tool (lpadmin, lpstat, lp, cupsdisable, ...) with argv as
  // given, no shell, with CUPS_SERVER set to this scheduler. Bounded in time.
  ToolResult RunTool(const std::vector<std::string>& argv,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  ::testing::AssertionResult StartOnce();
  ::testing::AssertionResult WaitReady();
  ::testing::AssertionResult Tool(const std::vector<std::string>& argv) const;
  void WriteConfig() const;
  bool WaitExit(std::chrono::milliseconds timeout);

  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::optional<std::string> previousServer_;  // CUPS_SERVER before Start()
  std::unique_ptr<JobListener> listener_;
};

}  // namespace tkr::test
