#include "app/shell/monitor_wiring.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "app/shell/load_balancing_wiring.h"
#include "app/shell/monitor_dialog_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/missing_part.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/separator_wiring.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/timer_helpers.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_name_pattern.h"
#include "filelist/file_list_service.h"
#include "filelist/filelist_services.h"
#include "monitor/monitor_services.h"
#include "monitor/pass/monitor_pass.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/remote/email_options.h"
#include "monitor/remote/ftp_source.h"
#include "monitor/remote/http_item.h"
#include "monitor/remote/local_names.h"
#include "monitor/remote/jobx_file.h"
#include "monitor/remote/pop3_source.h"
#include "monitor/remote/source_host.h"
#include "monitor/scan/folder_scan.h"
#include "monitor/scripts/content_match.h"
#include "monitor/scripts/default_printer.h"
#include "monitor/scripts/environment_paths.h"
#include "monitor/scripts/monitor_scripts.h"
#include "monitor/setup/monitor_setup_rules.h"
#include "monitor/triggers/disable_window.h"
#include "monitor/triggers/trigger_files.h"
#include "platform/core/paths.h"
#include "platform/net/http_download.h"
#include "platform/secrets/secrets.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/moves/file_mover.h"
#include "printengine/print_engine_services.h"
#include "printengine/run_state.h"
#include "printengine/workers/monitor_workers.h"

namespace tkr {

namespace {

using monitor::ProfileKey;

void TraceLine(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

void Missing(const std::string& what) { ReportMissingPart("Folder monitoring", what); }

// What the remote sources, triggers and scripts need of the window. The
// remote sources call it from their download thread, and a download whose
// waiter gave up may outlive the window: whatever touches the window runs on
// the window's thread, and only while the window is still there.
class WindowSourceHost final : public monitor::SourceHost {
 public:
  explicit WindowSourceHost(MainDialog& d)
      : d_(&d), windowThread_(d.thread()), monitoring_(d.m_MonitorSetup.monitor != 0) {}

  void Trace(const std::string& line) override {
    if (SupportTraceOn()) SupportTrace(line);
  }
  void SetStatusText(const std::string& text) override {
    OnWindowThread([text](MainDialog& d) { d.SetStatusText(text); });
  }
  // The caller's wait for the download runs here, on the window's thread:
  // it also brings the monitoring switch up to date for the download thread.
  void PumpMessages() override {
    if (!OnOwnThread()) return;
    ui::PumpMessages();
    RefreshMonitoring();
  }
  bool StopRequested() override { return g_bStop; }
  bool MonitoringOn() override {
    if (OnOwnThread()) RefreshMonitoring();
    return monitoring_;
  }
  // After the settings were read: the switch as they set it.
  void RefreshMonitoring() {
    if (MainDialog* d = d_.data()) monitoring_ = d->m_MonitorSetup.monitor != 0;
  }
  // While the Directory Monitoring dialog is open a remote listing stops:
  // the profiles it works from may change under it.
  bool MonitorDialogOpen() override { return dialogOpen_; }
  void SetDialogOpen(bool open) { dialogOpen_ = open; }
  void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                const std::string& subject) override {
    OnWindowThread([=](MainDialog& d) { d.m_LogWriters.LogEmail(savedFile, sender, recipient, subject); });
  }
  void WriteAppLog(const std::string& text) override {
    OnWindowThread([text](MainDialog& d) { d.m_LogWriters.WriteAppLogInAnyProcess(text); });
  }

 private:
  bool OnOwnThread() const { return QThread::currentThread() == windowThread_; }
  // The window is looked at only on its own thread; work from another
  // thread is queued to the application and done there while the window
  // is still there.
  template <class F>
  void OnWindowThread(F work) {
    if (OnOwnThread()) {
      if (MainDialog* d = d_.data()) work(*d);
      return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [window = d_, work] {
          if (window) work(*window);
        },
        Qt::QueuedConnection);
  }

  QPointer<MainDialog> d_;
  QThread* windowThread_;
  std::atomic<bool> monitoring_;
  std::atomic<bool> dialogOpen_{false};
};

// The monitor workers of the window's tick: the print engine's monitor
// worker slots.
class SlotWorkerQueue final : public MonitorWorkerQueue {
 public:
  SlotWorkerQueue(monitor::MonitorProfiles& profiles, MonitorWorkers& slots) : profiles_(profiles), slots_(slots) {}

  int MonitorIsThreadAvailable2(int profile, int lastProfile) override {
    return slots_.MonitorIsThreadAvailable2(profile, lastProfile);
  }
  bool MonitorItemMayStart(int profile) override { return slots_.MonitorItemMayStart(profile); }
  void MonitorProcessFile(const MonitorWorkerCommand& command) override {
    // A copy: while every worker slot is busy the wait below lets window
    // messages run, and a close among them frees the profiles.
    const std::string folder = profiles_.Get(command.profile, ProfileKey::MONITORPATH);
    if (slots_.MonitorProcessFile(BuildMonitorWorkerCommand(command), command.profile, folder) < 0)
      TraceLine("Monitor worker for profile " + std::to_string(command.profile) + " not started, next tick");
  }

 private:
  monitor::MonitorProfiles& profiles_;
  MonitorWorkers& slots_;
};

class WindowMonitorServices;

// One monitor pass's view of the window, the folder scan's view of it and
// the trigger, script and print steps the pass hands on.
class PassAdapter final : public monitor::MonitorPassHost, public monitor::FolderScanHost {
 public:
  PassAdapter(MainDialog& d, WindowMonitorServices& services);

  // ----- MonitorPassHost
  bool Closing() override { return d_.g_closing != 0; }
  void PumpMessages() override { ui::PumpMessages(); }
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::string FormatFileTimeStamp() override { return monitor::FileTimeStamp(); }
  void KillMonitorTimer() override { d_.KillTimer(timer_id::kMonitorTick); }
  void StartMonitorTimer(int monitorSecs) override { d_.Timers().StartMonitorTimer(monitorSecs); }
  void StartMonitorCountdown(int seconds) override { d_.StartMonitorCountdown(seconds); }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void UpdateStatusBar() override { d_.UpdateStatusBar(); }
  void Trace(const std::string& line) override {
    if (SupportTraceOn()) SupportTrace(line);
  }
  void SendNetworkLogLine(const std::string& line) override { d_.LoopHost().SendNetworkLogLine(line); }
  int RowCount() override { return d_.m_pFileList->GetItemCount(); }
  std::string GetItemText(int row, int column) override { return d_.m_pFileList->GetItemText(row, column); }
  void SetItemText(int row, int column, const std::string& text) override {
    d_.m_pFileList->SetItemText(row, column, text);
  }
  void DeleteRow(int row) override { d_.m_pFileList->DeleteItem(row); }
  void DeleteAllRows() override { d_.m_pFileList->DeleteAllItems(); }
  void SortList(int code, int first, int last) override;
  bool IsOutsideDisableWindow(const std::string& from, const std::string& to) override {
    return monitor::IsOutsideDisableWindow(from, to, monitor::LocalTimeOfDay());
  }
  bool CheckFolderTrigger(const std::string& folder, int profile) override;
  bool CreateFolderTrigger(const std::string& folder, int profile) override;
  void RunMonitorScript(int profile, const std::string& params, bool after) override;
  std::string ExpandEnvironmentVariables(const std::string& text) override {
    return monitor::ExpandEnvironmentVariables(text);
  }
  bool IsMonitorEntryFlagSet(int profile) override;
  int DoScanMonitorDirectory(const monitor::MonitorScanRequest& request) override;
  int GetBalancedQueueCount(const std::string& printer) override;
  std::string GetDefaultPrinterFromDialog() override {
    return monitor::GetDefaultPrinterFromDialog(spooler::SystemSpooler());
  }
  void DPSetDefaultPrinter(const std::string& printer) override;
  bool PrinterExists(const std::string& printer) override { return spooler::SystemSpooler().PrinterExists(printer); }
  void PrintMonitorSeparator(int profile, const std::string& params) override;
  void OnButtonPrintFromMon(int profile) override;

  // ----- FolderScanHost
  bool TraceOn() override { return SupportTraceOn(); }
  bool StopRequested() override { return g_bStop; }
  bool MonitoringOn() override { return d_.m_MonitorSetup.monitor != 0; }
  void RunPop3Download(int profile) override;
  void RunFtpScan(int profile) override;
  bool MatchFileNamePattern(const std::string& pattern, const std::string& path) override;
  bool FileTriggerPresent(const std::string& path, int profile) override;
  void ConsumeFileTrigger(const std::string& path, int profile) override;
  bool MatchFileContent(const std::string& path, const std::string& content) override {
    return monitor::MatchFileContent(path, content) == 1;
  }
  bool CheckLog(const std::string& path, int profile) override;
  bool IsItAFile(const std::string& path) override { return isItAFile(path); }
  int CheckForSharingViolation(const std::string& path, int profile) override;
  void SetMonitorReplicationFile(const std::string& path) override;
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override;

 private:
  const std::string& Field(int profile, ProfileKey key) const;
  // The monitored folder as the sources and the scan use it.
  std::string TargetFolder(int profile);
  void PassStateToWindow();

  MainDialog& d_;
  WindowMonitorServices& s_;
  monitor::FolderScan scan_;  // one scan for both scans of a pass
  // print.log and error.log, read once per pass at its first look-up.
  std::unique_ptr<LoggedFiles> logged_;
};

class WindowMonitorServices final : public MonitorServices {
 public:
  explicit WindowMonitorServices(MainDialog& d)
      : d_(d),
        file_(d.m_MonitorSetup, [](const std::string& line) { TraceLine(line); }),
        sources_(std::make_shared<WindowSourceHost>(d)),
        triggers_(file_.Profiles(), *sources_),
        scripts_(file_.Profiles(), *sources_) {
    file_.SetAppLog([&d](const std::string& text) { d.m_LogWriters.WriteAppLog(text); });
    // Made now, so that its option groups follow every load of the file.
    rules_ = std::make_unique<monitor::MonitorSetupRules>(file_);
    // The print log is checked per profile as the profile says.
    d.m_LogWriters.profileChecksLog = [this](int profile) {
      return file_.Profiles().Get(profile, ProfileKey::MONCHECK_LOG) == "1";
    };
  }
  int LoadEmailSetupIni() override { return monitor::LoadEmailSetupIni(d_.m_EmailSetup); }
  void AllocMonitorProfiles() override { file_.AllocMonitorProfiles(); }
  void FreeMonitorProfiles() override { file_.FreeMonitorProfiles(); }
  int LoadSetupIni() override {
    int loaded = file_.LoadSetupIni();
    d_.m_LogWriters.globalCheckLog = d_.m_MonitorSetup.checkLog;
    sources_->RefreshMonitoring();
    if (loaded < 0) {
      TraceLine("LoadSetupIni: " + file_.LastError());
      return 0;
    }
    return loaded;
  }
  std::string SaveSetupIni() override {
    if (file_.SaveSetupIni() >= 0) return {};
    TraceLine("SaveSetupIni: " + file_.LastError());
    return file_.LastError().empty() ? std::string("setup.ini could not be written.") : file_.LastError();
  }
  int CountEnabledProfiles() override { return file_.CountEnabledProfiles(); }

  void CheckForNewFilesInDir(int profile) override {
    scripts_.Reap();
    ForgetTriggers();
    state_.CurrentMonitorProfile = d_.m_nCurrentMonitorProfile;
    state_.MonitorCommandLine = d_.m_strMonitorCommand;
    state_.RunBalancedPrinters = d_.m_strMonitorBalancedPrinters;
    state_.g_multiThreadingDisableTemporary = d_.g_multiThreadingDisableTemporary;
    struct AfterPass {
      WindowMonitorServices& s;
      ~AfterPass() {
        // Triggers of files that did not go to print stay on disk.
        s.ForgetTriggers();
        s.StateToWindow();
      }
    } after{*this};
    PassAdapter host(d_, *this);
    monitor::MonitorPass pass(host, file_.Profiles(), d_.m_MonitorSetup, state_);
    pass.CheckForNewFilesInDir(profile);
  }

  bool CheckForTriggerFileTRG(const std::string& path) override {
    return triggers_.CheckForTriggerFileTRG(path, d_.m_nCurrentMonitorProfile).released;
  }
  bool CheckFolderTrigger(int profile) override {
    return triggers_.CheckFolderTrigger(ScanFolder(profile), profile).released;
  }
  void CreateFolderTrigger(int profile) override { triggers_.CreateFolderTrigger(ScanFolder(profile), profile); }
  void RunMonitorScript(int profile) override {
    Report("RunMonitorScript",
           scripts_.RunMonitorScript(profile, file_.Profiles().Get(profile, ProfileKey::DOSEXEPARAMS), false));
  }
  void RunItemScript(int profile, const std::string& path) override {
    Report("RunItemScript",
           scripts_.RunItemScript(0, file_.Profiles().Get(profile, ProfileKey::DOSEXEPARAMS), false, path));
  }

  monitor::MonitorProfiles& Profiles() { return file_.Profiles(); }
  monitor::MonitorScripts& Scripts() { return scripts_; }
  // The Directory Monitoring dialog's rules over this file.
  monitor::MonitorSetupRules& SetupRules() { return *rules_; }
  void SetDialogOpen(bool open) { sources_->SetDialogOpen(open); }

  // The tick of the window, once installed.
  void JoinTick(WindowMonitorTick& installed) {
    installed.host.profiles = [this] { return &file_.Profiles(); };
    PrintEngineParts* parts = WindowEngineParts(d_);
    if (parts) {
      queue_ = std::make_unique<SlotWorkerQueue>(file_.Profiles(), parts->MonitorWorkerSlots());
      installed.tick.SetWorkerQueue(queue_.get());
    } else {
      Missing("the monitor worker slots of the print engine");
    }
    MainLoopHooks& hooks = d_.LoopHost().hooks;
    hooks.monitorTick = [this, parts, tick = &installed.tick] {
      if (parts) parts->MonitorWorkerSlots().SetUsedSlots(d_.m_GeneralSetup.rovadididiThreadsMon);
      scripts_.Reap();
      tick->Tick();
    };
    hooks.monitorProfileColumns = [this](int profile) { return monitor::ProfileRowColumns(file_.Profiles(), profile); };
    hooks.monitorProfileBalancedPrinters = [this](int profile) {
      return file_.Profiles().Get(profile, ProfileKey::MONBALANCEDPRINTERS);
    };
    hooks.monitorProfileValue = [this](int profile, const std::string& key) -> std::string {
      std::optional<ProfileKey> k = monitor::ProfileKeyFromName(key);
      return k ? file_.Profiles().Get(profile, *k) : std::string();
    };
  }

  // ----- what the pass adapter shares across the pass
  monitor::TriggerFiles& Triggers() { return triggers_; }
  monitor::PendingTriggers& Pending() { return pending_; }
  monitor::TriggerRelease& SourceTrigger() { return sourceTrigger_; }
  std::shared_ptr<WindowSourceHost> Sources() { return sources_; }
  monitor::MonitorRunState& State() { return state_; }
  void ForgetTriggers() {
    pending_.Forget();
    sourceTrigger_ = {};
  }
  // The window's members that the print run reads.
  void StateToWindow() {
    d_.m_nCurrentMonitorProfile = state_.CurrentMonitorProfile;
    d_.m_strMonitorCommand = state_.MonitorCommandLine;
    d_.m_strMonitorBalancedPrinters = state_.RunBalancedPrinters;
    d_.g_multiThreadingDisableTemporary = state_.g_multiThreadingDisableTemporary;
  }

 private:
  std::string ScanFolder(int profile) {
    std::string folder = file_.Profiles().Get(profile, ProfileKey::MONITORPATH);
    return monitor::ExpandEnvironmentVariables(monitor::ExpandEnvironmentVariables(folder));
  }
  static void Report(const char* what, const monitor::ScriptOutcome& outcome) {
    if (!outcome.error.empty()) TraceLine(std::string(what) + ": " + outcome.error);
  }

  MainDialog& d_;
  monitor::MonitorSetupFile file_;
  std::shared_ptr<WindowSourceHost> sources_;
  monitor::TriggerFiles triggers_;
  monitor::MonitorScripts scripts_;
  monitor::PendingTriggers pending_;
  monitor::TriggerRelease sourceTrigger_;
  monitor::MonitorRunState state_;  // LastSeparatorProfile lasts from pass to pass
  std::unique_ptr<SlotWorkerQueue> queue_;
  std::unique_ptr<monitor::MonitorSetupRules> rules_;  // after file_: it goes first
};

// ---------------------------------------------------------------- the pass adapter

PassAdapter::PassAdapter(MainDialog& d, WindowMonitorServices& services)
    : d_(d), s_(services), scan_(services.Profiles(), *this) {}

const std::string& PassAdapter::Field(int profile, ProfileKey key) const { return s_.Profiles().Get(profile, key); }

std::string PassAdapter::TargetFolder(int profile) {
  return monitor::ExpandEnvironmentVariables(monitor::ExpandEnvironmentVariables(Field(profile, ProfileKey::MONITORPATH)));
}

void PassAdapter::SortList(int code, int first, int last) {
  auto* list = dynamic_cast<FileListService*>(d_.m_pFileListServices.get());
  if (list) list->Sorter().SortList(code, first, last);
  else Missing("sorting the list");
}

bool PassAdapter::CheckFolderTrigger(const std::string& folder, int profile) {
  monitor::TriggerRelease release = s_.Triggers().CheckFolderTrigger(folder, profile);
  // The source trigger is used up once the pass it released has scanned.
  if (release.released) s_.SourceTrigger() = release;
  return release.released;
}

bool PassAdapter::CreateFolderTrigger(const std::string& folder, int profile) {
  return s_.Triggers().CreateFolderTrigger(folder, profile);
}

void PassAdapter::RunMonitorScript(int profile, const std::string& params, bool after) {
  monitor::ScriptOutcome outcome = s_.Scripts().RunMonitorScript(profile, params, after);
  if (!outcome.error.empty()) TraceLine("RunMonitorScript: " + outcome.error);
}

bool PassAdapter::IsMonitorEntryFlagSet(int profile) {
  const std::string& merge = Field(profile, ProfileKey::MONQUIREBIND);
  return merge == "1" || merge == "2";
}

int PassAdapter::DoScanMonitorDirectory(const monitor::MonitorScanRequest& r) {
  const int limit = static_cast<int>(std::clamp<long long>(r.fileLimit, 0, INT_MAX));
  auto* list = dynamic_cast<FileListService*>(d_.m_pFileListServices.get());
  if (list) list->HoldPrintAsOneUpdates(true);
  int count = 0;
  {
    // The list is drawn once when the scan has added its rows, not after each.
    struct RedrawHeld {
      ColorListCtrl* rows;
      bool held;
      explicit RedrawHeld(ColorListCtrl* list) : rows(list), held(list && list->updatesEnabled()) {
        if (held) rows->SetRedraw(false);
      }
      ~RedrawHeld() {
        if (held) rows->SetRedraw(true);
      }
    } redraw(d_.m_pFileList);
    // The scan lets window messages run after every file; a few times a
    // frame is as often as the window can use them.
    ui::PumpThrottle pumps(std::chrono::milliseconds(10));
    count = scan_.DoScanMonitorDirectory(r.profile, r.firstFile, limit, r.folder, r.count, r.addRows, !r.runSources);
  }
  if (list) list->HoldPrintAsOneUpdates(false);
  // A released pass uses its source trigger up whatever it found: a file
  // that arrives later waits for a new trigger.
  if (r.addRows && !s_.SourceTrigger().triggerFile.empty()) {
    monitor::ConsumeTrigger(s_.SourceTrigger());
    s_.SourceTrigger() = {};
  }
  return count;
}

int PassAdapter::GetBalancedQueueCount(const std::string& printer) { return tkr::GetBalancedQueueCount(d_, printer); }

void PassAdapter::DPSetDefaultPrinter(const std::string& printer) {
  PassStateToWindow();
  // The pass has just put this run into one process, so the switch may go
  // ahead in a monitor worker, which otherwise leaves the default alone: the
  // page before the batch prints on the default printer.
  if (PrintRunState* run = WindowPrintRunState(d_))
    if (s_.State().g_multiThreadingDisableTemporary) run->g_multiThreadingDisableTemporary = 1;
  if (d_.m_pPrintEngineServices) d_.m_pPrintEngineServices->DPSetDefaultPrinter(printer);
  else Missing("DPSetDefaultPrinter");
}

void PassAdapter::PrintMonitorSeparator(int profile, const std::string& params) {
  if (WindowSeparatorPages* separators = WindowSeparators(d_)) separators->PrintMonitorSeparator(profile, params);
  else Missing("PrintMonitorSeparator");
}

void PassAdapter::PassStateToWindow() {
  s_.StateToWindow();
  if (PrintRunState* run = WindowPrintRunState(d_)) run->m_monAppendAll = s_.State().PrintAsOnePdf ? 1 : 0;
}

void PassAdapter::OnButtonPrintFromMon(int profile) {
  // Per-file triggers are used up only by files that go to print: the rows
  // the pass hands to the run now.
  std::vector<std::string> printed;
  bool mergeAll = false;
  for (int row = 0, rows = RowCount(); row < rows; ++row)
    if (GetItemText(row, col::kSelected) == "Yes") {
      printed.push_back(GetItemText(row, col::kFilename));
      mergeAll = mergeAll || printed.back().find("appendallpdfs.control") != std::string::npos;
    }
  if (!printed.empty()) s_.Pending().ConsumeFor(printed);
  s_.ForgetTriggers();
  // A control row that asks for one merged document holds for the run it
  // arrived with, as the folder's own merge option would.
  if (mergeAll) s_.State().PrintAsOnePdf = true;
  PassStateToWindow();
  if (PrintRunState* run = WindowPrintRunState(d_); run && mergeAll) run->printAsOne = 1;
  // The print run lets window messages run at many steps of every row; as
  // in the scan, a few times a frame is as often as the window can use them.
  ui::PumpThrottle pumps(std::chrono::milliseconds(10));
  if (d_.m_pPrintEngineServices) d_.m_pPrintEngineServices->OnButtonPrintFromMon(profile);
  else Missing("OnButtonPrintFromMon");
}

// ----- the folder scan's host

void PassAdapter::RunPop3Download(int p) {
  // The wait for the download sees what the download thread hands over.
  ui::PumpThrottle unthrottled(std::chrono::milliseconds(0));
  monitor::Pop3SourceSettings s;
  s.address = Field(p, ProfileKey::MONITORPOP3EMAIL);
  s.server = Field(p, ProfileKey::MONITORPOP3SERVER);
  s.login = Field(p, ProfileKey::MONITORPOP3LOGIN);
  s.password = Field(p, ProfileKey::MONITORPOP3PASSWORD);
  s.threshold = static_cast<int>(s_.Profiles().Number(p, ProfileKey::MONITORPOP3THRESHOLD));
  s.saveMessage = s_.Profiles().Flag(p, ProfileKey::MONITORPOP3MSG);
  s.saveTextBody = s_.Profiles().Flag(p, ProfileKey::MONITORPOP3MSGTEXT);
  s.subjectFilter = Field(p, ProfileKey::MONITORPOP3SUBJECT);
  s.target = TargetFolder(p);
  if (monitor::RunPop3Download(s_.Sources(), std::move(s), false) == monitor::SourceRun::kRefused)
    TraceLine("RunPop3Download: another download still runs, the mailbox waits for the next pass");
}

void PassAdapter::RunFtpScan(int p) {
  ui::PumpThrottle unthrottled(std::chrono::milliseconds(0));
  monitor::FtpSourceSettings s;
  s.host = Field(p, ProfileKey::MONITORFTPIP);
  s.login = Field(p, ProfileKey::MONITORFTPLOGIN);
  s.password = Field(p, ProfileKey::MONITORFTPPASSWORD);
  s.remoteFolder = Field(p, ProfileKey::MONITORFTPDIR);
  s.target = TargetFolder(p);
  s.keepStructure = s_.Profiles().Flag(p, ProfileKey::MONITORFTPKEEPFOLDERSTRUCTURE);
  s.threshold = static_cast<int>(s_.Profiles().Number(p, ProfileKey::MONITORFTPTHRESHOLD));
  s.subFolders = s_.Profiles().Flag(p, ProfileKey::MONITORFTPSUBFOLDERS);
  s.checkLog = s_.Profiles().Flag(p, ProfileKey::MONITORFTPCHECKLOG);
  s.removeFile = s_.Profiles().Flag(p, ProfileKey::MONITORFTPREMOVEFILE);
  s.fileType = Field(p, ProfileKey::MONFILETYPE);
  s.sftp = s_.Profiles().Flag(p, ProfileKey::MONITORFTPSFTP);
  s.keyFile = Field(p, ProfileKey::MONITORFTPPEMFILE);
  s.matchPattern = [](const std::string& remotePath, const std::string& pattern) {
    return tkr::MatchFileNamePattern(PatternSubject(remotePath), pattern);
  };
  if (monitor::RunFtpScan(s_.Sources(), std::move(s), false) == monitor::SourceRun::kRefused)
    TraceLine("RunFtpScan: another download still runs, the remote folder waits for the next pass");
}

bool PassAdapter::MatchFileNamePattern(const std::string& pattern, const std::string& path) {
  return tkr::MatchFileNamePattern(PatternSubject(path), pattern);
}

bool PassAdapter::FileTriggerPresent(const std::string& path, int profile) {
  return s_.Triggers().CheckForTriggerFileTRG(path, profile).released;
}

void PassAdapter::ConsumeFileTrigger(const std::string& path, int profile) {
  // Held, not deleted: the row may still be dropped before the print run.
  monitor::TriggerRelease release = s_.Triggers().CheckForTriggerFileTRG(path, profile);
  if (release.released && !release.triggerFile.empty()) s_.Pending().Hold(path, release);
}

bool PassAdapter::CheckLog(const std::string& path, int profile) {
  LogWriters& logs = d_.m_LogWriters;
  if (profile != -1 && logs.profileChecksLog && !logs.profileChecksLog(profile)) return false;
  if (!logged_) logged_ = std::make_unique<LoggedFiles>(logs.ReadLoggedFiles());
  return logs.CheckLog(path, profile, *logged_);
}

int PassAdapter::CheckForSharingViolation(const std::string& path, int profile) {
  if (PrintEngineParts* parts = WindowEngineParts(d_)) return parts->Mover().CheckForSharingViolation(path, profile);
  Missing("CheckForSharingViolation");
  return 0;
}

void PassAdapter::SetMonitorReplicationFile(const std::string& path) {
  if (auto* list = dynamic_cast<FileListService*>(d_.m_pFileListServices.get()))
    list->State().monitorReplicationFile = path;
}

int PassAdapter::InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) {
  if (d_.m_pFileListServices) return d_.m_pFileListServices->InsertItemsIntoList(path, selected, columns);
  Missing("InsertItemsIntoList");
  return 0;
}

}  // namespace

void InstallMonitorServices() {
  ShellServices& s = Services();
  if (!s.monitor)
    s.monitor = [](MainDialog& d) -> std::unique_ptr<MonitorServices> {
      return std::make_unique<WindowMonitorServices>(d);
    };
}

void JoinMonitorTick(MainDialog& window) {
  auto* services = dynamic_cast<WindowMonitorServices*>(window.m_pMonitorServices.get());
  if (services && window.MonitorTickOfWindow()) services->JoinTick(*window.MonitorTickOfWindow());
}

monitor::MonitorSetupRules* WindowMonitorSetupRules(MainDialog& window) {
  auto* services = dynamic_cast<WindowMonitorServices*>(window.m_pMonitorServices.get());
  return services ? &services->SetupRules() : nullptr;
}

void SetMonitorDialogOpen(MainDialog& window, bool open) {
  if (auto* services = dynamic_cast<WindowMonitorServices*>(window.m_pMonitorServices.get()))
    services->SetDialogOpen(open);
}

monitor::MonitorScripts* WindowMonitorScripts(MainDialog& window) {
  auto* services = dynamic_cast<WindowMonitorServices*>(window.m_pMonitorServices.get());
  return services ? &services->Scripts() : nullptr;
}

void SendWindowNotificationMail(MainDialog& window, int event, const std::string& text,
                                const std::string& attachment) {
  // The options are read afresh: the options dialog may have changed them
  // since the window started. No recipients: nothing is sent.
  EmailSetup setup;
  monitor::LoadEmailSetupIni(setup);
  WindowSourceHost host(window);
  monitor::NotificationMailer(setup, host).SendNotificationMail(event, text, attachment);
}

int SendWindowQuickJobMail(MainDialog& window, const std::string& body, const std::string& subject,
                           const std::string& address) {
  EmailSetup setup;
  monitor::LoadEmailSetupIni(setup);
  WindowSourceHost host(window);
  return monitor::NotificationMailer(setup, host).SendQuickJobMail(body, subject, address);
}

std::optional<std::string> RunWindowJobxFile(MainDialog& window, const std::string& path) {
  auto* services = dynamic_cast<WindowMonitorServices*>(window.m_pMonitorServices.get());
  std::shared_ptr<monitor::SourceHost> host;
  if (services) host = services->Sources();
  else host = std::make_shared<WindowSourceHost>(window);
  // The wait for the downloads sees what the download thread hands over.
  ui::PumpThrottle unthrottled(std::chrono::milliseconds(0));
  // Read into fields of its own: a source the file does not name must not be
  // one an earlier file left behind. The setup command then shows this file.
  monitor::MonitorPopFtp fields;
  monitor::JobxLoad load = monitor::RunJobxFile(path, fields, host);
  if (!load) return std::nullopt;
  JobxSources(window) = fields;
  if (!load.error.empty()) TraceLine("LoadJobxFile: " + load.error);
  return load.scanFolder;
}

std::string DownloadWindowJobFile(MainDialog& window, const std::string& address) {
  const std::string shown = secrets::MaskSecrets(address);
  std::string folder;
  try {
    folder = paths::PrivateWorkFolder();
  } catch (const std::exception& e) {
    TraceLine("Job file download: no private work folder: " + std::string(e.what()));
    return {};
  }
  if (!folder.ends_with('/')) folder += '/';
  // A folder of its own: the rows of a downloaded job may name only what
  // lies beside it, and nothing else lies there.
  std::string pattern = folder + "job-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    TraceLine("Job file download: cannot make a folder in " + folder);
    return {};
  }
  const std::string target = pattern;
  archive::ConfinedName name = monitor::LocalNameFor(monitor::HttpListItem{}.LocalName(address), false);
  if (!name.ok()) name = monitor::LocalNameFor("download.job", false);
  WindowSourceHost host(window);
  net::TransferHooks hooks{[&host] { return host.StopRequested(); }, [&host] { host.PumpMessages(); }};
  std::string path;
  const std::string error = monitor::DownloadInto(
      target, name, false,
      [&](const std::function<bool(const char*, size_t)>& sink) {
        net::Outcome got = net::HttpGet({address}, sink, hooks);
        if (got) return std::string();
        if (got.responseCode != 0) return "HTTP status " + std::to_string(got.responseCode);
        return got.error.empty() ? std::string("failed") : got.error;
      },
      path);
  if (!error.empty()) {
    ::rmdir(target.c_str());
    TraceLine("Job file download failed: " + shown + ": " + secrets::MaskSecrets(error));
    return {};
  }
  TraceLine("Job file downloaded: " + shown + " to " + path);
  return path;
}

}  // namespace tkr
