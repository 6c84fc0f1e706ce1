#pragma once
// What the application shell and the settings dialogs use of the printer
// settings, separators and print-to options. The records below are by-value
// members of the main window; their readers, writers and dialogs belong to the
// printer subsystem, which implements PrinterServices and installs it (see
// app/shell/services.h).
#include <array>
#include <string>

namespace tkr {

// One printer's settings (the main window owns the main one). Its reader,
// writer and printer choice are the printer subsystem's.
struct PrinterSettings {
  static constexpr const char* kNotSet = "printer not set...";

  int changeDelayTenths = 0;  // from PRINTCHANGEDELAYALLOWANCE
  int printerStatus = 0;      // 9: printer dialog cancelled; -1: default printer change failed
  bool noDefaultPrinter = false;  // "-N": do not take the system default printer
};

// The separator page setup (separator_setup.ini).
struct SeparatorSetup {
  std::string separatorBefore;
  std::string separatorBeforeSettings;
  std::string separatorAfter;
  std::string separatorAfterSettings;
  bool dontCheckClearSeparator = false;  // DONTCHECKCLEARSEPARATOR
};

// Dialog 190 "Printers - Load Balancing": ten slots and the round-robin flag
// (its Balanced Printers text is printers/load_balancing.h).
struct LoadBalancingSetup {
  struct Slot {
    std::string printer;
    std::string settingsFile;
    int queueLimit = 0;
  };
  std::array<Slot, 10> slots;
  int roundRobin = 0;
};

// Records of the print-to and conversion option dialogs (printfile.ini,
// printpdf.ini, printxps.ini, pdfcolorprinters.ini, conversion.ini). Their
// fields are the printer subsystem's.
struct PrintToFileSetup {};
struct PrintToPdfSetup {};
struct PrintToXpsSetup {};
struct PdfColorPrinterSetup {};
struct ConversionOptions {};
// Dialog 218, the printer view.
struct PrinterView {};

class PrinterServices {
 public:
  virtual ~PrinterServices() = default;
  virtual int LoadSeparatorSetup() = 0;
  virtual void LoadPrintFileSettings() = 0;
  virtual void LoadPrintPdfSettings() = 0;
  virtual void LoadPrintXpsSettings() = 0;
  virtual void LoadPdfColorPrinters() = 0;
  virtual void LoadConversionSettings() = 0;
  virtual void SavePdfColorPrinters() = 0;
  virtual void CheckForIEError(const std::string& path) = 0;
  virtual void OnPrinterSetup() = 0;
  // The main printer settings object of the window:
  // takes the system default printer (failures are traced, the caller goes on);
  virtual void CopyDefaultMfcPrinter2() = 0;
  // the printer name it holds ("printer not set..." while it has none);
  virtual std::string GetPrinterName() = 0;
  // writes its settings as a ".prs" file;
  virtual void SavePrinterSettings(const std::string& prsPath) = 0;
  // reads a ".prs" file into it, writes it into that printer's defaults and
  // makes that printer the system default; 0 or a system error number.
  virtual int LoadPrinterSettings(const std::string& prsPath) = 0;
  // One setting of the current printer's defaults; each returns what the
  // printer settings object returns.
  virtual int SetCopies(int copies) = 0;
  virtual int SetDuplex(int duplex) = 0;
  virtual int SetPaperSize(int paperSize) = 0;
  // 8 remembers the orientation, 9 restores the remembered one.
  virtual int SetPaperOrientation(int orientation) = 0;
  virtual int GetPaperOrientation() = 0;
  virtual int SetPaperColor(int color) = 0;  // 1 monochrome, 2 colour
  virtual int SetPaperScale(int percent) = 0;
  // Selects the paper bin a ".tra" file names (or, without the file, the bin
  // named like the file); 1 set, 0 not, -1 no printer.
  virtual int LoadTrayFile(const std::string& traPath) = 0;
  // 1 set, 0 no tray of that name, -1 no printer.
  virtual int SetTrayByName(const std::string& tray) = 0;
  // Makes the printer the user's default destination and takes it as the
  // current printer; the record's printerStatus says how it went.
  virtual int SetDefaultPrinter(const std::string& printer) = 0;
};

}  // namespace tkr
