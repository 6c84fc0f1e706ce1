#pragma once
// The seams between the application shell and the subsystems that fill it.
//
// The shell holds the main window and runs the process; the command-line
// interpreter, the registry hand-over and the operations of the other
// subsystems are installed here by the code that carries them out, before the
// window is built. Whatever is not installed is not there: callers check.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tkr {

class MainDialog;
class FileListServices;
class PrintEngineServices;
class PrinterServices;
class DocumentServices;
class MonitorServices;
class LogServices;

struct ShellServices {
  // Carries out the command line once the window is up (only when the process
  // was given arguments).
  std::function<void(MainDialog&)> runCommandLine;
  // Carries out the options of one document's command file.
  std::function<void(MainDialog&, const std::vector<std::string>&)> runDocumentCommandLine;
  // A second interactive start with "-f": hands the file arguments over to the
  // running instance. True when handed over.
  std::function<bool()> setRegistryFiles;
  // One poll for files that later starts handed over: the number taken, 0
  // when none, 99999 while a start is still handing over.
  std::function<int(MainDialog&)> readRegistryFiles;

  // Each builds the subsystem's operations for the window being built.
  std::function<std::unique_ptr<FileListServices>(MainDialog&)> fileList;
  std::function<std::unique_ptr<PrintEngineServices>(MainDialog&)> printEngine;
  std::function<std::unique_ptr<PrinterServices>(MainDialog&)> printers;
  std::function<std::unique_ptr<DocumentServices>(MainDialog&)> documents;
  std::function<std::unique_ptr<MonitorServices>(MainDialog&)> monitor;
  std::function<std::unique_ptr<LogServices>(MainDialog&)> logs;
};

ShellServices& Services();

// The subsystems of the program as it runs, each installed unless something
// was installed in its place first: the printers, the list, the print engine,
// folder monitoring and the logs. The program, its tests and its benchmarks
// build the same window through this one function.
void InstallProgramServices();

}  // namespace tkr
