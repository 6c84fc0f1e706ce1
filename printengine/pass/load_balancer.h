#pragma once
// Spreading a row's printing over up to ten printers: the row's Balanced
// Printers text is read into the window's balanced printer table, and the
// printer for the row is chosen in turn (round robin) or as the first whose
// queue is below its limit. The choice is applied through the host: a
// printer settings file loaded (which also makes its printer the default),
// or the printer made the default.
#include <functional>
#include <string>

#include "printengine/print_engine_services.h"

namespace tkr {

class BalancingHost {
 public:
  virtual ~BalancingHost() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void Trace(const std::string&) {}
  // The printer settings object's printer and the settings file it last loaded.
  virtual std::string CurrentPrinter() = 0;
  virtual std::string CurrentSettingsFile() = 0;
  virtual bool PrinterExists(const std::string& printer) = 0;
  // Jobs not yet finished in the printer's queue, -1 when it cannot be read.
  virtual int GetBalancedQueueCount(const std::string& printer) = 0;
  virtual void LoadPrinterSettings(const std::string& prsPath) = 0;
  virtual void SetDefaultPrinter(const std::string& printer) = 0;
  virtual void CloseAcrobat() = 0;
  // Every row of the main list removed (no balanced printer is installed).
  virtual void RemoveAllRows() = 0;
};

// The round-robin flag of the last text read, and the flag that makes the
// first round-robin choice of a run take the first printer.
struct RoundRobinState {
  bool roundRobin = false;
  bool start = true;
};

struct BalancingOptions {
  bool checkPrinterIsValid = false;   // CHECKPRINTERISVALID
  bool dontCloseAcrobatPrs = false;   // DONTCLOSEACROBATPRS
  bool dontCloseAcrobatList = false;  // DONTCLOSEACROBATLIST
};

// Fills the ten entries from the text (at most 32 KB of it), the eleventh
// always empty, and the round-robin flag from the last field. Entries the
// text does not reach are emptied, so a short text never keeps the printers
// of an earlier row.
void ParseBalancedPrinters(const std::string& text, BalancedPrinterTable& table, RoundRobinState& state);

// Chooses the printer of the row from the table and applies it. False when
// no printer of the list can take the row (each is full, missing or its
// queue cannot be read, or the list names none): the row is then not printed
// elsewhere.
bool LoadBalancePrinter(const BalancedPrinterTable& table, RoundRobinState& state, const BalancingOptions& options,
                        BalancingHost& host);

}  // namespace tkr
