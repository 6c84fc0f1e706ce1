/*
 * Registers the menu commands that open option dialogs on records the window owns. Each handler
 * first asks CheckSettingsLock for its area and returns before any dialog is built when that is
 * refused. The handlers hold the window by reference, so they must not run after it is gone. Only
 * the conversion command does work after its dialog closes: it saves the record and refreshes the
 * print-as-one option.
 */
#include "app/shell/printer_setup_commands.h"

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "core/addon_entries.h"
#include "core/settings_folder.h"
#include "platform/registry/registry_store.h"
#include "printers/dialogs/conversion_dialog.h"
#include "printers/dialogs/pdf_print_association_dialog.h"
#include "printers/dialogs/print_to_dialogs.h"
#include "settings/settings_lock.h"

namespace tkr {

void InstallConversionCommands(MainDialog& window) {
  window.m_Commands.SetHandler(33119, [&window] {
    if (!CheckSettingsLock(window, kLockConversion)) return;
    ConversionOptions& options = window.m_ConversionOptions;
    const bool wqx = window.m_AddonWQX.Loaded();
    // Worked out again at each opening, so a value left in the record from an earlier run does not
    // decide it.
    options.ShowWqxSetup = wqx ? 1 : 0;
    const int result = ConversionOptionsDialog(options, &window).DoModal();
    if (result == 0) return;
    // A WQX result without the add-on leaves before anything is saved. With the add-on, the
    // options are saved first and its own dialog comes last.
    if (result == ConversionOptionsDialog::kWqxSetup && !wqx) return;
    SaveConversionSettings(options, SettingsFile(kConversionSettingsFile));
    if (window.m_pFileListServices) window.m_pFileListServices->UpdatePrintAsOneOption(0, 0, 0);
    if (result == ConversionOptionsDialog::kWqxSetup)
      if (auto* show = window.m_AddonWQX.EntryAs<TkrAddonShowDialog>("ShowDialog")) show();
  });
}

void InstallPrintToCommands(MainDialog& window) {
  window.m_Commands.SetHandler(32862, [&window] {
    if (!CheckSettingsLock(window, kLockPrintTo)) return;
    PrintToOptionsDialog(window.m_PrintToFileSetup, PrintToKind::File,
                         SettingsFile(TraitsOf(PrintToKind::File).fileName), &window)
        .DoModal();
  });
  window.m_Commands.SetHandler(32871, [&window] {
    if (!CheckSettingsLock(window, kLockPrintTo)) return;
    PrintToOptionsDialog(window.m_PrintToPdfSetup, PrintToKind::Pdf, SettingsFile(TraitsOf(PrintToKind::Pdf).fileName),
                         &window)
        .DoModal();
  });
  window.m_Commands.SetHandler(33046, [&window] {
    if (!CheckSettingsLock(window, kLockPrintTo)) return;
    PrintToOptionsDialog(window.m_PrintToXpsSetup, PrintToKind::Xps, SettingsFile(TraitsOf(PrintToKind::Xps).fileName),
                         &window)
        .DoModal();
  });
}

namespace {

// The versioned PDF document classes (AcroExch.Document.7 to .11) share the
// ".pdf" association here, so the command stored for the PDF key serves them.
void RunAssociation(MainDialog& window, const char* keyPath) {
  if (!CheckSettingsLock(window, kLockAdobeReader)) return;
  registry::RegistryStore store;
  // The store is declared first, so it is destroyed after the dialog built on it.
  PdfPrintAssociationDialog dialog(store, &window);
  dialog.SetKeyPath(keyPath);
  dialog.exec();
}

}  // namespace

void InstallPdfAssociationCommands(MainDialog& window) {
  window.m_Commands.SetHandler(32811, [&window] { RunAssociation(window, kPdfPrintKey); });
  window.m_Commands.SetHandler(32831, [&window] { RunAssociation(window, kFdfPrintKey); });
  window.m_Commands.SetHandler(32887, [&window] { RunAssociation(window, kXfdfPrintKey); });
}

}  // namespace tkr
