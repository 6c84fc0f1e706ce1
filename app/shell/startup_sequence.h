#pragma once
// The start of the main window: where a process of the program becomes ready
// to work, in every run mode. It chooses the settings folder, reads every
// settings record in a fixed order, builds the list's columns, opens the
// logs, writes the application log's start line, loads the monitored
// folders, hands the remaining arguments to the command-line interpreter,
// offers to resume an interrupted run and starts the main loop's timers.
// The run modes switch single steps off. A monitor worker also does its
// whole job here: one monitor pass, then it closes.
#include <optional>
#include <string>

namespace tkr {

class MainDialog;

// The UI scale: dots per inch of the screen, that as a percentage of 96, and
// the factor the settings dialogs multiply into control positions.
inline int g_screenDPI = 96;
inline int g_screenDPIScale = 100;
inline double g_screenDPIPercent = 1.0;

// The period of the web log module's heart-beat timer for the minutes it
// asks; none for 0 or less (no timer), at most a day.
std::optional<long long> HeartBeatPeriodMs(int minutes);

// The application log's start line for the process's run mode.
std::string StartLineText();

class StartupSequence {
 public:
  explicit StartupSequence(MainDialog& dlg) : d_(dlg) {}

  // 0 in a worker, 1 otherwise; -1 when a log could not be opened, and then
  // the remaining steps did not run. Also stops, with what it has done so
  // far, when the window was ended on the way (the command line closed it).
  int Run();

  // Re-reads the settings of a running window without a new process: the
  // settings records, the logs, the monitored folders and the timers, as the
  // start did. A log or settings file that cannot be read is reported and the
  // reload goes on with what it has: monitoring and the scheduler go on.
  void Reload();

 private:
  // False (and reported) when the file exists but cannot be read: its
  // record is then kept as it is.
  bool ReadableOrReported(const std::string& path);
  void ReportReloadProblem(const std::string& text);
  void ReopenLogs();
  void ResetRunState();
  void ChooseSettingsFolder();
  void RegisterProgramPath();
  // The settings records read at start-up and again by a reload. A reload
  // (atStart false) leaves the records a running window keeps (the settings
  // password, log options, branding, print-to-XPS, colour printers and
  // conversion settings) as they are, and keeps the general and the PDF
  // print settings when their file cannot be read.
  void ReadSettingsRecords(bool atStart);
  // The saved PDF print settings read afresh from pdfprintsettings.ini.
  void ReloadPdfPrintSettings();
  void SetUpListControl();
  void TakeDefaultPrinter();
  bool OpenLogs(bool firstGroup);
  void StartWebLogAddon();
  void LoadMonitoredFolders();
  void SetAcrobatReaderUpdateFrequency();
  void SaveDefaultPrinter();
  void ApplyWindowRectangle();
  void ShowModeStatus();
  void CleanLogsAtStart();
  void StartServiceParts();
  void StartMonitorTimer();
  void ShowPrinterStatus();
  void RunMonitorWorkerPass();

  MainDialog& d_;
};

// Makes Reload the main loop's second-stage start (Init2).
void InstallSettingsReload(MainDialog& window);

}  // namespace tkr
