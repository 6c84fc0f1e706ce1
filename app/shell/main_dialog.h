#pragma once
// The main window, which is also the object that holds the program's state.
//
// One per process. Its members are constructed in the order below and
// destroyed in the reverse order (the add-on bridges therefore load in their
// listed order and are released in reverse). Settings records of other
// subsystems are held by value where the window needs their layout; the
// records and dialogs below that only their own subsystem looks into are
// held as shared slots of a type declared here, which that subsystem fills
// when it first needs them.
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "printengine/methods/addon_module.h"
#include "app/shell/command_registry.h"
#include "app/shell/recent_files.h"
#include "logs/log_writers.h"
#include "platform/registry/registry_key.h"
#include "settings/settings_folder.h"
#include "platform/core/shortcut.h"
#include "documents/archive/rar_archive_lister.h"
#include "documents/document_services.h"
#include "documents/pdf/pdf_print_settings.h"
#include "documents/pdf/pdf_print_threaded.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_icons.h"
#include "filelist/filelist_services.h"
#include "logs/event_socket_engine.h"
#include "logs/log_services.h"
#include "logs/socket_address_list.h"
#include "monitor/monitor_services.h"
#include "platform/ui/paced_update.h"
#include "printengine/print_engine_services.h"
#include "printengine/run_state.h"
#include "printers/printer_services.h"
#include "settings/general_setup.h"

class QEventLoop;
class QSocketNotifier;
class QSystemTrayIcon;

namespace tkr {

namespace ipc {
class InstanceServer;
struct Message;
}  // namespace ipc

class ArchiveRows;
class MainDialogLoopHost;
class TimerDispatch;
struct WindowMonitorTick;
struct WindowSchedulerTick;

// Records and dialogs of the settings subsystem and of the shell's own
// helpers, filled by their own code (see the slots below).
class ServiceLoggingDialog;  // 234 "NT Service Logging"
class SchedulerSetup;        // 142
class StartupOptions;        // 163
class MiscSettings;
class QuickJobsSetup;        // 223
class Branding;
class ProfilingSetup;        // 225
class ServiceSetup;          // 235
class MigrateOptions;        // 239
class DefaultAddonSetup;     // 170
class DefaultProcessingSetup;  // 189
class SystemInfo;
class OchrevaneModule;      // the colour split library
class InternalPdfExtraOptions;  // 229
class PasswordProtect;       // 230
class PasswordPrompt;        // 232
class ClearSeparatorPrompt;  // 182
class SpoolAnimation;
class ScanningStatus;
namespace monitor {
struct MonitorPopFtp;  // the mail and FTP source of a ".jobx" file
}

// The internet session used for HTTP and FTP (agent name none, context 1, the
// system's proxy settings).
struct InternetSession {
  std::string agent;
  int context = 1;
  bool systemProxy = true;
};

// A file object's status record.
struct FileStatusRecord {
  std::time_t created = 0, modified = 0, accessed = 0;
  std::int64_t size = 0;
  unsigned attributes = 0;
};

// The general settings that start-up copies for the Startup Options dialog,
// which the command line may change ("-s" sets noSplash).
struct StartupOptionValues {
  std::string screen;  // SCREEN: "Default Size", "Current Size", "Last Used Size", "Maximized", "Minimized"
  int noSplash = 0;    // NOSPLASH
  int loadColPos = 0;  // LOADCOLPOS
};

class MainDialog : public QDialog {
 public:
  explicit MainDialog(QWidget* parent = nullptr);
  ~MainDialog() override;
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // Runs the window until it is ended; returns the value it was ended with.
  // A worker's window is never shown.
  int RunModal();
  // Ends the window with `result` (the value RunModal returns).
  void EndDialog(int result);

  // The start of the window, run once the modal loop is up
  // (app/shell/startup_sequence.h): 0 in a worker, 1 otherwise, -1 when a log
  // could not be opened (the window then stays open, its start unfinished).
  int OnInitDialog();
  int InitResult() const { return m_nInitResult; }
  bool InStartup() const { return m_bInStartup; }
  // A close asked for during the start, done at its end.
  bool CloseDeferred() const { return m_bCloseDeferred; }
  // False while the start has not begun (a close asked for before the
  // window was up): no settings folder is chosen yet.
  bool StartupBegan() const { return m_bStartupBegan; }
  // True once the window was ended (EndDialog).
  bool Ended() const { return m_bEnded; }
  // Controls <-> members: false copies the members into the controls.
  void DoDataExchange(bool saveAndValidate);
  void UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }

  // The close path every orderly end of the window takes
  // (app/shell/close_sequence.h).
  void OnButtonClose();
  // A close asked for from outside (the close box, Alt+F4, SIGTERM from the
  // service runner): while the start-up runs it waits for its end.
  void OnClose();
  void OnExit();
  void OnExitAndReloadService();
  // The tray menu's Exit: ends the window at once, nothing saved.
  void OnTrayExit();
  // The orderly close of an unattended run: waits for the workers, then closes.
  void OnButtonCloseWait(bool restoreDefaultPrinter);

  // From the choice of the settings folder on: boxes that no one sees are
  // written to the application log and the trace.
  void InstallMessageSink();

  // The monitor countdown (timer 100): -1 stops it; any other value restarts it.
  void StartMonitorCountdown(int seconds);

  // Status line and status bar (app/shell/window_shell.cpp).
  void SetStatusText(const std::string& text);
  void SetStatusBarText(const std::string& text);
  void UpdateStatusBar();
  // Tray and window state.
  void UpdateTrayIcon();
  void ShowOrHideWindow();
  void OnMinimizeOrRestore(bool minimized);
  void OnTrayRestore();
  // Files dropped onto the window, in the order of the drop.
  void OnDropFiles(const std::vector<std::string>& paths);
  // Copies the members into the controls.
  void RefreshControls() { UpdateData(false); }

  // Handlers of the messages from other processes of the program.
  std::int64_t OnCheckItsMe(std::int64_t wParam, std::int64_t lParam);
  std::int64_t OnOpenFileMessage(const std::string& path);
  std::int64_t DispatchMessage(const ipc::Message& message);

  // Help.
  bool OnHelpInfo();
  static constexpr const char* kHelpFile = "TarnwickRovadididi.chm";

  // True when this process listens for messages from other instances.
  bool ListeningForInstances() const;

  // The main loop: the window's timers and the work of their ticks
  // (app/shell/timer_dispatch.h).
  void OnTimer(unsigned id);
  void SetTimer(unsigned id, long long periodMs);
  void KillTimer(unsigned id);
  TimerDispatch& Timers() { return *m_pTimers; }
  MainDialogLoopHost& LoopHost() { return *m_pLoopHost; }
  WindowMonitorTick* MonitorTickOfWindow() { return m_pMonitorTick.get(); }
  WindowSchedulerTick* SchedulerTickOfWindow() { return m_pSchedulerTick.get(); }

  // ----- service logging dialog
  std::shared_ptr<ServiceLoggingDialog> m_pServiceLoggingDialog;  // port default 2000
  // ----- separator setups: loaded and the working copy
  SeparatorSetup m_SeparatorSetup;
  SeparatorSetup m_SeparatorSetupWork;
  MonitorSetup m_MonitorSetup;
  std::shared_ptr<SchedulerSetup> m_pSchedulerSetup;
  GeneralSetup m_GeneralSetup;
  std::shared_ptr<StartupOptions> m_pStartupOptions;
  // ----- e-mail options
  EmailSetup m_EmailSetup;
  // ----- print to file, PDF and XPS
  PrintToFileSetup m_PrintToFileSetup;
  PrintToPdfSetup m_PrintToPdfSetup;
  PrintToXpsSetup m_PrintToXpsSetup;
  MonitorSeparator m_MonitorSeparator;
  std::shared_ptr<MiscSettings> m_pMiscSettings;
  PrintLogCheckOptions m_PrintLogCheckOptions;
  FtpFileEntry m_FtpFileEntry;
  RarArchiveLister m_RarLister;
  std::shared_ptr<ArchiveRows> m_pArchiveRows;  // archives and portfolios into rows
  std::shared_ptr<QuickJobsSetup> m_pQuickJobsSetup;
  std::shared_ptr<Branding> m_pBranding;
  std::shared_ptr<ProfilingSetup> m_pProfilingSetup;
  std::shared_ptr<ServiceSetup> m_pServiceSetup;
  std::shared_ptr<MigrateOptions> m_pMigrateOptions;
  // ----- PDF print settings: the saved record, and what a PDF printed
  // now prints with (the saved record, or a monitored folder's own file)
  PdfPrintSettings m_PdfPrintSettings;
  PdfPrintSettingsInForce m_PdfPrintSettingsInForce{m_PdfPrintSettings};
  // ----- the 24 add-on bridges, in load order
  AddonModule m_AddonHTML{"HTML"};
  AddonModule m_AddonXML{"XML"};
  AddonModule m_AddonTIFF{"TIFF"};
  AddonModule m_AddonPDF{"PDF"};
  AddonModule m_AddonDOC{"DOC"};
  AddonModule m_AddonPUB{"PUB"};
  AddonModule m_AddonEXCEL{"EXCEL"};
  AddonModule m_AddonFAX{"FAX"};
  AddonModule m_AddonMSG{"MSG"};
  AddonModule m_AddonIMG{"IMG"};
  AddonModule m_AddonCustom{"Custom"};
  AddonModule m_AddonSolidEdge{"SolidEdge"};
  AddonModule m_AddonEML{"EML"};
  AddonModule m_AddoneDrawings{"eDrawings"};
  AddonModule m_AddonDWGTrueView{"DWGTrueView"};
  AddonModule m_AddonDWF{"DWF"};
  AddonModule m_AddonPPT{"PPT"};
  AddonModule m_AddonINDD{"INDD"};
  AddonModule m_AddonPST{"PST"};
  AddonModule m_AddonWQX{"WQX"};
  AddonModule m_AddonWebLog{"WebLog"};
  AddonModule m_AddonProcessingForms{"ProcessingForms"};
  AddonModule m_AddonProcessingPDF{"ProcessingPDF"};
  AddonModule m_AddonCloseApp{"CloseApp"};
  std::shared_ptr<DefaultAddonSetup> m_pDefaultAddonSetup;
  std::shared_ptr<DefaultProcessingSetup> m_pDefaultProcessingSetup;
  LoadBalancingSetup m_LoadBalancingSetup;
  WebAddressEntry m_WebAddressEntry;
  // ----- log viewers
  PrintLogViewer m_PrintLogViewer;
  ErrorLogViewer m_ErrorLogViewer;
  EmailLogViewer m_EmailLogViewer;
  FtpLogViewer m_FtpLogViewer;
  FtpErrorLogViewer m_FtpErrorLogViewer;
  MoveLogViewer m_MoveLogViewer;
  ShortcutResolver m_ShortcutResolver;
  RegistryKey m_RegistryKey;
  PrinterView m_PrinterView;
  std::shared_ptr<SystemInfo> m_pSystemInfo;
  CPrintPDFThreaded m_PrintPDFThreaded;
  PdfColorPrinterSetup m_PdfColorPrinterSetup;
  PdfColorPrinterSetup m_PdfColorPrinterSetup2;
  // The colour split library while a split and the printing of its parts run.
  std::shared_ptr<OchrevaneModule> ColorSplitModule;
  std::shared_ptr<InternalPdfExtraOptions> m_pInternalPdfExtraOptions;
  // The mail and FTP source that "Email && FTP (JobX file setup)" edits and a
  // ".jobx" file opened from the list is read into; kept while the window lives.
  std::shared_ptr<monitor::MonitorPopFtp> m_pJobxSources;
  // The File menu's recent-file list, filled by every load of a list.
  RecentFileList m_RecentFiles;
  std::shared_ptr<PasswordProtect> m_pPasswordProtect;
  std::shared_ptr<PasswordPrompt> m_pPasswordPrompt;
  ConversionOptions m_ConversionOptions;
  std::string m_strPrintRunText1, m_strPrintRunText2;
  std::time_t m_tPrintRunTime = 0;
  std::shared_ptr<ClearSeparatorPrompt> m_pClearSeparatorPrompt;
  LogFileOptions m_LogFileOptions;
  std::string m_strText25a;
  PrinterSettings m_PrinterSettings;
  std::string m_strText25b, m_strText25c, m_strText25d;
  FileIconList m_FileIconList;
  QLabel* m_pHyperLink1009 = nullptr;  // hidden link control
  QWidget* m_pToolTip = nullptr;       // the tool tip control (Qt shows tool tips itself)
  // ----- run state of the list, the print pass, the monitor and the command line
  int m_nExitResult = 1;
  unsigned char g_closing = 0;
  void* m_hAccelTable = nullptr;
  int m_nReplaceRow = 0;
  bool m_bSortDescending = false;
  int m_nDropPosition = 0;
  ScanningStatus* m_pScanningStatus = nullptr;
  unsigned char m_bScanWindowInUse = 0;
  std::string m_strCommandLineProfiling;
  std::string m_strCurrentProfileTitle;
  std::atomic<unsigned char> m_bPasswordThreadStop{0};  // read by the Office password thread
  int m_nMonitorSeconds = 0;
  bool m_bDontCheckClearSeparator = false;
  bool m_bMigrateOnClose = false;
  // print pass
  // The state of the window's print runs: the print engine works on it and
  // the main loop's ticks read it in place (rows to print and done, the
  // current file and its extension, spool confirmation, print step done, the
  // window check's result, where the last printed file went).
  PrintRunState m_PrintRun;
  std::string m_strMergedSuffix;
  int g_multiThreadingDisableTemporary = 0;
  // "onerrorstop.control" is in force: a row coloured as failed stops the run.
  unsigned char m_bStopOnError = 0;
  SpoolAnimation* m_pSpoolAnimation = nullptr;
  // monitor and scheduler
  int m_nCurrentMonitorProfile = 0;
  std::string m_strMonitorCommand;
  std::string m_strMonitorBalancedPrinters;
  int m_bSchedulerActive = 0;
  bool m_bScheduledMoveTo = false;
  std::string m_strScheduledMoveTo;
  // command line
  int m_nWindowStateOption = 0;
  int m_nMonitorWorkerProfile = 0;
  unsigned char m_bCloseAfterMonitorPass = 0;
  std::string m_szMoveToOption;  // "-M": a folder of any length, as the worker gets it
  std::array<char, 256> m_szBalancedOption{};  // "-b"
  bool m_bNotifyPrinted = false;               // "-n"
  int m_nPrinterStatus = 0;                    // "-P": the printer status after choosing the printer
  bool m_bMoveToOption = false;
  bool m_bJobFolderAsSource = false;
  bool m_bDeleteJobFile = false;
  bool m_bStartPause = false;
  bool m_bQueueLimit = false;
  int m_nQueueLimit = 0;
  int m_nWorkerThreads = 0;
  std::string m_strCommandLinePrinter;
  // A print worker: the queue its row prints on ("-P"), whatever the default.
  std::string m_strWorkerPrinter;
  std::string m_strSettingsFolderOption;
  bool m_bDashN = false;
  // files handed over by later starts ("-f")
  int m_nHandoverFiles = 0;         // "NoOfFiles" as the last poll read it
  std::string m_strHandoverParams;  // the option text of the file being taken
  std::list<std::string> m_TextList;  // grows in blocks of 10
  BalancedPrinterTable m_BalancedPrinterTable;
  // ----- the type of the row being printed (the file types whose print is
  // not confirmed through the spooler are read from the general settings)
  std::string m_strCurrentType;
  InternetSession m_InternetSession;
  // ----- the listing of a remote folder during a scan
  std::vector<std::string> m_RemoteListing;
  std::string m_strRemoteText1, m_strRemoteText2;
  QFile m_File1, m_File2;
  FileStatusRecord m_File1Status, m_File2Status;
  // ----- controls bound by data exchange
  QCheckBox* m_pPrintAsOne = nullptr;       // 1205 "Print pdf's as one file"
  QLineEdit* m_pTotalItemsEdit = nullptr;   // 1003
  QPushButton* m_pCloseButton = nullptr;    // 1001 "&Close"
  QPushButton* m_pPrintButton = nullptr;    // 1002 "&Print"
  QLabel* m_pTotalItemsLabel = nullptr;     // 1044 "Total Items:"
  ColorListCtrl* m_pFileList = nullptr;     // 1000
  int m_nTotalItems = 0;
  QLabel* m_pStatusBarField = nullptr;      // 1132
  QLabel* m_pStatusLine = nullptr;          // 1133
  std::string m_strStatusText;
  // The status line shows m_strStatusText: at once, or within 50 ms in a
  // pass over many files.
  ui::PacedUpdate m_StatusLinePace{[this] { ShowStatusText(); }};
  void ShowStatusText();
  int m_nPrintAsOne = 0;
  // ----- tray
  unsigned char m_bHideToTray = 0;
  QSystemTrayIcon* m_pTray = nullptr;
  std::vector<std::string> m_TrayMenuTexts;  // per quick job, taken when the icon is made
  unsigned m_nTrayMessage = 0;  // "TBHide tray notification"
  QIcon m_hIconTray;    // 163
  QIcon m_hIconWindow;  // 162
  // ----- network logging
  EventSocketEngine m_SocketEngine;
  std::string m_strSocketText1;
  SocketAddressList m_LocalAddresses{10};
  SocketAddressList m_ConnectedPeers{64};
  std::string m_strSocketText2;

  // The operations of the other subsystems, when installed (app/shell/services.h).
  std::unique_ptr<FileListServices> m_pFileListServices;
  std::unique_ptr<PrintEngineServices> m_pPrintEngineServices;
  std::unique_ptr<PrinterServices> m_pPrinterServices;
  std::unique_ptr<DocumentServices> m_pDocumentServices;
  std::unique_ptr<MonitorServices> m_pMonitorServices;
  std::unique_ptr<LogServices> m_pLogServices;

  // The handlers of the menu and key commands, by id (app/shell/command_registry.h).
  CommandRegistry m_Commands;

  // The bridges in load order.
  std::array<AddonModule*, 24> Addons();

  // ----- start-up state (app/shell/startup_sequence.h)
  // The five logs of the process, in the settings folder; the Web Log
  // add-on's entries are bound to them when that add-on is loaded.
  LogWriters m_LogWriters;
  SettingsFolderChoice m_SettingsFolderChoice;  // holds the writable folder
  StartupOptionValues m_StartupOptionValues;
  std::string m_strPrinterName;  // the printer the start took ("-N" aside)
  bool m_bMonitorSettingsLoaded = false;  // the monitor settings were read
  bool m_bAppLogUnwritable = false;       // tkv.log could not be opened at start
  int m_nListRowsRefused = 0;             // list rows that led back to their own list: failed rows of this run
  bool m_bRestoreDefaultPrinterOnClose = false;  // "-d" was given

 protected:
  void setVisible(bool visible) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void StartListening();
  void StopListening();

  QEventLoop* m_pLoop = nullptr;
  bool m_bEnded = false;
  int m_nInitResult = 0;
  bool m_bInStartup = false;
  bool m_bStartupBegan = false;
  bool m_bCloseDeferred = false;
  bool m_bOwnsMessageSink = false;
  std::unique_ptr<ipc::InstanceServer> m_pInstanceServer;
  QSocketNotifier* m_pInstanceNotifier = nullptr;
  QSocketNotifier* m_pCloseNotifier = nullptr;
  std::unique_ptr<MainDialogLoopHost> m_pLoopHost;
  std::unique_ptr<TimerDispatch> m_pTimers;
  std::unique_ptr<WindowMonitorTick> m_pMonitorTick;
  std::shared_ptr<WindowSchedulerTick> m_pSchedulerTick;
};

// The one main window of the process, set by the window's start.
extern MainDialog* g_MainDialog;

// g_atEnd: where the next list row is inserted (-1: at the end).
extern int g_atEnd;

}  // namespace tkr
