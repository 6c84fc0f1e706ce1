#pragma once
// The printer operations the main window calls, on the window's own printer
// settings object. The window's printer record (change delay, "-N" flag,
// status) is read before and written after each call.
//
// Only the printer settings object is carried out here so far: the separator
// setup, the print-to, PDF colour printer and conversion option records are
// not built yet, and their loaders and savers leave those records as they are.
#include "printers/printer_services.h"
#include "printers/printer_settings_object.h"

namespace tkr::printers {

class MainPrinterServices final : public PrinterServices {
 public:
  explicit MainPrinterServices(PrinterSettings& record) : record_(record) {}

  PrinterSettingsObject& Object() { return object_; }

  int LoadSeparatorSetup() override { return 0; }
  void LoadPrintFileSettings() override {}
  void LoadPrintPdfSettings() override {}
  void LoadPrintXpsSettings() override {}
  void LoadPdfColorPrinters() override {}
  void LoadConversionSettings() override {}
  void SavePdfColorPrinters() override {}
  void CheckForIEError(const std::string& path) override;

  void OnPrinterSetup() override;
  void CopyDefaultMfcPrinter2() override;
  std::string GetPrinterName() override { return object_.GetPrinterName(); }
  void SavePrinterSettings(const std::string& prsPath) override;
  int LoadPrinterSettings(const std::string& prsPath) override;
  int SetCopies(int copies) override;
  int SetDuplex(int duplex) override;
  int SetPaperSize(int paperSize) override;
  int SetPaperOrientation(int orientation) override;
  int GetPaperOrientation() override;
  int SetPaperColor(int color) override;
  int SetPaperScale(int percent) override;
  int SetTrayByName(const std::string& tray) override;
  int SaveTrayFile(const std::string& path);
  int LoadTrayFile(const std::string& path) override;
  int SetDefaultPrinter(const std::string& printer) override;

 private:
  void TakeRecord();
  void GiveRecord();
  // Runs one call of the object between taking and giving the record.
  template <typename Call>
  int WithRecord(Call call) {
    TakeRecord();
    int result = call();
    GiveRecord();
    return result;
  }

  PrinterSettings& record_;
  PrinterSettingsObject object_;
};

}  // namespace tkr::printers
