#pragma once
// What the application shell and the settings dialogs use of folder
// monitoring and the remote sources. MonitorSetup and EmailSetup are by-value
// members of the main window; their readers, writers, dialogs and passes
// belong to the monitor subsystem, which implements MonitorServices and
// installs it (see app/shell/services.h).
#include <array>
#include <string>
#include <vector>

namespace tkr {

inline constexpr int kMaxScheduleEntries = 100;

// Dialog 140 "Directory Monitoring": the monitor globals, the profile tables
// and the schedule entries (ten text fields each, in ScheduleEntry order).
struct MonitorSetup {
  std::string settingsFile;  // empty: "setup.ini" in the settings folder
  int sound = 1;             // SOUND (stored and read back only)
  int monitor = 0;           // MONITOR
  int monitorSecs = 0;       // MONITORSECS
  int monitorThreads = 1;    // MONITORTHREADS
  int scheduler = 0;         // SCHEDULER (stored)
  int lastProfile = -1;      // index of the last profile; below 0 when none
  int scheduleCount = 0;
  // time, job file, printer, job path, printer settings file, balancing,
  // balanced printers, scan folder, move folder, move type
  std::array<std::array<std::string, kMaxScheduleEntries>, 10> schedule;
  // MONITOR_RENAME_OLD: a printed file whose name the move-to folder already
  // holds is moved under a new name, else it replaces the old one.
  bool renameOld = false;
  // MONITOR_DIRCOPY_OLD: copy instead of move (stored and read back only).
  bool dirCopyOld = false;
  bool checkLog = true;            // off when setup.ini holds DONT_CHECK_LOG
  int pdfAssociationCheck = 0;     // 2 when setup.ini holds DONT_CHECK_PDF_ASSOCIATION
  bool profilesChanged = false;
};

// Dialog 171, the e-mail options (email_setup.ini). Its fields are the
// monitor subsystem's.
struct EmailSetup {
  std::string smtpServer;     // SMTP; "ssl:" / "tls:" prefix and ":port" allowed
  std::string userName;       // EMAILUSERNAME
  std::string password;       // EMAILPASSWORD, plain in memory (stored protected)
  std::string fromAddress;    // EMAILFROM
  std::vector<std::string> recipients;  // one EMAILTO line each, in order
  int emailDaily = 0;         // EMAILDAILY
  int emailMonthly = 0;       // EMAILMONTHLY
  int jobSched = 0;           // JOBSCHED
  int printerAlert = 0;       // PRINTERROR
  int printError = 0;         // ERROR
  int job = 0;                // JOB
  int printsReady = 0;        // PRINTSREADY
  int jobAttach = 0;          // JOBATTACH
  int jobAttachType = 0;      // JOBATTACHTYPE: 0 ".CSV", 1 ".TXT"
  // A stored password that could not be unprotected: written back unchanged
  // while the password is not typed again.
  std::string undecryptablePassword;
};

// Dialog 215, one FTP/SFTP file entry; dialog 177, a web address entry.
struct FtpFileEntry {};
struct WebAddressEntry {};

// Dialog 195, the separator page before a monitored batch: what the monitor
// setup edits, and the window's working copy that a profile's PRINTSEPPARAMS
// fills before the page prints.
struct MonitorSeparator {
  std::string SeparatorFile;     // the page; also the file written when it is generated
  std::string TemplateFile;      // ".txt", ".htm", ".html" or ".rtf"
  std::string SeparatorPrsFile;  // printer settings for the page (optional)
  int GenerateOnTheFly = 0;      // 1: the page is written from the template first
  int PerFileSetup = 0;          // 1: the profile has a separator setup per file
  std::string PerFileSetupText;  // that setup as one text (MONPRINTSEPPERFILE)
};

class MonitorServices {
 public:
  virtual ~MonitorServices() = default;
  virtual int LoadEmailSetupIni() = 0;
  // The profile tables and the monitor settings file of MonitorSetup
  // (settingsFile, else "setup.ini" in the settings folder).
  virtual void AllocMonitorProfiles() = 0;
  virtual void FreeMonitorProfiles() = 0;
  // The number of settings loaded; 0 when the file held no monitored folder
  // or could not be read.
  virtual int LoadSetupIni() = 0;
  // Writes the monitor settings file: "" when written (or settings writes
  // are off), else why it was not.
  virtual std::string SaveSetupIni() = 0;
  // Profiles whose MONDISABLEPROFILE is not "1".
  virtual int CountEnabledProfiles() = 0;
  virtual void CheckForNewFilesInDir(int profile) = 0;
  virtual bool CheckForTriggerFileTRG(const std::string& path) = 0;
  virtual bool CheckFolderTrigger(int profile) = 0;
  virtual void CreateFolderTrigger(int profile) = 0;
  virtual void RunMonitorScript(int which) = 0;
  virtual void RunItemScript(int which, const std::string& path) = 0;
};

}  // namespace tkr
