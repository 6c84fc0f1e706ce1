/*
 * Collects facts about the machine from uname, sysconf and small text files, and formats them as
 * display strings. Refresh overwrites the texts from scratch, so it may be called again, and
 * leaves the memory part to RefreshMemory, which can also run alone. The helpers carry a missing
 * value along as an empty string or -1, and KbText turns -1 back into an empty text, so one
 * unreadable source does not stop the rest.
 */
#include "logs/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdlib>
#include <string_view>

#include "platform/core/input_file.h"

namespace tkr {

namespace {

std::string Trim(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

// The value of the first "key : value" (or "key: value") line of a /proc
// file whose key is `key`; "" when there is none.
std::string ProcValue(const char* path, std::string_view key) {
  // The file is opened anew for each key, so two values of one report may stem from slightly
  // different moments.
  InputFile in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The first colon splits the line, so a value may itself hold colons. "cpu MHz\t\t: 2893.202"
    // gives the key "cpu MHz" and the value "2893.202".
    if (Trim(std::string_view(line).substr(0, colon)) == key) return Trim(std::string_view(line).substr(colon + 1));
  }
  return {};
}

// "12345 kB" as a number of kilobytes; -1 when it is not one.
long long Kilobytes(const std::string& value) {
  // strtoll would turn plain text into 0, which looks like a real size; the digit test keeps such
  // text apart as -1.
  if (value.empty() || value[0] < '0' || value[0] > '9') return -1;
  return std::strtoll(value.c_str(), nullptr, 10);
}

std::string KbText(long long kb) { return kb < 0 ? std::string() : std::to_string(kb) + " KB"; }

std::string OsReleaseName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    InputFile in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = Trim(std::string_view(line).substr(12));
      // The length test keeps a lone quote from matching itself as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

}  // namespace

bool SystemInfo::Refresh() {
  struct utsname u {};
  bool haveUname = ::uname(&u) == 0;
  std::string machine = haveUname ? u.machine : "";

  // Processor.
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  processors = online > 0 ? std::to_string(online) : std::string();
  std::string family = ProcValue("/proc/cpuinfo", "cpu family");
  processorLevel = family.empty() ? machine : machine + " family " + family;
  cpuManufacturer = ProcValue("/proc/cpuinfo", "vendor_id");
  // ARM kernels list "CPU implementer" where x86 kernels list "vendor_id".
  if (cpuManufacturer.empty()) cpuManufacturer = ProcValue("/proc/cpuinfo", "CPU implementer");
  std::string mhz = ProcValue("/proc/cpuinfo", "cpu MHz");
  if (!mhz.empty() && mhz[0] >= '0' && mhz[0] <= '9') {
    // atoi stops at the point: "2893.202" becomes "2893 MHz".
    cpuSpeed = std::to_string(std::atoi(mhz.c_str())) + " MHz";
  } else {
    InputFile freq("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long long khz = 0;
    // cpufreq counts in kHz, so 3600000 becomes "3600 MHz".
    cpuSpeed = (freq >> khz && khz > 0) ? std::to_string(khz / 1000) + " MHz" : std::string();
  }

  RefreshMemory();

  // Operating system.
  operatingSystem = OsReleaseName();
  if (operatingSystem.empty() && haveUname) operatingSystem = u.sysname;
  osVersion = haveUname ? std::string(u.sysname) + " " + u.release : std::string();
  servicePack.clear();
  build = haveUname ? u.version : "";
  // The name finds a 64-bit kernel under a 32-bit build; the pointer size covers 64-bit machines
  // without "64" in their name, such as "s390x".
  is64Bit = machine.find("64") != std::string::npos || sizeof(void*) == 8;
  qtVersion = qVersion();
  return true;
}

void SystemInfo::RefreshMemory(const char* meminfoPath) {
  memoryUsed = KbText(Kilobytes(ProcValue("/proc/self/status", "VmRSS")));
  long long total = Kilobytes(ProcValue(meminfoPath, "MemTotal"));
  long long available = Kilobytes(ProcValue(meminfoPath, "MemAvailable"));
  if (available < 0) available = Kilobytes(ProcValue(meminfoPath, "MemFree"));  // kernels before 3.14
  long long swap = Kilobytes(ProcValue(meminfoPath, "SwapTotal"));
  long long swapFree = Kilobytes(ProcValue(meminfoPath, "SwapFree"));
  totalPhysical = KbText(total);
  physicalAvailable = KbText(available);
  // Missing swap counts as 0, but without the physical size there is no sum to show.
  totalVirtual = KbText(total < 0 ? -1 : total + (swap > 0 ? swap : 0));
  virtualAvailable = KbText(available < 0 ? -1 : available + (swapFree > 0 ? swapFree : 0));
  totalPageFile = KbText(swap);
  pageFileAvailable = KbText(swapFree);
  // Multiplying before dividing keeps the percentage in whole numbers: total 16000 and available
  // 4000 give 12000 * 100 / 16000 = 75. The guards rule out a division by zero and a negative
  // load.
  memoryLoad = total > 0 && available >= 0 && available <= total
                   ? std::to_string(static_cast<int>((total - available) * 100 / total)) + " Percent"
                   : std::string();
}

bool SystemInfo::IsWow64() {
  struct utsname u {};
  return sizeof(void*) == 4 && ::uname(&u) == 0 && std::string_view(u.machine).find("64") != std::string_view::npos;
}

}  // namespace tkr
