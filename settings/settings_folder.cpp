/*
 * Picks the settings folder at start-up and keeps a record of it for later runs.
 * ReadSettingsFolderOption turns the command line into the option text for Choose, which creates
 * the folder and passes it to SettingsFilesCopy. That method keeps the folder if a log or ini file
 * can be opened there for appending, and otherwise turns to the private fallback folder and copies
 * the settings into it. In Choose and SettingsFilesCopy an empty path means the working folder. In
 * service mode LastFolderFallback takes the recorded folder into g_SettingsPath before the monitor
 * settings are loaded again.
 */
#include "settings/settings_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/mode_flags.h"
#include "core/text.h"
#include "core/support_trace.h"
#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"
#include "platform/registry/registry_store.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

std::string CurrentFolder() {
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  // Callers append file names directly, so even the failure value has to end in a separator.
  return ec ? std::string("./") : paths::WithTrailingSeparator(cwd);
}

// "a+b": opens (creating when missing) for appending, then closes.
bool CanAppend(const std::string& path) {
  // O_CREAT means that a successful probe leaves an empty file behind when there was none;
  // O_APPEND leaves existing content alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CanRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The folder must be empty or end in a separator, because the probe name is appended as it is. A
// file that exists but cannot be opened for reading does not count.
bool AnyProbeFile(const std::string& folder) {
  for (std::string_view probe : SettingsProbeFiles())
    if (CanRead(folder + std::string(probe))) return true;
  return false;
}

// Copies file by file and never stops early: a missing or unreadable source is skipped, and a
// failed write is only traced. An entry may change its name on the way from source to target.
void CopySettingsSet(const std::string& from, const std::string& to) {
  for (const auto& entry : SettingsFileList()) {
    std::string bytes;
    std::string source = from + std::string(entry.source);
    struct stat st {};
    // stat follows links, so a link to a regular file is copied as its content, while folders,
    // pipes and devices are passed over before anything tries to read them.
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!ReadWholeFile(source, bytes)) continue;
    WriteResult w = WriteFileAtomic(to + std::string(entry.target), bytes, 0600);
    if (!w) SupportTrace("SettingsFilesCopy: " + w.error + "\r\n");
  }
}

}  // namespace

std::string ReadSettingsFolderOption(const std::vector<std::string>& tokens) {
  std::string option;
  for (const std::string& token : tokens) {
    if (token.size() < 2 || token[0] != '-' || token[1] != 'V') continue;
    std::string folder;
    for (char c : std::string_view(token).substr(2))
      if (c != '"') folder.push_back(c);
    // The "yes:" prefix keeps a bare "-V" apart from no option at all: "yes:" leads Choose to the
    // working folder, "" to the default folder. The quotes are gone before the trim, so blanks
    // just inside a closing quote are cut too.
    option = "yes:" + paths::TrimTrailingBlanks(folder);
  }
  return option;
}

std::string FallbackSettingsFolder(std::string& whyRefused) {
  // In the user's data folder, not the runtime folder: the settings kept here
  // must outlive a logout.
  std::string base = paths::UserDataFolder();
  // An empty reason means success. The base is checked first, so nothing is created below a folder
  // that was refused.
  whyRefused = paths::EnsurePrivateFolder(base);
  if (!whyRefused.empty()) return {};
  std::string folder = base + "/TKRFiles";
  whyRefused = paths::EnsurePrivateFolder(folder);
  if (!whyRefused.empty()) return {};
  return folder + "/";
}

// Translates the access bits into access() modes and asks for all of them at once; 0xC0000000, for
// example, becomes R_OK | W_OK. A mask with none of the four bits only asks whether the path
// exists.
bool HasFolderWriteAccess(const std::string& path, unsigned accessMask) {
  int mode = 0;
  if (accessMask & 0x40000000u) mode |= W_OK;
  if (accessMask & 0x80000000u) mode |= R_OK;
  if (accessMask & 0x20000000u) mode |= X_OK;
  if (accessMask & 0x10000000u) mode |= R_OK | W_OK | X_OK;
  if (mode == 0) mode = F_OK;
  // AT_EACCESS tests the effective user, the one a later open() is judged by, instead of the real
  // user.
  return ::faccessat(AT_FDCWD, path.empty() ? "." : path.c_str(), mode, AT_EACCESS) == 0;
}

void GetShellFolder(std::string_view valueName, std::string& folder) {
  registry::RegistryStore store;
  for (const auto& v : store.Values(registry::Hive::CurrentUser,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")) {
    // The name must match exactly. An empty value is ignored, so the caller's folder survives it.
    if (v.name == valueName && !v.data.empty()) folder = v.data;
  }
}

std::string SettingsFolderChoice::Choose(const std::string& option) {
  std::string folder;
  if (option.rfind("yes:", 0) != 0) {
    folder = DefaultSettingsFolder();
  } else {
    // "\" alone (or nothing) means the working folder, never the root.
    folder = paths::NormalizeFolderOption(std::string_view(option).substr(4));
    if (!folder.empty()) folder = paths::WithTrailingSeparator(folder);
  }
  if (!folder.empty()) {
    bool named = option.rfind("yes:", 0) == 0;
    // Set before the folder is known to be writable; SettingsFilesCopy overwrites it if the
    // fallback is taken.
    if (named) writableFolder = folder;
    std::error_code ec;
    // A failure is only traced here, because the write test in SettingsFilesCopy then decides what
    // folder is used.
    bool made = fs::create_directories(folder, ec);
    // The default folder holds the user's settings and logs: only the user
    // may look into it.
    if (made && !named) ::chmod(folder.c_str(), 0700);
    if (ec) SupportTrace("Can't create the settings folder " + folder + ": " + ec.message() + "\r\n");
  }
  return SettingsFilesCopy(folder);
}

std::string SettingsFolderChoice::SettingsFilesCopy(const std::string& candidate) {
  // The settings files are replaced through a temporary file beside them, so
  // the folder itself must take new files.
  bool folderWritable = HasFolderWriteAccess(candidate.empty() ? "." : candidate);
  // One file that opens is enough. The second try covers a print.log that cannot be appended to,
  // for instance one owned by another user, in a folder that is otherwise usable.
  if (folderWritable && CanAppend(candidate + "print.log")) return candidate;
  if (folderWritable && CanAppend(candidate + "misc.ini")) return candidate;

  bool probeFound = AnyProbeFile(candidate);
  std::string why;
  std::string fallback = FallbackSettingsFolder(why);
  if (fallback.empty()) {
    SupportTrace("SettingsFilesCopy: fallback folder refused: " + why + "\r\n");
    return candidate;
  }
  writableFolder = fallback;
  if (probeFound) {
    // An empty candidate is spelled out as the working folder. The working folder is searched
    // separately only when the candidate held no probe file.
    CopySettingsSet(candidate.empty() ? CurrentFolder() : candidate, fallback);
  } else if (AnyProbeFile(CurrentFolder())) {
    CopySettingsSet(CurrentFolder(), fallback);
  }
  return fallback;
}

void SettingsFolderChoice::GetWritePermissionsSituation() {
  SupportTrace("GetWritePermissionsSituation()\r\n");
  std::string cwd = CurrentFolder();
  if (HasFolderWriteAccess(cwd)) return;
  std::string local;
  GetShellFolder("Local AppData", local);
  if (!local.empty()) {
    writableFolder = local;
    SupportTrace("GetWritePermissionsSituation() Local AppData: " + local + "\r\n");
    std::error_code ec;
    fs::create_directories(paths::Join(local, "VirtualStore"), ec);
    if (HasFolderWriteAccess(cwd)) return;
  }
  std::string why;
  std::string fallback = FallbackSettingsFolder(why);
  if (fallback.empty()) {
    SupportTrace("GetWritePermissionsSituation() fallback folder refused: " + why + "\r\n");
    return;
  }
  // The fallback ends in "/", which is cut here; SettingsFilesCopy stores the same folder with the
  // separator kept. The empty case has returned above, so the length cannot wrap.
  writableFolder = fallback.substr(0, fallback.size() - 1);
  SupportTrace("GetWritePermissionsSituation() Get Temp: " + writableFolder + "\r\n");
}

std::string LastSettingsFilePath() { return paths::UserDataFolder() + "/tkr_location"; }

std::string GetLastSettingsPath() {
  std::string result;
  std::string path = LastSettingsFilePath();
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) SupportTrace("GetLastSettingsPath: " + path + " is a link, not read\r\n");
  } else {
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read afterwards.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      SupportTrace("GetLastSettingsPath: " + path + " does not belong to this user, not read\r\n");
    } else {
      std::string bytes;
      // Reading stops once 1 MiB is held. The size is tested before a piece is added, so the text
      // can pass the limit by at most 4095 bytes.
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0 && bytes.size() < (1u << 20)) bytes.append(buf, static_cast<std::size_t>(n));
      std::size_t start = 0;
      while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        std::string line = bytes.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // Later lines overwrite earlier ones, so the last "CONFIG;" line counts. A last line
        // without a newline is still taken.
        if (line.rfind("CONFIG;", 0) == 0) result = line.substr(7);
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    }
    ::close(fd);
  }
  SupportTrace("GetLastSettingsPath CONFIG: " + result + "\r\n");
  return result;
}

void SetLastSettingsPath(std::string folder) {
  if (g_ServiceMode) return;
  // "" and a lone separator both stand for the working folder.
  if (folder.empty() || folder == "\\" || folder == "/") folder = CurrentFolder();
  // GetLastSettingsPath reads line by line, so the folder has to stay on a single line.
  folder = OneLine(folder, ' ');
  if (!paths::EnsurePrivateFolder(paths::UserDataFolder()).empty()) return;
  if (!WriteFileAtomic(LastSettingsFilePath(), "CONFIG;" + folder + "\r\n", 0600)) return;
  SupportTrace("SetLastSettingsPath CONFIG: " + folder + "\r\n");
}

int LastFolderFallback(const std::function<int()>& loadMonitorSettings) {
  if (!g_ServiceMode) return 0;
  // No folder recorded (nor "\\" or "/" alone, never taken as the root): the
  // service keeps the folder it started with, rather than writing its
  // settings and logs into whatever folder it runs in.
  std::string folder = paths::NormalizeFolderOption(GetLastSettingsPath());
  if (folder.empty()) return 0;
  // The path must be set before the callback runs, so that the callback sees the new folder. It
  // stays set even when nothing is loaded.
  g_SettingsPath = paths::WithTrailingSeparator(folder);
  int loaded = loadMonitorSettings ? loadMonitorSettings() : 0;
  if (loaded == 0) SupportTrace("No monitor settings loaded. check setup & permissions\r\n");
  return loaded;
}

}  // namespace tkr
