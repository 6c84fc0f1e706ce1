#pragma once
// Load balancing in the window: the balancing step of the print pass, the
// queue count the print pass, the monitor pass and the command line's queue
// limit share, and the list commands that edit and clear the rows' Balanced
// Printers column.
#include <string>

#include "printers/printer_services.h"

class QWidget;

namespace tkr {

class MainDialog;
namespace registry {
class RegistryStore;
}

// Jobs not yet finished in the printer's queue; -1 when it cannot be read.
// Shows "Load balancing, spooler queue count: " and the printer.
int GetBalancedQueueCount(MainDialog& window, const std::string& printer);

// The command line's queue limit: waits while the default printer's queue
// holds `limit` jobs or more, until the stop request.
void WaitForPrintsOnPrinter(MainDialog& window, int limit);

// A balanced row: its Balanced Printers text read into the window's table;
// then the printer chosen and applied, and the printer the row now prints on
// returned.
void ParseBalancedPrinters(MainDialog& window, const std::string& balancedPrinters);
std::string LoadBalancePrinter(MainDialog& window);
// Column 12 of every row (a schedule entry's balanced printers).
void SetBalancedPrintersAllRows(MainDialog& window, const std::string& balancedPrinters);
// The next round-robin choice takes the table's first printer.
void RoundRobinStart(MainDialog& window);

// Loads a printer settings file while holding the printer's cross-process
// busy flag, so that workers balancing onto the same printer load one at a
// time. Always 0.
int DoBalancedPrinterThreadModePRS(MainDialog& window, const std::string& printer, const std::string& prsPath);

// The drawing viewer's last used printer, written only when its key exists.
bool SetVisViewPrinter(registry::RegistryStore& store, const std::string& printer);

// "Printer Load Balance Files in List..." and "Clear Load Balancing Parameters".
void InstallLoadBalancingCommands(MainDialog& window);

}  // namespace tkr
