/*
 * Connects the window to the list code through tables of callbacks: one for job files, one for
 * bulk loading, one for snapshots of a run. The callbacks read and write the window's members when
 * they are called, so they follow later changes of the settings. Dialogs that other code supplies
 * come from one program-wide table, with a fallback where a slot is empty. The menu commands
 * registered at the end call the window's list services.
 */
#include "app/shell/list_commands.h"

#include "app/shell/list_background.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_wiring.h"
#include "settings/dialogs/small_prompts.h"
#include "platform/ui/folder_chooser.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/string_table.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/filelist_services.h"

#include <QFileDialog>
#include <QMetaObject>
#include <QPushButton>

#include "core/mode_flags.h"
#include "printengine/run_state.h"
#include "core/settings_folder.h"
#include "platform/ui/message_pump.h"
#include "printers/printer_services.h"

namespace tkr {

namespace {
constexpr int kBulkLoadFiles = 32812;
constexpr int kLoadBatchFile = 57601;
constexpr int kAppendBatchFile = 32784;
constexpr int kSaveBatchFile = 32773;
constexpr int kSaveBatchFileAs = 32774;
constexpr int kClearAll = 32785;

// An empty result means that the user cancelled.
std::string ChooseAobFile(MainDialog& d, JobFileDialog kind) {
  const QString filters = "*.aob (*.aob);;All Files *.* (*)";
  QFileDialog dialog(&d, kind == JobFileDialog::kAobSaveAs ? "Save Aob Parameters File" : "Open Aob File", QString(),
                     filters);
  // Qt adds the suffix only to a name typed without one: "plan" comes back as "plan.AOB", while
  // "plan.txt" stays as it is.
  dialog.setDefaultSuffix("AOB");
  if (kind == JobFileDialog::kAobSaveAs) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

// The three Aob kinds go to their own dialog. Of the rest, kSaveAs asks for a name to write and
// the others for an existing file; only kLoad lists *.jobx beside *.job. Cancelling gives an empty
// string in each case.
std::string ChooseJobFile(MainDialog& d, JobFileDialog kind) {
  if (kind == JobFileDialog::kAobLoad || kind == JobFileDialog::kAobAppend || kind == JobFileDialog::kAobSaveAs)
    return ChooseAobFile(d, kind);
  const QString all = "Job Files (*.job *.jobx);;All Files (*.*)";
  const QString jobs = "Job Files (*.job);;All Files (*.*)";
  QString chosen;
  if (kind == JobFileDialog::kSaveAs) {
    QFileDialog dialog(&d, "Save Job Parameters File", QString(), jobs);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("job");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().front();
  } else {
    chosen = QFileDialog::getOpenFileName(&d, "Open Job File", QString(), kind == JobFileDialog::kLoad ? all : jobs);
  }
  return chosen.toStdString();
}

// Null when the window has no list services or has another implementation of them, so callers test
// the result before using it.
FileListService* ListOf(MainDialog& d) { return dynamic_cast<FileListService*>(d.m_pFileListServices.get()); }
}  // namespace

// The callbacks keep a reference to the window, so the returned table must not be used after the
// window is gone.
JobListHooks WindowJobListHooks(MainDialog& d) {
  JobListHooks h;
  h.separators = [&d] {
    // The four values travel by position: before, its settings, after, its settings. The setter
    // below reads them back in this order, so a change to one needs the same change in the other.
    const SeparatorSetup& s = d.m_SeparatorSetup;
    return JobSeparatorValues{s.separatorBefore, s.separatorBeforeSettings, s.separatorAfter,
                              s.separatorAfterSettings};
  };
  h.setSeparators = [&d](const JobSeparatorValues& v) {
    SeparatorSetup& s = d.m_SeparatorSetup;
    s.separatorBefore = v[0];
    s.separatorBeforeSettings = v[1];
    s.separatorAfter = v[2];
    s.separatorAfterSettings = v[3];
  };
  h.message = [](const std::string& text, const std::string& caption) {
    ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, ui::Icon::Information});
  };
  h.setWindowTitle = [&d](const std::string& title) { d.setWindowTitle(QString::fromStdString(title)); };
  h.jobRelative = [&d] { return d.m_bJobFolderAsSource; };
  h.deleteAfterLoad = [&d] { return d.m_bDeleteJobFile; };
  // Rows loaded while a profile is chosen use it, like every other new row.
  h.profileText = [&d] {
    // The profile from the command line counts only while no profile title is set in the window.
    return d.m_strCurrentProfileTitle.empty() ? d.m_strCommandLineProfiling : d.m_strCurrentProfileTitle;
  };
  h.chooseFile = [&d](JobFileDialog kind) { return ChooseJobFile(d, kind); };
  h.addRecentFile = [&d](const std::string& path) { d.m_RecentFiles.Add(path); };
  h.download = [&d](const std::string& address) {
    return ListDialogs().downloadJobFile ? ListDialogs().downloadJobFile(d, address) : DownloadWindowJobFile(d, address);
  };
  h.controlsToMembers = [&d] { d.UpdateData(true); };
  h.clearSeparators = [&d] {
    ClearSeparatorRules rules;
    rules.ask = [&d](bool& dontAsk) {
      // The prompt is made at first use and then kept by the window for later questions. Its check
      // box is set from dontAsk before it opens and read back whatever the answer was.
      if (!d.m_pClearSeparatorPrompt) d.m_pClearSeparatorPrompt = std::make_shared<ClearSeparatorPrompt>(&d);
      ClearSeparatorPrompt& prompt = *d.m_pClearSeparatorPrompt;
      prompt.m_bDontAskAgain = dontAsk ? 1 : 0;
      const int result = prompt.DoModal();
      dontAsk = prompt.m_bDontAskAgain != 0;
      return result;
    };
    rules.tell = [](const std::string& text) { ui::ShowMessage(text); };
    ClearSeparatorsAtClearAll(d.m_SeparatorSetup, d.m_bDontCheckClearSeparator, rules);
  };
  h.runJobxSources = [&d](const std::string& path) { return RunWindowJobxFile(d, path); };
  return h;
}

// One table for the whole program, made at the first call and shared by all windows. Its slots may
// be empty, so each use tests the slot first.
ListDialogHooks& ListDialogs() {
  static ListDialogHooks hooks;
  return hooks;
}

BulkLoadHooks WindowBulkLoadHooks(MainDialog& d) {
  BulkLoadHooks h;
  h.monitorOrSchedulerRunning = [&d] { return d.m_MonitorSetup.monitor != 0 || d.m_bSchedulerActive != 0; };
  h.stopMonitorAndScheduler = [&d] {
    // The flags are cleared first, so monitorOrSchedulerRunning already answers false when the
    // message appears.
    d.m_MonitorSetup.monitor = 0;
    d.m_bSchedulerActive = 0;
    d.KillTimer(2);
    d.KillTimer(3);
    d.StartMonitorCountdown(-1);
    ClearListBackground(d);
    ui::ShowMessage(ui::MessageRequest{LoadString(str::kDropStopsMonitor), LoadString(str::kDropStopsMonitorCaption),
                                       ui::Buttons::Ok, ui::Icon::Warning});
    d.UpdateStatusBar();
  };
  // Looked up when asked: the dialog's area may install it after the list
  // services of the window were made.
  h.askFileType = [&d]() -> std::optional<FileTypeChoice> {
    if (ListDialogs().askFileType) return ListDialogs().askFileType(d);
    ui::ShowMessage(ui::MessageRequest{"The File Type dialog is not available in this version.", ProgramCaption(),
                                       ui::Buttons::Ok, ui::Icon::Information});
    return std::nullopt;
  };
  h.chooseFolder = [&d](const std::string& start) -> std::optional<std::string> {
    FolderChooser chooser("Drive or Directory to load...", "Please choose your drive to load documents from...", start,
                          &d);
    // Any result but 1 counts as no choice, and the chooser's folder is then ignored.
    if (chooser.DoModal() != 1) return std::nullopt;
    return chooser.GetFolder();
  };
  // Without misc.ini support the folder is remembered for this run only.
  auto remembered = std::make_shared<std::string>();
  // Both folder callbacks share this string through the pointer, which keeps it alive after this
  // function returns. Each new table of hooks starts with an empty one.
  h.lastFolder = [&d, remembered] {
    return ListDialogs().bulkLoadFolder ? ListDialogs().bulkLoadFolder(d) : *remembered;
  };
  h.keepFolder = [&d, remembered](const std::string& folder) {
    *remembered = folder;
    // Without an installed hook the folder counts as kept, since the copy above has been made.
    return ListDialogs().keepBulkLoadFolder ? ListDialogs().keepBulkLoadFolder(d, folder) : true;
  };
  h.noPdfPages = [&d] { return d.m_GeneralSetup.noPdfPages != 0; };
  h.message = [&d](const std::string& text) {
    ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Information});
  };
  h.status = [&d](const std::string& text) { d.SetStatusText(text); };
  h.deleteAllRows = [&d] {
    // The row count is kept apart from the list, so it is reset together with the rows.
    d.m_pFileList->DeleteAllItems();
    d.m_nTotalItems = 0;
  };
  h.setScanning = [&d](bool on) { d.m_bScanWindowInUse = on ? 1 : 0; };
  return h;
}

SnapshotHooks WindowSnapshotHooks(MainDialog& d) {
  SnapshotHooks h;
  h.folder = [] { return g_SettingsPath; };
  // Asking also stores the answer in g_multiThreadingDisable, so a call can change the mode for
  // other readers of that global. A print worker gets 1 whatever the settings say; otherwise the
  // setting and the slot count decide, with a monitor worker taking its slots from the print run
  // instead of the general setup.
  h.singleProcess = [&d] {
    const int slots = g_MonitorWorkerMode ? d.m_PrintRun.g_multiUseThreads : d.m_GeneralSetup.rovadididiThreads;
    g_multiThreadingDisable =
        g_PrintWorkerMode ? 1 : PrintsInOneProcess(d.m_GeneralSetup.multiThreadingDisabled, slots);
    return g_multiThreadingDisable != 0;
  };
  h.printerName = [&d] { return d.m_pPrinterServices ? d.m_pPrinterServices->GetPrinterName() : std::string(); };
  h.pumpMessages = [] { ui::PumpMessages(); };
  h.stopRequested = [] { return g_bStop.load(); };
  h.message = [](const std::string& text, const std::string& caption) {
    ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, ui::Icon::Warning});
  };
  // All four conditions must hold. With the prompt switched on but monitoring active, for example,
  // the answer is false and no question is due.
  h.askBeforeResuming = [&d] {
    return d.m_GeneralSetup.snapshotPromptUser != 0 && !g_ServiceMode && d.m_MonitorSetup.monitor == 0 &&
           d.m_bSchedulerActive == 0;
  };
  // No one to answer (service, unattended runs): the run goes on.
  h.continuePrinting = [&d] {
    // The window is restored first, so that the question does not belong to a minimized window.
    d.showNormal();
    return ui::ShowMessage(ui::MessageRequest{"Continue printing where you left off?", "Continue", ui::Buttons::YesNo,
                                              ui::Icon::Question},
                           ui::Answer::Yes) == ui::Answer::Yes;
  };
  h.startPrinting = [&d] {
    // The click is queued, so printing starts from the event loop after the present call has
    // returned, by the same path as a user's click. Qt ignores it if the button is disabled by
    // then.
    if (d.m_pPrintButton) QMetaObject::invokeMethod(d.m_pPrintButton, "click", Qt::QueuedConnection);
  };
  return h;
}

// The handlers keep a plain pointer to the window that holds them. They look up the list services
// at each run, so a command chosen while there are none does not reach the list.
void InstallListCommands(MainDialog& window) {
  MainDialog* w = &window;
  window.m_Commands.SetHandler(kBulkLoadFiles, [w] {
    // The picture goes before the services are called, so it stays away even if no files are
    // loaded afterwards.
    ClearListBackground(*w);
    if (w->m_pFileListServices) w->m_pFileListServices->OnBulkLoadFiles();
  });
  window.m_Commands.SetHandler(kLoadBatchFile, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnLoadJobFile();
  });
  window.m_Commands.SetHandler(kAppendBatchFile, [w] {
    if (FileListService* list = ListOf(*w)) list->AppendJobFile();
  });
  window.m_Commands.SetHandler(kSaveBatchFile, [w] {
    if (FileListService* list = ListOf(*w)) list->SaveJobFile();
  });
  window.m_Commands.SetHandler(kSaveBatchFileAs, [w] {
    if (FileListService* list = ListOf(*w)) list->SaveJobFileAs();
  });
  window.m_Commands.SetHandler(kClearAll, [w] {
    if (!w->m_pFileListServices) return;
    // The controls are refreshed after the clearing, so that they reflect the list as it then
    // stands.
    w->m_pFileListServices->OnClearAll();
    w->RefreshControls();
  });
}

}  // namespace tkr
