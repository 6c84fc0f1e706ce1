/*
 * Runs the main window's printer calls on one printer settings object that lives as long as this
 * class does. Calls that depend on the window's record copy its flag and the switch wait into the
 * object first, and nearly all of them copy the object's status back afterwards. The option
 * loaders bypass that object: they fill the records handed to AttachOptionRecords and do nothing
 * for a record that was not attached.
 */
#include "printers/main_printer_services.h"

#include "platform/desktop/desktop.h"
#include "printers/browser_error_window.h"

#include "printers/pdf_color_printers.h"
#include "printers/print_setup_dialog.h"
#include "printers/separator_setup.h"
#include "core/settings_folder.h"
#include "printers/conversion/conversion_settings.h"
#include "printers/printto/print_to_settings.h"

namespace tkr::printers {

// Returns -2 when no separator setup was given, so nothing is read. The tkr:: prefix is needed
// because the member of the same name hides the free function.
int MainPrinterServices::LoadSeparatorSetup() { return separators_ ? tkr::LoadSeparatorSetup(*separators_) : -2; }

// The object holds its own copies of both values, so a change in the window's record or the
// general settings reaches it only through this call. Without general settings the extra wait is
// 0.
void MainPrinterServices::TakeRecord() {
  object_.extraWait = general_ ? general_->printChangeDelayAllowance : 0;
  object_.noDefault = record_.noDefaultPrinter;
}

// Only the status travels back; noDefaultPrinter is input alone and is not written here.
void MainPrinterServices::GiveRecord() { record_.printerStatus = object_.Status(); }

void MainPrinterServices::OnPrinterSetup() {
  TakeRecord();
  object_.ChoosePrinter(DialogChooser(nullptr, spooler::SystemSpooler()), true);
  GiveRecord();
}

void MainPrinterServices::CopyDefaultMfcPrinter2() {
  TakeRecord();
  object_.CopyDefaultMfcPrinter2();
  GiveRecord();
}

// Takes the record but does not give it back, so the window's printerStatus stays as it was before
// the save.
int MainPrinterServices::SavePrinterSettings(const std::string& prsPath) {
  TakeRecord();
  return object_.SavePrinterSettings(prsPath);
}

// The result is held so that the status is copied back before returning, whatever the load
// returned.
int MainPrinterServices::LoadPrinterSettings(const std::string& prsPath) {
  TakeRecord();
  int result = object_.LoadPrinterSettings(prsPath);
  GiveRecord();
  return result;
}

// This and the setters below share WithRecord, which passes the object's result through unchanged.
// Capturing by reference is enough because the call runs before WithRecord returns.
int MainPrinterServices::SetCopies(int copies) {
  return WithRecord([&] { return object_.SetCopies(copies); });
}

int MainPrinterServices::SetDuplex(int duplex) {
  return WithRecord([&] { return object_.SetDuplex(duplex); });
}

int MainPrinterServices::SetPaperSize(int paperSize) {
  return WithRecord([&] { return object_.SetPaperSize(paperSize); });
}

int MainPrinterServices::SetPaperOrientation(int orientation) {
  return WithRecord([&] { return object_.SetPaperOrientation(orientation); });
}

int MainPrinterServices::SetPaperColor(int color) {
  return WithRecord([&] { return object_.SetPaperColor(color); });
}

int MainPrinterServices::SetPaperScale(int percent) {
  return WithRecord([&] { return object_.SetPaperScale(percent); });
}

// A read, yet it runs through WithRecord too, so the window's printerStatus is refreshed by it.
int MainPrinterServices::GetPaperOrientation() {
  return WithRecord([&] { return object_.GetPaperOrientation(); });
}

int MainPrinterServices::SetTrayByName(const std::string& tray) {
  return WithRecord([&] { return object_.SetTrayByName(tray); });
}

// The kind is named twice, once for the loader and once for the file name; both must agree, here
// and in the PDF and XPS loaders below.
void MainPrinterServices::LoadPrintFileSettings() {
  if (options_.printFile)
    LoadPrintToSettings(*options_.printFile, PrintToKind::File, SettingsFile(TraitsOf(PrintToKind::File).fileName));
}

void MainPrinterServices::LoadPrintPdfSettings() {
  if (options_.printPdf)
    LoadPrintToSettings(*options_.printPdf, PrintToKind::Pdf, SettingsFile(TraitsOf(PrintToKind::Pdf).fileName));
}

void MainPrinterServices::LoadPrintXpsSettings() {
  if (options_.printXps)
    LoadPrintToSettings(*options_.printXps, PrintToKind::Xps, SettingsFile(TraitsOf(PrintToKind::Xps).fileName));
}

// The result is dropped. When the file cannot be opened, the record is left at its reset values,
// not at what it held before.
void MainPrinterServices::LoadPdfColorPrinters() {
  if (options_.pdfColor) tkr::LoadPdfColorPrinters(*options_.pdfColor, SettingsFile(kPdfColorPrintersFile));
}

// Without an attached record nothing is written, so the file on disk is not replaced by defaults.
void MainPrinterServices::SavePdfColorPrinters() {
  if (options_.pdfColor) tkr::SavePdfColorPrinters(*options_.pdfColor, SettingsFile(kPdfColorPrintersFile));
}

void MainPrinterServices::LoadConversionSettings() {
  if (options_.conversion) tkr::LoadConversionSettings(*options_.conversion, SettingsFile(kConversionSettingsFile));
}

// The full qualification keeps the call from finding this member instead of the free function,
// which also takes the desktop and the object's trace.
void MainPrinterServices::CheckForIEError(const std::string& path) {
  tkr::printers::CheckForIEError(desktop::SystemDesktop(), path, object_.trace);
}

int MainPrinterServices::SaveTrayFile(const std::string& path) {
  return WithRecord([&] { return object_.SaveTrayFile(path); });
}

int MainPrinterServices::LoadTrayFile(const std::string& path) {
  return WithRecord([&] { return object_.LoadTrayFile(path); });
}

int MainPrinterServices::SetDefaultPrinter(const std::string& printer) {
  return WithRecord([&] { return object_.SetDefaultPrinter(printer); });
}

}  // namespace tkr::printers
