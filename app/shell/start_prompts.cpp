/*
 * Gathers the window's mode flags, switches and branding into one set of conditions and hands it
 * to the start-up questions, which decide on it whether to ask. The migration question and the
 * update reminder open the default registry store for the length of their call.
 */
#include "app/shell/start_prompts.h"

#include <unistd.h>

#include "app/shell/main_dialog.h"
#include "app/shell/settings_set_window.h"
#include "core/argument_table.h"
#include "core/mode_flags.h"
#include "settings/misc_settings.h"

namespace tkr {

StartPromptConditions WindowStartPromptConditions(MainDialog& window) {
  StartPromptConditions when;
  // Workers, the service and config mode all count as having no desktop user to answer a question.
  when.noDesktop = g_PrintWorkerMode || g_MonitorWorkerMode || g_ServiceMode || g_ConfigOnlyMode;
  when.monitoring = window.m_MonitorSetup.monitor != 0 || window.m_bSchedulerActive != 0;
  when.brandedQuiet = window.m_pBranding && window.m_pBranding->SkipsPrompts();
  when.writesOff = g_NoConfigs != 0;
  when.hasArguments = g_ArgCount > 0;
  return when;
}

bool AskFirstTimeMigration(MainDialog& window) {
  registry::RegistryStore store;
  // This picks the overload that takes a store. The folder search goes in as a function, so it
  // runs just when that overload calls it.
  return AskFirstTimeMigration(store, WindowStartPromptConditions(window), [] {
    return MigrateOptions::FindInstallFolder();
  });
}

bool CheckUpdateReminder(MainDialog& window, UpdaterModule& updater, int asked) {
  registry::RegistryStore store;
  // The name is relative, so the file is looked for in the current folder; its existence counts,
  // not its content.
  return CheckUpdateReminder(store, WindowStartPromptConditions(window), asked, ::access("noupdates", F_OK) == 0,
                             [&updater](int a) {
                               if (updater.Usable()) updater.Update(a);
                             });
}

void InstallUpdateCommands(MainDialog& window) {
  window.m_Commands.SetHandler(33065, [&window] {
    UpdateDialog dialog(&window);
    if (dialog.DoModal() == UpdateDialog::kCheckNow) CheckUpdateNow(ProgramUpdater());
  });
}

}  // namespace tkr
