#pragma once
// The printer operations the main window calls, on the window's own printer
// settings object. The window's printer record ("-N" flag, status) is read
// before and written after each call, and so is the wait after a default
// printer switch, PRINTCHANGEDELAYALLOWANCE of the general settings: a change
// in the General Setup counts from the next switch on.
//
// The separator setup is read into the window's loaded setup when one is
// given. The conversion options and the print-to-file, print-to-PDF and
// print-to-XPS records are read into the window's records once they are
// attached. The PDF
// colour printers are read into and written from the window's saved setup
// once it is attached.
#include "printers/printer_services.h"
#include "printers/printer_settings_object.h"
#include "settings/general_setup.h"

namespace tkr::printers {

class MainPrinterServices final : public PrinterServices {
 public:
  explicit MainPrinterServices(PrinterSettings& record, SeparatorSetup* separators = nullptr,
                               const GeneralSetup* general = nullptr)
      : record_(record), separators_(separators), general_(general) {}

  PrinterSettingsObject& Object() { return object_; }

  // The window's option records that the loaders below read into.
  struct OptionRecords {
    ConversionOptions* conversion = nullptr;
    PrintToFileSetup* printFile = nullptr;
    PrintToPdfSetup* printPdf = nullptr;
    PrintToXpsSetup* printXps = nullptr;
    PdfColorPrinterSetup* pdfColor = nullptr;
  };
  void AttachOptionRecords(const OptionRecords& records) { options_ = records; }

  int LoadSeparatorSetup() override;
  void LoadPrintFileSettings() override;
  void LoadPrintPdfSettings() override;
  void LoadPrintXpsSettings() override;
  void LoadPdfColorPrinters() override;
  void LoadConversionSettings() override;
  void SavePdfColorPrinters() override;
  void CheckForIEError(const std::string& path) override;

  void OnPrinterSetup() override;
  void CopyDefaultMfcPrinter2() override;
  std::string GetPrinterName() override { return object_.GetPrinterName(); }
  int SavePrinterSettings(const std::string& prsPath) override;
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
  SeparatorSetup* separators_;
  const GeneralSetup* general_;  // no wait after a switch without it
  PrinterSettingsObject object_;
  OptionRecords options_;
};

}  // namespace tkr::printers
