/*
 * Lets the user load or save the printer's paper tray choice through a file dialog, and runs the
 * Web Log add-on's two entry points. InstallTrayFileCommands ties each handler to a command id;
 * the handlers hold the window by reference, so none may run once it is gone. Load and save both
 * take a path from ChooseTrayFile and the printer from MainPrinter, and act only when they have
 * both.
 */
#include "app/shell/tray_file_commands.h"

#include <QFileDialog>
#include <array>

#include "app/shell/main_dialog.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "printers/main_printer_services.h"

namespace tkr {
namespace {

// The window's own printer settings, where the printer subsystem runs them.
printers::MainPrinterServices* MainPrinter(MainDialog& window) {
  // Null when the window has no printer services or they are of another class; both callers test
  // for it.
  return dynamic_cast<printers::MainPrinterServices*>(window.m_pPrinterServices.get());
}

constexpr const char* kTrayFilters = "*.tra (*.tra);;All Files *.* (*)";

// The tray file the user picks, or "" when cancelled.
std::string ChooseTrayFile(MainDialog& window, bool save) {
  QFileDialog dialog(&window, save ? "Save Printer Tray File" : "Open Tray File", QString(), kTrayFilters);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix("tra");
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // A cancelled dialog and an accepted one without a file both give the empty path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void OnLoadTraySettings(MainDialog& window) {
  const std::string path = ChooseTrayFile(window, false);
  printers::MainPrinterServices* printer = MainPrinter(window);
  if (path.empty() || !printer) return;
  const int result = printer->LoadTrayFile(path);
  // 1 means done. A negative result is told as a missing printer, any other, 0 included, as an
  // unknown tray name.
  if (result == 1) return;
  const std::string text = result < 0 ? "No printer is set, so no paper tray can be chosen."
                                      : "The printer has no paper tray of the name in " + path;
  ui::ShowMessage({text, "Set Tray File Error", ui::Buttons::Ok, ui::Icon::Error});
}

void OnSaveTraySettingsAs(MainDialog& window) {
  // Both calls come before the dialog, so they take effect even when the user then cancels.
  window.UpdateData(true);
  window.UpdateData(false);
  const std::string path = ChooseTrayFile(window, true);
  if (printers::MainPrinterServices* printer = MainPrinter(window); printer && !path.empty())
    printer->SaveTrayFile(path);
}

void OnWebLogAddon(MainDialog& window) {
  AddonModule& addon = window.m_AddonWebLog;
  if (!addon.Loaded()) return;
  if (auto* showDialog = addon.EntryAs<void(char*)>("ShowDialog")) {
    // The entry point takes a plain char*, so it gets a writable empty string, not a literal.
    char empty[1] = {0};
    showDialog(empty);
  }
  if (auto* getParams = addon.EntryAs<void(char*)>("GetParams")) {
    std::array<char, 256> params{};
    getParams(params.data());
  }
}

}  // namespace

void InstallTrayFileCommands(MainDialog& window) {
  window.m_Commands.SetHandler(33012, [&window] { OnLoadTraySettings(window); });
  window.m_Commands.SetHandler(33013, [&window] { OnSaveTraySettingsAs(window); });
  // The item is offered only where the add-on is there, and not in workers.
  if (window.m_AddonWebLog.Loaded() && !g_PrintWorkerMode && !g_MonitorWorkerMode)
    window.m_Commands.SetHandler(33003, [&window] { OnWebLogAddon(window); });
}

}  // namespace tkr
