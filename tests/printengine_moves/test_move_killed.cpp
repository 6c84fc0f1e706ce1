#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/isolated_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// FNV-1a of the whole file; 0 when it cannot be read.
std::uint64_t Checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::uint64_t h = 1469598103934665603ull;
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  return h;
}

class MoveKilled : public tkr::test::IsolatedTest {};

// The move of a large file from a tmpfs to disk copies its bytes; the program
// is killed while the copy is under way. Afterwards the source or the target
// is whole, and the target's name never holds a partial file.
TEST_F(MoveKilled, KilledWhileCopyingLeavesSourceOrTargetWhole) {
  struct statfs sf {};
  if (statfs("/dev/shm", &sf) != 0 || sf.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm on this machine";
  const std::uintmax_t kSize = 256u << 20;
  const std::string name = "tkr_killed_" + std::to_string(getpid()) + ".pdf";
  const std::string source = "/dev/shm/" + name;
  {
    std::ofstream out(source, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::uintmax_t b = 0; b < kSize / block.size(); ++b) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + b);
      out.write(block.data(), block.size());
    }
    ASSERT_TRUE(out.good());
  }
  const std::uint64_t whole = Checksum(source);
  const std::string folder = env().Path("out/");
  fs::create_directories(folder);

  std::vector<std::string> args = {MOVE_ONE_FILE, source, folder};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, MOVE_ONE_FILE, nullptr, nullptr, argv.data(), environ), 0);

  bool killedWhileCopying = false, ended = false;
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!killedWhileCopying && !ended && std::chrono::steady_clock::now() < giveUp) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      // Bytes are arriving in the target folder, under whatever name.
      const auto size = entry.file_size(ec);
      if (!ec && size > 0 && size < kSize) {
        kill(pid, SIGKILL);
        killedWhileCopying = true;
        break;
      }
    }
    if (!killedWhileCopying) ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    if (!killedWhileCopying) kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }

  const std::string target = folder + name;
  const bool sourceWhole = fs::exists(source) && Checksum(source) == whole;
  const bool targetWhole = fs::exists(target) && Checksum(target) == whole;
  EXPECT_TRUE(killedWhileCopying) << "the move ended before it could be killed";
  EXPECT_TRUE(sourceWhole || targetWhole);
  if (fs::exists(target)) {
    EXPECT_TRUE(targetWhole) << "a partial file stands at the target's name";
  }
  fs::remove(source);
}

}  // namespace
