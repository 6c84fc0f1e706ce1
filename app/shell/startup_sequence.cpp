/*
 * Brings the main window from construction to a running program, in one fixed order. Run picks the
 * settings folder, reads the records from it, opens the logs, loads the monitored folders, carries
 * out the command line and then starts timers and asks start-up questions. The steps share the
 * window's records and the global mode flags; print and monitor workers go through the same path
 * but skip what belongs to the main program. Steps that may close the window are followed by a
 * test of Ended(), so that nothing more is started on a closed one.
 */
#include "app/shell/startup_sequence.h"

#include "printengine/methods/acrobat_path.h"
#include "app/shell/start_prompts.h"
#include "app/shell/work_folder_tidy.h"

#include <QHeaderView>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "settings/default_setups.h"
#include "settings/misc_settings.h"
#include "core/mode_flags.h"
#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/misc_settings_wiring.h"
#include "app/shell/window_lock.h"
#include "app/shell/profile_commands.h"
#include "app/shell/program_texts.h"
#include "app/shell/services.h"
#include "core/string_table.h"
#include "logs/debug_trace.h"
#include "settings/settings_set.h"
#include "core/support_trace.h"
#include "monitor/remote/local_names.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_box.h"

namespace tkr {

namespace {

// A worker is a process started for part of the main program's work. Steps that change shared
// things, such as old logs or the registered path, test this first.
bool IsWorker() { return g_PrintWorkerMode || g_MonitorWorkerMode; }

// The maker's web address, given to the window's hidden link control.
constexpr const char* kMakerWebAddress = "https://www.morrowfen.com/";

struct ListColumn {
  const char* title;
  int width;
};
// Column 8 is hidden (width 0).
constexpr std::array<ListColumn, 23> kListColumns = {{
    {"Selected", 60}, {"Filename", 294}, {"Pages", 60}, {"Status", 150},
    {"Move To Directory After Printed", 200}, {"Created Date", 110}, {"Modified Date", 110},
    {"Addon Parameters", 300}, {"From Directory", 0}, {"Size KB", 80}, {"Processing Parameters", 300},
    {"Printer Used", 200}, {"Balanced Printers", 400}, {"Priority", 50}, {"Print Direct", 70},
    {"Move To Directory On Error", 200}, {"File Title", 200}, {"Extra Options", 50}, {"Profiling", 90},
    {"Zip Options", 100}, {"Color/BW Options", 120}, {"Separator Options (monitor)", 140},
    {"PDF Print Options (monitor)", 140},
}};

// A log start-up opens: the general setting that empties it, and the texts of
// its failure box.
struct LogToOpen {
  const char* file;
  // A pointer to member lets the table name the setting at compile time; OpenLogs reads it from
  // the window's record at start-up.
  int GeneralSetup::*clearSetting;
  int caption;
  int cantAppend;
  int cantWrite;
};
// These are opened before the start line is written, because tkv.log has to be ready by then.
constexpr std::array<LogToOpen, 3> kFirstLogs = {{
    {"print.log", &GeneralSetup::clearPrintLog, str::kLogFileErrorCaption, str::kCantAppendPrintLog,
     str::kCantAppendPrintLog},
    {"tkv.log", &GeneralSetup::clearTkrLog, str::kLogFileErrorCaption, str::kCantAppendTkvLog,
     str::kCantAppendTkvLog},
    {"email.log", &GeneralSetup::clearEmailLog, str::kLogFileErrorCaption, str::kCantAppendEmailLog,
     str::kCantWriteEmailLog},
}};
// These follow the start line, so a failure here still leaves that line in the log.
constexpr std::array<LogToOpen, 4> kSecondLogs = {{
    {"error.log", &GeneralSetup::clearErrorLog, str::kErrorLogFileErrorCaption, str::kCantAppendErrorLog,
     str::kCantWriteErrorLog},
    {"move.log", &GeneralSetup::clearMoveLog, str::kMoveLogFileErrorCaption, str::kCantAppendMoveLog,
     str::kCantWriteMoveLog},
    {"ftp.log", &GeneralSetup::clearFtpLog, str::kFtpLogFileErrorCaption, str::kCantAppendFtpLog,
     str::kCantWriteFtpLog},
    {"ftp-error.log", &GeneralSetup::clearFtpErrorLog, str::kFtpErrorLogFileErrorCaption,
     str::kCantAppendFtpErrorLog, str::kCantWriteFtpErrorLog},
}};

// A text as a writable C buffer of at least `room` bytes, as the add-on
// entries take their texts.
std::vector<char> Buffer(const std::string& text, std::size_t room = 256) {
  // One byte more than the text keeps a closing zero. "P" gets 256 bytes, and a path of 300
  // characters gets 301.
  std::vector<char> buf(std::max(room, text.size() + 1), '\0');
  std::memcpy(buf.data(), text.data(), text.size());
  return buf;
}

}  // namespace

std::optional<long long> HeartBeatPeriodMs(int minutes) {
  // A module that answers 0 or less wants no heart beat; a huge answer must
  // neither overflow nor set a period no one would wait for.
  if (minutes < 1) return std::nullopt;
  // 5 minutes give 300000 ms. 2000 minutes would be 120000000 ms and are cut to one day, 86400000.
  // The product is taken in long long, where even the largest int fits.
  return std::min<long long>(static_cast<long long>(minutes) * 60000LL, 24LL * 3600 * 1000);
}

std::string StartLineText() {
  std::string text = "Started Tarnwick " + kEditionWord + " " + kVersion + " 32bit ";
  // Config mode is tested first, so it names the start even when the service flag is set too.
  if (g_ConfigOnlyMode)
    text += "in Config Mode";
  else if (g_ServiceMode)
    text += "as a Service";
  return text;
}

// Returns -1 when a log cannot be opened, 0 for a worker and 1 for the main program. An early end
// of the window gives the same 0 or 1 as a full run.
int StartupSequence::Run() {
  MainDialog& d = d_;
  GeneralSetup& general = d.m_GeneralSetup;
  // The start-up reads the default printer and its port several times over;
  // a print worker lives for one row, so it keeps them through that row too.
  std::optional<spooler::DestinationCacheScope> destinationFacts(std::in_place);

  if (d.m_AddonWQX.Loaded())
    if (auto* loadSetup = d.m_AddonWQX.EntryAs<void()>("LoadSetup")) loadSetup();
  // Comes before the command line and the settings, which may then replace these starting values.
  ResetRunState();
  d.setWindowTitle(QString::fromStdString("Tarnwick Rovadididi v" + kVersion + " -= By Morrowfen Software =-"));
  if (d.m_pPrintEngineServices) {
    d.m_pPrintEngineServices->MonitorQueueInitThreads();
    d.m_pPrintEngineServices->QueueInitThreads();
  }
  d.m_bAppLogUnwritable = false;
  // The folder has to be known before a settings file is read; the loaders further down work on
  // it.
  ChooseSettingsFolder();
  d.InstallMessageSink();
  RegisterProgramPath();
  TidyWorkFolderAtStart();

  // Under the service something always runs: monitoring, unless the
  // scheduler does (tested again on the loaded settings below).
  if (g_ServiceMode && !d.m_MonitorSetup.monitor && !d.m_bSchedulerActive) d.m_MonitorSetup.monitor = 1;
  d.SetTimer(911, 30000);
  // The reload marker is the main program's: a service worker that took it
  // would use it up, and the settings of the running service would never be
  // read again.
  if (g_ServiceMode && !IsWorker()) d.SetTimer(888, 30000);

  g_MainDialog = &d;
  StopDebugTrace();
  d.UpdateData(false);

  // True marks the first reading, which also covers the records that a later reload leaves alone.
  ReadSettingsRecords(true);
  SetUpListControl();
  if (!IsWorker()) d.setWindowIcon(d.m_hIconWindow);
  // Needs the printer records read just above. The name found here is what ShowPrinterStatus shows
  // at the end.
  TakeDefaultPrinter();

  g_screenDPI = GetScreenDpi();
  // The factor is 100/96, so 96 dpi gives 100 and 120 dpi gives 125. The line below turns these
  // into 1.0 and 1.25.
  g_screenDPIScale = static_cast<int>(g_screenDPI * 1.0416666666666667);
  g_screenDPIPercent = g_screenDPIScale / 100.0;

  if (!g_NoLogs && !OpenLogs(true)) return -1;
  // Placed between the two log groups so that the add-on's hooks are set when the start line is
  // written.
  StartWebLogAddon();
  d.m_LogWriters.WriteAppLog(StartLineText());
  if (!g_NoLogs && !OpenLogs(false)) return -1;
  if (d.m_pBranding)
    d.setWindowTitle(QString::fromStdString(d.m_pBranding->ApplyToWindowTitle(d.windowTitle().toStdString())));

  LoadMonitoredFolders();
  // Tested after the monitor settings are read, so that a count that came from there is caught
  // too. With 4 workers and this PDF option on, both records go to 1 and stay equal.
  if (d.m_MonitorSetup.monitorThreads > 1 && general.dontUseIntPrintingPdf) {
    d.m_MonitorSetup.monitorThreads = 1;
    general.rovadididiThreadsMon = 1;
  }
  // The loaded setting now replaces the switch that the service test near the top had to work
  // with.
  d.m_bSchedulerActive = d.m_MonitorSetup.scheduler;

  SetAcrobatReaderUpdateFrequency();
  {
    registry::RegistryStore store;
    // A reference to the shared record: the path found here is what other users of that record
    // see.
    AcrobatReader& reader = AcrobatReaderInUse();
    reader.found = GetAcrobatPath(store, reader.path);
  }
  d.UpdateData(false);
  d.m_bMoveToOption = false;
  // Done before the command line runs, so the file describes the printer as it was before that
  // work.
  SaveDefaultPrinter();

  d.m_bSortDescending = false;
  // Anyone else's command line may print a whole list, whose rows must each
  // see printers as they are.
  if (!g_PrintWorkerMode) destinationFacts.reset();
  if (g_ArgCount > 0 && Services().runCommandLine) Services().runCommandLine(d);
  // Ends the worker's hold on the printer facts. For the main program the optional is empty
  // already, and a second reset does nothing.
  destinationFacts.reset();
  // The command line may have closed the window ("-q", a failed "-P"): what
  // is left would start timers and ask questions of a window that is gone.
  if (d.Ended()) return IsWorker() ? 0 : 1;

  if (!IsWorker() && !d.m_StartupOptionValues.noSplash) d.SetTimer(1, 10);
  // After the command line, so that a trace it started ("-D") has the lines.
  TraceAddonLoadErrors(d.Addons());
  if (d.m_AddonCustom.Loaded())
    if (auto* customInit = d.m_AddonCustom.EntryAs<void()>("CustomInit")) customInit();
  // After the command line, because an option there can set the window state that this step looks
  // at.
  ApplyWindowRectangle();

  d.m_pCloseButton->setToolTip(QString::fromStdString(LoadString(str::kToolTipClose)));
  d.m_pPrintButton->setToolTip(QString::fromStdString(LoadString(str::kToolTipPrint)));
  d.m_pFileList->setToolTip(QString::fromStdString(LoadString(str::kToolTipList)));
  d.UpdateStatusBar();
  ShowModeStatus();
  CleanLogsAtStart();

  if (general.snapshotRestore && !IsWorker() && d.m_pFileListServices) d.m_pFileListServices->CheckSnapshotAtStart();
  // The snapshot check may have ended the window, just as the command line may.
  if (d.Ended()) return IsWorker() ? 0 : 1;
  if (!g_ConfigOnlyMode && d.m_bSchedulerActive) d.SetTimer(3, 20000);
  // Has to come before StartMonitorTimer: under the service it may switch monitoring on, and the
  // timer is started on that switch.
  StartServiceParts();
  StartMonitorTimer();
  if (d.m_StartupOptionValues.loadColPos && !IsWorker()) LoadListColumnLayout(d);
  if (d.m_pMiscSettings) d.m_pMiscSettings->Load();
  if (g_RegistryFileHandover) d.SetTimer(8080, 200);
  ShowPrinterStatus();

  // -1 is the value ResetRunState gave, so nothing has chosen a window state since, and the stored
  // start-up choice applies.
  if (!IsWorker() && d.m_nWindowStateOption == -1) {
    if (d.m_StartupOptionValues.screen == "Maximized") d.showMaximized();
    else if (d.m_StartupOptionValues.screen == "Minimized") d.showMinimized();
  }
  // With the web log add-on loaded, error logging is turned on in memory whatever the settings
  // file says.
  if (d.m_AddonWebLog.Loaded()) general.errorLog = 1;
  if (!IsWorker() && d.m_pFileListServices) {
    RebuildQuickJobsMenu(d);
    RebuildProfilesMenu(d);
  }
  // The 0 marks this as the reminder at start-up and not a request by the user.
  CheckUpdateReminder(d, ProgramUpdater(), 0);
  // Does nothing outside a monitor worker. Inside one, the whole pass runs here, before Run
  // returns.
  RunMonitorWorkerPass();
  if (d.Ended()) return IsWorker() ? 0 : 1;

  // 1800000 ms is half an hour.
  if (!g_ConfigOnlyMode) d.SetTimer(312, 1800000);
  if (g_MonitorWorkerMode) d.setWindowTitle("TKV Monitor Thread");
  else if (g_PrintWorkerMode) d.setWindowTitle("TKV Print Thread");
  // Left to the desktop program: workers, the service and config mode do without this timer.
  if (!IsWorker() && !g_ServiceMode && !g_ConfigOnlyMode) d.SetTimer(488, 500);
  return IsWorker() ? 0 : 1;
}

// In these members -1 means "not chosen yet", since 0 is a usable value: window state 0 shows the
// window normally, and profile 0 passes the worker's test for a profile.
void StartupSequence::ResetRunState() {
  MainDialog& d = d_;
  d.m_nExitResult = 1;
  d.m_nWindowStateOption = -1;
  d.m_nMonitorWorkerProfile = -1;
  g_atEnd = -1;
  d.m_nDropPosition = -1;
  d.g_closing = 0;
  d.m_bSortDescending = false;
  d.m_strCurrentProfileTitle.clear();
  d.m_bMoveToOption = false;
  d.m_szMoveToOption.clear();
  d.m_bDashN = false;
  d.m_bScanWindowInUse = 0;
}

// Sets g_SettingsPath, on which the rest of the start-up depends. The option is picked out of the
// arguments here, long before the command line itself is carried out.
void StartupSequence::ChooseSettingsFolder() {
  MainDialog& d = d_;
  std::vector<std::string> tokens;
  for (int i = 0; i < g_ArgCount; ++i) tokens.push_back(Argument(i));
  d.m_strSettingsFolderOption = ReadSettingsFolderOption(tokens);
  // Looked up first, so that the choice below can take the write permissions into account.
  d.m_SettingsFolderChoice.GetWritePermissionsSituation();
  g_SettingsPath = d.m_SettingsFolderChoice.Choose(d.m_strSettingsFolderOption);
  // Restore, reset and migration refuse while another copy uses the folder.
  HoldSettingsFolder(g_SettingsPath);
}

void StartupSequence::RegisterProgramPath() {
  // Where the service runner and a migration find the program. A worker is a
  // copy under another name: it leaves the entry alone.
  if (IsWorker()) return;
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  registry::RegistryStore store;
  // The error code is tested first, so a link that could not be read does not put an empty path
  // into the registry. A failure is traced and the start goes on.
  if (ec || !store.Ok() || !registry::WriteAppPathsEntry(store, "Tarnwick Rovadididi.exe", self))
    SupportTrace("Can't register the program's path " + self + ": " + (ec ? ec.message() : store.Error()) + "\r\n");
}

// Serves the first reading and a later reload. With atStart false it leaves out the password lock,
// the log setup, the branding and the XPS, colour printer and conversion records, and takes the
// PDF settings through ReloadPdfPrintSettings.
void StartupSequence::ReadSettingsRecords(bool atStart) {
  MainDialog& d = d_;
  GeneralSetup& general = d.m_GeneralSetup;
  if (atStart) {
    PasswordProtect& lock = WindowLock(d);
    lock.Load();
    if (!lock.m_Lock.AnswerError().empty()) SupportTrace(lock.m_Lock.AnswerError() + "\r\n");
  }
  // On a reload an unreadable file is skipped, and the record in memory keeps the values it has.
  // At the start there is nothing to keep, so the load is tried regardless.
  if (atStart || ReadableOrReported(GeneralSetup::FilePath())) {
    general.LoadGeneralSetup();
    if (!general.LastError().empty()) SupportTrace("LoadGeneralSetup: " + general.LastError() + "\r\n");
  }
  // Taken from the general record, so it has to follow its loading.
  if (atStart) monitor::SetDownloadLimitMb(general.maxDownloadMb);
  if (d.m_pMonitorServices) d.m_pMonitorServices->LoadEmailSetupIni();
  if (atStart) {
    if (d.m_pLogServices) d.m_pLogServices->LoadLogSetup(0);
    if (d.m_pBranding) d.m_pBranding->Load();
  }
  // These copies are what the later steps read for the splash, the window size and the column
  // layout.
  d.m_StartupOptionValues.screen = general.screen;
  d.m_StartupOptionValues.noSplash = general.noSplash;
  d.m_StartupOptionValues.loadColPos = general.loadColPos;
  if (d.m_pPrinterServices) {
    d.m_pPrinterServices->LoadSeparatorSetup();
    // The window keeps its own copy of this switch, which has to be renewed with each load of the
    // separator record.
    d.m_bDontCheckClearSeparator = d.m_SeparatorSetup.dontCheckClearSeparator;
  }
  if (d.m_pDefaultAddonSetup) d.m_pDefaultAddonSetup->LoadDefaultAddonSetup();
  if (d.m_pDefaultProcessingSetup) d.m_pDefaultProcessingSetup->LoadDefaultProcessingSetup();
  if (d.m_pPrinterServices) {
    d.m_pPrinterServices->LoadPrintFileSettings();
    d.m_pPrinterServices->LoadPrintPdfSettings();
  }
  if (d.m_pLogServices) d.m_pLogServices->LoadPrintLogCheckOptions();
  if (!atStart) {
    ReloadPdfPrintSettings();
    return;
  }
  if (d.m_pPrinterServices) {
    d.m_pPrinterServices->LoadPrintXpsSettings();
    d.m_pPrinterServices->LoadPdfColorPrinters();
    // A second copy of the colour printer record as loaded, taken before other code can change the
    // first.
    d.m_PdfColorPrinterSetup2 = d.m_PdfColorPrinterSetup;
    d.m_pPrinterServices->LoadConversionSettings();
  }
  d.m_PdfPrintSettings.LoadPdfPrintSettings("");
  if (!d.m_PdfPrintSettings.PasswordError().empty())
    SupportTrace("LoadPdfPrintSettings: " + d.m_PdfPrintSettings.PasswordError() + "\r\n");
  // Told after the load, so that what was just read counts as the saved settings in force.
  d.m_PdfPrintSettingsInForce.SavedSettingsStored();
}

// The general record has to be reloaded before this, because one PDF value is taken from it.
// ReadSettingsRecords keeps that order.
void StartupSequence::ReloadPdfPrintSettings() {
  MainDialog& d = d_;
  // With an unreadable file the settings in force stay as they are.
  if (!ReadableOrReported(PdfPrintSettings::DefaultFilePath())) return;
  // A ".pfs" loaded in memory only is no longer in force.
  d.m_PdfPrintSettingsInForce.ReloadSavedSettings();
  PdfPrintSettings& saved = d.m_PdfPrintSettings;
  // This value belongs to the general settings, so it is set again after the PDF file has been
  // read.
  saved.skipZeroPagePdf = d.m_GeneralSetup.dontPrintPdfIfZeroCount;
  if (!saved.PasswordError().empty()) ReportReloadProblem("pdfprintsettings.ini: " + saved.PasswordError());
}

void StartupSequence::SetUpListControl() {
  MainDialog& d = d_;
  d.setAcceptDrops(true);
  ColorListCtrl* list = d.m_pFileList;
  list->setShowGrid(true);
  list->horizontalHeader()->setSectionsMovable(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The columns have to exist first: a header item set for a column out of range would be dropped.
  list->setColumnCount(static_cast<int>(kListColumns.size()));
  for (int i = 0; i < static_cast<int>(kListColumns.size()); ++i) {
    // The table takes ownership of the header item.
    auto* header = new QTableWidgetItem(kListColumns[i].title);
    header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setHorizontalHeaderItem(i, header);
    if (kListColumns[i].width == 0)
      list->setColumnHidden(i, true);
    else
      list->setColumnWidth(i, kListColumns[i].width);
  }
}

void StartupSequence::TakeDefaultPrinter() {
  MainDialog& d = d_;
  // Read ahead of the rest of the command line, because the printer name taken just below may
  // depend on it.
  if (d.m_pFileListServices) d.m_pFileListServices->ParseDashNOption();
  if (d.m_pPrinterServices) {
    d.m_pPrinterServices->CopyDefaultMfcPrinter2();
    d.m_strPrinterName = d.m_pPrinterServices->GetPrinterName();
  }
  d.m_pHyperLink1009->setText(kMakerWebAddress);
  QFont font = d.m_pHyperLink1009->font();
  font.setUnderline(true);
  d.m_pHyperLink1009->setFont(font);
}

// Opens one of the two groups and stops at the first log that fails, after showing its box. The
// logs after it in the group are not tried, and Run then gives up with -1.
bool StartupSequence::OpenLogs(bool firstGroup) {
  MainDialog& d = d_;
  // The logs belong to the program's run, not to one worker's: a worker
  // starts for every pass and every row, and emptying or converting them
  // there would take away what earlier passes logged (and what the print-log
  // check looks up).
  const bool ownsLogs = !IsWorker();
  auto open = [&](const LogToOpen& log) {
    // A worker passes false here whatever the setting says. The same value picks the text of the
    // failure box: cantWrite for emptying, cantAppend otherwise.
    bool empty = ownsLogs && d.m_GeneralSetup.*log.clearSetting != 0;
    if (d.m_LogWriters.PrepareLogFile(log.file, empty)) {
      // A log that has just been emptied has no old lines to convert.
      if (ownsLogs && std::strcmp(log.file, "print.log") == 0 && !empty) d.m_LogWriters.UpgradePrintLogFormat();
      return true;
    }
    // Remembered apart from the box, so that other code can tell that the program's own log is
    // unusable.
    if (std::strcmp(log.file, "tkv.log") == 0) d.m_bAppLogUnwritable = true;
    ui::ShowMessage(ui::MessageRequest{LoadString(empty ? log.cantWrite : log.cantAppend), LoadString(log.caption),
                                       ui::Buttons::Ok, ui::Icon::Error});
    return false;
  };
  if (firstGroup) return std::all_of(kFirstLogs.begin(), kFirstLogs.end(), open);
  return std::all_of(kSecondLogs.begin(), kSecondLogs.end(), open);
}

// Connects the web log add-on's entries to the log writers. An entry the add-on does not have
// leaves its hook unset. The hooks keep raw function pointers into the module, so the module has
// to stay loaded as long as they can be called.
void StartupSequence::StartWebLogAddon() {
  MainDialog& d = d_;
  AddonModule& addon = d.m_AddonWebLog;
  if (!addon.Loaded()) return;
  using LogFileFn = void(char*, char*, long, char*, char*, char*, int, char*);
  using LogErrorFileFn = void(char*, char*, char*, char*, char*, char*);
  using LogAppFn = void(char*, char*, char*, char*);
  WebLogHooks& hooks = d.m_LogWriters.webLog;
  if (auto* logFile = addon.EntryAs<LogFileFn>("LogFile")) {
    hooks.logFile = [logFile](const std::string& printTime, long size, const std::string& path,
                              const std::string& created, const std::string& modified, int pages,
                              const std::string& printer) {
      // The entries take writable char pointers, so each text is copied into a buffer of its own
      // that lives until the call returns. The first argument tells the kinds of line apart: "P"
      // here, "E" for errors and "A" for the program log.
      auto tag = Buffer("P"), a = Buffer(printTime), b = Buffer(path), c = Buffer(created), e = Buffer(modified),
           f = Buffer(printer);
      logFile(tag.data(), a.data(), size, b.data(), c.data(), e.data(), pages, f.data());
    };
  }
  if (auto* logErrorFile = addon.EntryAs<LogErrorFileFn>("LogErrorFile")) {
    hooks.logErrorFile = [logErrorFile](const std::string& date, const std::string& time, const std::string& file,
                                        const std::string& secondFile, const std::string& errorText) {
      auto tag = Buffer("E"), a = Buffer(date), b = Buffer(time), c = Buffer(file), e = Buffer(secondFile),
           f = Buffer(errorText);
      logErrorFile(tag.data(), a.data(), b.data(), c.data(), e.data(), f.data());
    };
  }
  if (auto* logApp = addon.EntryAs<LogAppFn>("LogApp")) {
    hooks.logApp = [logApp](const std::string& date, const std::string& time, const std::string& text) {
      auto tag = Buffer("A"), a = Buffer(date), b = Buffer(time), c = Buffer(text);
      logApp(tag.data(), a.data(), b.data(), c.data());
    };
  }
  auto* getParams = addon.EntryAs<void(char*)>("GetParams");
  auto* heartBeat = addon.EntryAs<void()>("HeartBeat");
  auto* heartBeatValue = addon.EntryAs<int(int)>("HeartBeatValue");
  std::vector<char> params(256, '\0');
  if (getParams) getParams(params.data());
  if (heartBeat) heartBeat();
  // Asked a second time into the same buffer, since the heart beat between the two calls may have
  // changed what the add-on answers.
  if (getParams) getParams(params.data());
  // No timer is set when the entry is missing or its answer is below one minute.
  if (heartBeatValue)
    if (auto period = HeartBeatPeriodMs(heartBeatValue(0))) d.SetTimer(777, *period);
}

void StartupSequence::LoadMonitoredFolders() {
  MainDialog& d = d_;
  // The file name comes from the general settings and has to be in place before LoadSetupIni runs.
  d.m_MonitorSetup.settingsFile = d.m_GeneralSetup.setupIni;
  MonitorServices* monitor = d.m_pMonitorServices.get();
  if (!monitor) return;
  monitor->AllocMonitorProfiles();
  int loaded = monitor->LoadSetupIni();
  // Restore looks at this flag before it frees the profiles, so it is set once they have been
  // allocated and read.
  d.m_bMonitorSettingsLoaded = true;
  // A service with no folder loaded would have nothing to watch. The fallback gets the load as a
  // function, so it can read the setup again.
  if (g_ServiceMode && loaded == 0) LastFolderFallback([monitor] { return monitor->LoadSetupIni(); });
}

void StartupSequence::SetAcrobatReaderUpdateFrequency() {
  const char* key = "Software\\ADOBE\\Acrobat Reader\\5.1\\AdobeViewer";
  registry::RegistryStore store;
  // The value is written just where the key exists already, so no key is made for a reader that is
  // not there.
  if (store.Ok() && store.KeyExists(registry::Hive::CurrentUser, key))
    store.SetValue(registry::Hive::CurrentUser, key, "UpdateFrequency", "3");
}

void StartupSequence::SaveDefaultPrinter() {
  MainDialog& d = d_;
  // The main program's, saved at its start and given back at its close.
  if (IsWorker() || !d.m_GeneralSetup.defaultPrinter || !d.m_pPrinterServices) return;
  // A file left by a run that never reached its close holds the default
  // printer from before that run: it is the one to restore, so it stays.
  std::string path = SettingsFile("DefaultPrinter.prs");
  // Existence is enough. For example, after a crash the second start finds the first start's file
  // and keeps it, even if the default printer has changed since.
  if (::access(path.c_str(), F_OK) == 0) return;
  d.m_pPrinterServices->SavePrinterSettings(path);
}

void StartupSequence::ApplyWindowRectangle() {
  MainDialog& d = d_;
  if (IsWorker()) return;
  const std::string& screen = d.m_StartupOptionValues.screen;
  const GeneralSetup& g = d.m_GeneralSetup;
  // The stored right and bottom lie one past the edge, so the plain difference is the size: 100 to
  // 900 is a width of 800.
  const int width = g.startupRectRight - g.startupRectLeft, height = g.startupRectBottom - g.startupRectTop;
  if (d.m_nWindowStateOption == -1 && (screen == "Current Size" || screen == "Last Used Size")) {
    // Before any size was stored the rectangle is empty: a window of no size
    // could not be used, so it keeps its own.
    if (width > 0 && height > 0) d.setGeometry(g.startupRectLeft, g.startupRectTop, width, height);
    d.raise();
  } else if (d.m_nWindowStateOption == 0) {
    // State 0 asks for a normal window, so the stored rectangle is passed over.
    d.showNormal();
    d.raise();
  }
}

void StartupSequence::ShowModeStatus() {
  MainDialog& d = d_;
  if (g_ServiceMode) {
    d.SetStatusText(LoadString(str::kRunningAsService));
  } else if (g_ConfigOnlyMode) {
    d.SetStatusText(LoadString(str::kRunningConfigOnly));
    // Replaces the text set just before when a service is running beside this window.
    if (g_ConfigOnlyServiceRunning) d.SetStatusText(LoadString(str::kRunningConfigOnlyService));
  }
}

void StartupSequence::CleanLogsAtStart() {
  MainDialog& d = d_;
  // The clean-up at start-up is the program's, not each worker's.
  if (g_NoLogs || IsWorker() || !d.m_LogFileOptions.runStartup || !d.m_pLogServices) return;
  d.SetStatusText("Cleaning Logs");
  d.m_pLogServices->RunScheduledLogCleanup();
  d.SetStatusText("");
  // The clean-up may have rewritten print.log, so it is opened again without emptying it. The
  // service shows no box, as nobody may be there to close it.
  if (!d.m_LogWriters.PrepareLogFile("print.log", false) && !g_ServiceMode)
    ui::ShowMessage(ui::MessageRequest{LoadString(str::kCantAppendPrintLog), LoadString(str::kLogFileErrorCaption),
                                       ui::Buttons::Ok, ui::Icon::Error});
}

void StartupSequence::StartServiceParts() {
  MainDialog& d = d_;
  if (!g_ServiceMode) return;
  if (g_NetworkLogging && d.m_pLogServices) d.m_pLogServices->OnSocketBtnListen();
  // Tested again because the loaded settings may have switched off what Run turned on at the top.
  if (!d.m_MonitorSetup.monitor && !d.m_bSchedulerActive) {
    d.m_LogWriters.WriteAppLog("Service Starting Monitor");
    d.m_MonitorSetup.monitor = 1;
  }
}

// Starts the regular monitor pass in the main program. Workers do without it, since their one pass
// is called directly, and config mode does not monitor.
void StartupSequence::StartMonitorTimer() {
  MainDialog& d = d_;
  if (g_ConfigOnlyMode || IsWorker()) return;
  // Four seconds is the shortest interval: a stored 0 gives 4000 ms, a stored 60 gives 60000.
  int seconds = std::max(d.m_MonitorSetup.monitorSecs, 4);
  if (d.m_MonitorSetup.monitor) d.SetTimer(2, seconds * 1000);
  d.StartMonitorCountdown(seconds);
}

void StartupSequence::ShowPrinterStatus() {
  MainDialog& d = d_;
  // Without the printer subsystem the program cannot know the printer: it
  // neither names one nor claims there is none.
  if (g_ConfigOnlyMode || !d.m_pPrinterServices) return;
  d.SetStatusText(LoadString(str::kPrinterSetTo) + d.m_strPrinterName);
  // The box is left out under the service and after the option noted in m_bDashN; the status text
  // above is set in both cases.
  if (d.m_strPrinterName == PrinterSettings::kNotSet && !g_ServiceMode && !d.m_bDashN) {
    std::string text = LoadString(str::kNoPrinterPart1) + " " + kEditionWord + " " + LoadString(str::kNoPrinterPart2) +
                       " " + kEditionWord + " " + LoadString(str::kNoPrinterPart3);
    ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Error});
  }
}

void StartupSequence::RunMonitorWorkerPass() {
  MainDialog& d = d_;
  // The profile stays at -1 until something names one, and without it there is no folder to check.
  if (!g_MonitorWorkerMode || d.m_nMonitorWorkerProfile < 0) return;
  if (d.m_pMonitorServices) {
    try {
      d.m_pMonitorServices->CheckForNewFilesInDir(d.m_nMonitorWorkerProfile);
    } catch (const std::exception& e) {
      // An exception is traced and goes no further, so the closing step below still runs and a
      // failed pass does not leave the worker process behind.
      SupportTrace(std::string("CheckForNewFilesInDir: ") + e.what() + "\r\n");
    } catch (...) {
      SupportTrace("CheckForNewFilesInDir: failed\r\n");
    }
  }
  // Closing here is what the Ended() test in Run looks for right after this call.
  if (d.m_bCloseAfterMonitorPass) d.OnButtonCloseWait(false);
}

}  // namespace tkr
