#pragma once
// What the tests that run the assembled program itself share: its two print
// modes, one-page PostScript and PDF documents, and a run of the program from its
// bin folder with no display, in a working folder of the test's.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "printengine/methods/worker_handled_type.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

namespace tkr::test {

// The two ways a run is printed: every row in the main process, or rows
// handed to up to four print workers. Each is a general_setup.ini.
struct PrintMode {
  const char* name;
  const char* generalSetup;
};
inline constexpr PrintMode kPrintModes[] = {
    {"in one process", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"},
    {"with four print workers", "ROVADIDIDITHREADS;4\r\n"},
};

// Print workers take only long work: a file sent to the spooler as it is
// goes to one only past a size. A hole makes a file that large (its printed
// page unchanged, zeros after its end) without using the disk.
inline void MakeWorkerSized(const std::string& path) {
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kDirectSpoolHereLimit) + 1);
}

// For the benchmarks: CPU seconds (user and system) of every child waited
// for so far, and wall seconds since a moment.
inline double ChildrenCpu() {
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto secondsOf = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
  return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline std::string PostScriptPage(const std::string& text) {
  return "%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (" + text +
         ") show showpage\n%%EOF\n";
}

// A one-page PDF whose text names file `i`, with its cross-reference table
// right, so every reader takes it without a repair.
inline std::string OnePagePdf(int i) {
  const std::string text = "BT /F1 12 Tf 72 720 Td (file " + std::to_string(i) + ") Tj ET";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> at;
  auto object = [&](const std::string& body) {
    at.push_back(out.size());
    out += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >>");
  object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(at.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t o : at) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(at.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// This process's environment without a display: the program runs as it
// does from a script or a service.
inline std::vector<std::string> EnvironmentWithoutDisplay() {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    out.push_back(entry);
  }
  return out;
}

// The program in its bin folder, run with these arguments from workingFolder.
inline ProgramRun RunTheProgram(const std::vector<std::string>& args, const std::string& workingFolder) {
  std::vector<std::string> argv = {BinaryDir() + "/bin/TarnwickRovadididi"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramOptions o;
  o.timeout = std::chrono::seconds(300);
  o.mergeErrors = true;
  o.environment = EnvironmentWithoutDisplay();
  std::filesystem::current_path(workingFolder);
  return RunProgram(argv, o);
}

// A test that runs the program: folders of its own world, the program's
// settings folder there, and the program run from the folder "elsewhere".
class ProgramEntryTest : public IsolatedTest {
 protected:
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(env().Path(name));
    return env().Path(name);
  }
  std::string Settings() {
    const std::string folder = env().Root() + "/config/TarnwickRovadididi/";
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::string SettingsText(const std::string& name) {
    const std::string path = Settings() + name;
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
  }
  ProgramRun RunMain(const std::vector<std::string>& args) { return RunTheProgram(args, Folder("elsewhere")); }
};

}  // namespace tkr::test
