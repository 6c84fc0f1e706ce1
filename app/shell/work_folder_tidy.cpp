#include "app/shell/work_folder_tidy.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/email_addon_wiring.h"
#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/locks/busy_flag.h"
#include "printengine/merge/print_as_one.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/pass/separator_pages.h"

namespace tkr {

namespace {

namespace fs = std::filesystem;

bool IsWorker() { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; }

// The work folder, "" when it cannot be used (then nothing was put there).
std::string WorkFolder() {
  try {
    return paths::PrivateWorkFolder();
  } catch (const std::exception&) {
    return {};
  }
}

void Trace(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

// A mail folder and what is in it; links inside are removed, never followed.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) Trace("Can't remove " + path + ": " + ec.message());
}

bool Ended(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The mail folders ("mail.<pid>") of processes that have ended.
void RemoveStaleMailFolders(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || name.size() - dot - 1 < 1 || name.size() - dot - 1 > 9) continue;
    const std::string digits = name.substr(dot + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const long pid = std::stol(digits);
    if (name != MailFolderName(pid)) continue;
    if (pid != ::getpid() && Ended(pid)) stale.push_back(folder + name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) RemoveTree(path);
}

// The instance sockets ("<pid>.sock") of processes that have ended.
void RemoveStaleSockets(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 9 || name.substr(dot) != ".sock") continue;
    const std::string digits = name.substr(0, dot);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (Ended(std::stol(digits))) stale.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) ::unlink(path.c_str());
}

void RemoveWhatEndedProcessesLeft(const std::string& folder) {
  RemoveStaleSeparatorCopies(folder);
  RemoveStalePassFiles(folder);
  RemoveStaleMergedFiles(folder);
  RemoveStaleMailFolders(folder);
  RemoveStaleSockets(folder + "instances");
  // The flags a process held when it was killed.
  BusyFlag::RemoveUnusedLockFiles();
}

}  // namespace

void TidyAfterPrintRun(MainDialog& window, bool workersDone) {
  RemoveSeparatorSettingsCopy();
  // A worker may still be printing a merged file: the process's end takes it.
  if (!workersDone) return;
  const std::string folder = WorkFolder();
  if (folder.empty()) return;
  const std::vector<std::string> removed = RemoveOwnMergedFiles(folder);
  if (removed.empty() || !window.m_pFileList) return;
  ColorListCtrl& list = *window.m_pFileList;
  for (int row = list.GetItemCount() - 1; row >= 0; --row) {
    const std::string file = list.GetItemText(row, col::kFilename);
    if (std::find(removed.begin(), removed.end(), file) != removed.end()) list.DeleteItem(row);
  }
  Trace("Removed " + std::to_string(removed.size()) + " merged file(s) the run did not print");
}

void TidyWorkFolderAtStart() {
  if (IsWorker()) return;
  const std::string folder = WorkFolder();
  if (folder.empty()) return;
  RemoveWhatEndedProcessesLeft(folder);
  ForgetMonitorSeparatorProfile();
}

void TidyWorkFolderAtExit() {
  const std::string folder = WorkFolder();
  if (folder.empty()) return;
  RemoveSeparatorSettingsCopy();
  RemoveOwnMergedFiles(folder);
  RemoveTree(folder + MailFolderName(::getpid()));
  if (!IsWorker()) {
    // The workers of this program have ended by now; one that was stopped
    // from outside could not take its files away itself.
    RemoveWhatEndedProcessesLeft(folder);
    ForgetMonitorSeparatorProfile();
  }
  // Only when empty: a process still running keeps its flags and its socket,
  // and one that starts makes the folder again.
  for (const char* sub : {"locks", "instances"}) ::rmdir((folder + sub).c_str());
}

}  // namespace tkr
