#pragma once
// One printer's settings as the DEVMODE and DEVNAMES blocks, with the printer
// name, the current tray and a status. Through it the program chooses a
// printer, writes settings into a printer's defaults (the user's CUPS
// defaults for that destination), changes one setting at a time and makes a
// printer the user's default destination. What it changes stays changed for
// every program the user runs: the print engine prints many documents through
// other programs, which print on the default destination with its defaults.
//
// Its files: ".prs" (the two blocks) and ".tra" (a paper bin's name).
#include <chrono>
#include <functional>
#include <string>

#include "platform/spooler/spooler.h"
#include "printers/application_printer.h"

namespace tkr::printers {

// What the print setup dialog gives back: whether OK was pressed and the
// blocks it holds then (the preset ones on Cancel).
struct PrinterChoice {
  bool ok = false;
  spooler::Block devMode;
  spooler::Block devNames;
};
// Runs the print setup dialog preset with the given blocks (empty: start on
// the default printer).
using PrinterChooser = std::function<PrinterChoice(const spooler::Block& devMode, const spooler::Block& devNames)>;

class PrinterSettingsObject {
 public:
  static constexpr const char* kNotSet = "printer not set...";
  static constexpr int kStatusReady = 1;
  static constexpr int kStatusCancelled = 9;
  static constexpr int kStatusDefaultFailed = -1;

  PrinterSettingsObject();  // over the system spooler and the application printer
  explicit PrinterSettingsObject(ApplicationPrinter& application);

  // Hooks: the trace line writer (none: no trace), the pause between the
  // steps of a default-printer switch, and the one-message pump.
  std::function<void(const std::string&)> trace;
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<void()> pumpOne;

  std::string GetPrinterName() const { return printerName_; }
  std::string DevmodePrinterName();
  void CopyDefaultMfcPrinter2();
  void CopyDefaultMfcPrinter();
  std::string ChoosePrinter(const PrinterChooser& chooser, bool makeDefault);

  int SetDefaultPrinter(const std::string& name);
  std::string GetDefaultPrinterName();
  int ApplyDevModeToPrinter(const std::string& name);

  int SetCopies(int value);
  int SetDuplex(int value);
  int SetPaperSize(int value);
  int SetPaperOrientation(int value);  // 8 remembers the orientation, 9 restores it
  int SetPaperColor(int value);
  int SetPaperScale(int value);
  int SetTrayByName(const std::string& tray);  // 1 set, 0 not, -1 no application printer

  int GetPaperOrientation();
  int GetOrientation() { return GetPaperOrientation(); }
  int GetPaperSize();
  int GetPaperSource();

  std::string GetTrayName(const std::string& device);
  std::string GetBinName(const std::string& device, const spooler::Block& devMode);
  int FindTrayByName(const std::string& device, const spooler::Block& devMode, const std::string& tray);
  std::string GetPrinterPort(const std::string& name);
  bool PrinterExists(const std::string& name);
  std::string SetSettingsFileName(const std::string& path);
  void PumpMessages();

  // ".prs" and ".tra" files.
  int SavePrinterSettings(const std::string& path);
  int LoadPrinterSettings(const std::string& path);
  int SaveTrayFile(const std::string& path);
  int LoadTrayFile(const std::string& path);

  // The result of LoadPrinterSettings for a file whose lengths or names do
  // not fit (no system error applies).
  static constexpr int kDamagedFile = -2;

  // Fields the callers read and set.
  bool noDefault = false;
  int extraWait = 0;  // tenths of a second to wait after a switch that changed the default
  int Status() const { return status_; }
  int RememberedOrientation() const { return rememberedOrientation_; }
  const std::string& LastLoadedFile() const { return lastLoadedFile_; }
  const std::string& SettingsFile() const { return settingsFile_; }
  const std::string& DefaultPrinterName() const { return defaultPrinterName_; }
  const std::string& TrayName() const { return trayName_; }
  const spooler::Block& DevMode() const { return devMode_; }
  const spooler::Block& DevNames() const { return devNames_; }

 private:
  void Trace(const std::string& line) const {
    if (trace) trace(line);
  }
  bool TakeApplicationPrinter();
  int ChangeField(spooler::DevModeOffset field, int value);
  int ReadField(spooler::DevModeOffset field);
  bool WriteDefaults(const std::string& name, const spooler::Block& devMode);

  ApplicationPrinter& application_;
  spooler::Spooler& spooler_;
  spooler::Block devMode_;
  spooler::Block devNames_;
  std::string lastLoadedFile_;
  int rememberedOrientation_ = 1;
  std::string settingsFile_;
  std::string defaultPrinterName_;
  int status_ = kStatusReady;
  std::string printerName_ = kNotSet;
  std::string trayName_;
};

}  // namespace tkr::printers
