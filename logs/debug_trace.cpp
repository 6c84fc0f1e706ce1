/*
 * Turns a process's trace on and off and builds the text of its header. One descriptor, guarded by
 * a mutex, is the shared state: StartDebugTrace opens the file, stores the descriptor, and only
 * then hands WriteTraceLine to SetSupportTrace, so the header goes out through the same path as
 * later lines. StopDebugTrace undoes this in the opposite sense, taking the descriptor away before
 * closing it. The system facts and the command line are plain string builders.
 */
#include "logs/debug_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <iterator>
#include <mutex>

#include "core/mode_flags.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "platform/core/atomic_file.h"
#include "platform/core/input_file.h"

namespace tkr {

namespace {

constexpr std::string_view kMainTrace = "debug.txt";
constexpr std::string_view kPrintWorkerTrace = "debug-thread.txt";
constexpr std::string_view kMonitorWorkerTrace = "debug-mon.txt";

// The open trace file. Lines may come from the PDF print thread and the
// network-log thread as well, so the descriptor is read under the lock.
std::mutex g_traceFileMutex;
// -1 means the trace is off. The descriptor and the path change together under the mutex.
int g_traceFd = -1;
std::string g_tracePath;

// The write happens inside the lock, so StopDebugTrace cannot close the descriptor halfway through
// a line. A line that arrives after the stop is dropped.
void WriteTraceLine(const std::string& line) {
  std::lock_guard lock(g_traceFileMutex);
  if (g_traceFd >= 0) WriteAll(g_traceFd, line);
}

}  // namespace

TraceProcessKind CurrentTraceProcessKind() {
  // The print worker flag wins if both flags are set.
  if (g_PrintWorkerMode) return TraceProcessKind::PrintWorker;
  if (g_MonitorWorkerMode) return TraceProcessKind::MonitorWorker;
  return TraceProcessKind::Main;
}

std::string_view TraceFileName(TraceProcessKind kind) {
  switch (kind) {
    case TraceProcessKind::PrintWorker: return kPrintWorkerTrace;
    case TraceProcessKind::MonitorWorker: return kMonitorWorkerTrace;
    case TraceProcessKind::Main: break;
  }
  return kMainTrace;
}

void StartDebugTrace(const TraceStartInfo& info, TraceProcessKind kind) {
  StopDebugTrace();
  const bool main = kind == TraceProcessKind::Main;
  if (main) {
    // A new main trace starts a new story: the workers' old lines go too.
    ::unlink(SettingsFile(kPrintWorkerTrace).c_str());
    ::unlink(SettingsFile(kMonitorWorkerTrace).c_str());
  }
  std::string path = SettingsFile(TraceFileName(kind));
  // Only the main process truncates. Workers share a file, and O_APPEND puts each write at the
  // current end. With O_NOFOLLOW a symbolic link at this path makes the open fail, which leaves
  // the trace off.
  int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | (main ? O_WRONLY | O_TRUNC : O_WRONLY | O_APPEND);
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return;  // the trace stays off; nothing is reported
  {
    std::lock_guard lock(g_traceFileMutex);
    g_traceFd = fd;
    g_tracePath = path;
  }
  SetSupportTrace(WriteTraceLine);

  SupportTrace("Started Application version: " + info.version + "\r\n");
  SystemInfo facts;
  // Called for its side effect: with the trace on it writes the block itself, so the returned text
  // is not needed.
  GetSystemInfoText(facts, info.version);
  SupportTrace("Command line: " + info.commandLine + ", args: " + std::to_string(info.arguments.size()) + "\r\n");
  for (std::size_t i = 0; i < info.arguments.size(); ++i)
    SupportTrace("argc: " + std::to_string(i) + ", argv: " + info.arguments[i] + "\r\n");
}

void StopDebugTrace() {
  int fd;
  {
    std::lock_guard lock(g_traceFileMutex);
    // Once the descriptor is swapped for -1 under the lock, no writer can pick it up, so the close
    // can run outside the lock. A second stop finds -1 and returns.
    fd = g_traceFd;
    g_traceFd = -1;
    g_tracePath.clear();
  }
  if (fd < 0) return;
  SetSupportTrace(nullptr);
  ::close(fd);
}

bool DebugTraceOn() {
  std::lock_guard lock(g_traceFileMutex);
  return g_traceFd >= 0;
}

std::string DebugTracePath() {
  std::lock_guard lock(g_traceFileMutex);
  return g_tracePath;
}

std::string SystemInfoBlock(const SystemInfo& info, std::string_view version) {
  const std::pair<const char*, std::string> lines[] = {
      {"Product Version", std::string(version)},
      {"Processors", info.processors},
      {"Processor Level", info.processorLevel},
      {"CPU Manufacturer", info.cpuManufacturer},
      {"CPU Speed", info.cpuSpeed},
      {"Application Memory Used", info.memoryUsed},
      {"Total Physical Memory", info.totalPhysical},
      {"Physical Memory Available", info.physicalAvailable},
      {"Total Virtual Memory", info.totalVirtual},
      {"Operating System", info.operatingSystem},
      {"OS Version", info.osVersion + (info.is64Bit ? " 64bit" : " 32bit")},
      {"Service Pack", info.servicePack},
      {"Build", info.build},
      {"Qt Version", info.qtVersion},
  };
  std::string block = "Tarnwick Rovadididi 32bit\r\n";
  bool first = true;
  for (const auto& [label, value] : lines) {
    // The separator goes before each line but the first, so the block ends without CR LF and
    // GetSystemInfoText adds one when tracing.
    if (!first) block += "\r\n";
    first = false;
    block += std::string(label) + " : " + value;
  }
  return block;
}

std::string GetSystemInfoText(SystemInfo& info, std::string_view version) {
  info.Refresh();
  std::string block = SystemInfoBlock(info, version);
  if (SupportTraceOn()) {
    SupportTrace(block + "\r\n");
    SupportTrace("Working vPath: " + g_SettingsPath + "\r\n\r\n");
  }
  return block;
}

std::string ProcessCommandLine() {
  InputFile in("/proc/self/cmdline");
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (raw.empty()) return {};
  // Only one NUL is dropped, so an empty last argument survives: "a", NUL, NUL becomes "a", NUL,
  // and the loop below yields a "".
  if (raw.back() == '\0') raw.pop_back();  // the terminator of the last argument
  std::string line;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = raw.find('\0', start);
    std::string arg = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (start > 0) line += ' ';
    line += arg.empty() || arg.find(' ') != std::string::npos ? "\"" + arg + "\"" : arg;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return line;
}

}  // namespace tkr
