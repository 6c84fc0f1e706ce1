// The private print server and its job listener: later print tests rely on
// jobs arriving unchanged, on a stopped queue holding jobs, and on parallel
// schedulers staying apart.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace tkr::test {
namespace {

std::string Bytes(size_t size, unsigned seed) {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));  // every byte value
  std::mt19937 rng(seed);
  while (s.size() < size) s.push_back(static_cast<char>(rng() & 0xff));
  return s;
}

// Sends one raw job through libcups the way the print engine does; returns
// the job id, 0 on failure.
int SendRawJob(http_t* http, const char* queue, const std::string& bytes, int priority = 0) {
  int numOptions = 0;
  cups_option_t* options = nullptr;
  if (priority > 0)
    numOptions = cupsAddOption("job-priority", std::to_string(priority).c_str(), numOptions, &options);
  int id = cupsCreateJob(http, queue, "fixture job", numOptions, options);
  cupsFreeOptions(numOptions, options);
  if (id <= 0) return 0;
  if (cupsStartDocument(http, queue, id, "data", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
    return 0;
  // In several writes, so the data crosses more than one request chunk.
  for (size_t at = 0; at < bytes.size(); at += 50000) {
    size_t n = std::min<size_t>(50000, bytes.size() - at);
    if (cupsWriteRequestData(http, bytes.data() + at, n) != HTTP_STATUS_CONTINUE) return 0;
  }
  if (cupsFinishDocument(http, queue) != IPP_STATUS_OK) return 0;
  return id;
}

std::map<int, cups_job_t> ActiveJobs(http_t* http, const char* queue) {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(http, &jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
  std::map<int, cups_job_t> out;
  for (int i = 0; i < n; ++i) out[jobs[i].id] = jobs[i];
  // Only the numbers are used afterwards; the strings go with the array.
  for (auto& [id, job] : out) job.dest = job.title = job.user = job.format = nullptr;
  cupsFreeJobs(n, jobs);
  return out;
}

bool Answers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

class PrivateCupsTest : public IsolatedTest {};

TEST_F(PrivateCupsTest, RawQueueDeliversEachJobByteForByte) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  EXPECT_EQ(std::getenv("CUPS_SERVER"), cups.Server());
  EXPECT_EQ(std::getenv("PRINTER"), nullptr);
  ASSERT_TRUE(cups.AddRawQueue());

  ToolResult devices = cups.RunTool({"lpstat", "-v"});
  EXPECT_EQ(devices.exitCode, 0) << devices.output;
  EXPECT_NE(devices.output.find("rawq"), std::string::npos) << devices.output;
  EXPECT_NE(devices.output.find(cups.Listener().DeviceUri()), std::string::npos) << devices.output;

  const std::string first = Bytes(300000, 1);
  using namespace std::string_literals;
  const std::string second = "%!PS\n\x1b%-12345X\r\n\0tail"s + Bytes(1000, 2);
  ASSERT_GT(SendRawJob(CUPS_HTTP_DEFAULT, "rawq", first), 0) << cupsLastErrorString();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1)) << cups.ErrorLog();
  ASSERT_GT(SendRawJob(CUPS_HTTP_DEFAULT, "rawq", second), 0) << cupsLastErrorString();
  ASSERT_TRUE(cups.Listener().WaitForJobs(2)) << cups.ErrorLog();

  auto jobs = cups.Listener().Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0] == first) << "first job differs, " << jobs[0].size() << " bytes arrived";
  EXPECT_TRUE(jobs[1] == second) << "second job differs, " << jobs[1].size() << " bytes arrived";
  auto files = cups.Listener().JobFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(ReadFile(files[0]) == first);
  EXPECT_TRUE(ReadFile(files[1]) == second);
}

TEST_F(PrivateCupsTest, StoppedQueueHoldsJobsWithTheirPriority) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddStoppedQueue("held"));

  const std::string low = "low priority job", high = "high priority job";
  int lowId = SendRawJob(CUPS_HTTP_DEFAULT, "held", low, 20);
  int highId = SendRawJob(CUPS_HTTP_DEFAULT, "held", high, 80);
  ASSERT_GT(lowId, 0) << cupsLastErrorString();
  ASSERT_GT(highId, 0) << cupsLastErrorString();

  auto jobs = ActiveJobs(CUPS_HTTP_DEFAULT, "held");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[lowId].state, IPP_JSTATE_PENDING);
  EXPECT_EQ(jobs[highId].state, IPP_JSTATE_PENDING);
  EXPECT_EQ(jobs[lowId].priority, 20);
  EXPECT_EQ(jobs[highId].priority, 80);
  EXPECT_FALSE(cups.Listener().WaitForJobs(1, std::chrono::milliseconds(500)));

  // Started again, the queue prints both, the higher priority first.
  ASSERT_TRUE(cups.EnableQueue("held"));
  ASSERT_TRUE(cups.Listener().WaitForJobs(2)) << cups.ErrorLog();
  EXPECT_EQ(cups.Listener().Jobs(), (std::vector<std::string>{high, low}));
}

TEST_F(PrivateCupsTest, TwoSchedulersAtOnceStayApart) {
  const char* outer = std::getenv("CUPS_SERVER");
  const std::string outerServer = outer ? outer : "";
  {
    PrivateCups a(env().Path("a")), b(env().Path("b"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    ASSERT_NE(a.Port(), b.Port());
    EXPECT_EQ(std::getenv("CUPS_SERVER"), b.Server());  // the last one started
    ASSERT_TRUE(a.AddRawQueue());
    ASSERT_TRUE(b.AddRawQueue());
    ASSERT_NE(a.Listener().Port(), b.Listener().Port());

    // Activate() switches this process (libcups and child processes) between them.
    a.Activate();
    EXPECT_GT(SendRawJob(CUPS_HTTP_DEFAULT, "rawq", "job for a"), 0) << cupsLastErrorString();
    b.Activate();
    EXPECT_GT(SendRawJob(CUPS_HTTP_DEFAULT, "rawq", "job for b"), 0) << cupsLastErrorString();
    ASSERT_TRUE(a.Listener().WaitForJobs(1)) << a.ErrorLog();
    ASSERT_TRUE(b.Listener().WaitForJobs(1)) << b.ErrorLog();

    // A connection of its own reaches one scheduler, whichever is active.
    for (PrivateCups* cups : {&a, &b}) {
      http_t* http = cups->Connect();
      ASSERT_NE(http, nullptr);
      cups_job_t* jobs = nullptr;
      int n = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
      EXPECT_EQ(n, 1) << cups->Server();
      cupsFreeJobs(n, jobs);
      httpClose(http);
    }

    // The tools reach the scheduler they are run for, whatever the process
    // environment says.
    ToolResult onA = a.RunTool({"lpstat", "-W", "completed", "-o"});
    ToolResult onB = b.RunTool({"lpstat", "-W", "completed", "-o"});
    EXPECT_NE(onA.output.find("rawq-1"), std::string::npos) << onA.output;
    EXPECT_NE(onB.output.find("rawq-1"), std::string::npos) << onB.output;
    EXPECT_EQ(onA.output.find("rawq-2"), std::string::npos) << onA.output;

    // Stopping the newer one hands the process back to the older one.
    int bPort = b.Port();
    b.Stop();
    EXPECT_FALSE(b.Running());
    EXPECT_FALSE(Answers(bPort));
    EXPECT_TRUE(Answers(a.Port()));
    EXPECT_EQ(std::getenv("CUPS_SERVER"), a.Server());

    EXPECT_EQ(a.Listener().Jobs(), std::vector<std::string>{"job for a"});
    EXPECT_EQ(b.Listener().Jobs(), std::vector<std::string>{"job for b"});
  }
  const char* after = std::getenv("CUPS_SERVER");
  EXPECT_EQ(after ? after : "", outerServer);
}

// Two connections open at once are two jobs, each whole, in the order they end.
TEST(JobListenerTest, InterleavedConnectionsAreSeparateJobs) {
  JobListener listener;
  auto open = [&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(listener.Port()));
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  int one = open(), two = open();
  ASSERT_EQ(write(one, "one-a ", 6), 6);
  ASSERT_EQ(write(two, "two-a ", 6), 6);
  ASSERT_EQ(write(one, "one-b", 5), 5);
  ASSERT_EQ(write(two, "two-b", 5), 5);
  close(two);
  ASSERT_TRUE(listener.WaitForJobs(1));
  close(one);
  ASSERT_TRUE(listener.WaitForJobs(2));
  EXPECT_EQ(listener.Jobs(), (std::vector<std::string>{"two-a two-b", "one-a one-b"}));
  EXPECT_TRUE(listener.JobFiles().empty());
}

}  // namespace
}  // namespace tkr::test
