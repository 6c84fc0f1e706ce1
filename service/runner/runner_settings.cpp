#include "service/runner/runner_settings.h"

#include <sys/stat.h>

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
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && base.size() - dot == 4)
    base.resize(dot);
  p.settingsPath = base + ".ini";
  p.logPath = base + ".log";
  return p;
}

RunnerSettings ReadRunnerSettings(const std::string& settingsPath) {
  ProfileFile profile = ProfileFile::Load(settingsPath);
  RunnerSettings s;
  s.serviceName = profile.Get("Settings", "ServiceName", "TKVNTService");
  s.procCount = std::clamp(ToInt(profile.Get("Settings", "ProcCount")), 0, kMaxChildren);
  s.accountName = profile.Get("Settings", "AccountUsername");
  std::string stored = profile.Get("Settings", "AccountPassword");
  if (!stored.empty()) {
    secrets::SecretResult r = secrets::UnprotectSecret(stored);
    if (r) {
      s.accountPassword = r.value;
      secrets::RememberSecret(r.value);
    } else {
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
        token.append(n / 2, '\\');
        if (n % 2) {
          token += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        token.append(n, '\\');
        --i;
      }
      inToken = true;
    } else if (c == '"') {
      quoted = !quoted;
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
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

std::string CheckSettingsFileSafe(const std::string& settingsPath) {
  struct stat st {};
  if (::lstat(settingsPath.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  if (S_ISLNK(st.st_mode)) {
    if (::stat(settingsPath.c_str(), &st) != 0) return std::strerror(errno);
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "it may be changed by others than its owner";
  return "";
}

}  // namespace tkr::service
