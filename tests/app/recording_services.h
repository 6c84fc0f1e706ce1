#pragma once
// Stand-ins for the subsystems the shell calls through their interfaces,
// for the subsystems that are not built into the program yet. Each records
// the calls the shell makes, by name, in one shared list, so a test sees
// what was called and in which order; a few answers can be set.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/document_services.h"
#include "filelist/filelist_services.h"
#include "logs/log_services.h"
#include "monitor/monitor_services.h"
#include "printengine/print_engine_services.h"
#include "printers/printer_services.h"

namespace tkr {
// A forward declaration is enough here, as this header uses the window only through pointers and
// references; the source file includes the full class.
class MainDialog;
}

namespace tkr::test {

using CallLog = std::vector<std::string>;

// Keeps insertions twice: as text in the shared log, for their order among other calls, and as
// values in `inserted`, for checking single columns. With a null window, or one without a list
// yet, a row is still recorded but shown nowhere.
class RecordingFileList : public FileListServices {
 public:
  RecordingFileList(CallLog& log, MainDialog* dlg) : log_(log), dlg_(dlg) {}
  // Every row inserted, whole, in order.
  struct Inserted {
    std::string path;
    // 1 shows as "Yes" in the window's Selected column, any other value as "No".
    int selected = 0;
    InsertColumns columns;
  };
  std::vector<Inserted> inserted;
  // Adds one row (Selected, Filename, Move To) to the window's list, so the
  // list holds what was inserted.
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override;
  // The second argument is not recorded, so a test cannot tell from the log what it was.
  void LoadJobFile(const std::string& jobFile, const std::string&) override { log_.push_back("LoadJobFile " + jobFile); }
  // Answers 1 without adding a row: the list and `inserted` stay as they were.
  int LoadJobFileOther(const std::string& path, const std::string& moveTo, const std::string& folder) override {
    log_.push_back("LoadJobFileOther " + path + " | " + moveTo + " | " + folder);
    return 1;
  }
  void LoadJobxFile(const std::string& path) override { log_.push_back("LoadJobxFile " + path); }
  // The three numbers are logged with nothing between them: subFolders 1, selected 0 and
  // moveToCode 2 end the entry with "102". A test must expect them in that run-together form.
  void DoScanDir(const std::string& folder, const std::string& type, int subFolders, int selected,
                 int moveToCode) override;
  int GetPageCount(const std::string&) override { return 0; }
  int CheckSnapshotAtStart() override { return Note("CheckSnapshotAtStart"), 0; }
  void UpdatePrintAsOneOption(int, int, int) override {}
  void ParseDashNOption() override { Note("ParseDashNOption"); }
  void OnSortFileTitle() override { Note("OnSortFileTitle"); }
  void OnSortFileTitleNumerical() override { Note("OnSortFileTitleNumerical"); }
  void OnSortOnFilename() override { Note("OnSortOnFilename"); }
  void OnSortOnSelected() override { Note("OnSortOnSelected"); }
  void OnSortOnPages() override { Note("OnSortOnPages"); }
  void OnSortOnStatus() override { Note("OnSortOnStatus"); }
  void OnSortOnCreatedTime() override { Note("OnSortOnCreatedTime"); }
  void OnSortOnModifiedTime() override { Note("OnSortOnModifiedTime"); }
  void SortAscending(int code) override { log_.push_back("SortAscending " + std::to_string(code)); }
  void SortDescending(int code) override { log_.push_back("SortDescending " + std::to_string(code)); }
  void OnBulkLoadFiles() override {}
  void OnClearAll() override {}
  void OnRefreshAll() override { Note("OnRefreshAll"); }
  void OnRefreshPageCounts() override { Note("OnRefreshPageCounts"); }
  void OnLoadJobFile() override {}

 private:
  void Note(const char* what) { log_.push_back(what); }
  CallLog& log_;
  MainDialog* dlg_;
};

// Does no printing and starts no workers. A test plays the workers' part itself, through the two
// counts and the stop callbacks.
class RecordingPrintEngine : public PrintEngineServices {
 public:
  explicit RecordingPrintEngine(CallLog& log) : log_(log) {}
  // Read afresh at each call, so a test can change them while the shell waits. Set to 2, with a
  // stop callback that sets 0, the shell sees two workers running before the stop and none after
  // it.
  int runningPrintWorkers = 0;    // what the worker counts answer
  int runningMonitorWorkers = 0;
  // Called when the shell stops the workers.
  std::function<void()> onStopPrintWorkers, onStopMonitorWorkers;
  // Called, on whatever thread, for each Office password prompt answered.
  std::function<void()> onClosePasswordPrompt;

  void ManualPrint() override { Note("ManualPrint"); }
  void PrintCurrentList() override { Note("PrintCurrentList"); }
  void OnButtonPrint3() override { Note("OnButtonPrint3"); }
  void OnButtonPrint() override { Note("OnButtonPrint"); }
  void OnButtonPrintFromMon(int) override {}
  void DPSetDefaultPrinter(const std::string&) override {}
  void ApplyDirectiveItem(const std::string&) override {}
  void ApplyDocumentCommandFile(const std::string&) override {}
  std::string CollapseDoubleBackslashes(const std::string& path, int) override { return path; }
  std::string ExpandMoveToPlaceholders(const std::string&, const std::string& moveTo) override { return moveTo; }
  int CountPrintableRows() override { return 0; }
  bool IsSkipPressed() override { return false; }
  bool DontCheckSpoolerForPrintCheck() override { return false; }
  int ListJobsForPrinter(int, const std::string&, const std::string&, int) override { return -1; }
  int GetPrintWindows(int) override { return 0; }
  int DoCheckForWindow44(int) override { return 0; }
  void AnswerKnownDialogs() override {}
  void AnswerFontSubstitutionDialog() override {}
  void AnswerConfirmSaveAs() override {}
  // Makes no log entry: the call may come from another thread, and the log is a plain vector
  // without a lock. For the same reason the callback must itself be fit to run on any thread.
  void CloseOfficePasswordPrompt() override {
    if (onClosePasswordPrompt) onClosePasswordPrompt();
  }
  void SetBalancedPrintersAllRows(const std::string&) override {}
  void QueueInitThreads() override { Note("QueueInitThreads"); }
  void MonitorQueueInitThreads() override { Note("MonitorQueueInitThreads"); }
  void RefreshPrintWorkers() override { Note("RefreshPrintWorkers"); }
  void RefreshMonitorWorkers() override { Note("RefreshMonitorWorkers"); }
  // The two counts are answered without an entry, so repeated asking does not fill the log between
  // the calls a test compares.
  int WaitForAllThreadsToFinish() override { return runningPrintWorkers; }
  int MonitorWaitForAllThreadsToFinish() override { return runningMonitorWorkers; }
  void WaitUntilPrintWorkersDone() override { Note("WaitUntilPrintWorkersDone"); }
  void WaitUntilMonitorWorkersDone() override { Note("WaitUntilMonitorWorkersDone"); }
  // The entry is made before the callback runs, so whatever the callback logs comes after
  // "StopPrintWorkers". The callback is tested first because calling an empty std::function
  // throws.
  void StopPrintWorkers() override {
    Note("StopPrintWorkers");
    if (onStopPrintWorkers) onStopPrintWorkers();
  }
  void StopMonitorWorkers() override {
    Note("StopMonitorWorkers");
    if (onStopMonitorWorkers) onStopMonitorWorkers();
  }
  int MonitorIsThreadAvailable2(int, int) override { return 0; }
  bool MonitorItemMayStart(int) override { return false; }

 private:
  void Note(const char* what) { log_.push_back(what); }
  CallLog& log_;
};

// Behaves as a small printer setup with memory: the printer chosen and the orientation set are
// given back by later calls. The other setters only log their value and answer 1.
class RecordingPrinters : public PrinterServices {
 public:
  explicit RecordingPrinters(CallLog& log) : log_(log) {}
  // A successful SetDefaultPrinter replaces it, and SavePrinterSettings writes it into the file.
  std::string printerName = PrinterSettings::kNotSet;  // what GetPrinterName answers
  int loadResult = 0;                                   // what LoadPrinterSettings answers

  int LoadSeparatorSetup() override { return Note("LoadSeparatorSetup"), 0; }
  void LoadPrintFileSettings() override { Note("LoadPrintFileSettings"); }
  void LoadPrintPdfSettings() override { Note("LoadPrintPdfSettings"); }
  void LoadPrintXpsSettings() override { Note("LoadPrintXpsSettings"); }
  void LoadPdfColorPrinters() override { Note("LoadPdfColorPrinters"); }
  void LoadConversionSettings() override { Note("LoadConversionSettings"); }
  void SavePdfColorPrinters() override {}
  void CheckForIEError(const std::string&) override {}
  void OnPrinterSetup() override {}
  void CopyDefaultMfcPrinter2() override { Note("CopyDefaultMfcPrinter2"); }
  std::string GetPrinterName() override { return Note("GetPrinterName"), printerName; }
  // Writes a small file, as the real one writes the ".prs" file.
  int SavePrinterSettings(const std::string& path) override;
  // The path is logged but not opened, so a test needs no file there to try either outcome.
  int LoadPrinterSettings(const std::string& path) override {
    log_.push_back("LoadPrinterSettings " + path);
    return loadResult;
  }
  int orientation = 1;                 // what GetPaperOrientation answers; SetPaperOrientation 1..7 sets it
  // Empty at first, so each SetDefaultPrinter fails until a test adds names.
  std::vector<std::string> knownPrinters;  // SetDefaultPrinter fails (status -1) for any other
  // InstallRecordingServices points it at the window's own record; left null, the status is not
  // written.
  PrinterSettings* record = nullptr;       // the window's record, when a test wants the status written
  int SetCopies(int v) override { return Noted("SetCopies", v); }
  int SetDuplex(int v) override { return Noted("SetDuplex", v); }
  int SetPaperSize(int v) override { return Noted("SetPaperSize", v); }
  // A value outside 1 to 7 is logged and answered with 1 like the others but not kept: after 2 and
  // then 9, GetPaperOrientation still answers 2.
  int SetPaperOrientation(int v) override {
    if (v >= 1 && v <= 7) orientation = v;
    return Noted("SetPaperOrientation", v);
  }
  int GetPaperOrientation() override { return orientation; }
  int SetPaperColor(int v) override { return Noted("SetPaperColor", v); }
  int SetPaperScale(int v) override { return Noted("SetPaperScale", v); }
  int LoadTrayFile(const std::string& path) override { return log_.push_back("LoadTrayFile " + path), 1; }
  int SetTrayByName(const std::string& tray) override { return log_.push_back("SetTrayByName " + tray), 1; }
  int SetDefaultPrinter(const std::string& printer) override;

 private:
  // Logs name and value, as in "SetCopies 3", and answers 1 whatever the value.
  int Noted(const char* what, int v) { return log_.push_back(std::string(what) + " " + std::to_string(v)), 1; }
  void Note(const char* what) { log_.push_back(what); }
  CallLog& log_;
};

// Has no log and no state: its calls do nothing, and the option string is empty.
class RecordingDocuments : public DocumentServices {
 public:
  void PrintExtPS() override {}
  void LoadPdfPrintSettings(const std::string&) override {}
  void CopyGeneralToPdfPrintSettings() override {}
  void CopyPdfPrintSettingsToGeneral() override {}
  std::string BuildPdfPrintOptionString() override { return {}; }
  void OnDefaultAddonParameters() override {}
  void OnDefaultProcessingOptions() override {}
  void OnCopyAddonParameters() override {}
};

// Stands in for folder monitoring without looking at any folder: the trigger checks answer false,
// and the number of enabled profiles is whatever the test sets.
class RecordingMonitor : public MonitorServices {
 public:
  explicit RecordingMonitor(CallLog& log) : log_(log) {}
  int settingsLoaded = 1;   // what LoadSetupIni answers
  int enabledProfiles = 0;  // what CountEnabledProfiles answers

  int LoadEmailSetupIni() override { return Note("LoadEmailSetupIni"), 0; }
  void AllocMonitorProfiles() override { Note("AllocMonitorProfiles"); }
  void FreeMonitorProfiles() override { Note("FreeMonitorProfiles"); }
  std::function<void()> onLoadSetupIni;  // what loading the file puts into the window
  // The callback runs before the entry is made and before settingsLoaded is read, so it can still
  // change the answer, and anything it logs comes ahead of "LoadSetupIni". StopPrintWorkers has
  // the opposite order.
  int LoadSetupIni() override {
    if (onLoadSetupIni) onLoadSetupIni();
    return Note("LoadSetupIni"), settingsLoaded;
  }
  std::string SaveSetupIni() override {
    Note("SaveSetupIni");
    return saveSetupIniRefusal;
  }
  std::string saveSetupIniRefusal;  // what SaveSetupIni answers
  int CountEnabledProfiles() override { return enabledProfiles; }
  // The profile number is part of the entry, so a test can tell which profiles were checked and in
  // which order.
  void CheckForNewFilesInDir(int profile) override { log_.push_back("CheckForNewFilesInDir " + std::to_string(profile)); }
  bool CheckForTriggerFileTRG(const std::string&) override { return false; }
  bool CheckFolderTrigger(int) override { return false; }
  void CreateFolderTrigger(int) override {}
  void RunMonitorScript(int) override {}
  void RunItemScript(int, const std::string&) override {}

 private:
  void Note(const char* what) { log_.push_back(what); }
  CallLog& log_;
};

// Writes no log or report files. The report calls return empty texts and leave no entry.
class RecordingLogs : public LogServices {
 public:
  explicit RecordingLogs(CallLog& log) : log_(log) {}
  void LoadLogSetup(int zero) override { log_.push_back("LoadLogSetup " + std::to_string(zero)); }
  void RunScheduledLogCleanup() override { Note("RunScheduledLogCleanup"); }
  int LoadPrintLogCheckOptions() override { return Note("LoadPrintLogCheckOptions"), 0; }
  // The path is left out of the entry; the callback runs after it, while the shell is still inside
  // the export call.
  void ExportPrintLogToCsv(const std::string&) override {
    Note("ExportPrintLogToCsv");
    if (onExport) onExport();
  }
  std::function<void()> onExport;
  void OnSocketBtnListen() override { Note("OnSocketBtnListen"); }
  void SendNetworkLogLine(const std::string& text) override { log_.push_back("SendNetworkLogLine " + text); }
  void CloseNetworkLogSockets() override {}
  std::string WriteRunReport(const std::string&) override { return {}; }
  std::string WriteDailyReport(const std::string&, const std::string&) override { return {}; }
  std::string WriteMonthlyReport(const std::string&, const std::string&) override { return {}; }
  void PrintRunReport() override {}

 private:
  void Note(const char* what) { log_.push_back(what); }
  CallLog& log_;
};

// Installs all six stand-ins, recording into `log`, for every window built
// afterwards; the returned pointers reach the last ones built. Uninstall()
// takes them out again.
struct RecordingSubsystems {
  RecordingFileList* fileList = nullptr;
  RecordingPrintEngine* engine = nullptr;
  RecordingPrinters* printers = nullptr;
  RecordingMonitor* monitor = nullptr;
  RecordingLogs* logs = nullptr;
};
void InstallRecordingServices(CallLog& log, RecordingSubsystems& built);
void UninstallServices();

// The window's running timers as "id:period" texts, ids ascending, each
// followed by a blank.
std::string RunningTimers(MainDialog& dlg);

}  // namespace tkr::test
