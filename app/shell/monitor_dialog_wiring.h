#pragma once
// The "Directory Monitor Setup..." command of the main window: the Directory
// Monitoring dialog over the window's monitor settings, with the monitor
// tick stopped while it is open and started again after it when monitoring
// is on.
namespace tkr {

class MainDialog;
namespace monitor {
struct MonitorPopFtp;
}

inline constexpr int kCommandDirectoryMonitorSetup = 32801;
inline constexpr int kCommandZipFilesOptions = 33030;
inline constexpr int kCommandJobxSetup = 33045;

// Registers the command with the window's command registry.
void InstallMonitorDialogCommands(MainDialog& window);

// The command itself (the registry runs it).
void OnDirectoryMonitorSetup(MainDialog& window);

// "Zip/7-Zip/Rar Files Options...": the archive options of the general
// settings in their dialog, behind the settings lock; OK saves them.
void OnZipFilesOptions(MainDialog& window);

// "Email && FTP (JobX file setup)": the mail and FTP source dialog in its
// ".jobx" mode, where ".jobx" files are loaded, edited and saved through the
// dialog's File menu; nothing is copied back anywhere.
void OnJobxSetup(MainDialog& window);

// The window's ".jobx" source fields (made on first use).
monitor::MonitorPopFtp& JobxSources(MainDialog& window);

}  // namespace tkr
