#pragma once
// The "Directory Monitor Setup..." command of the main window: the Directory
// Monitoring dialog over the window's monitor settings, with the monitor
// tick stopped while it is open and started again after it when monitoring
// is on.
namespace tkr {

class MainDialog;

inline constexpr int kCommandDirectoryMonitorSetup = 32801;
inline constexpr int kCommandZipFilesOptions = 33030;

// Registers the command with the window's command registry.
void InstallMonitorDialogCommands(MainDialog& window);

// The command itself (the registry runs it).
void OnDirectoryMonitorSetup(MainDialog& window);

// "Zip/7-Zip/Rar Files Options...": the archive options of the general
// settings in their dialog, behind the settings lock; OK saves them.
void OnZipFilesOptions(MainDialog& window);

}  // namespace tkr
