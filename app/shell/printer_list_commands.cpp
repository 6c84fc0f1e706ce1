/*
 * Binds menu command 33057 to a modal print queue dialog, built anew over the system spooler at
 * each run.
 */
#include "app/shell/printer_list_commands.h"

#include "app/shell/main_dialog.h"
#include "platform/spooler/spooler.h"
#include "printers/view_printers_dialog.h"

namespace tkr {

void InstallPrinterListCommands(MainDialog& window) {
  window.m_Commands.SetHandler(33057, [&window] {
    printers::ViewPrinters dialog(spooler::SystemSpooler(), &window);
    dialog.DoModal();
  });
}

}  // namespace tkr
