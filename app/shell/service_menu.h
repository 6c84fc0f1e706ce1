#pragma once
// The service menu of the main window: setting up, starting and stopping the
// service runner, its settings file and log, the network-log viewer client, a
// task manager, and the neighbouring one-line commands (the settings folder,
// the folders of the selected rows, the monitor on/off switch and the settings
// lock's own dialog).
//
// Every program is started by absolute path from an argument vector and not
// waited for, except the service's start scripts, whose failure is shown; the
// service runner, its scripts and its files lie beside the program.
#include <string>
#include <vector>

namespace tkr {

class MainDialog;

struct ServiceProgramPaths {
  std::string installFolder;  // with a trailing "/": the runner, its scripts and files, the viewer client
  std::string opener;         // the desktop's "open" for files and folders
  std::vector<std::string> taskManagers;  // the first one present is started

  // The program's own folder, xdg-open and the usual system monitors.
  static ServiceProgramPaths Defaults();
};
// The paths the window's service commands use (Defaults() until changed;
// tests point them at stand-ins).
ServiceProgramPaths& ServiceProgramsInUse();

class ServiceMenu {
 public:
  explicit ServiceMenu(MainDialog& window, ServiceProgramPaths paths = ServiceProgramPaths::Defaults());

  void OnServiceSetup();             // "Setup...": the lock, then the service setup dialog
  void OnEditServiceIni();           // "Edit NT Service Setup Directly": the lock, then the file opened
  void OnStartService();             // "Start NT Service"
  void OnStartServiceWithLogging();  // "... with advanced network logging": asks for the port first
  void OnStopService();              // "Stop NT Service"
  void OnViewServiceLog();           // "View NT Service Log"
  void OnRunViewerClient();          // the network-log viewer client
  void OnShowTaskManager();
  void OnOpenSettingsFolder();
  void OnOpenContainingFolder();     // the folder of each selected row, in list order
  void OnToggleMonitor();            // "Stop/Start Directory Monitor"
  void OnPasswordProtect();          // the lock (when anything is locked), then its dialog

  std::string IniPath() const;
  std::string LogPath() const;

 private:
  // Starts the program; a missing program or a failed start is shown.
  bool Start(const std::string& program, std::vector<std::string> argv);
  bool Open(const std::string& path);
  // Runs a start script to its end: true when it succeeded, else false with why.
  bool RunStartScript(const std::string& script, std::string& why);
  // Starts the service through a script; a failed start is shown and leaves
  // monitoring and this process's mode as they were.
  void StartServiceWith(const std::string& scriptName);
  void StopMonitorForService();
  void EnterConfigOnlyMode();

  MainDialog& d_;
  ServiceProgramPaths paths_;
};

// The text before the last separator ("" when there is none).
std::string GetFolderOfPath(const std::string& path);

// Registers the service commands, the settings lock's command and the folder
// commands with the window's command registry.
void InstallServiceCommands(MainDialog& window);

}  // namespace tkr
