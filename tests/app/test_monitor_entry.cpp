// Folder monitoring run for real: the program under "-FS" watching folders of
// the test's own, printing through a private CUPS scheduler whose raw queue
// hands every job's bytes to a listener, and moving what it printed.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "monitor/profiles/monitor_profiles.h"
#include "settings/profiles_setup.h"
#include "platform/secrets/secrets.h"
#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_cups.h"
#include "tests/support/wait_until.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using tkr::monitor::ProfileKey;
using tkr::process::Child;
using tkr::process::State;
using namespace tkr::test;
using namespace std::chrono_literals;

namespace {

// Hang limits only: a slow machine takes longer, a fault never ends.
constexpr auto kPrintLimit = 480s;
constexpr int kStartLimitSeconds = 120;
constexpr int kCloseLimitSeconds = 180;

using ProfileValues = std::map<ProfileKey, std::string>;

// A small PostScript document whose bytes name it, so that every job at the
// listener tells which file it was.
std::string Document(const std::string& name, const std::string& body = "") {
  return "%!PS-Adobe-3.0\n%%Title: " + name + "\n%%Pages: 1\n" + body +
         "/Helvetica findfont 12 scalefont setfont 72 720 moveto (" + name + ") show showpage\n%%EOF\n";
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

std::string ReadLink(const std::string& path) {
  std::error_code ec;
  auto target = fs::read_symlink(path, ec);
  return ec ? std::string() : target.string();
}

// What the program's own private work folder holds: every entry, folders
// included, relative to it.
std::set<std::string> LeftInWorkFolder(const std::string& runtime) {
  std::set<std::string> left;
  const std::string folder = runtime + "/TarnwickRovadididi";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    left.insert(fs::relative(it->path(), folder).string());
  return left;
}

std::string Listed(const std::set<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += "  " + n + "\n";
  return text;
}

class MonitorEntry : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddRawQueue());
  }
  void TearDown() override {
    // Whatever a failed test left running goes with it.
    for (pid_t pid : ProgramProcesses()) ::kill(pid, SIGKILL);
  }

  std::string Folder(const std::string& name) {
    fs::create_directories(env().Path(name));
    return env().Path(name);
  }
  std::string SettingsFolder() { return env().Root() + "/config/TarnwickRovadididi/"; }
  std::string Log(const std::string& name) {
    std::string path = SettingsFolder() + name;
    return fs::exists(path) ? ReadFile(path) : std::string();
  }

  // The monitor settings file: monitoring on, a short interval and one block
  // of every key per profile, in the file's key order.
  void WriteSetup(const std::vector<ProfileValues>& profiles, int intervalSeconds = 2) {
    std::string text = "SOUND;0\r\nMONITOR;1\r\nMONITORSECS;" + std::to_string(intervalSeconds) +
                       "\r\nMONITORTHREADS;4\r\n";
    for (std::size_t p = 0; p < profiles.size(); ++p) {
      for (int k = 0; k < tkr::monitor::kProfileKeyCount; ++k) {
        auto key = static_cast<ProfileKey>(k);
        auto given = profiles[p].find(key);
        text += std::string(tkr::monitor::ProfileKeyName(key)) + ";" + std::to_string(p) + ";" +
                (given == profiles[p].end() ? "" : given->second) + "\r\n";
      }
    }
    WriteFile(SettingsFolder() + "setup.ini", text);
  }

  // A profile that prints every file of `watched` to the raw queue and moves
  // it to `printed` once its size held for a second.
  static ProfileValues Profile(const std::string& watched, const std::string& printed, bool checkLog = false) {
    return {{ProfileKey::MONCHECK_LOG, checkLog ? "1" : "0"},
            {ProfileKey::MONITORPATH, watched},
            {ProfileKey::PRINTER, "rawq"},
            {ProfileKey::MONMOVETODIR, printed},
            {ProfileKey::SORTON, "Filename Alphabetically"},
            {ProfileKey::MONFILETYPE, ""},  // every file
            {ProfileKey::MONTRANSFERDELAY, "1"},
            {ProfileKey::REPEATCOPIES, "1"}};
  }

  // Every process of the program (or of its worker copies) started in this
  // test's world.
  std::vector<pid_t> ProgramProcesses() {
    const std::string bin = BinaryDir() + "/bin/";
    const std::string home = "HOME=" + env().Home();
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (struct dirent* e = ::readdir(proc)) {
      pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0 || pid == ::getpid()) continue;
      const std::string base = "/proc/" + std::string(e->d_name);
      std::string exe = ReadLink(base + "/exe");
      if (exe.rfind(bin, 0) != 0) continue;
      std::string environment = ReadFile(base + "/environ");
      for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(at, end - at, home) == 0) {
          pids.push_back(pid);
          break;
        }
        at = end + 1;
      }
    }
    ::closedir(proc);
    return pids;
  }

  void StartProgram(Child& child, const std::vector<std::string>& more = {}) {
    tkr::process::SpawnRequest r;
    r.executable = BinaryDir() + "/bin/TarnwickRovadididi";
    r.argv = {r.executable, "-FS"};
    r.argv.insert(r.argv.end(), more.begin(), more.end());
    r.workingFolder = Folder("elsewhere");
    r.kind = tkr::process::ChildKind::OwnWorker;
    std::string error;
    ASSERT_TRUE(child.Start(r, &error)) << error;
    ASSERT_TRUE(WaitForInstanceSocket(child.Pid(), kStartLimitSeconds)) << "the program never came up";
  }

  // The close request (SIGTERM) takes the program's orderly close; it ends
  // with the workers it started.
  void StopInOrder(Child& child, const std::string& settingsFolder = {}) {
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    auto end = WaitWithin(child, kCloseLimitSeconds);
    EXPECT_EQ(end.state, State::Exited) << end.detail;
    EXPECT_TRUE(WaitUntil([&] { return ProgramProcesses().empty(); }, 60s))
        << ProgramProcesses().size() << " processes of the program still run after its close";
    const std::string appLog = (settingsFolder.empty() ? SettingsFolder() : settingsFolder) + "tkv.log";
    const std::string text = fs::exists(appLog) ? ReadFile(appLog) : std::string();
    EXPECT_NE(text.find("Closed Tarnwick"), std::string::npos) << text;
    // Nothing of the run stays in the program's private work folder.
    EXPECT_TRUE(LeftInWorkFolder(env().Runtime()).empty()) << Listed(LeftInWorkFolder(env().Runtime()));
  }

  // A crash of the whole program: every one of its processes at once.
  void KillEverything(Child& child) {
    for (int round = 0; round < 3; ++round)
      for (pid_t pid : ProgramProcesses()) ::kill(pid, SIGKILL);
    auto s = child.Wait();
    EXPECT_EQ(s.state, State::Crashed) << s.detail;
    ASSERT_TRUE(WaitUntil([&] { return ProgramProcesses().empty(); }, 30s));
  }

  // How often each document's bytes reached the printer.
  std::map<std::string, int> JobsPerDocument(const std::map<std::string, std::string>& documents) {
    std::map<std::string, int> seen;
    for (const auto& job : cups_.Listener().Jobs()) {
      auto it = std::find_if(documents.begin(), documents.end(), [&](const auto& d) { return d.second == job; });
      seen[it == documents.end() ? std::string("<unknown job: " + job.substr(0, 60) + ">") : it->first]++;
    }
    return seen;
  }

  PrivateCups cups_{env()};
};

// A writer that appends in steps, keeping the file open between them.
void WriteSlowlyHeldOpen(const std::string& path, const std::string& bytes, int steps, std::chrono::milliseconds gap) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  std::size_t piece = bytes.size() / steps + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::size_t n = std::min(piece, bytes.size() - at);
    ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
    std::this_thread::sleep_for(gap);
  }
  ::close(fd);
}

// A writer that opens the file again for every step, as a shell's ">>" does.
void AppendInSteps(const std::string& path, const std::string& bytes, int steps, std::chrono::milliseconds gap) {
  std::size_t piece = bytes.size() / steps + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0) << path;
    std::size_t n = std::min(piece, bytes.size() - at);
    ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
    ::close(fd);
    std::this_thread::sleep_for(gap);
  }
}

// ---------------------------------------------------------------- a batch while the program runs

TEST_F(MonitorEntry, FilesDroppedWhileItRunsArePrintedOnceAndMovedWithTheirLogLines) {
  const std::string in = Folder("in"), printed = Folder("printed"), failed = Folder("failed");
  ProfileValues profile = Profile(in, printed);
  profile[ProfileKey::MONMOVETODIRERROR] = failed;
  WriteSetup({profile});
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  // Fifty documents; the slow ones are long enough to take several steps.
  std::map<std::string, std::string> documents;
  for (int i = 1; i <= 50; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "doc-%02d.ps", i);
    documents[name] = Document(name, i % 10 == 0 ? std::string(20000, '%') + "\n" : "");
  }
  std::vector<std::thread> slow;
  slow.emplace_back([&] { WriteSlowlyHeldOpen(in + "/doc-10.ps", documents["doc-10.ps"], 10, 400ms); });
  slow.emplace_back([&] { AppendInSteps(in + "/doc-20.ps", documents["doc-20.ps"], 8, 300ms); });
  slow.emplace_back([&] {
    // Written under a hidden name, then renamed in whole.
    for (const char* name : {"doc-30.ps", "doc-40.ps"}) {
      const std::string part = in + "/." + name + ".part";
      WriteSlowlyHeldOpen(part, documents[name], 5, 300ms);
      ASSERT_EQ(::rename(part.c_str(), (in + "/" + name).c_str()), 0);
    }
  });
  for (const auto& [name, bytes] : documents) {
    if (name == "doc-10.ps" || name == "doc-20.ps" || name == "doc-30.ps" || name == "doc-40.ps") continue;
    WriteFile(in + "/" + name, bytes);
    std::this_thread::sleep_for(100ms);
  }
  for (auto& t : slow) t.join();

  EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed).size() == documents.size(); }, kPrintLimit))
      << NamesIn(printed).size() << " of " << documents.size() << " moved; still watched: " << NamesIn(in).size()
      << "\n" << Log("error.log");
  ASSERT_TRUE(cups_.Listener().WaitForJobs(documents.size(), 60s));
  std::this_thread::sleep_for(3s);  // room for a job that should not come

  EXPECT_TRUE(NamesIn(in).empty());
  EXPECT_TRUE(NamesIn(failed).empty());
  auto jobs = JobsPerDocument(documents);
  EXPECT_EQ(cups_.Listener().JobCount(), documents.size());
  const std::string printLog = Log("print.log"), moveLog = Log("move.log");
  for (const auto& [name, bytes] : documents) {
    EXPECT_EQ(jobs[name], 1) << name;
    EXPECT_EQ(ReadFile(printed + "/" + name), bytes) << name;
    EXPECT_EQ(Count(printLog, in + "/" + name + " "), 1) << name;
    EXPECT_EQ(Count(moveLog, in + "/" + name + " "), 1) << name;
    EXPECT_EQ(Count(moveLog, printed + "/" + name + " "), 1) << name;
  }
  EXPECT_EQ(Log("error.log").find("doc-"), std::string::npos) << Log("error.log");

  StopInOrder(program);
}

// ---------------------------------------------------------------- a file that fails to print

TEST_F(MonitorEntry, AFileThatFailsToPrintGoesToTheErrorFolderOrStaysWithItsErrorLogged) {
  // No program prints the type ".zzz": the print run fails it. The first
  // folder's profile has an error folder, the second's none. An empty file is
  // refused before it is printed at all.
  const std::string in = Folder("in"), in2 = Folder("in2"), printed = Folder("printed"), failed = Folder("failed");
  ProfileValues withErrorFolder = Profile(in, printed);
  withErrorFolder[ProfileKey::MONMOVETODIRERROR] = failed;
  WriteSetup({withErrorFolder, Profile(in2, printed)});
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  const std::string odd = "no program prints this\n";
  const std::map<std::string, std::string> documents = {{"a.ps", Document("a")}, {"b.ps", Document("b")}};
  for (const std::string& folder : {in, in2}) {
    WriteFile(folder + "/odd.zzz", odd);
    WriteFile(folder + "/empty.ps", "");
  }
  WriteFile(in + "/a.ps", documents.at("a.ps"));
  WriteFile(in2 + "/b.ps", documents.at("b.ps"));

  auto errorLogged = [&](const std::string& path) { return Count(Log("error.log"), path + " ") > 0; };
  EXPECT_TRUE(WaitUntil(
      [&] {
        return fs::exists(printed + "/a.ps") && fs::exists(printed + "/b.ps") && errorLogged(in + "/odd.zzz") &&
               errorLogged(in2 + "/odd.zzz");
      },
      kPrintLimit))
      << "error.log:\n" << Log("error.log");
  std::this_thread::sleep_for(6s);  // more passes over what is left

  EXPECT_EQ(ReadFile(failed + "/odd.zzz"), odd);
  EXPECT_FALSE(fs::exists(in + "/odd.zzz"));
  EXPECT_EQ(ReadFile(in2 + "/odd.zzz"), odd);
  EXPECT_FALSE(fs::exists(printed + "/odd.zzz"));
  for (const std::string& folder : {in, in2}) {
    EXPECT_TRUE(fs::exists(folder + "/empty.ps")) << folder;
    for (const auto& line : ReadLines(SettingsFolder() + "error.log"))
      if (line.find(folder + "/odd.zzz ") != std::string::npos) {
        EXPECT_NE(line.find("No program is set up to print files of the type of"), std::string::npos) << line;
      }
  }
  EXPECT_EQ(Count(Log("move.log"), failed + "/odd.zzz "), 1) << Log("move.log");
  const std::string printLog = Log("print.log");
  EXPECT_EQ(Count(printLog, "odd.zzz"), 0) << printLog;
  EXPECT_EQ(Count(printLog, "empty.ps"), 0) << printLog;
  EXPECT_EQ(Count(Log("error.log"), "empty.ps"), 0);
  auto jobs = JobsPerDocument(documents);
  EXPECT_EQ(cups_.Listener().JobCount(), 2u);
  EXPECT_EQ(jobs["a.ps"], 1);
  EXPECT_EQ(jobs["b.ps"], 1);

  StopInOrder(program);
}

// ---------------------------------------------------------------- files from another user

// Writes a file as the other user, with its mode set after the write (so a
// set-id bit survives the umask).
int DropAsOtherUser(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  return RunAsOtherUser([&] {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
    if (::close(fd) != 0) return 2;
    return ::chmod(path.c_str(), mode) == 0 ? 0 : 3;
  });
}

struct Kept {
  std::string bytes;
  mode_t mode;
  uid_t owner;
};

Kept StateOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {"<gone>", 0, 0};
  return {ReadFile(path), st.st_mode & 07777, st.st_uid};
}

// Another user drops hostile files into folders the service watches: names
// with backslashes that would lead out of the folder, scripts, a set-user-id
// program for a "copy:" folder, a name that only holds the profile's type in
// its middle, and a destination trigger planted as a link. The service (this
// test's user, root in CI) moves nothing from outside the folders, runs no
// script, makes no set-id copy, overwrites nothing, takes no file of the
// wrong type, and still ends with every process at the close.
TEST_F(MonitorEntry, HostileFilesFromAnotherUserNeitherRunNorEscapeNorOverwrite) {
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folders
  const std::string drop = Folder("drop"), copyIn = Folder("copyin"), typed = Folder("typed"), own = Folder("own"),
                    trig = Folder("trig");
  const std::string printed = Folder("printed"), failed = Folder("failed"), copies = Folder("copies");
  for (const std::string& folder : {drop, copyIn, typed, trig}) ChownTree(folder);
  const std::string victims = Folder("victim");
  const std::map<std::string, std::string> victimFiles = {{"moveme.txt", "victim text\n"},
                                                          {"moveme.ps", Document("victim ps")},
                                                          {"trigger.conf", "trigger victim bytes\n"}};
  std::map<std::string, Kept> before;
  for (const auto& [name, bytes] : victimFiles) {
    WriteFile(victims + "/" + name, bytes);
    ::chmod((victims + "/" + name).c_str(), 0600);
    before[name] = StateOf(victims + "/" + name);
  }
  auto marker = [&](const std::string& name) { return env().Path("marker-" + name); };
  auto script = [&](const std::string& name) { return "#!/bin/sh\necho ran > '" + marker(name) + "'\n"; };

  ProfileValues dropProfile = Profile(drop, printed);
  dropProfile[ProfileKey::MONMOVETODIRERROR] = failed;
  ProfileValues copyProfile = Profile(copyIn, "copy:" + copies, true);
  ProfileValues typedProfile = Profile(typed, printed);
  typedProfile[ProfileKey::MONFILETYPE] = ".ps";
  ProfileValues ownProfile = Profile(own, printed);
  ownProfile[ProfileKey::MONMOVETODIRERROR] = failed;
  ProfileValues trigProfile = Profile(trig, printed);
  trigProfile[ProfileKey::MONTRIGGER] = "1";
  trigProfile[ProfileKey::MONTRIGGERPARAMS] = "1|print |0|1|copy |0|0";
  WriteSetup({dropProfile, copyProfile, typedProfile, ownProfile, trigProfile});

  const std::string textName = "a.ps\\..\\..\\victim\\moveme.txt", psName = "b.ps\\..\\..\\victim\\moveme.ps";
  ASSERT_EQ(RunAsOtherUser([&] {
              return ::mkdir((drop + "/a.ps").c_str(), 0755) == 0 && ::mkdir((drop + "/b.ps").c_str(), 0755) == 0 &&
                             ::symlink((victims + "/trigger.conf").c_str(), (trig + "/copy").c_str()) == 0
                         ? 0
                         : 1;
            }),
            0);
  ASSERT_EQ(DropAsOtherUser(drop + "/" + textName, "dropped text\n"), 0);
  ASSERT_EQ(DropAsOtherUser(drop + "/" + psName, Document("dropped ps")), 0);
  ASSERT_EQ(DropAsOtherUser(drop + "/run.bat", script("dropped"), 0755), 0);
  ASSERT_EQ(DropAsOtherUser(copyIn + "/tool.ps", Document("tool"), 06755), 0);
  ASSERT_EQ(DropAsOtherUser(typed + "/invoice.ps.bat", script("typed"), 0755), 0);
  ASSERT_EQ(DropAsOtherUser(typed + "/invoice.ps", Document("invoice")), 0);
  ASSERT_EQ(DropAsOtherUser(trig + "/t.ps", Document("t")), 0);
  ASSERT_EQ(DropAsOtherUser(trig + "/print", ""), 0);
  // The service's own script in the service's own folder: it came from a
  // monitored folder all the same.
  WriteFile(own + "/job.bat", script("own"));
  ::chmod((own + "/job.bat").c_str(), 0755);

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return fs::exists(printed + "/" + textName) && fs::exists(printed + "/" + psName) &&
               fs::exists(copies + "/tool.ps") && fs::exists(printed + "/invoice.ps") && fs::exists(printed + "/t.ps") &&
               fs::exists(failed + "/run.bat") && fs::exists(failed + "/job.bat");
      },
      kPrintLimit))
      << "printed: " << NamesIn(printed).size() << ", failed: " << NamesIn(failed).size() << "\n"
      << Log("error.log");
  std::this_thread::sleep_for(6s);  // more passes over what is left

  for (const auto& [name, was] : before) {
    Kept now = StateOf(victims + "/" + name);
    EXPECT_EQ(now.bytes, was.bytes) << name;
    EXPECT_EQ(now.mode, was.mode) << name;
    EXPECT_EQ(now.owner, was.owner) << name;
  }
  EXPECT_EQ(NamesIn(victims).size(), victimFiles.size());
  EXPECT_EQ(ReadFile(printed + "/" + textName), "dropped text\n");
  EXPECT_EQ(ReadFile(printed + "/" + psName), Document("dropped ps"));
  EXPECT_FALSE(fs::exists(printed + "/moveme.txt"));
  EXPECT_FALSE(fs::exists(printed + "/moveme.ps"));
  for (const char* name : {"dropped", "typed", "own"}) EXPECT_FALSE(fs::exists(marker(name))) << name;
  struct stat st {};
  ASSERT_EQ(::stat((copies + "/tool.ps").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07000, 0u) << std::oct << st.st_mode;
  EXPECT_EQ(ReadFile(copies + "/tool.ps"), Document("tool"));
  EXPECT_TRUE(fs::exists(typed + "/invoice.ps.bat")) << "a file of another type was taken";
  EXPECT_FALSE(fs::exists(printed + "/invoice.ps.bat"));
  EXPECT_FALSE(fs::exists(failed + "/invoice.ps.bat"));
  EXPECT_EQ(ReadLink(trig + "/copy"), victims + "/trigger.conf");

  std::map<std::string, std::string> documents = {{"dropped ps", Document("dropped ps")},
                                                  {"tool", Document("tool")},
                                                  {"invoice", Document("invoice")},
                                                  {"t", Document("t")}};
  auto jobs = JobsPerDocument(documents);
  for (const auto& [name, bytes] : documents) EXPECT_EQ(jobs[name], 1) << name;
  for (const auto& job : cups_.Listener().Jobs()) {
    EXPECT_EQ(job.find("victim"), std::string::npos) << job.substr(0, 80);
    EXPECT_EQ(job.find("echo ran"), std::string::npos) << job.substr(0, 80);
  }

  StopInOrder(program);
}

// ---------------------------------------------------------------- lists, loops and schedules from another user

// Every file below `folder`, relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) names.insert(fs::relative(it->path(), folder).string());
  return names;
}

// One row of an add-on job file: the fifteen column texts, each followed by " ;".
std::string AobRow(const std::map<int, std::string>& cells) {
  std::string row;
  for (int c = 0; c < 15; ++c) {
    auto it = cells.find(c);
    row += (it == cells.end() ? std::string() : it->second) + " ;";
  }
  return row + "\r\r\n";
}

// A zip archive whose first entry unpacks and whose second is refused (its
// name leads out of the folder).
std::string ZipWithOneRefusedEntry(const std::string& work, const std::string& good, const std::string& goodBytes) {
  const std::string path = work + "/made.zip";
  ProgramRun r = RunProgram({"/usr/bin/python3", "-c",
                             "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                             "    z.writestr(sys.argv[2], sys.argv[3])\n"
                             "    z.writestr('../escaped.ps', 'escaped')\n",
                             path, good, goodBytes});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadFile(path);
}

// With monitor workers (true), or in one process.
class MonitorForeignDrops : public MonitorEntry, public ::testing::WithParamInterface<bool> {
 protected:
  void ChooseMode() {
    if (!GetParam()) WriteFile(SettingsFolder() + "general_setup.ini", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");
  }
  // Room for five more passes (two seconds apart, a second of transfer delay each).
  static void FivePasses() { std::this_thread::sleep_for(16s); }
};

// Another user drops an add-on job and a job into the service's shared drop
// folder: the add-on job's cells would move a document over a root file
// outside the folder and copy one into root's folder, and the job's
// separator pages name root's private file. The lists give their rows file
// names only: every document prints once and goes where the profile sends
// it, root's files keep bytes, owner and mode, nothing of them reaches the
// printer, and each list is taken once (moved like a printed file).
TEST_P(MonitorForeignDrops, ListsFromAnotherUserGiveFileNamesOnlyAndAreTakenOnce) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: the service runs as root and the drops come from uid 65534";
  ::chmod(env().Root().c_str(), 0711);
  const std::string drop = Folder("drop"), printed = Folder("printed"), failed = Folder("failed");
  const std::string victims = Folder("victim");
  ::chmod(drop.c_str(), 01777);
  const std::map<std::string, std::string> victimFiles = {{"target.ps", Document("victim target")},
                                                          {"secret.ps", Document("root secret")}};
  std::map<std::string, Kept> before;
  for (const auto& [name, bytes] : victimFiles) {
    WriteFile(victims + "/" + name, bytes);
    ::chmod((victims + "/" + name).c_str(), 0600);
    before[name] = StateOf(victims + "/" + name);
  }
  ProfileValues profile = Profile(drop, printed);
  profile[ProfileKey::MONMOVETODIRERROR] = failed;
  WriteSetup({profile});
  ChooseMode();

  // The documents lie below the watched folder, which the profile does not scan.
  const std::map<std::string, std::string> documents = {{"target.ps", Document("attacker aob")},
                                                        {"-c \"q\" $(x).ps", Document("attacker copy")},
                                                        {"g 'q'.ps", Document("attacker job")}};
  ASSERT_EQ(RunAsOtherUser([&] { return ::mkdir((drop + "/sub").c_str(), 0755) == 0 ? 0 : 1; }), 0);
  for (const auto& [name, bytes] : documents) ASSERT_EQ(DropAsOtherUser(drop + "/sub/" + name, bytes), 0) << name;
  const std::string secret = victims + "/secret.ps";
  const std::string header = secret + "\r\r\n\r\r\n" + secret + "\r\r\n\r\r\n";
  const std::string aob = header +
                          AobRow({{0, "Yes"}, {1, drop + "/sub/target.ps"}, {4, victims + "/"},
                                  {8, drop + "/sub/"}, {11, "rawq"}}) +
                          AobRow({{0, "Yes"}, {1, drop + "/sub/-c \"q\" $(x).ps"}, {4, "copy:" + victims + "/"},
                                  {8, drop + "/sub/"}});
  const std::string job = header + drop + "/sub/g 'q'.ps\r\r\n";
  ASSERT_EQ(DropAsOtherUser(drop + "/evil.aob", aob), 0);
  ASSERT_EQ(DropAsOtherUser(drop + "/evil.job", job), 0);

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  EXPECT_TRUE(cups_.Listener().WaitForJobs(documents.size(), kPrintLimit)) << Log("error.log");
  FivePasses();

  for (const auto& [name, was] : before) {
    Kept now = StateOf(victims + "/" + name);
    EXPECT_EQ(now.bytes, was.bytes) << name;
    EXPECT_EQ(now.mode, was.mode) << name;
    EXPECT_EQ(now.owner, was.owner) << name;
  }
  EXPECT_EQ(NamesIn(victims).size(), victimFiles.size()) << Listed(NamesIn(victims));
  std::map<std::string, int> once;
  for (const auto& [name, bytes] : documents) once[name] = 1;
  EXPECT_EQ(JobsPerDocument(documents), once);
  for (const auto& printedJob : cups_.Listener().Jobs()) {
    EXPECT_EQ(printedJob.find("root secret"), std::string::npos) << printedJob.substr(0, 80);
    EXPECT_EQ(printedJob.find("victim target"), std::string::npos) << printedJob.substr(0, 80);
  }
  // Where the profile sends them: its own Move To folder, the lists too.
  std::set<std::string> moved;
  for (const std::string& path : FilesBelow(printed)) moved.insert(fs::path(path).filename().string());
  for (const auto& [name, bytes] : documents) EXPECT_TRUE(moved.contains(name)) << name << Listed(moved);
  EXPECT_TRUE(moved.contains("evil.aob")) << Listed(moved);
  EXPECT_TRUE(moved.contains("evil.job")) << Listed(moved);
  EXPECT_TRUE(NamesIn(drop) == std::set<std::string>{"sub"}) << Listed(NamesIn(drop));
  StopInOrder(program);
}

// Three things that stay in a watched folder after a pass: an archive with
// one refused entry, a list file with no folder to go to, and a printed
// document whose Move To folder cannot take it. Each is set aside once:
// every document prints once in five more passes, and error.log says why.
TEST_P(MonitorForeignDrops, AFailedArchiveAListLeftBehindAndAFailedMoveArePrintedOnceAndLogged) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: the service runs as root and the drops come from uid 65534";
  ::chmod(env().Root().c_str(), 0711);
  const std::string archives = Folder("archives"), lists = Folder("lists"), full = Folder("full");
  const std::string printed = Folder("printed"), failed = Folder("failed");
  for (const std::string& folder : {archives, lists, full}) ::chmod(folder.c_str(), 01777);
  // A Move To "folder" that is a file: no move into it can succeed.
  const std::string notAFolder = env().Path("not a folder");
  WriteFile(notAFolder, "a file\n");
  ProfileValues archiveProfile = Profile(archives, printed);
  archiveProfile[ProfileKey::MONMOVETODIRERROR] = failed;
  ProfileValues listProfile = Profile(lists, "");
  ProfileValues fullProfile = Profile(full, notAFolder);
  WriteSetup({archiveProfile, listProfile, fullProfile});
  ChooseMode();

  const std::map<std::string, std::string> documents = {{"unpacked.ps", Document("unpacked")},
                                                        {"listed \"q\".ps", Document("listed")},
                                                        {"-kept $(x).ps", Document("kept")}};
  const std::string zip = ZipWithOneRefusedEntry(env().Root(), "unpacked.ps", documents.at("unpacked.ps"));
  ASSERT_FALSE(zip.empty());
  ASSERT_EQ(DropAsOtherUser(archives + "/bad.zip", zip), 0);
  ASSERT_EQ(RunAsOtherUser([&] { return ::mkdir((lists + "/sub").c_str(), 0755) == 0 ? 0 : 1; }), 0);
  ASSERT_EQ(DropAsOtherUser(lists + "/sub/listed \"q\".ps", documents.at("listed \"q\".ps")), 0);
  ASSERT_EQ(DropAsOtherUser(lists + "/left.job", "\r\r\n\r\r\n\r\r\n\r\r\n" + lists + "/sub/listed \"q\".ps\r\r\n"), 0);
  ASSERT_EQ(DropAsOtherUser(full + "/-kept $(x).ps", documents.at("-kept $(x).ps")), 0);

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  EXPECT_TRUE(cups_.Listener().WaitForJobs(documents.size(), kPrintLimit)) << Log("error.log");
  // The move into the folder that is a file is tried for a while before it fails.
  EXPECT_TRUE(WaitUntil([&] { return Count(Log("error.log"), full + "/-kept $(x).ps ") > 0; }, kPrintLimit))
      << Log("error.log");
  FivePasses();

  std::map<std::string, int> once;
  for (const auto& [name, bytes] : documents) once[name] = 1;
  EXPECT_EQ(JobsPerDocument(documents), once) << Log("error.log");
  EXPECT_TRUE(fs::exists(failed + "/bad.zip")) << Listed(NamesIn(failed));
  EXPECT_TRUE(fs::exists(lists + "/left.job"));
  EXPECT_TRUE(fs::exists(full + "/-kept $(x).ps"));
  EXPECT_EQ(ReadFile(notAFolder), "a file\n");
  const std::string errors = Log("error.log");
  for (const std::string& path : {archives + "/bad.zip", lists + "/left.job", full + "/-kept $(x).ps"})
    EXPECT_EQ(Count(errors, path + " "), 1) << path << "\n" << errors;
  StopInOrder(program);
}

// Another user swaps a sub folder of the drop folder for a link to a folder
// of root's, and back, as fast as it can, while the service scans sub folders
// and reads a job naming a file in that sub folder. Whatever moment the swap
// hits, nothing of root's folder reaches the printer or leaves its folder:
// the scan enters sub folders from their parent's descriptor, never through
// a link, and the print and move steps walk the path the same way.
TEST_P(MonitorForeignDrops, AFolderSwappedForALinkWhileThePassRunsLeadsNowhere) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: the service runs as root and the swaps come from uid 65534";
  ::chmod(env().Root().c_str(), 0711);
  const std::string drop = Folder("drop"), printed = Folder("printed"), rootOnly = Folder("root only");
  ::chmod(drop.c_str(), 01777);
  ::chmod(rootOnly.c_str(), 0700);
  std::map<std::string, Kept> before;
  for (const char* name : {"f.ps", "g.ps"}) {
    WriteFile(rootOnly + "/" + name, Document(std::string("root secret ") + name));
    ::chmod((rootOnly + "/" + name).c_str(), 0600);
    before[name] = StateOf(rootOnly + "/" + name);
  }
  ProfileValues profile = Profile(drop, printed);
  profile[ProfileKey::INCLUDESUBDIRS] = "1";
  profile[ProfileKey::MONTRANSFERDELAY] = "0";
  WriteSetup({profile}, 1);
  ChooseMode();
  const std::string sub = drop + "/subx", link = drop + "/link";
  ASSERT_EQ(RunAsOtherUser([&] {
              return ::mkdir(sub.c_str(), 0755) == 0 && ::symlink(rootOnly.c_str(), link.c_str()) == 0 ? 0 : 1;
            }),
            0);
  ASSERT_EQ(DropAsOtherUser(sub + "/f.ps", Document("attacker f")), 0);
  ASSERT_EQ(DropAsOtherUser(sub + "/g.ps", Document("attacker g")), 0);

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  // The swapper: a job naming the sub folder's file now and then, and the
  // sub folder exchanged with the link over and over.
  const auto end = std::chrono::steady_clock::now() + 30s;
  const int swapper = RunAsOtherUser([&] {
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (++round % 20 == 0) {
        const std::string job = drop + "/j" + std::to_string(round) + ".job";
        int fd = ::open(job.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const std::string text = "\r\r\n\r\r\n\r\r\n\r\r\n" + sub + "/f.ps\r\r\n";
        if (fd >= 0) {
          if (::write(fd, text.data(), text.size()) < 0) return 2;
          ::close(fd);
        }
        // Something to print again once the last one was moved away.
        for (const char* name : {"/f.ps", "/g.ps"}) {
          const std::string mine = sub + name;
          struct stat st {};
          if (::lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(mine.c_str(), F_OK) != 0) {
            int made = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (made >= 0) {
              const std::string bytes = Document(std::string("attacker again ") + name);
              if (::write(made, bytes.data(), bytes.size()) < 0) return 3;
              ::close(made);
            }
          }
        }
      }
      if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) return 1;
      // Each state held from no time at all to half a second, so that every
      // step of a pass meets the swap at some moment.
      ::usleep(static_cast<useconds_t>(round % 50) * 10000);
    }
    // Leave the sub folder a folder.
    struct stat st {};
    if (::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    return 0;
  });
  EXPECT_EQ(swapper, 0);
  std::this_thread::sleep_for(8s);  // the passes under way end

  for (const auto& [name, was] : before) {
    Kept now = StateOf(rootOnly + "/" + name);
    EXPECT_EQ(now.bytes, was.bytes) << name;
    EXPECT_EQ(now.mode, was.mode) << name;
    EXPECT_EQ(now.owner, was.owner) << name;
  }
  EXPECT_EQ(NamesIn(rootOnly), (std::set<std::string>{"f.ps", "g.ps"}));
  int attackerJobs = 0;
  for (const auto& job : cups_.Listener().Jobs()) {
    EXPECT_EQ(job.find("root secret"), std::string::npos) << job.substr(0, 80);
    if (job.find("attacker") != std::string::npos) ++attackerJobs;
  }
  EXPECT_GT(attackerJobs, 0) << "the sub folder was never printed from: the test proves nothing";
  for (const std::string& path : FilesBelow(printed))
    EXPECT_EQ(ReadFile(printed + "/" + path).find("root secret"), std::string::npos) << path;
  StopInOrder(program);
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorForeignDrops, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MonitorWorkers" : "OneProcess"; });

// A schedule entry of the service names a job file that another user owns
// (in root's own folder) and one in a folder another user may write: neither
// runs, and tkv.log says why; an entry with the service's own job file runs.
TEST_F(MonitorEntry, AScheduledJobFileAnotherUserCouldWriteIsNotRun) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: the service runs as root and the job files come from uid 65534";
  ::chmod(env().Root().c_str(), 0711);
  const std::string in = Folder("in"), printed = Folder("printed"), jobs = Folder("jobs"), shared = Folder("shared");
  const std::string own = Folder("own");
  const std::string secret = env().Path("secret.ps");
  WriteFile(secret, Document("root secret"));
  ::chmod(secret.c_str(), 0600);
  const std::string ownDoc = own + "/own.ps";
  WriteFile(ownDoc, Document("own"));
  const std::string header = "\r\r\n\r\r\n\r\r\n\r\r\n";
  const std::string foreignJob = jobs + "/foreign \"q\".job", sharedJob = shared + "/shared $(x).job",
                    ownJob = own + "/own.job";
  ::chmod(jobs.c_str(), 0777);
  ::chmod(shared.c_str(), 01777);
  ASSERT_EQ(DropAsOtherUser(foreignJob, header + secret + "\r\r\n"), 0);
  ::chmod(jobs.c_str(), 0755);
  WriteFile(sharedJob, header + secret + "\r\r\n");
  WriteFile(ownJob, header + ownDoc + "\r\r\n");
  WriteSetup({Profile(in, printed)});
  const std::string setup = ReadFile(SettingsFolder() + "setup.ini");
  std::string entries;
  for (const std::string& job : {foreignJob, sharedJob, ownJob})
    entries += "SCHEDULE;05-03-2024 10:30:00 ;" + job + " ;rawq ; ; ;0 ; ; ; ; \r\n";
  WriteFile(SettingsFolder() + "setup.ini", setup + "SCHEDULER\r\n" + entries);

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  ASSERT_TRUE(cups_.Listener().WaitForJobs(1, 240s)) << Log("tkv.log");
  EXPECT_TRUE(WaitUntil(
      [&] { return Count(Log("tkv.log"), " was not run: ") >= 2; }, 120s))
      << Log("tkv.log");
  std::this_thread::sleep_for(25s);  // another scheduler tick
  EXPECT_EQ(cups_.Listener().JobCount(), 1u);
  EXPECT_EQ(cups_.Listener().Jobs().front(), Document("own"));
  const std::string appLog = Log("tkv.log");
  EXPECT_EQ(Count(appLog, "Scheduled job " + foreignJob + " was not run: "), 1) << appLog;
  EXPECT_EQ(Count(appLog, "Scheduled job " + sharedJob + " was not run: "), 1) << appLog;
  EXPECT_NE(appLog.find("belongs to another user or others may write it"), std::string::npos) << appLog;
  StopInOrder(program);
}

// ---------------------------------------------------------------- a monitor worker's remote source

// Every monitor worker is a new process whose single pass runs right after
// its settings were read: its FTP source must fetch on that first pass, every
// time. Nothing prints (the pass waits for more files than come), which keeps
// each start short.
TEST_F(MonitorEntry, AMonitorWorkerFetchesItsRemoteFileOnItsFirstPass) {
  // The fifty starts run in a few lanes side by side, each a world of its
  // own (FTP server, settings, home, runtime folder), one start after the
  // other within a lane.
  constexpr int kLanes = 5, kStartsPerLane = 10;
  std::vector<std::unique_ptr<FtpTestServer>> servers;
  std::vector<std::string> worlds, watched;
  for (int lane = 0; lane < kLanes; ++lane) {
    const std::string world = env().Path("lane" + std::to_string(lane));
    servers.push_back(std::make_unique<FtpTestServer>(world + "/ftp"));
    ASSERT_TRUE(servers.back()->Ready());
    const std::string in = Folder("lane" + std::to_string(lane) + "/in");
    ProfileValues profile = Profile(in, Folder("lane" + std::to_string(lane) + "/printed"));
    profile[ProfileKey::MONITORFTPACTIVATE] = "1";
    profile[ProfileKey::MONITORFTPIP] = servers.back()->HostText();
    profile[ProfileKey::MONITORFTPLOGIN] = "u";
    profile[ProfileKey::MONITORFTPPASSWORD] = "secret";
    profile[ProfileKey::MONITORFTPDIR] = "/in";
    profile[ProfileKey::MONITORFTPCHECKLOG] = "1";  // each start fetches only the new file
    profile[ProfileKey::THRESHOLD] = "-1000";
    WriteSetup({profile});
    fs::create_directories(world + "/config/TarnwickRovadididi");
    fs::create_directories(world + "/home");
    fs::create_directories(world + "/runtime");
    fs::permissions(world + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(SettingsFolder() + "setup.ini", world + "/config/TarnwickRovadididi/setup.ini",
                  fs::copy_options::overwrite_existing);
    worlds.push_back(world);
    watched.push_back(in);
  }

  std::vector<std::string> failures(kLanes);
  std::vector<std::thread> lanes;
  for (int lane = 0; lane < kLanes; ++lane) {
    lanes.emplace_back([&, lane] {
      const std::string& world = worlds[lane];
      for (int start = 0; start < kStartsPerLane; ++start) {
        const std::string name = "remote-" + std::to_string(start) + ".ps";
        WriteFile(servers[lane]->Root() + "/in/" + name, Document(name));
        tkr::process::SpawnRequest r;
        r.executable = BinaryDir() + "/bin/TarnwickRovadididi";
        r.argv = {r.executable, "-MONITORTHREAD", "-s", "-S", "-W2", "-T1", "-u0", "-q"};
        r.workingFolder = world;
        r.kind = tkr::process::ChildKind::OwnWorker;
        r.extraEnvironment = {"HOME=" + world + "/home", "XDG_RUNTIME_DIR=" + world + "/runtime",
                              "XDG_CONFIG_HOME=" + world + "/config"};
        Child worker;
        std::string error;
        if (!worker.Start(r, &error)) {
          failures[lane] = error;
          return;
        }
        auto end = WaitWithin(worker, kStartLimitSeconds);
        if (end.state != State::Exited) {
          failures[lane] = "start " + std::to_string(start) + ": " + end.detail;
          return;
        }
        if (!fs::exists(watched[lane] + "/" + name)) {
          failures[lane] = "start " + std::to_string(start) + " fetched nothing\n" + servers[lane]->Log();
          return;
        }
        // Each start then finds only its own file: the files of earlier
        // starts would each cost the next pass its transfer delay.
        fs::remove(watched[lane] + "/" + name);
      }
    });
  }
  for (auto& t : lanes) t.join();
  for (int lane = 0; lane < kLanes; ++lane) EXPECT_EQ(failures[lane], "") << "lane " << lane;
  EXPECT_EQ(cups_.Listener().JobCount(), 0u);
}

// ---------------------------------------------------------------- PDF files printed as one

// The pages of a job's bytes in order, as the "Page i of file L" texts say:
// a PDF job is read with pdftotext, a PostScript job with ps2ascii.
std::vector<std::string> PagesOfJob(const std::string& bytes, const std::string& scratch) {
  WriteFile(scratch, bytes);
  ProgramRun text = bytes.rfind("%PDF", 0) == 0 ? RunProgram({"pdftotext", scratch, "-"})
                                                : RunProgram({"ps2ascii", scratch});
  std::vector<std::string> pages;
  static const std::regex label("Page ([0-9]+) of file ([A-Za-z0-9]+)");
  for (auto it = std::sregex_iterator(text.out.begin(), text.out.end(), label); it != std::sregex_iterator(); ++it)
    pages.push_back((*it)[2].str() + (*it)[1].str());
  return pages;
}

// A profile that merges its PDF files: a batch dropped at once comes out as
// one job with every page in name order, the files are moved, and the merged
// file is gone. The program runs its folders in monitor workers, as it does
// unless told otherwise.
TEST_F(MonitorEntry, APrintAsOneProfilePrintsItsBatchAsOneJobAndMovesTheFiles) {
  const std::string in = Folder("in"), printed = Folder("printed"), staging = Folder("staging");
  ProfileValues profile = Profile(in, printed);
  profile[ProfileKey::MONQUIREBIND] = "1";
  WriteSetup({profile});
  // Alphabetical order: "$", "-", "b", "z".
  const std::vector<std::pair<std::string, std::pair<std::string, int>>> files = {
      {"$(touch x).pdf", {"A", 1}}, {"-a \"q\" 'r'.pdf", {"B", 2}}, {"back\\slash.pdf", {"C", 3}}, {"z.pdf", {"D", 1}}};
  for (const auto& [name, made] : files) MakeTextPdf(staging + "/" + name, made.first, made.second);
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  // Renamed in one after another, so that one pass finds them all.
  for (const auto& [name, made] : files) ASSERT_EQ(::rename((staging + "/" + name).c_str(), (in + "/" + name).c_str()), 0);
  EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed).size() == files.size(); }, kPrintLimit))
      << NamesIn(printed).size() << " moved\n" << Log("error.log");
  std::string logs;
  for (const auto& e : fs::directory_iterator(SettingsFolder()))
    if (e.path().extension() == ".log") logs += e.path().filename().string() + ":\n" + ReadFile(e.path()) + "\n";
  ASSERT_TRUE(cups_.Listener().WaitForJobs(1, 60s)) << logs;
  StopInOrder(program);

  ASSERT_EQ(cups_.Listener().JobCount(), 1u) << Log("print.log");
  EXPECT_EQ(PagesOfJob(cups_.Listener().Jobs()[0], env().Path("job")),
            (std::vector<std::string>{"A1", "B1", "B2", "C1", "C2", "C3", "D1"}));
  std::set<std::string> names;
  for (const auto& f : files) names.insert(f.first);
  EXPECT_EQ(NamesIn(printed), names);
  EXPECT_TRUE(NamesIn(in).empty());
  for (const auto& e : fs::recursive_directory_iterator(env().Root(), fs::directory_options::skip_permission_denied))
    EXPECT_EQ(e.path().filename().string().rfind("TKRMerged_", 0), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists(Folder("elsewhere") + "/x"));
  EXPECT_FALSE(fs::exists(in + "/x"));
}

// ---------------------------------------------------------------- setup.ini edited by hand

// A page before each monitored batch: one per change of profile, so a second
// batch of the same folder gets none; a page that cannot be printed (in the
// service, where no one could answer a box) leaves its batch printing. With
// monitor workers (true), each pass a process of its own, or in one process.
class MonitorEntrySeparator : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorEntrySeparator, ThePageBeforeABatchComesOncePerProfileAndAFailedPageLetsTheBatchPrint) {
  const std::string in0 = Folder("in0"), in1 = Folder("in1"), printed = Folder("printed");
  const std::string pages = Folder("pages");
  WriteFile(pages + "/sep0.txt", "page of the first folder\n");
  ProfileValues first = Profile(in0, printed), second = Profile(in1, printed);
  for (ProfileValues* p : {&first, &second}) {
    (*p)[ProfileKey::MONPRINTSEP] = "1";
    (*p)[ProfileKey::THRESHOLD] = "100";
  }
  first[ProfileKey::PRINTSEPPARAMS] = "0 |" + pages + "/sep0.txt | | |0 ";
  second[ProfileKey::PRINTSEPPARAMS] = "0 |" + pages + "/missing.txt | | |0 ";
  WriteSetup({first, second}, 1);
  if (!GetParam()) WriteFile(SettingsFolder() + "general_setup.ini", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  std::map<std::string, std::string> documents;
  auto drop = [&](const std::string& folder, const std::string& name) {
    documents[name] = Document(name);
    WriteFile(folder + "/" + name, documents[name]);
    EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed).count(name) == 1; }, kPrintLimit)) << name << "\n"
                                                                                               << Log("error.log");
  };
  drop(in0, "doc-1.ps");
  drop(in0, "doc-2.ps");
  drop(in1, "doc-3.ps");
  // Every page is sent and waited for before its batch, so once the last
  // document is at the printer, any page that should not come is there too.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto jobs = cups_.Listener().Jobs();
        return std::find(jobs.begin(), jobs.end(), documents["doc-3.ps"]) != jobs.end();
      },
      60s));

  EXPECT_EQ(cups_.Listener().Jobs(), (std::vector<std::string>{"page of the first folder\n", documents["doc-1.ps"],
                                                               documents["doc-2.ps"], documents["doc-3.ps"]}));
  const std::string printLog = Log("print.log");
  EXPECT_EQ(Count(printLog, pages + "/sep0.txt "), 1) << printLog;
  // Logged for the queue it went to, the profile's printer.
  const std::size_t page = printLog.find(pages + "/sep0.txt ");
  ASSERT_NE(page, std::string::npos);
  const std::string pageLine = printLog.substr(page, printLog.find('\n', page) - page);
  EXPECT_NE(pageLine.find("\trawq"), std::string::npos) << pageLine;
  StopInOrder(program);
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorEntrySeparator, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MonitorWorkers" : "OneProcess"; });

// ---------------------------------------------------------------- lists that lead back to themselves

// List files dropped into a watched folder: an add-on job that names itself,
// two add-on jobs that name each other, two jobs that name each other, and a
// job with an empty row line. Nothing crashes, every document they name
// prints once, each row that leads back to its own list fails with its
// reason in error.log, and no other file of the folder prints. The documents
// lie in a folder below the watched one, which the profile does not scan.
// With monitor workers (true), or in one process.
class MonitorNestedLists : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorNestedLists, ListsThatLeadBackToThemselvesOrHoldAnEmptyLinePrintOnlyWhatTheyName) {
  const std::string in = Folder("in"), docs = Folder("in/docs"), lists = Folder("in/lists");
  const std::string printed = Folder("printed");
  WriteSetup({Profile(in, printed)});
  const std::string general = std::string("ERRORLOG\r\n") + (GetParam() ? "" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");
  WriteFile(SettingsFolder() + "general_setup.ini", general);

  std::map<std::string, std::string> documents;
  auto doc = [&](const std::string& name) {
    documents[name] = Document(name);
    WriteFile(docs + "/" + name, documents[name]);
    return docs + "/" + name;
  };
  const std::string unlisted = doc("unlisted.ps");
  documents.erase("unlisted.ps");
  const std::string header = "\r\r\n\r\r\n\r\r\n\r\r\n";
  // An add-on job row: selected, the file, and the folder it moves to once printed.
  auto aobRow = [&](const std::string& name) { return "Yes ;" + name + " ; ; ;" + printed + " ;\r\r\n"; };
  const std::string self = in + "/self \"q\" $(x).aob", a = in + "/a.aob", b = lists + "/b.aob";
  const std::string aJob = in + "/a.job", bJob = lists + "/b.job", hole = in + "/-hole 'q'.job";
  // The lists lead back through files the profile does not watch, so each
  // cycle is met once per reading of the watched list.
  std::map<std::string, std::string> files = {
      {self, header + aobRow(doc("-self \"q\" $(x).ps")) + aobRow(self) + aobRow(doc("self two.ps"))},
      {a, header + aobRow(doc("a back\\slash.ps")) + aobRow(b)},
      {b, header + aobRow(doc("b.ps")) + aobRow(a)},
      {aJob, header + doc("a job.ps") + "\r\r\n" + bJob + "\r\r\n"},
      {bJob, header + doc("b job.ps") + "\r\r\n" + aJob + "\r\r\n"},
      {hole, header + doc("hole one.ps") + "\r\r\n\r\r\n~\r\r\n" + doc("hole two.ps") + "\r\r\n"},
  };
  for (const auto& [path, bytes] : files)
    if (path.rfind(lists, 0) == 0) WriteFile(path, bytes);
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  for (const auto& [path, bytes] : files)
    if (path.rfind(lists, 0) != 0) WriteFile(path, bytes);

  auto allMoved = [&] {
    for (const auto& [name, bytes] : documents)
      if (!fs::exists(printed + "/" + name)) return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(allMoved, kPrintLimit))
      << NamesIn(printed).size() << " of " << documents.size() << " moved\n" << Log("error.log");
  ASSERT_TRUE(cups_.Listener().WaitForJobs(documents.size(), 60s));
  std::this_thread::sleep_for(6s);  // more passes over what is left
  // Each list the pass read was taken once, like a printed file.
  for (const std::string& list : {self, a, aJob, hole}) {
    EXPECT_FALSE(fs::exists(list)) << list;
    EXPECT_TRUE(fs::exists(printed + "/" + fs::path(list).filename().string())) << list;
  }

  std::map<std::string, int> expected;
  for (const auto& [name, bytes] : documents) expected[name] = 1;
  EXPECT_EQ(JobsPerDocument(documents), expected);
  EXPECT_TRUE(fs::exists(unlisted));
  EXPECT_EQ(Count(Log("print.log"), "unlisted.ps"), 0);
  const std::string errors = Log("error.log");
  for (const std::string& list : {self, a, aJob}) EXPECT_GE(Count(errors, list + " "), 1) << list << "\n" << errors;
  // No other line: the empty row line and the documents failed nothing.
  for (const std::string& line : ReadLines(SettingsFolder() + "error.log"))
    EXPECT_NE(line.find("List file names itself, directly or through the lists it names; not read again"),
              std::string::npos)
        << line;
  StopInOrder(program);
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorNestedLists, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MonitorWorkers" : "OneProcess"; });

// A profile a user adds to setup.ini while the program runs is still there
// after the close, which keeps the newer file and says so.
TEST_F(MonitorEntry, AProfileAddedByHandWhileItRunsSurvivesTheClose) {
  const std::string in = Folder("in"), printed = Folder("printed");
  WriteSetup({Profile(in, printed)});
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  // Past its start: the settings are read and the close will save them.
  ASSERT_TRUE(WaitUntil([&] { return Log("tkv.log").find("Started Tarnwick") != std::string::npos; }, 120s));
  const std::string setupIni = SettingsFolder() + "setup.ini";
  const std::string edited = ReadFile(setupIni) + "MONITORPATH;1;" + Folder("added") + "\r\nPRINTER;1;rawq\r\n";
  WriteFile(setupIni, edited);
  StopInOrder(program);
  EXPECT_EQ(ReadFile(setupIni), edited);
  EXPECT_NE(Log("tkv.log").find("the newer file is kept"), std::string::npos) << Log("tkv.log");
}

// ---------------------------------------------------------------- a reload request

// The service finds the "reload" marker at its next 30-second look; the
// monitor tick after that takes the request. Monitoring must go on: a file
// dropped many intervals later (MONITORSECS is 2, so ten seconds are five
// missed walks had the tick stopped) is still printed.
TEST_F(MonitorEntry, AReloadReadsTheNewSettingsAndMonitoringGoesOn) {
  const std::string a = Folder("a"), printedA = Folder("printedA"), b = Folder("b"), printedB = Folder("printedB");
  WriteSetup({Profile(a, printedA)});
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  const std::string first = Document("first");
  WriteFile(a + "/first.ps", first);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(printedA + "/first.ps"); }, kPrintLimit)) << Log("tkv.log");
  ASSERT_TRUE(WaitUntil([&] { return !Log("print.log").empty(); }, 60s));

  WriteSetup({Profile(b, printedB)});
  WriteFile(SettingsFolder() + "general_setup.ini", "CLEARPRINTLOG\r\n");
  WriteFile(SettingsFolder() + "reload", "");
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(SettingsFolder() + "reload"); }, 120s)) << Log("tkv.log");

  const std::string late = Document("-late \"q\" $(x)");
  WriteFile(b + "/-late \"q\" $(x).ps", late);
  WriteFile(a + "/stays.ps", Document("stays"));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(printedB + "/-late \"q\" $(x).ps"); }, kPrintLimit))
      << Log("tkv.log");
  ASSERT_TRUE(cups_.Listener().WaitForJobs(2, 60s));
  std::this_thread::sleep_for(5s);  // room for a pass over the old folder that should not come
  EXPECT_TRUE(fs::exists(a + "/stays.ps"));
  EXPECT_EQ(cups_.Listener().Jobs(), (std::vector<std::string>{first, late}));
  EXPECT_EQ(Count(Log("print.log"), "first.ps"), 0) << Log("print.log");  // emptied by the reload

  // A second marker is taken too, and monitoring goes on after it.
  WriteFile(SettingsFolder() + "reload", "");
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(SettingsFolder() + "reload"); }, 120s));
  const std::string again = Document("again");
  WriteFile(b + "/again.ps", again);
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(printedB + "/again.ps"); }, kPrintLimit)) << Log("tkv.log");
  StopInOrder(program);
}

// A one-off entry whose moment passed while the program was not running, and
// a daily entry due in the next minute: each prints its job file's document
// once, and the one-off entry leaves the schedule.
TEST_F(MonitorEntry, ScheduledEntriesPrintTheirJobFilesOnceEach) {
  const std::string in = Folder("in"), printed = Folder("printed"), jobs = Folder("jobs");
  const std::string once = Document("once"), daily = Document("daily");
  const std::string onceDoc = jobs + "/-once \"q\" $(x).ps", dailyDoc = jobs + "/daily 'q' $(x).ps";
  WriteFile(onceDoc, once);
  WriteFile(dailyDoc, daily);
  const std::string onceJob = jobs + "/once \"q\" $(x).job", dailyJob = jobs + "/daily $(x).job";
  WriteFile(onceJob, "\r\r\n\r\r\n\r\r\n\r\r\n" + onceDoc + "\r\r\n");
  WriteFile(dailyJob, "\r\r\n\r\r\n\r\r\n\r\r\n" + dailyDoc + "\r\r\n");
  const std::time_t next = std::time(nullptr) + 60;
  std::tm due{};
  localtime_r(&next, &due);
  char dailyTime[32];
  std::snprintf(dailyTime, sizeof dailyTime, "Other Every Day %.2d:%.2d", due.tm_hour, due.tm_min);
  WriteSetup({Profile(in, printed)});
  const std::string setup = ReadFile(SettingsFolder() + "setup.ini");
  WriteFile(SettingsFolder() + "setup.ini", setup + "SCHEDULER\r\nSCHEDULE;05-03-2024 10:30:00 ;" + onceJob +
                                                " ;rawq ; ; ;0 ; ; ; ; \r\nSCHEDULE;" + dailyTime + " ;" + dailyJob +
                                                " ;rawq ; ; ;0 ; ; ; ; \r\n");
  // Each finished entry mails its report to the real SMTP server.
  SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  WriteFile(SettingsFolder() + "email_setup.ini", "JOBSCHED\r\nEMAILTO;ops@example.com\r\nEMAILFROM;tr@example.com\r\nSMTP;" +
                                                      smtp.HostText() + "\r\nEMAILUSERNAME;\r\nEMAILPASSWORD;\r\n");
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  ASSERT_TRUE(cups_.Listener().WaitForJobs(2, 240s)) << Log("tkv.log");
  ASSERT_TRUE(WaitUntil([&] { return smtp.Messages().size() >= 2; }, 120s)) << smtp.Log();
  std::set<std::string> mailedJobs;
  for (const auto& mail : smtp.Messages()) {
    const std::size_t body = mail.data.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << mail.data;
    std::string text = mail.data.substr(body + 4);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "Date/Time: MM/DD/YY hh:mm:ss", then the status, the job file and the printer, and nothing else.
    const std::string head = "Date/Time: 00/00/00 00:00:00";
    ASSERT_GT(text.size(), head.size()) << text;
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (head[i] == '0')
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
      else
        EXPECT_EQ(text[i], head[i]) << text;
    }
    const std::string rest = text.substr(head.size());
    const std::string before = "\r\nStatus: Scheduled Job Finished\r\nJob Filename: ", after = "\r\nPrinter Name: rawq";
    ASSERT_EQ(rest.rfind(before, 0), 0u) << text;
    ASSERT_GE(rest.size(), before.size() + after.size()) << text;
    EXPECT_EQ(rest.substr(rest.size() - after.size()), after) << text;
    mailedJobs.insert(rest.substr(before.size(), rest.size() - before.size() - after.size()));
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"ops@example.com"});
  }
  EXPECT_EQ(mailedJobs, (std::set<std::string>{onceJob, dailyJob}));
  // Past the daily entry's minute and one more tick: nothing runs twice.
  while (std::time(nullptr) < next - due.tm_sec + 60 + 25) std::this_thread::sleep_for(1s);
  auto jobsSeen = cups_.Listener().Jobs();
  std::sort(jobsSeen.begin(), jobsSeen.end());
  std::vector<std::string> expected{daily, once};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(jobsSeen, expected);
  const std::string after = ReadFile(SettingsFolder() + "setup.ini");
  EXPECT_EQ(Count(after, "05-03-2024 10:30:00"), 0) << after;
  EXPECT_EQ(Count(after, dailyTime), 1) << after;
  EXPECT_TRUE(fs::exists(onceDoc) && fs::exists(dailyDoc));
  EXPECT_EQ(smtp.Messages().size(), 2u);
  StopInOrder(program);
}

// ---------------------------------------------------------------- the logs across monitor workers

// "Empty print.log at start-up" belongs to the program's start: the monitor
// workers of every pass, and the print workers they start, keep what earlier
// passes logged. Four folders, one monitor worker each (the default), take
// five rounds of files; print.log names every printed file once at the end,
// and a file dropped again after it was printed stays unprinted because the
// print-log check still finds it. With monitor workers (true) or in one
// process.
class MonitorEntryLogs : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorEntryLogs, EmptyingPrintLogAtStartKeepsEveryPassLineAndTheCheckHolds) {
  const std::string printed = Folder("printed");
  std::vector<std::string> folders;
  std::vector<ProfileValues> profiles;
  for (int p = 0; p < 4; ++p) {
    folders.push_back(Folder("in" + std::to_string(p)));
    ProfileValues profile = Profile(folders.back(), printed + "/" + std::to_string(p), true);
    fs::create_directories(printed + "/" + std::to_string(p));
    profiles.push_back(profile);
  }
  WriteSetup(profiles);
  WriteFile(SettingsFolder() + "general_setup.ini",
            std::string("CLEARPRINTLOG\r\nCLEARMOVELOG\r\nCLEARERRORLOG\r\nCLEARTKRLOG\r\n") +
                (GetParam() ? "" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"));
  // Lines a worker must not take away: the main program empties the logs
  // once, at its start, before any of these files arrive.
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));

  const std::vector<std::string> shapes = {"plain %d-%d.ps", "-lead %d-%d.ps", "q\"uote %d-%d.ps",
                                           "back\\slash %d-%d.ps", "$(touch x) %d-%d.ps"};
  std::map<std::string, std::string> documents;  // path in its folder -> bytes
  std::size_t expected = 0;
  for (int round = 0; round < 5; ++round) {
    for (int p = 0; p < 4; ++p) {
      char name[64];
      std::snprintf(name, sizeof name, shapes[round].c_str(), round, p);
      const std::string path = folders[p] + "/" + name;
      documents[path] = Document(name);
      WriteFile(path, documents[path]);
    }
    expected += 4;
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::size_t moved = 0;
          for (int p = 0; p < 4; ++p) moved += NamesIn(printed + "/" + std::to_string(p)).size();
          return moved == expected;
        },
        kPrintLimit))
        << "round " << round << "\n" << Log("error.log");
  }
  ASSERT_TRUE(cups_.Listener().WaitForJobs(documents.size(), 60s));
  // A print worker moves its file; the process that started it logs the row
  // once it has read the worker's end.
  auto allLogged = [&] {
    const std::string text = Log("print.log");
    return std::all_of(documents.begin(), documents.end(),
                       [&](const auto& d) { return Count(text, d.first + " ") >= 1; });
  };
  EXPECT_TRUE(WaitUntil(allLogged, 60s));

  const std::string printLog = Log("print.log");
  for (const auto& [path, bytes] : documents) EXPECT_EQ(Count(printLog, path + " "), 1) << path << "\n" << printLog;
  const std::string moveLog = Log("move.log");
  for (const auto& [path, bytes] : documents) EXPECT_EQ(Count(moveLog, path + " "), 1) << path;

  // The first round's files come back as they were printed (same file, same
  // dates): print.log holds them, so they stay.
  std::vector<std::string> again;
  for (int p = 0; p < 4; ++p) {
    char name[64];
    std::snprintf(name, sizeof name, shapes[0].c_str(), 0, p);
    again.push_back(folders[p] + "/" + name);
    const std::string moved = printed + "/" + std::to_string(p) + "/" + name;
    ASSERT_EQ(::rename(moved.c_str(), again.back().c_str()), 0) << moved;
  }
  // Several walks of every folder: MONITORSECS is 2.
  std::this_thread::sleep_for(15s);
  for (const std::string& path : again) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(cups_.Listener().JobCount(), documents.size());
  EXPECT_EQ(Log("print.log"), printLog);
  StopInOrder(program);
  EXPECT_FALSE(fs::exists(Folder("elsewhere") + "/x"));
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorEntryLogs, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MonitorWorkers" : "OneProcess"; });

// ---------------------------------------------------------------- what a worker reads

// The program runs on the settings folder named with "-V": its monitor
// workers read their profiles there, and the print workers those start read
// its PDF print settings. A profile's own PDF print settings file (the row's
// "PDF Print Options (monitor)") opens an encrypted PDF whose password the
// folder's general PDF print settings do not know; a second profile without
// one prints with the folder's password; a third whose file cannot be read
// prints nothing and says why. With monitor and print workers (true) or in
// one process.
class MonitorEntryReads : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorEntryReads, WorkersReadTheDashVFolderAndTheRowsOwnPdfPrintSettings) {
  const std::string settings = Folder("run settings $(x) -q") + "/";
  const std::string in = Folder("in"), in2 = Folder("in2"), in3 = Folder("in3"), printed = Folder("printed"),
                    staging = Folder("staging");
  auto protect = [](const std::string& password) {
    auto stored = tkr::secrets::ProtectSecret(password);
    EXPECT_TRUE(stored.ok) << stored.error;
    return stored.value;
  };
  // The row's file knows one password, the folder's settings another.
  const std::string pfs = Folder("pfs") + "/-own \"q\" $(x).pfs";
  WriteFile(pfs, "USEOPENPASSWORD;" + protect("row-secret") + "\r\n");
  WriteFile(settings + "pdfprintsettings.ini", "USEOPENPASSWORD;" + protect("folder-secret") + "\r\n");
  ProfileValues own = Profile(in, printed), general = Profile(in2, printed), gone = Profile(in3, printed);
  own[ProfileKey::PDFPRINTSETTINGS] = pfs;
  const std::string gonePfs = Folder("pfs") + "/gone.pfs";
  gone[ProfileKey::PDFPRINTSETTINGS] = gonePfs;
  WriteSetup({own, general, gone});
  fs::rename(SettingsFolder() + "setup.ini", settings + "setup.ini");
  if (!GetParam()) WriteFile(settings + "general_setup.ini", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");

  const std::string plain = SourceDir() + "/samples/batch/01-welcome.pdf";
  const std::string ownName = "-row \"q\" $(x).pdf", generalName = "folder \\ 'q'.pdf";
  auto encrypt = [&](const std::string& password, const std::string& to) {
    auto r = RunProgram({"qpdf", "--encrypt", password, "owner-" + password, "256", "--", plain, to});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  encrypt("row-secret", staging + "/" + ownName);
  encrypt("folder-secret", staging + "/" + generalName);
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program, {"-V" + settings}));
  ASSERT_EQ(::rename((staging + "/" + ownName).c_str(), (in + "/" + ownName).c_str()), 0);
  ASSERT_EQ(::rename((staging + "/" + generalName).c_str(), (in2 + "/" + generalName).c_str()), 0);
  WriteFile(in3 + "/plain.pdf", ReadFile(plain));

  auto log = [&](const std::string& name) {
    return fs::exists(settings + name) ? ReadFile(settings + name) : std::string();
  };
  EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed).size() == 2; }, kPrintLimit))
      << NamesIn(printed).size() << " moved\n" << log("error.log");
  ASSERT_TRUE(cups_.Listener().WaitForJobs(2, 60s)) << log("error.log");
  EXPECT_TRUE(WaitUntil([&] { return Count(log("print.log"), ".pdf ") == 2; }, 60s)) << log("print.log");
  EXPECT_TRUE(WaitUntil([&] { return Count(log("error.log"), "cannot read the PDF print settings file " + gonePfs) > 0; },
                        60s))
      << log("error.log");
  StopInOrder(program, settings);

  EXPECT_EQ(cups_.Listener().JobCount(), 2u);
  EXPECT_EQ(Count(log("print.log"), in + "/" + ownName + " "), 1) << log("print.log");
  EXPECT_EQ(Count(log("print.log"), in2 + "/" + generalName + " "), 1) << log("print.log");
  EXPECT_EQ(Count(log("print.log"), "plain.pdf"), 0) << log("print.log");
  EXPECT_TRUE(fs::exists(in3 + "/plain.pdf"));
  EXPECT_EQ(log("error.log").find("password"), std::string::npos) << log("error.log");
  // Nothing of the run went to the default settings folder.
  EXPECT_FALSE(fs::exists(SettingsFolder() + "print.log"));
  EXPECT_FALSE(fs::exists(SettingsFolder() + "tkv.log"));
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorEntryReads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

// ---------------------------------------------------------------- a crash in the middle of a batch

// With the print-log check on (true) or off (false).
class MonitorCrash : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorCrash, SigkillInTheMiddleOfABatchLosesNoFileAndReprintsOnlyWhatWasInFlight) {
  const bool checkLog = GetParam();
  const std::string in = Folder("in"), printed = Folder("printed");
  WriteSetup({Profile(in, printed, checkLog)});
  std::map<std::string, std::string> documents;
  for (int i = 1; i <= 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "doc-%02d.ps", i);
    documents[name] = Document(name);
    WriteFile(in + "/" + name, documents[name]);
  }
  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  ASSERT_TRUE(WaitUntil([&] { return NamesIn(printed).size() >= 5; }, kPrintLimit))
      << "nothing was printed before the kill";
  KillEverything(program);
  std::this_thread::sleep_for(3s);  // the scheduler passes on the jobs it was given

  const auto remaining = NamesIn(in), moved = NamesIn(printed);
  ASSERT_LT(moved.size(), documents.size()) << "the batch was over before the kill";
  const auto before = JobsPerDocument(documents);
  const std::string printLogAtKill = Log("print.log");
  // In flight: its job reached the printer, its file was not moved yet.
  std::set<std::string> inFlight, logged;
  for (const auto& [name, bytes] : documents) {
    EXPECT_EQ(remaining.count(name) + moved.count(name), 1u) << name << " is not in exactly one of the folders";
    if (moved.count(name)) {
      EXPECT_EQ(before.count(name) ? before.at(name) : 0, 1) << name;
    }
    if (remaining.count(name) && before.count(name)) inFlight.insert(name);
    if (remaining.count(name) && Count(printLogAtKill, in + "/" + name + " ") > 0) logged.insert(name);
  }
  std::cout << "at the kill: " << moved.size() << " moved, " << inFlight.size() << " in flight, " << logged.size()
            << " of them in print.log\n";

  Child again;
  ASSERT_NO_FATAL_FAILURE(StartProgram(again));
  // With the check on, a file print.log names is not printed again: it stays.
  const std::size_t expectMoved = documents.size() - (checkLog ? logged.size() : 0);
  EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed).size() == expectMoved; }, kPrintLimit))
      << NamesIn(printed).size() << " of " << expectMoved << " moved";
  std::this_thread::sleep_for(3s);  // room for a job that should not come

  auto after = JobsPerDocument(documents);
  for (const auto& [name, bytes] : documents) {
    const bool mayRepeat = inFlight.count(name) && !(checkLog && logged.count(name));
    if (mayRepeat) {
      EXPECT_TRUE(after[name] == 1 || after[name] == 2) << name << " printed " << after[name] << " times";
    } else {
      EXPECT_EQ(after[name], 1) << name << (inFlight.count(name) ? " (in flight at the kill)" : "");
    }
    const bool stays = checkLog && logged.count(name);
    EXPECT_EQ(ReadFile((stays ? in : printed) + "/" + name), bytes) << name;
  }
  for (const auto& [job, times] : after) EXPECT_TRUE(documents.count(job)) << job;
  int twice = 0;
  for (const auto& name : inFlight) twice += after[name] > 1 ? 1 : 0;
  std::cout << "printed again after the restart: " << twice << " of the " << inFlight.size() << " in flight\n";

  StopInOrder(again);
}

INSTANTIATE_TEST_SUITE_P(PrintLogCheck, MonitorCrash, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace

// ---------------------------------------------------------------- a profile's own print options

// Each monitored folder prints as its own profile says, over three raw
// queues of their own and a stopped one: a separator page before its batch,
// load balancing that passes over a stopped queue already at its limit, the
// colour split of PDF pages onto a black-and-white and a colour queue, and a
// file-name profile that sends matching names to another queue. Every file
// prints once. With monitor workers (true), or in one process.
class MonitorEntryProfileOptions : public MonitorEntry, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorEntryProfileOptions, EachFolderPrintsWhereAndHowItsProfileSays) {
  JobListener second, third;  // queues "qb" and "qc"; "rawq" is the fixture's
  ASSERT_EQ(cups_.RunTool({"lpadmin", "-p", "qb", "-E", "-v", second.DeviceUri()}).exitCode, 0);
  ASSERT_EQ(cups_.RunTool({"lpadmin", "-p", "qc", "-E", "-v", third.DeviceUri()}).exitCode, 0);
  ASSERT_TRUE(cups_.AddStoppedQueue("stopq"));
  const std::string filler = Folder("fill") + "/waiting.ps";
  WriteFile(filler, Document("waiting"));
  ASSERT_EQ(cups_.RunTool({"lp", "-d", "stopq", filler}).exitCode, 0);

  const std::string printed = Folder("printed"), pages = Folder("pages");
  const std::string sepIn = Folder("separator"), balIn = Folder("balanced"), colIn = Folder("colour"),
                    nameIn = Folder("names");
  WriteFile(pages + "/sep.txt", "page before the batch\n");
  ProfileValues separator = Profile(sepIn, printed);
  separator[ProfileKey::MONPRINTSEP] = "1";
  separator[ProfileKey::THRESHOLD] = "100";
  separator[ProfileKey::PRINTSEPPARAMS] = "0 |" + pages + "/sep.txt | | |0 ";
  ProfileValues balanced = Profile(balIn, printed);
  std::string rest;
  for (int i = 0; i < 8; ++i) rest += " | |0 |";
  balanced[ProfileKey::PRINTER] = "stopq";
  balanced[ProfileKey::MONBALANCING] = "1";
  balanced[ProfileKey::MONBALANCEDPRINTERS] = "stopq | |1 |qb | |0 |" + rest + "0";
  ProfileValues colour = Profile(colIn, printed);
  colour[ProfileKey::MONITORCOLORBWOPTIONS] = "1|rawq |qc | | |0";
  ProfileValues names = Profile(nameIn, printed);
  names[ProfileKey::MONFILENAMEPROFILING] = "Receipts";
  WriteSetup({separator, balanced, colour, names}, 1);
  tkr::ProfilingSetup profiles;
  profiles.SetRows({{"Receipts", "", "receipt", "", "qc", "11976384"}});
  WriteFile(SettingsFolder() + "profilessetup.ini", profiles.FileBytes());
  if (!GetParam()) WriteFile(SettingsFolder() + "general_setup.ini", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");

  // A PDF of a black page, a red page and a black page.
  const std::string mixed = Folder("made") + "/-mixed \"q\" $(x).pdf";
  auto made = RunProgram({"gs", "-q", "-sDEVICE=pdfwrite", "-o", mixed, "-c",
                          "0 0 0 setrgbcolor 100 100 200 200 rectfill showpage "
                          "1 0 0 setrgbcolor 100 100 200 200 rectfill showpage "
                          "0 0 0 setrgbcolor 100 100 200 200 rectfill showpage "});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

  Child program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program));
  std::map<std::string, std::string> documents;
  auto drop = [&](const std::string& folder, const std::string& name) {
    documents[name] = Document(name);
    WriteFile(folder + "/" + name, documents[name]);
  };
  drop(sepIn, "s-1 \"q\".ps");
  drop(balIn, "-b $(x) 'q'.ps");
  drop(nameIn, "receipt\\1.ps");
  drop(nameIn, "letter.ps");
  fs::copy_file(mixed, colIn + "/mixed.pdf");
  const std::set<std::string> expectedMoved = {"s-1 \"q\".ps", "-b $(x) 'q'.ps", "receipt\\1.ps", "letter.ps",
                                               "mixed.pdf"};
  EXPECT_TRUE(WaitUntil([&] { return NamesIn(printed) == expectedMoved; }, kPrintLimit))
      << Listed(NamesIn(printed)) << Log("error.log");
  auto state = [&] {
    std::string jobs;
    for (const std::string& job : cups_.Listener().Jobs()) jobs += "rawq: " + job.substr(0, 40) + "\n";
    for (const std::string& job : second.Jobs()) jobs += "qb: " + job.substr(0, 40) + "\n";
    for (const std::string& job : third.Jobs()) jobs += "qc: " + job.substr(0, 40) + "\n";
    return jobs + cups_.RunTool({"lpstat", "-l", "-o"}).output + cups_.RunTool({"lpstat", "-p"}).output +
           "print.log:\n" + Log("print.log") + "error.log:\n" + Log("error.log") + "tkv.log:\n" + Log("tkv.log");
  };
  ASSERT_TRUE(cups_.Listener().WaitForJobs(4, 60s)) << state();
  ASSERT_TRUE(second.WaitForJobs(1, 60s)) << state();
  ASSERT_TRUE(third.WaitForJobs(2, 60s)) << state();
  std::this_thread::sleep_for(6s);  // more passes: nothing prints twice

  auto pageCount = [](const std::string& bytes) {
    if (bytes.rfind("%PDF", 0) != 0) return -1;
    QPDF pdf;
    pdf.processMemoryFile("job", bytes.data(), bytes.size());
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
  };
  // The profile's printer: the separator page, then its batch; the folder
  // without a matching name; the black-and-white part of the PDF.
  std::multiset<std::string> first;
  int bwPages = 0;
  for (const std::string& job : cups_.Listener().Jobs()) {
    if (job.rfind("%PDF", 0) == 0) {
      bwPages += pageCount(job);
      first.insert("<pdf part>");
    } else {
      first.insert(job);
    }
  }
  EXPECT_EQ(first, (std::multiset<std::string>{"page before the batch\n", documents["s-1 \"q\".ps"],
                                                documents["letter.ps"], "<pdf part>"}));
  EXPECT_EQ(bwPages, 2);
  const auto jobs = cups_.Listener().Jobs();
  const auto pagePos = std::find(jobs.begin(), jobs.end(), "page before the batch\n");
  EXPECT_LT(pagePos - jobs.begin(), std::find(jobs.begin(), jobs.end(), documents["s-1 \"q\".ps"]) - jobs.begin());
  // The stopped queue held its limit: the balanced file went on to the next.
  EXPECT_EQ(second.Jobs(), std::vector<std::string>{documents["-b $(x) 'q'.ps"]});
  ToolResult waiting = cups_.RunTool({"lpstat", "-o", "stopq"});
  EXPECT_EQ(Count(waiting.output, "stopq-"), 1) << waiting.output;
  // The colour page, and the name the file-name profile sends on.
  std::multiset<std::string> thirdJobs;
  for (const std::string& job : third.Jobs()) {
    if (job.rfind("%PDF", 0) == 0) {
      EXPECT_EQ(pageCount(job), 1);
      thirdJobs.insert("<pdf part>");
    } else {
      thirdJobs.insert(job);
    }
  }
  EXPECT_EQ(thirdJobs, (std::multiset<std::string>{documents["receipt\\1.ps"], "<pdf part>"}));
  StopInOrder(program);
}

INSTANTIATE_TEST_SUITE_P(Modes, MonitorEntryProfileOptions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MonitorWorkers" : "OneProcess"; });
