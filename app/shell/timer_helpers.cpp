#include "app/shell/timer_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/core/ascii_case.h"
#include "core/mode_flags.h"
#include "app/shell/main_loop_host.h"
#include "app/shell/timer_dispatch.h"
#include "logs/log_writers.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "logs/log_append.h"
#include "platform/core/atomic_file.h"
#include "platform/core/file_facts.h"
#include "platform/secrets/secrets.h"
#include "platform/core/input_file.h"

namespace tkr {

namespace {

constexpr const char* kDebugSwitchFile = "debugstart.txt";
constexpr const char* kReloadMarker = "reload";
constexpr const char* kWordProcessor = "WINWORD.EXE";
constexpr int kHungAndEnded = 999;
// The path of a hang line starts at its 49th character.
constexpr std::size_t kHangPathColumn = 48;

// A file as the hang log keeps it: an address's password never reaches it.
std::string HangLogPath(const std::string& path) { return secrets::MaskAddressPasswords(path); }

// Written like every other log line: one that cannot be written is said
// once and shows in the run's exit code. The log has no busy flag of its own.
void AppendHangLine(const std::string& line) {
  LogAppend log;
  log.path = SettingsFile(kHangLogName);
  log.noFollow = true;
  AppendLogLine(log, line);
}

// Puts `file` back on the list as a file found by the monitor pass of
// `profile`, and prints it for that profile.
void PutBack(TimerDispatch& d, const std::string& file, int profile) {
  MainLoopHost& host = d.Host();
  host.InsertItemsIntoList(file, 1, host.MonitorProfileColumns(profile));
  d.View().monitorBalancedPrinters = host.MonitorProfileBalancedPrinters(profile);
  host.OnButtonPrintFromMon(profile);
}

}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return file;
}

bool isItAFile(const std::string& path) {
  // Opened for reading, and what was opened is a plain file: one open tells
  // both, which a folder scan asks for every file.
  if (path.empty()) return false;
  if (const FileFacts* held = FileFactsHold::For(path)) return held->fd >= 0 && held->regular;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return file;
}

bool FifteenMinuteDebugTick(MainLoopHost& host, MainLoopState& state) {
  std::string path = SettingsFile(kDebugSwitchFile);
  if (!FileExists(path)) return false;
  host.WriteAppLog("Debug start found");
  ::unlink(path.c_str());
  state.fifteenMinuteDebug = true;
  state.fifteenMinuteTicks = 0;
  host.StartDebugTrace();
  if (SupportTraceOn()) SupportTrace("******* Debug started for 15 mins\r\n");
  return true;
}

bool CheckReloadMarker(MainLoopHost& host) {
  std::string path = SettingsFile(kReloadMarker);
  if (!FileExists(path)) return false;
  host.WriteAppLog("Reload found");
  ::unlink(path.c_str());
  return true;
}

std::string FormatHangLine(std::time_t when, const std::string& path) {
  char head[64];
  std::snprintf(head, sizeof head, "%-22s\t%-20s\t%d\t", LogStamp(when).c_str(), kWordProcessor, kHungAndEnded);
  // The log is a text file of the old kind: its line ends are "\r\r\n".
  return head + HangLogPath(path) + "\r\r\n";
}

int CountHangLines(const std::string& logPath, const std::string& path) {
  InputFile in(logPath);
  if (!in) return 0;
  const std::string wanted = HangLogPath(path);
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The whole path field: a file whose name merely begins with this one is
    // another file.
    if (line.size() >= kHangPathColumn && line.compare(kHangPathColumn, std::string::npos, wanted) == 0) ++count;
  }
  return count;
}

void WordHangCheck(TimerDispatch& d) {
  const MainLoopView& v = d.View();
  MainLoopHost& host = d.Host();
  const std::string ext = AsciiLower(v.currentExt);
  if (ext != "doc" && ext != "docx") return;  // not a word-processor file: the timer goes on

  bool putBack = false;
  int result = host.CloseHungWordProcessor().value_or(0);
  if (result == kHungAndEnded && !v.currentFile.empty()) {
    host.SendNetworkLogLine("Detected Hang! Killed process for: " + v.currentFile);
    AppendHangLine(FormatHangLine(std::time(nullptr), v.currentFile));
    // Only the first hang of a file puts it back: a second one finds two lines.
    if (v.general.onErrorHangPrintOneMoreTime && CountHangLines(SettingsFile(kHangLogName), v.currentFile) == 1) {
      d.KillTimer(timer_id::kMonitorTick);
      const int profile = v.currentMonitorProfile;
      if (FileExists(v.currentFile)) {
        host.SendNetworkLogLine("Detected Hang! Reload file in: " + v.currentFile);
        PutBack(d, v.currentFile, profile);
        putBack = true;
      } else if (FileExists(v.lastMoveTarget)) {
        // The print pass already moved it: the moved copy goes back.
        PutBack(d, v.lastMoveTarget, profile);
        v.currentFile.clear();
        v.lastMoveTarget.clear();
        host.ForgetCurrentRowFile();
        putBack = true;
      }
      const bool worker = g_PrintWorkerMode || g_MonitorWorkerMode;
      if (!g_ConfigOnlyMode && v.monitor.monitor && !worker) {
        d.StartMonitorTimer(v.monitor.monitorSecs);
        d.StartMonitorCountdown(v.monitor.monitorSecs);
      }
    }
  }
  if (!putBack) d.KillTimer(timer_id::kWordHang);
}

}  // namespace tkr
