/*
 * Runs the setup of the PDF colour split and keeps its two records in step: the saved setup, which
 * the dialog edits and the settings file holds, and the working copy, which may differ from it for
 * a row. The dialog's result flows from the saved record to the working one, and ApplyColorOptions
 * later rebuilds the working one from the saved one plus a row's text. Switching the split off
 * clears both records, so neither can bring it back.
 */
#include "app/shell/colour_printer_commands.h"

#include "printers/dialogs/gray_bw_analysis_dialog.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "filelist/directive_names.h"
#include "printers/pdf_color_printers.h"
#include "printers/pdf_color_printers_dialog.h"

namespace tkr {

namespace {

constexpr int kCommandPdfColorPrintersSetup = 33080;

// Switches the split off in both setups, says why and saves the setup.
void Deactivate(MainDialog& window, const char* why) {
  // Both records are cleared before the box is shown, but only the saved one goes to the file.
  window.m_PdfColorPrinterSetup.activate = 0;
  window.m_PdfColorPrinterSetup2.activate = 0;
  ui::ShowMessage(why);
  SavePdfColorPrinters(window.m_PdfColorPrinterSetup, SettingsFile(kPdfColorPrintersFile));
}

}  // namespace

void OnPdfColorPrintersSetup(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockColorSplit)) return;
  PdfColorPrinterSetup& setup = window.m_PdfColorPrinterSetup;
  int result = 0;
  {
    printers::PdfColorPrintersDialog dialog(setup, SettingsFile(kPdfColorPrintersFile), &window);
    dialog.train = [] {
      GrayBwAnalysisDialog training;
      training.exec();
    };
    result = dialog.exec();
  }
  // With any other result the working copy keeps the values it had before the dialog.
  if (result == 1) window.m_PdfColorPrinterSetup2 = setup;
  // Deactivate clears the same record that setup refers to. With monitoring and the scheduler both
  // on, the second test therefore fails and one message is shown, not two.
  if (setup.activate && window.m_MonitorSetup.monitor)
    Deactivate(window,
               "You can't activate PDF Color Split when monitoring is running!, color split has now been deactivated.");
  if (setup.activate && window.m_bSchedulerActive)
    Deactivate(window,
               "You can't activate PDF Color Split when scheduler is running!, color split has now been deactivated.");
}

void SwitchOffColorSplitWhileSchedulerRuns(MainDialog& window) {
  // Either record is enough to act on, as a row's text may have switched on the working copy
  // alone.
  if (!window.m_PdfColorPrinterSetup.activate && !window.m_PdfColorPrinterSetup2.activate) return;
  Deactivate(window,
             "You can't activate PDF Color Split when scheduler is running!, color split has now been deactivated.");
}

void SwitchOffColorSplitWhileMonitoring(MainDialog& window) {
  if (!window.m_PdfColorPrinterSetup.activate && !window.m_PdfColorPrinterSetup2.activate) return;
  Deactivate(window,
             "You can't activate PDF Color Split when monitoring is running!, color split has now been deactivated - "
             "use pdf color split options in monitor instead.");
}

void InstallColourPrinterCommands(MainDialog& window) {
  window.m_Commands.SetHandler(kCommandPdfColorPrintersSetup, [&window] { OnPdfColorPrintersSetup(window); });
}

PdfColorPrinterSetup WorkingColorPrinters(const PdfColorPrinterSetup& saved, bool monitoring,
                                          const std::string& rowText) {
  if (!monitoring || rowText.empty()) return saved;
  // Both brace lists fill by position, so the six values must stay in the member order of the two
  // structs.
  const ColorOptions reset{saved.activate, saved.printerBw, saved.printerColor,
                           saved.prsBw,    saved.prsColor,  saved.colorPrintAll};
  const ColorOptions o = ParseColorOptions(rowText, reset);
  return {o.activate, o.printerBw, o.printerColor, o.prsBw, o.prsColor, o.colorPrintAll};
}

void ApplyColorOptions(MainDialog& window, const std::string& rowText) {
  // Starts from the saved setup, not from the last working copy, so one row's overrides don't
  // carry over to the next.
  window.m_PdfColorPrinterSetup2 =
      WorkingColorPrinters(window.m_PdfColorPrinterSetup, window.m_MonitorSetup.monitor != 0, rowText);
}

}  // namespace tkr
