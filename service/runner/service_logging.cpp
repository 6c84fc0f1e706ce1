/*
 * Rewrites the settings file so its REGISTRY command lines take the network-logging form or go
 * back to the normal one. The bytes are split into lines, searched for REGISTRYLOG to see whether
 * a change is due, then joined again with the matching lines replaced and every line ended by
 * "\r\n".
 */
#include "service/runner/service_logging.h"

#include <string_view>
#include <vector>

#include "platform/core/atomic_file.h"

namespace tkr::service {

namespace {

// Splits at "\n" and drops trailing "\r". A final line end adds no empty line: "a\r\nb\r\n" gives
// "a" and "b".
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool Contains(const std::string& s, std::string_view what) { return s.find(what) != std::string::npos; }

}  // namespace

void SetServiceLogging(const std::string& settingsPath, bool on, ServiceLog& log) {
  std::string bytes;
  bool readable = ReadWholeFile(settingsPath, bytes);
  std::vector<std::string> lines;
  if (readable) {
    lines = Lines(bytes);
    bool any = false;
    for (const auto& l : lines) any = any || Contains(l, "REGISTRYLOG");
    if (on && any) return;
    if (!on && !lines.empty() && !any) return;
  }
  log.Write(on ? "Updating TKVNTService.ini for Network Logging\r\n"
               : "Updating TKVNTService.ini for NON Network Logging (Normal)\r\n");
  if (!readable) {
    log.Write("An error occured trying to change service file '" + settingsPath +
              "' - it cannot be read\r\n");
    return;
  }
  std::string out;
  for (const auto& l : lines) {
    // The whole line is replaced, not just the matched words. A line already reading REGISTRYLOG
    // matches too and keeps that form.
    if (on && Contains(l, "CommandLine = REGISTRY")) out += "CommandLine = REGISTRYLOG";
    else if (!on && Contains(l, "CommandLine = REGISTRYLOG")) out += "CommandLine = REGISTRY";
    else out += l;
    out += "\r\n";
  }
  WriteResult w = WriteFileAtomic(settingsPath, out, 0644);
  if (!w)
    log.Write("An error occured trying to change service file '" + settingsPath + "' - " + w.error + "\r\n");
}

}  // namespace tkr::service
