#pragma once
// The main window's conversion options and print-to options: the conversion
// decision on the window's own record, and the commands that open the
// option dialogs.
#include <string>

#include "printers/conversion/conversion_decision.h"

namespace tkr {

class MainDialog;

// The conversion decision on the window's conversion options, traced while
// the debug trace is on. fileType: the name's last four characters,
// lower-cased (ConversionFileType).
bool CheckToConvert(MainDialog& window, const std::string& fileType, const std::string& fileName, int kind);

}  // namespace tkr
