#pragma once
// Joins folder monitoring to the running program: the monitor settings file
// and profile tables of the window's MonitorSetup record, the monitor pass
// with its folder scan, triggers, scripts and remote sources, the print run
// it hands its rows to, and the window's monitor tick with its monitor
// worker slots.
#include <optional>
#include <string>

namespace tkr {

class MainDialog;
namespace monitor {
class MonitorScripts;
class MonitorSetupRules;
}

// Installs the monitor subsystem's operations into the shell's services,
// unless something else (a test) installed its own first.
void InstallMonitorServices();

// Gives the window's monitor tick the profile table and the monitor worker
// slots, and the main loop the profile values it asks for. Called once the
// tick is installed; does nothing when the window's monitor services are not
// this program's own.
void JoinMonitorTick(MainDialog& window);

// The scripts of the window's monitored folders (the print run's per-file
// scripts); null when the monitor services are not this program's own.
monitor::MonitorScripts* WindowMonitorScripts(MainDialog& window);

// The Directory Monitoring dialog's rules over the window's monitor settings;
// null when the monitor services are not this
// program's own.
monitor::MonitorSetupRules* WindowMonitorSetupRules(MainDialog& window);
// Marks the Directory Monitoring dialog open or closed for the remote
// sources, which stop a listing while it is open.
void SetMonitorDialogOpen(MainDialog& window, bool open);

// One notification mail of the event type (the e-mail options' types) to
// every recipient of the e-mail options, with the window as the mailer's
// host (its status line, trace and application log).
void SendWindowNotificationMail(MainDialog& window, int event, const std::string& text,
                                const std::string& attachment);
// A quick job's summary mail to `address`; 1 sent, 0 not.
int SendWindowQuickJobMail(MainDialog& window, const std::string& body, const std::string& subject,
                           const std::string& address);

// A ".jobx" file read into the window's mail and FTP source and each of its
// sources run once into the settings folder's emptied "Temp": the folder to
// scan ("" when neither source is set), nullopt when the file could not be
// read.
std::optional<std::string> RunWindowJobxFile(MainDialog& window, const std::string& path);

// A job file given as a web address, downloaded into a folder of its own in
// the private work folder: the local file, "" when it could not be had (the
// reason is traced).
std::string DownloadWindowJobFile(MainDialog& window, const std::string& address);

}  // namespace tkr
