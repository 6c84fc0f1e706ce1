/*
 * Runs three commands of the main window: the directory monitor setup, the archive options and the
 * JobX sources. The helpers at the top are callbacks of the monitor dialog; those for balancing
 * and colours translate between a profile's record and the setup type their dialog edits, and copy
 * back only on result 1. The monitor setup keeps a strict order: refuse while a pass runs, pass
 * the settings lock, stop the tick, run the dialog, bring the window's own copies up to date, then
 * start the tick again if monitoring is on.
 */
#include "app/shell/monitor_dialog_wiring.h"

#include <QFileDialog>
#include <QInputDialog>

#include <algorithm>

#include "app/shell/colour_printer_commands.h"
#include "printers/dialogs/gray_bw_analysis_dialog.h"
#include "app/shell/load_balancing_wiring.h"
#include "app/shell/profile_commands.h"
#include "filelist/dialogs/profile_dialogs.h"
#include "app/shell/separator_commands.h"
#include "app/shell/help_file.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/window_lock.h"
#include "app/shell/separator_wiring.h"
#include "app/shell/timer_dispatch.h"
#include "platform/ui/folder_chooser.h"
#include "settings/settings_folder.h"
#include "settings/settings_lock.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "monitor/dialogs/pop_ftp_dialog.h"
#include "monitor/remote/jobx_file.h"
#include "monitor/setup/monitor_setup_rules.h"
#include "monitor/setup_dialogs/monitor_setup_dialog.h"
#include "monitor/setup_dialogs/option_dialogs.h"
#include "platform/spooler/spooler.h"
#include "printers/load_balancing_dialog.h"
#include "printers/pdf_color_printers_dialog.h"

namespace tkr {

namespace {

std::optional<std::string> ChooseFile(QWidget* owner, const monitor::FileAsk& ask) {
  QStringList filters;
  // A filter becomes "Text files (*.txt)"; when description and pattern are the same the pattern
  // stands alone, which Qt accepts as a filter.
  for (const auto& [description, pattern] : ask.filters)
    filters << QString::fromStdString(description == pattern ? pattern : description + " (" + pattern + ")");
  QFileDialog dialog(owner, QString::fromStdString(ask.title));
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(ask.defaultExtension));
  dialog.setAcceptMode(ask.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Opening needs a file that exists; saving may name a new one.
  dialog.setFileMode(ask.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> ChoosePrinter(QWidget* owner) {
  QStringList names;
  int current = 0;
  for (const spooler::Destination& d : spooler::SystemSpooler().ListDestinations()) {
    // Taken before the name is added, so the size is the default printer's own index: with two
    // names already listed it is 2. With no default the first entry is preselected.
    if (d.isDefault) current = static_cast<int>(names.size());
    names << QString::fromStdString(d.name);
  }
  if (names.isEmpty()) {
    ui::ShowMessage(ui::MessageRequest{"No printer is installed.", ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    return std::nullopt;
  }
  bool ok = false;
  QString chosen = QInputDialog::getItem(owner, "Print Setup", "Printer:", names, current, false, &ok);
  if (!ok) return std::nullopt;
  return chosen.toStdString();
}

// A monitored folder's balanced printers in dialog 190, run as the list's
// load-balancing command runs it.
int EditProfileBalancing(QWidget* parent, monitor::BalancingRecord& record) {
  // The dialog edits a copy, so leaving it with a result other than 1 keeps the record unchanged.
  // Both loops run over the setup's slots, so the record needs at least as many printers.
  LoadBalancingSetup setup;
  for (std::size_t i = 0; i < setup.slots.size(); ++i)
    setup.slots[i] = {record.printers[i].name, record.printers[i].settings, record.printers[i].limit};
  setup.roundRobin = record.roundRobin;
  const int result = EditBalancedPrinters(parent, setup);
  if (result != 1) return result;
  for (std::size_t i = 0; i < setup.slots.size(); ++i)
    record.printers[i] = {setup.slots[i].printer, setup.slots[i].settingsFile, setup.slots[i].queueLimit};
  record.roundRobin = setup.roundRobin;
  return result;
}

// A monitored folder's own colour printers in dialog 226; the window's
// pdfcolorprinters.ini is not touched.
int EditProfileColours(QWidget* parent, monitor::ColorBwRecord& record) {
  // This list and the one that fills the record below are positional: the order of the values has
  // to follow the declarations of the two structs.
  PdfColorPrinterSetup setup{record.on, record.bwPrinter, record.colorPrinter, record.bwSettings, record.colorSettings,
                             record.wholeOnColor};
  int result = 0;
  {
    printers::PdfColorPrintersDialog dialog(setup, std::string(), parent);
    dialog.train = [] {
      GrayBwAnalysisDialog training;
      training.exec();
    };
    result = dialog.exec();
  }
  if (result != 1) return result;
  record = {setup.activate, setup.printerBw, setup.printerColor, setup.prsBw, setup.prsColor, setup.colorPrintAll};
  return result;
}

}  // namespace

void InstallMonitorDialogCommands(MainDialog& window) {
  window.m_Commands.SetHandler(kCommandDirectoryMonitorSetup, [&window] { OnDirectoryMonitorSetup(window); });
  window.m_Commands.SetHandler(kCommandZipFilesOptions, [&window] { OnZipFilesOptions(window); });
  window.m_Commands.SetHandler(kCommandJobxSetup, [&window] { OnJobxSetup(window); });
}

monitor::MonitorPopFtp& JobxSources(MainDialog& window) {
  // Kept in the window, so the fields outlast the dialog and are there at its next opening.
  if (!window.m_pJobxSources) window.m_pJobxSources = std::make_shared<monitor::MonitorPopFtp>();
  return *window.m_pJobxSources;
}

void OnJobxSetup(MainDialog& window) {
  monitor::PopFtpDialog dialog(JobxSources(window), &window);
  dialog.jobxMode = true;
  dialog.DoModal();
}

void OnZipFilesOptions(MainDialog& window) {
  // Asked before anything is read or shown: a refused lock leaves the options as they are.
  if (!CheckSettingsLock(window, kLockZipRar)) return;
  GeneralSetup& g = window.m_GeneralSetup;
  // The general settings keep the archive options in the dialog's sense:
  // EXTRACTZIP and DELETEZIPFILES on mean "don't".
  monitor::ArchiveRecord record{g.extractZip, g.deleteZipFiles, g.unzipFolder, g.dontAddExtractedFilesToList,
                       g.dontCreateTempZipSubfolder};
  monitor::ArchiveOptionsDialog dialog(record, &window);
  dialog.chooseFolder = [&dialog](const std::string& title) -> std::optional<std::string> {
    FolderChooser chooser(title, title, "", &dialog);
    if (chooser.DoModal() != 1) return std::nullopt;
    return chooser.GetFolder();
  };
  // Its Cancel (2) hands back the options as they were, less a combination
  // that would extract for ever: they are stored like a save. Escape (0)
  // stores nothing.
  if (dialog.DoModal() == 0) return;
  // Reached for every result but 0. The record is copied back without inversion, since it has the
  // same sense as the settings.
  g.extractZip = record.dontExtract;
  g.deleteZipFiles = record.dontDelete;
  g.unzipFolder = record.unzipFolder;
  g.dontAddExtractedFilesToList = record.dontAdd;
  g.dontCreateTempZipSubfolder = record.dontCreateTemp;
  g.SaveGeneralSetup();
}

void OnDirectoryMonitorSetup(MainDialog& window) {
  monitor::MonitorSetupRules* rules = WindowMonitorSetupRules(window);
  if (!rules) return;
  // The pass reads the tables the dialog edits: it ends first.
  if (WindowMonitorTick* tick = window.MonitorTickOfWindow(); tick && tick->tick.PassRunning()) {
    window.SetStatusText("Directory Monitor Setup opens when the monitor pass that runs now has ended.");
    return;
  }
  // Comes before the timer is stopped, so a refused lock leaves monitoring running.
  if (!CheckSettingsLock(window, kLockMonitor)) return;
  // From here on the tick is off whatever the user answers; the restart near the end brings it
  // back, after a cancelled dialog too.
  window.KillTimer(timer_id::kMonitorTick);
  window.StartMonitorCountdown(-1);
  if (SupportTraceOn()) SupportTrace("KillTimer(2) 6\r\n");
  window.m_LogWriters.WriteAppLog("Monitor Setup");

  MonitorSetup& setup = window.m_MonitorSetup;
  // The thread count is borrowed from the general settings and held to 1..32: 0 becomes 1, 40
  // becomes 32.
  setup.monitorThreads = std::clamp(window.m_GeneralSetup.rovadididiThreadsMon, 1, 32);
  SetMonitorDialogOpen(window, true);
  int result = 0;
  bool profilingChanged = false;
  {
    // Several callbacks capture the dialog by reference, so they are valid only in this block;
    // what is needed later is copied to `result` and `profilingChanged`.
    monitor::MonitorSetupDialog dialog(*rules, &window);
    dialog.chooseFolder = [&dialog](const std::string& title, const std::string& prompt,
                                    const std::string& initial) -> std::optional<std::string> {
      FolderChooser chooser(title, prompt, initial, &dialog);
      if (chooser.DoModal() != 1) return std::nullopt;
      return chooser.GetFolder();
    };
    dialog.chooseFile = [&dialog](const monitor::FileAsk& ask) { return ChooseFile(&dialog, ask); };
    dialog.choosePrinter = [&dialog] { return ChoosePrinter(&dialog); };
    // The opener reads a leading "-" as an option: such a relative folder
    // is given from the working folder.
    dialog.openFolder = [](const std::string& folder, std::string* why) {
      return OpenWithDesktop(folder.rfind('-', 0) == 0 ? "./" + folder : folder, why);
    };
    dialog.triggerDialog->openHelp = [] { OpenHelpFile(); };
    dialog.openHelp = [] { OpenHelpFile(); };
    dialog.editBalancing = EditProfileBalancing;
    dialog.editColorBw = EditProfileColours;
    dialog.editProfiling = [](QWidget* parent, ProfilingSetup& table) {
      ProfilingSetupDialog profiles(table, parent);
      return profiles.DoModal();
    };
    dialog.editSeparatorPageSetup = [](QWidget* parent, SeparatorSetup& perFile) {
      EditSeparatorSetup(parent, perFile, false);
    };
    result = dialog.DoModal();
    profilingChanged = dialog.profilingChanged;
  }
  // The file-name profiles were saved from the dialog: the window's own
  // table and its menu follow the file.
  if (profilingChanged) {
    // The old entries are freed and the table allocated anew before loading, and the menu is
    // rebuilt last, from the reloaded table.
    ProfilingSetup& profiles = WindowProfiles(window);
    profiles.FreeProfiles();
    profiles.AllocProfiles();
    profiles.LoadProfiles();
    RebuildProfilesMenu(window);
  }
  SetLastSettingsPath(g_SettingsPath);
  // Pairs with the call before the dialog; a return added between the two would leave the window
  // marked as having it open.
  SetMonitorDialogOpen(window, false);
  // The folders may have changed: the page after a row starts its folder test afresh.
  if (WindowSeparatorPages* separators = WindowSeparators(window)) separators->ClearAfterFolder();
  if (WindowMonitorTick* tick = window.MonitorTickOfWindow()) tick->host.ClearListBackground();
  setup.monitorThreads = std::clamp(setup.monitorThreads, 1, 32);
  // Only result 1 carries the thread count over to the general settings, and these are saved only
  // when they report themselves loaded.
  if (result == 1) {
    window.m_GeneralSetup.rovadididiThreadsMon = setup.monitorThreads;
    if (window.m_GeneralSetup.Loaded()) window.m_GeneralSetup.SaveGeneralSetup();
  }
  if (setup.monitor != 0) SwitchOffColorSplitWhileMonitoring(window);
  // Decided by the setting as it stands now, not by the dialog's result. Runs that only configure
  // and worker processes leave the tick stopped.
  if (!g_ConfigOnlyMode && setup.monitor != 0 && !g_PrintWorkerMode && !g_MonitorWorkerMode) {
    window.Timers().StartMonitorTimer(setup.monitorSecs);
    window.StartMonitorCountdown(setup.monitorSecs);
  }
  window.UpdateStatusBar();
  // With monitoring off no later tick would replace an old monitor message.
  if (setup.monitor == 0) window.SetStatusText("");
  window.RefreshControls();
}

}  // namespace tkr
