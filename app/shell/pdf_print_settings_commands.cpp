#include "app/shell/pdf_print_settings_commands.h"

#include <sys/stat.h>

#include <QFileDialog>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "printers/dialogs/pdf_print_settings_dialog.h"
#include "settings/settings_lock.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "documents/pdf/pdf_print_settings.h"
#include "platform/registry/registry_store.h"
#include "printengine/methods/shell_launcher.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

void CopyGeneralInto(const GeneralSetup& g, PdfPrintSettings& r) {
  r.dontUseInternalPrinting = g.dontUseIntPrintingPdf;
  r.dontAutoRotate = g.dontPdfAutoRotate;
  r.fitToPaper = g.pdfFitToPaper;
  r.dontShrinkLarge = g.dontPdfShrinkLarge;
  r.rotateAnticlockwise = g.rotateAntiClock;
  r.openPassword = g.useOpenPassword;
  r.skipZeroPagePdf = g.dontPrintPdfIfZeroCount;
  r.alternateRenderer = g.pdfRenderer != 0 ? 1 : 0;
  r.cleanFirst = g.cleanPdf;
  r.forceAdobe = g.forceAdobePrintPdf;
}

// The values a ".pfs" file may change in the general settings.
void CopyFileValuesToGeneral(const PdfPrintSettings& r, GeneralSetup& g) {
  g.dontPdfAutoRotate = r.dontAutoRotate;
  g.pdfFitToPaper = r.fitToPaper;
  g.dontPdfShrinkLarge = r.dontShrinkLarge;
  g.rotateAntiClock = r.rotateAnticlockwise;
  g.pdfRenderer = r.alternateRenderer != 0 ? 1 : 0;
  g.useOpenPassword = r.openPassword;
  g.cleanPdf = r.cleanFirst;
  g.forceAdobePrintPdf = r.forceAdobe;
}

QString ChooseFile(MainDialog& window, bool save) {
  QFileDialog dialog(&window, save ? "Save PDF print settings as" : "Open PDF Print settings");
  dialog.setNameFilters({"*.pfs", "All Files (*)"});
  dialog.setDefaultSuffix("pfs");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

void CopyGeneralToPdfPrintSettings(MainDialog& window) {
  CopyGeneralInto(window.m_GeneralSetup, window.m_PdfPrintSettings);
  window.m_PdfPrintSettingsInForce.UseSavedSettings();
}

int ApplyPdfPrintSettingsDialog(MainDialog& window) {
  const PdfPrintSettings& r = window.m_PdfPrintSettings;
  GeneralSetup& g = window.m_GeneralSetup;
  CopyFileValuesToGeneral(r, g);
  g.dontUseIntPrintingPdf = r.dontUseInternalPrinting;
  g.dontPrintPdfIfZeroCount = r.skipZeroPagePdf;
  window.m_PdfPrintSettingsInForce.UseSavedSettings();
  // PDF files printed through the shell use the one default printer: more
  // than one monitor worker would print them on each other's printer.
  if (window.m_MonitorSetup.monitorThreads > 1 && g.dontUseIntPrintingPdf) {
    window.m_MonitorSetup.monitorThreads = 1;
    g.rovadididiThreadsMon = 1;
  }
  return g.SaveGeneralSetup();
}

std::string LoadPdfPrintSettingsFile(MainDialog& window, const std::string& pfsPath) {
  if (std::string why = window.m_PdfPrintSettingsInForce.LoadIntoSavedSettings(pfsPath); !why.empty()) {
    if (SupportTraceOn()) SupportTrace("LoadPdfPrintSettings: " + why + ", the settings stay as they were\r\n");
    return why;
  }
  if (!window.m_PdfPrintSettings.PasswordError().empty() && SupportTraceOn())
    SupportTrace("LoadPdfPrintSettings: " + window.m_PdfPrintSettings.PasswordError() + "\r\n");
  CopyFileValuesToGeneral(window.m_PdfPrintSettings, window.m_GeneralSetup);
  return {};
}

void OnPdfPrintSettings(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockPdfPrint)) return;
  CopyGeneralToPdfPrintSettings(window);
  // The dialog edits a copy: Cancel leaves the settings as they were.
  PdfPrintSettings edited = window.m_PdfPrintSettings;
  // "Force Adobe" prints through the PDF print association: without one the
  // dialog refuses the option and says why.
  registry::RegistryStore store;
  ShellAssociations associations(&store);
  PdfPrintSettingsDialog dialog(edited, ShellLauncher::AssociatedProgram(associations, ".pdf", "print"), &window);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog's OK has written pdfprintsettings.ini.
  window.m_PdfPrintSettings = edited;
  window.m_PdfPrintSettingsInForce.SavedSettingsStored();
  ApplyPdfPrintSettingsDialog(window);
}

void OnLoadPdfPrintSettings(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockPdfPrint)) return;
  const QString path = ChooseFile(window, false);
  if (path.isEmpty()) return;
  const std::string file = path.toStdString();
  // A file that cannot be read changes nothing: loading it would clear the
  // settings it was meant to set.
  settings::SettingsText text = settings::ReadSettingsFile(file, settings::kLineLimitLarge);
  if (!text.Read()) {
    ui::ShowMessage("Can't read the PDF print settings file " + file + (text.error.empty() ? "" : ": " + text.error));
    return;
  }
  window.m_PdfPrintSettings.LoadPdfPrintSettings(file);
  // The loaded settings are the saved ones from now on: the next start and
  // every print worker read them from pdfprintsettings.ini.
  window.m_PdfPrintSettings.SavePdfPrintSettings("");
  window.m_PdfPrintSettingsInForce.SavedSettingsStored();
  ApplyPdfPrintSettingsDialog(window);
  window.SetStatusText("PDF Print settings loaded.");
}

void OnSavePdfPrintSettingsAs(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockPdfPrint)) return;
  window.UpdateData(true);
  window.UpdateData(false);
  const QString path = ChooseFile(window, true);
  if (path.isEmpty()) return;
  // A save replaces the file by a rename: a new file, or a new inode, says
  // it was written. A failed save has shown its own message.
  const std::string file = path.toStdString();
  struct stat before {};
  const bool existed = ::stat(file.c_str(), &before) == 0;
  window.m_PdfPrintSettings.SavePdfPrintSettings(file);
  struct stat after {};
  if (::stat(file.c_str(), &after) == 0 && (!existed || after.st_ino != before.st_ino))
    window.SetStatusText("PDF Print settings saved.");
}

void InstallPdfPrintCommands(MainDialog& window) {
  window.m_Commands.SetHandler(33124, [&window] { OnPdfPrintSettings(window); });
  window.m_Commands.SetHandler(33129, [&window] { OnLoadPdfPrintSettings(window); });
  window.m_Commands.SetHandler(33128, [&window] { OnSavePdfPrintSettingsAs(window); });
}

}  // namespace tkr
