/*
 * Works out where a logged file went by reading the profiles in setup.ini. Each line is cut at its
 * semicolons, its third field has the %NAME% references expanded, and the file's bare name is then
 * tried in the target folders read so far. The first copy that opens for reading ends the search.
 */
#include "logs/log_locate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace tkr {

namespace {

bool Readable(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

// True when `folder` is `path`'s folder or one above it.
bool InFolder(const std::string& path, std::string folder) {
  while (!folder.empty() && IsSep(folder.back())) folder.pop_back();
  // With the folder "/in", the path "/inbox/a.pdf" passes this prefix test but fails the next one,
  // as the character after the prefix is 'b'. An empty folder matches no path, so nothing is tried
  // before a MONITORPATH has been read.
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return IsSep(path[folder.size()]);
}

std::string Joined(std::string folder, const std::string& name) {
  while (!folder.empty() && IsSep(folder.back())) folder.pop_back();
  return folder + "/" + name;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : line) {
    if (c == ';') {
      parts.push_back(part);
      part.clear();
    } else if (c != '\r' && c != '\n') {
      part += c;
    }
  }
  // Pushed even when empty, so parts[0] exists for a blank line too.
  parts.push_back(part);
  return parts;
}

}  // namespace

std::string ExpandPercentVariables(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    // An empty or unknown name puts out just this '%' and moves on one character, so "%%HOME%"
    // gives a '%' and then the value of HOME.
    if (end != std::string::npos && end > i + 1) {
      if (const char* value = std::getenv(text.substr(i + 1, end - i - 1).c_str())) {
        out += value;
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string LocateMovedFile(const std::string& settingsFolder, const std::string& path) {
  std::ifstream in(settingsFolder + "setup.ini", std::ios::binary);
  if (!in) return {};
  std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string monitored, moveTo, onError, line;
  while (std::getline(in, line)) {
    std::vector<std::string> parts = Split(line);
    std::string value = parts.size() > 2 ? ExpandPercentVariables(parts[2]) : std::string();
    if (parts[0] == "MONITORPATH") monitored = value;
    else if (parts[0] == "MONMOVETODIR") moveTo = value;
    else if (parts[0] == "MONMOVETODIRERROR") onError = value;
    else continue;
    if (!InFolder(path, monitored)) continue;
    if (!moveTo.empty() && Readable(Joined(moveTo, name))) return Joined(moveTo, name);
    if (!onError.empty() && Readable(Joined(onError, name))) return Joined(onError, name);
  }
  return {};
}

}  // namespace tkr
