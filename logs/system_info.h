#pragma once
// The facts about the machine that the debug trace and the support texts
// report: processors, memory, operating system, the Qt library in use.
//
// Every text is empty until Refresh fills it. On Linux they come from
// sysconf, /proc/cpuinfo, /proc/meminfo, /proc/self/status, uname and
// /etc/os-release; a source that cannot be read leaves its texts empty.
// Memory sizes are whole kilobytes followed by " KB".
#include <string>

namespace tkr {

class SystemInfo {
 public:
  // Fills every text (processor, then memory, then operating system).
  bool Refresh();
  // The memory texts alone, from a meminfo file (the system's by default).
  void RefreshMemory(const char* meminfoPath = "/proc/meminfo");
  // The program needs no newer system than the one it runs on: always true.
  static bool IsWindowsXPOrLater() { return true; }
  // A 32-bit build running on a 64-bit kernel.
  static bool IsWow64();

  std::string processors;         // number of processors online
  std::string processorLevel;     // machine and CPU family, e.g. "x86_64 family 6"
  std::string cpuManufacturer;    // vendor, e.g. "GenuineIntel"
  std::string cpuSpeed;           // "%d MHz"
  std::string memoryUsed;         // resident memory of this process
  std::string totalPhysical;
  std::string physicalAvailable;
  std::string totalVirtual;       // physical memory plus swap
  std::string virtualAvailable;   // available memory plus free swap
  std::string totalPageFile;      // swap
  std::string pageFileAvailable;  // free swap
  std::string memoryLoad;         // "%d Percent" of physical memory in use
  std::string operatingSystem;    // the distribution's name, else the kernel's
  std::string osVersion;          // kernel name and release
  std::string servicePack;        // none on Linux: empty
  std::string build;              // the kernel's build text
  std::string qtVersion;          // the Qt library the process runs with
  bool is64Bit = false;           // the machine is 64-bit
};

}  // namespace tkr
