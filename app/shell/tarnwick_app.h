#pragma once
// The process entry of the main program, for every way it runs: interactive,
// configuration-only, under the service runner, as print worker and as
// monitor worker.
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

namespace tkr {

class MainDialog;
namespace ipc {
class SingleInstance;
}

class TarnwickApp {
 public:
  TarnwickApp();
  ~TarnwickApp();
  TarnwickApp(const TarnwickApp&) = delete;
  TarnwickApp& operator=(const TarnwickApp&) = delete;

  // The whole run: InitInstance, then ExitInstance. Returns the exit code.
  int Run(int argc, char** argv);

  // Reads the command line, sets the run modes, keeps a second interactive
  // start from starting unasked, runs the main window and forms the exit
  // code. Always false: the process ends with ExitInstance's result.
  bool InitInstance(int argc, char** argv);
  // Frees the argument table; returns the exit code.
  int ExitInstance();

  // Hands a path to the main window (message 1424); true when a window took
  // the message.
  bool OpenDocumentFile(const std::string& path);
  // Puts the path first in the five-entry recent-file list and stores the
  // list (per user, in the registry under the application registry key).
  void AddToRecentFileList(const std::string& path);
  // The registry key of the list.
  std::string RecentFileListKey() const;
  // The window's list (empty without a window).
  const std::vector<std::string>& RecentFiles() const;

  int ExitCode() const { return m_nExitCode; }
  // A print worker's words about its row, sent with its exit code.
  const std::string& WorkerReportText() const { return m_strWorkerReport; }
  MainDialog* Window() const { return m_pMainWnd; }
  const std::string& HelpFile() const { return m_strHelpFile; }
  const std::string& RegistryKey() const { return m_strRegistryKey; }

  // The local decisions of the last InitInstance.


 private:
  void TokeniseCommandLine(int argc, char** argv);
  // One element of the argument vector: into the table, then its effect on
  // the start (unattended, hand-over, working folder, run mode).
  void ApplyArgument(const std::string& value);
  void SetWorkingFolder(const std::string& folder);  // "-i": the value as given
  void ReportWorkingFolderErrors();
  void EnsureQtApplication(char* argv0);
  bool KeepSingleInstance();  // false: this start ends here
  void WaitForOthers();

  int m_nExitCode = 1;
  std::string m_strWorkerReport;
  std::string m_strRegistryKey;
  std::string m_strHelpFile;
  bool m_bRecentListExists = false;
  bool m_bUnattended = false;
  bool m_bWaitForOthers = false;
  std::vector<std::string> m_WorkingFolderErrors;
  MainDialog* m_pMainWnd = nullptr;
  std::unique_ptr<ipc::SingleInstance> m_pInstanceMarker;  // held for the life of the process
  std::unique_ptr<QApplication> m_pQtApp;
  int m_qtArgc = 1;
  char* m_qtArgv[4] = {nullptr, nullptr, nullptr, nullptr};
};

// A print worker's exit code: success (1000 + the window's result) only when
// its row printed; otherwise its error number from the print-error globals
// (e + 2000 for e >= 0, 3999 - e for a negative e), or 29 (the device could
// not be written) when the row failed without one.
int WorkerExitCode(int windowResult, bool rowPrinted = true);

class MainDialog;
// What a print worker says about its row when it did not print.
std::string WorkerFailureText(MainDialog& dialog);

// The main program's exit codes (a print worker's are WorkerExitCode's):
// a clean run ends with 1 (the window's own result), one whose printer could
// not be made the default with the window's -1 (255 to the shell), and one
// that left rows failed ("Error - ..." or "No File.", or list rows refused
// before they became rows: `refusedRows`) with 2.
inline constexpr int kExitClean = 1;
inline constexpr int kExitRowsFailed = 2;
inline constexpr int kExitPrinterFailed = -1;
// A run that could not write every log line ends with 3 (rows all printed)
// or 4 (rows failed too); the other codes stay as they are.
inline constexpr int kExitLogLinesLost = 3;
inline constexpr int kExitRowsFailedLogLinesLost = 4;
int WithLostLogLines(int exitCode, int lostLines);
class ColorListCtrl;
int MainExitCode(int windowResult, const ColorListCtrl* list, int refusedRows = 0);

// What main() runs: the program entry, with the exit code reported whole to a
// starting parent process.
int RunProgram(int argc, char** argv);

}  // namespace tkr
