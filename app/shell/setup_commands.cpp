#include "app/shell/setup_commands.h"

#include "app/shell/about_dialog.h"
#include "app/shell/default_setup_dialogs.h"
#include "app/shell/general_setup_dialog.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/misc_settings_wiring.h"
#include "app/shell/small_prompts.h"
#include "app/shell/startup_checks.h"
#include "app/shell/status_popups.h"
#include "settings/misc_settings.h"

namespace tkr {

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
