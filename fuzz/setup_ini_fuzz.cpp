// Feeds arbitrary bytes to the monitor settings file reader, through a file
// as the program reads it. Whatever it reads stays inside the tables.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "monitor/profiles/monitor_setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/tkr-fuzz-setup-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(name);
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  tkr::MonitorSetup setup;
  setup.settingsFile = path;
  tkr::monitor::MonitorSetupFile file(setup);
  file.AllocMonitorProfiles();
  int loaded = file.LoadSetupIni();
  if (loaded < -2 || setup.lastProfile >= tkr::monitor::kMaxMonitorProfiles) __builtin_trap();
  if (setup.scheduleCount < 0 || setup.scheduleCount > tkr::kMaxScheduleEntries) __builtin_trap();
  if (setup.monitorThreads < 1 || setup.monitorThreads > 32) __builtin_trap();
  return 0;
}
