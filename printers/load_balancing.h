#pragma once
// The Balanced Printers text of a load-balancing setup: the text of a list
// row's Balanced Printers column, of a schedule entry and of a monitor
// profile.
#include <string>

#include "printers/printer_services.h"

namespace tkr {

// "%s |%s |%d |" for each of the ten slots (printer, printer settings file,
// queue limit), then the round-robin flag as "%d".
std::string ToBalancedPrintersString(const LoadBalancingSetup& setup);
// Reads such a text back (split at "|" and line ends, names and files
// trimmed of blanks); slots the text does not reach are left as they are.
void FromBalancedPrintersString(const std::string& text, LoadBalancingSetup& setup);

}  // namespace tkr

namespace tkr {

// The record of the load-balancing dialog and "balancedprinters.ini" in the
// settings folder: 31 lines "PRINTER1;".."PRINTER10;", "PRS1;".."PRS10;",
// "SPOOL1;".."SPOOL10;" and "ROUNDROBIN;", each ending CR LF.

// Every value back to the dialog's initial one: the first limit 10, the rest
// empty or 0.
void ResetBalancedPrinters(LoadBalancingSetup& setup);
// 0 after reading, -2 when the file cannot be opened (the record is left as
// it was). The record is reset when the first line has been read.
int LoadBalancedPrinters(LoadBalancingSetup& setup);
// 0 after writing (and when settings writes are off), -2 when the file cannot
// be written: the old file is then left as it was and "Can't open
// balancedprinters.ini file." is shown unless the program runs as a service.
int SaveBalancedPrinters(const LoadBalancingSetup& setup);
std::string BalancedPrintersFilePath();

// The round-robin check box: when on, every limit becomes 1.
void ApplyRoundRobinLimits(LoadBalancingSetup& setup);
// The checks of "Save/Exit": the first fault's message, "" when the setup
// may be used. With round robin on, rows 2 to 10 without a printer whose
// limit is 1 get the limit 0 first (that change stays even when a check
// fails).
std::string CheckBalancedPrinters(LoadBalancingSetup& setup);

}  // namespace tkr
