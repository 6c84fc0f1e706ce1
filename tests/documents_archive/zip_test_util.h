#pragma once
// Helpers for the zip tests: running the outside zip tools and Python's
// zipfile, and patching archive bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace tkr::test {

struct CommandResult {
  int exitCode = -1;
  std::string output;
};

// Runs a shell command line (test-made paths only) and collects its output.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs a Python script with Debian's python3 (its zipfile module).
inline CommandResult RunPython(const std::string& folder, const std::string& script) {
  std::string path = folder + "/script.py";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(script.data(), 1, script.size(), f);
  fclose(f);
  return RunCommand("/usr/bin/python3 '" + path + "'");
}

inline uint32_t Get32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8) |
         (static_cast<uint8_t>(s[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24);
}
inline void Set16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Set32(std::string& s, size_t at, uint32_t v) {
  Set16(s, at, v & 0xFFFF);
  Set16(s, at + 2, v >> 16);
}
inline size_t EndRecord(const std::string& zip) { return zip.rfind(std::string("PK\x05\x06", 4)); }
inline size_t CentralHeader(const std::string& zip, size_t from = 0) {
  return zip.find(std::string("PK\x01\x02", 4), from);
}

// Every path below `root`, relative, for "nothing appeared outside" checks.
inline std::set<std::string> TreeBelow(const std::string& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    out.insert(std::filesystem::relative(it->path(), root).string());
  }
  return out;
}

}  // namespace tkr::test
