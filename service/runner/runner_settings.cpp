/*
 * Derives the runner's settings and log paths from its own path, checks who owns and may write
 * those files, and turns the settings text into runner and child settings. LoadTrustedProfile runs
 * the path checks before it opens anything, then repeats the ownership test on the open file; a
 * refusal produces an empty profile, so the readers below fall back to their defaults.
 * SplitCommandLineText works on its own, cutting a command line into arguments.
 */
#include "service/runner/runner_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/numbers.h"
#include "platform/secrets/secrets.h"

namespace tkr::service {

RunnerPaths DerivePaths(const std::string& ownPath) {
  RunnerPaths p;
  p.ownPath = ownPath;
  if (ownPath.size() <= 4) {
    p.settingsPath = "TKVNTService.ini";
    p.logPath = "TKVNTService.log";
    return p;
  }
  std::string base = ownPath;
  auto slash = base.rfind('/');
  auto dot = base.rfind('.');
  // Only a four-character ending in the file name itself is dropped: "/opt/a.b/run.exe" gives
  // "/opt/a.b/run.ini", while "/opt/a.b/run" keeps its dot and gives "/opt/a.b/run.ini" too.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && base.size() - dot == 4)
    base.resize(dot);
  p.settingsPath = base + ".ini";
  p.logPath = base + ".log";
  return p;
}

RunnerSettings ReadRunnerSettings(const std::string& settingsPath) {
  return ReadRunnerSettings(ProfileFile::Load(settingsPath));
}

RunnerSettings ReadRunnerSettings(const ProfileFile& profile) {
  RunnerSettings s;
  s.serviceName = profile.Get("Settings", "ServiceName", "TKVNTService");
  // A negative count becomes 0 and a large one kMaxChildren, so the number of children stays in
  // range whatever the file says.
  s.procCount = std::clamp(ToInt(profile.Get("Settings", "ProcCount")), 0, kMaxChildren);
  s.accountName = profile.Get("Settings", "AccountUsername");
  std::string stored = profile.Get("Settings", "AccountPassword");
  if (!stored.empty()) {
    secrets::SecretResult r = secrets::UnprotectSecret(stored);
    if (r) {
      s.accountPassword = r.value;
      secrets::RememberSecret(r.value);
    } else {
      // A password that cannot be decoded does not stop the reading; the reason travels with the
      // other settings for the caller to report.
      s.passwordError = r.error;
    }
  }
  return s;
}

std::string ChildSection(int index) { return "Process" + std::to_string(index); }

ChildSettings ReadChildSettings(const ProfileFile& profile, int index) {
  const std::string section = ChildSection(index);
  ChildSettings c;
  c.commandLine = profile.Get(section, "CommandLine");
  c.workingDir = profile.Get(section, "WorkingDir");
  c.userInterface = IsYes(profile.Get(section, "UserInterface", "N"));
  c.pauseStartMs = ToInt(profile.Get(section, "PauseStart", "100"));
  c.pauseEndMs = ToInt(profile.Get(section, "PauseEnd", "100"));
  c.restart = IsYes(profile.Get(section, "Restart", "No"));
  return c;
}

// Splits at blanks outside quotes. A quote that is never closed runs to the end of the text, so
// the rest becomes one last argument.
std::vector<std::string> SplitCommandLineText(std::string_view text) {
  std::vector<std::string> out;
  std::string token;
  bool inToken = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') ++n, ++i;
      if (i < text.size() && text[i] == '"') {
        // Backslashes are halved only before a quote: two give one backslash and the quote
        // switches quoting, three give one backslash and a literal quote. Elsewhere, as in C:\dir,
        // they stay as written.
        token.append(n / 2, '\\');
        if (n % 2) {
          token += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        token.append(n, '\\');
        // The inner loop has already moved past the backslashes, so this step back keeps the for
        // loop from skipping the next character.
        --i;
      }
      inToken = true;
    } else if (c == '"') {
      quoted = !quoted;
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // inToken, not the token's length, decides here, so a pair of quotes with nothing between
      // them still yields an empty argument.
      if (inToken) out.push_back(std::move(token));
      token.clear();
      inToken = false;
    } else {
      token += c;
      inToken = true;
    }
  }
  if (inToken) out.push_back(std::move(token));
  return out;
}

namespace {

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "" when `st` (of `what`) belongs to root or this account and only its owner
// may write it.
std::string TrustProblem(const struct stat& st, const std::string& what) {
  const uid_t me = ::geteuid();
  // Under root both comparisons mean uid 0, so a file owned by an ordinary account is refused even
  // if that account is the one the programs will run as.
  if (st.st_uid != 0 && st.st_uid != me)
    return what + " belongs to another user (uid " + std::to_string(st.st_uid) + ")" +
           (me == 0 ? ", not to root" : "");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return what + " may be changed by others than its owner";
  return "";
}

// Folders are checked through links, so the target's owner and mode count; with followLinks false
// a link is itself refused.
std::string CheckPath(const std::string& path, const std::string& what, bool followLinks) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    return what + " cannot be checked: " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return what + " is a symbolic link";
  return TrustProblem(st, what);
}

}  // namespace

std::string CheckRunnerFilesTrusted(const RunnerPaths& paths) {
  const std::string settingsFolder = FolderOf(paths.settingsPath);
  std::string problem;
  if (!paths.ownPath.empty() && paths.ownPath.front() == '/') {
    problem = CheckPath(paths.ownPath, "the service runner '" + paths.ownPath + "'", false);
    // The runner's folder gets its own check only when it differs from the settings folder, which
    // is checked below in either case.
    if (problem.empty() && FolderOf(paths.ownPath) != settingsFolder)
      problem = CheckPath(FolderOf(paths.ownPath), "its folder '" + FolderOf(paths.ownPath) + "'", true);
  }
  if (problem.empty()) problem = CheckPath(settingsFolder, "the folder '" + settingsFolder + "'", true);
  if (!problem.empty()) return problem;
  struct stat st {};
  if (::lstat(paths.settingsPath.c_str(), &st) != 0)
    return errno == ENOENT ? "" : "the settings file cannot be checked: " + std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return "the settings file is a symbolic link";
  return TrustProblem(st, "the settings file");
}

// `refused` is non-empty only when a check failed; a file that merely cannot be opened is told by
// the profile's ReadError instead.
ProfileFile LoadTrustedProfile(const RunnerPaths& paths, std::string& refused) {
  refused = CheckRunnerFilesTrusted(paths);
  if (!refused.empty()) return ProfileFile::Parse("");
  // Opened without following a link and checked again through the open file,
  // so the file read is the file checked.
  int fd = ::open(paths.settingsPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return ProfileFile::Unreadable(std::strerror(errno));
  struct stat st {};
  // Anything but a regular file, such as a pipe or a folder, is refused before the first read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refused = "the settings file is not a regular file";
  } else {
    refused = TrustProblem(st, "the settings file");
  }
  std::string bytes;
  if (refused.empty()) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return ProfileFile::Parse(refused.empty() ? bytes : "");
}

}  // namespace tkr::service
