/*
 * Starts the probe as a child process and turns what it leaves behind into values a test can
 * compare. StartProbe passes the options on as environment variables; WaitWithin then polls for
 * the child's end, or WaitForInstanceSocket for its socket. The text the probe wrote is read whole
 * by ReadLines, and the line helpers search that copy, so a test reads again to see later output.
 */
#include "tests/app/probe_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ipc/instance_channel.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {

namespace fs = std::filesystem;

std::string ProbeProgram() { return BinaryDir() + "/bin/tkr_shell_probe"; }

bool StartProbe(process::Child& child, const ProbeOptions& o) {
  process::SpawnRequest r;
  r.executable = o.executable.empty() ? ProbeProgram() : o.executable;
  // An empty argv becomes the executable alone, so argv[0] also names an installed copy correctly.
  r.argv = o.argv.empty() ? std::vector<std::string>{r.executable} : o.argv;
  r.workingFolder = o.workingFolder;
  r.kind = process::ChildKind::OwnWorker;  // a copy of the program: it reports on the channel
  r.extraEnvironment.push_back("TKR_PROBE_OUT=" + o.out);
  if (!o.action.empty()) r.extraEnvironment.push_back("TKR_PROBE_ACTION=" + o.action);
  if (!o.answer.empty()) r.extraEnvironment.push_back("TKR_PROBE_ANSWER=" + o.answer);
  // Both hand-over flags write the same variable with different values, so a test sets one or the
  // other.
  if (o.handover) r.extraEnvironment.push_back("TKR_PROBE_HANDOVER=1");
  if (o.realHandover) r.extraEnvironment.push_back("TKR_PROBE_HANDOVER=real");
  if (o.subsystems) r.extraEnvironment.push_back("TKR_PROBE_SUBSYSTEMS=1");
  if (o.worker) r.extraEnvironment.push_back("TKR_PROBE_WORKER=1");
  for (const auto& e : o.environment) r.extraEnvironment.push_back(e);
  std::string error;
  bool ok = child.Start(r, &error);
  // EXPECT records the failure but does not leave the function, so the caller still gets false and
  // must not wait for a child that never started.
  EXPECT_TRUE(ok) << error;
  return ok;
}

process::Status WaitWithin(process::Child& child, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    auto s = child.Poll();
    if (s.state != process::State::Running) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Recording the failure does not leave the function either: the child is still ended and waited
  // for, and the caller gets its final status.
  ADD_FAILURE() << "process " << child.Pid() << " still running after " << seconds << " s";
  child.End(-999);
  return child.Wait();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be opened gives no lines, just as an empty one does.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  return {};
}

int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

bool WaitForInstanceSocket(pid_t pid, int seconds) {
  std::string path = ipc::SocketPathFor(pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat st {};
    // lstat does not follow links, so only a socket at the path itself counts.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string InstallProbeCopy(const std::string& folder, const std::string& name) {
  fs::create_directories(folder);
  std::string target = folder + "/" + name;
  std::error_code ec;
  // With an error code a failed link, as across file systems, does not throw and the copy takes
  // over.
  fs::create_hard_link(ProbeProgram(), target, ec);
  if (ec) fs::copy_file(ProbeProgram(), target, fs::copy_options::overwrite_existing);
  return target;
}

}  // namespace tkr::test
