#include "app/shell/setup_commands.h"

#include <QRect>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/shell/about_dialog.h"
#include "app/shell/list_background.h"
#include "app/shell/list_commands.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/misc_settings_wiring.h"
#include "app/shell/pdf_print_settings_commands.h"
#include "app/shell/start_prompts.h"
#include "app/shell/status_popups.h"
#include "app/shell/window_lock.h"
#include "monitor/monitor_services.h"
#include "settings/dialogs/default_setup_dialogs.h"
#include "settings/dialogs/general_setup_dialog.h"
#include "settings/dialogs/hyperlink.h"
#include "settings/dialogs/small_prompts.h"
#include "settings/misc_settings.h"
#include "settings/settings_lock.h"

namespace tkr {

namespace {

// The records in the window (made when missing) and the commands 32851 and
// 32995 behind the settings lock.
void InstallDefaultSetupCommands(MainDialog& window) {
  if (!window.m_pDefaultAddonSetup) window.m_pDefaultAddonSetup = std::make_shared<DefaultAddonSetup>();
  if (!window.m_pDefaultProcessingSetup) window.m_pDefaultProcessingSetup = std::make_shared<DefaultProcessingSetup>();
  // The Options menu's item and the Addons menu's one open the same dialog
  // behind the same lock.
  for (int id : {32851, 32885})
    window.m_Commands.SetHandler(id, [&window] {
      if (!CheckSettingsLock(window, kLockDefaultAddon)) return;
      DefaultAddonDialog(*window.m_pDefaultAddonSetup, &window).DoModal();
    });
  window.m_Commands.SetHandler(32995, [&window] {
    if (!CheckSettingsLock(window, kLockDefaultProcessing)) return;
    DefaultProcessingDialog(*window.m_pDefaultProcessingSetup, &window).DoModal();
  });
}

// "General Setup Options..." (32813): behind the settings lock, the dialog,
// then what it changed put in force: the PDF values into the PDF print
// settings (saved), the monitor worker count (one while PDF files print
// through the shell; clamped and saved). `pageToOpen` is the page the next
// opening shows.
void OnGeneralSetupOptions(MainDialog& window, std::string& pageToOpen) {
  if (!CheckSettingsLock(window, kLockGeneral)) return;
  window.m_LogWriters.WriteAppLog("Options Setup");
  GeneralSetup& general = window.m_GeneralSetup;
  MonitorSetup& monitor = window.m_MonitorSetup;
  if (monitor.monitorThreads < 1) monitor.monitorThreads = general.rovadididiThreadsMon;
  ClearListBackground(window);
  const int result = GeneralSetupDialog(general, pageToOpen, &window).DoModal();

  // The PDF values go into the PDF print settings, which the print engine
  // (and every print worker, from the file) prints with from the next PDF on.
  // A general record that could not be read holds no values of the user's.
  if (result == 1 && general.Loaded()) {
    // Values a ".pfs" row read in memory were never the user's to keep: the
    // rest of the saved settings come from their file.
    PdfPrintSettingsInForce& pdf = window.m_PdfPrintSettingsInForce;
    if (!pdf.SavedSettingsLoadedFrom().empty()) pdf.ReloadSavedSettings();
    CopyGeneralToPdfPrintSettings(window);
    window.m_PdfPrintSettings.SavePdfPrintSettings("");
    pdf.SavedSettingsStored();
  }
  // PDF files printed through the shell go to the one default printer: more
  // than one monitor worker would print them on each other's printer.
  const bool shellPdf = window.m_PdfPrintSettings.dontUseInternalPrinting != 0;
  const bool oneMonitorWorker = monitor.monitorThreads > 1 && shellPdf;
  if (oneMonitorWorker) {
    monitor.monitorThreads = 1;
    general.rovadididiThreadsMon = 1;
  }
  // The spooler-check types and PRINTCHANGEDELAYALLOWANCE are read from the
  // general settings where they are used: nothing to hand over.
  if (result != 0) {
    general.rovadididiThreadsMon = std::clamp(general.rovadididiThreadsMon, 1, GeneralSetup::kMaxMonitorThreads);
    monitor.monitorThreads = general.rovadididiThreadsMon;
    if (window.m_pMonitorServices) window.m_pMonitorServices->SaveSetupIni();
    // The dialog saved the count it showed; the next start must not find
    // more monitor workers in general_setup.ini than are in force now.
    if (oneMonitorWorker && general.Loaded()) general.SaveGeneralSetup();
  }
}

void InstallGeneralSetupCommand(MainDialog& window) {
  auto pageToOpen = std::make_shared<std::string>();
  window.m_Commands.SetHandler(32813, [&window, pageToOpen] { OnGeneralSetupOptions(window, *pageToOpen); });
}

// Help 32883 and 32884 (the e-mail prompt, then the subscription page) and
// Options 32822 (Startup Options behind the settings lock).
void InstallPromptCommands(MainDialog& window) {
  ListDialogs().askFileType = [](MainDialog& owner) -> std::optional<FileTypeChoice> {
    FileTypeDialog dialog(&owner);
    if (dialog.DoModal() != FileTypeDialog::kScan) return std::nullopt;
    return FileTypeChoice{dialog.m_strFileType, dialog.m_bIncludeSubDirs != 0, dialog.m_bClearFileList != 0};
  };
  for (const auto& [id, list] : {std::pair<int, const char*>{32883, "TKV"}, {32884, "ALL"}}) {
    window.m_Commands.SetHandler(id, [&window, list = std::string(list)] {
      NewsSignup prompt(&window);
      if (prompt.DoModal() != 1) return;
      int result = HyperLink::GotoURL(SubscriptionAddress(list, prompt.m_strEmail));
      if (result <= 32) HyperLink::ReportError(result);
    });
  }
  if (!window.m_pStartupOptions) window.m_pStartupOptions = std::make_shared<StartupOptions>();
  window.m_Commands.SetHandler(32822, [&window] {
    if (!CheckSettingsLock(window, kLockStartup)) return;
    GeneralSetup& g = window.m_GeneralSetup;
    StartupOptions& o = *window.m_pStartupOptions;
    int* pairs[][2] = {{&o.m_bNoSplash, &g.noSplash},       {&o.m_bClearPrintLog, &g.clearPrintLog},
                       {&o.m_bClearErrorLog, &g.clearErrorLog}, {&o.m_bClearEmailLog, &g.clearEmailLog},
                       {&o.m_bClearFtpLog, &g.clearFtpLog},   {&o.m_bClearFtpErrorLog, &g.clearFtpErrorLog},
                       {&o.m_bClearMoveLog, &g.clearMoveLog}, {&o.m_bClearTkrLog, &g.clearTkrLog},
                       {&o.m_bLoadColPos, &g.loadColPos}};
    for (auto& p : pairs) *p[0] = *p[1];
    o.m_strScreen = g.screen;
    const QRect r = window.geometry();
    o.m_rectTop = r.top();
    o.m_rectBottom = r.bottom() + 1;
    o.m_rectLeft = r.left();
    o.m_rectRight = r.right() + 1;
    // Escape and the close box save nothing: the general settings stay as
    // they were, whatever a click in the dialog took meanwhile.
    if (o.DoModal() != QDialog::Accepted) return;
    for (auto& p : pairs) *p[1] = *p[0];
    g.screen = o.m_strScreen;
    g.startupRectTop = o.m_rectTop;
    g.startupRectBottom = o.m_rectBottom;
    g.startupRectLeft = o.m_rectLeft;
    g.startupRectRight = o.m_rectRight;
    g.SaveGeneralSetup();
  });
}

}  // namespace

void InstallSetupCommands(MainDialog& window) {
  if (!window.m_pMiscSettings) window.m_pMiscSettings = std::make_shared<MiscSettings>();
  if (!window.m_pBranding) window.m_pBranding = std::make_shared<Branding>();
  InstallMiscSettingsHooks(window);
  InstallDefaultSetupCommands(window);
  InstallGeneralSetupCommand(window);
  InstallPromptCommands(window);
  InstallStatusPopups(window);
  InstallAboutCommand(window);
  window.LoopHost().hooks.askFirstTimeMigration = [&window] { return AskFirstTimeMigration(window); };
}

}  // namespace tkr
