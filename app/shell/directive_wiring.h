#pragma once
// Directive items and the default printer switch on the main window: its
// printer settings, its list, its progress window and its dialogs.
#include <string>

#include "printengine/pass/directive_items.h"

namespace tkr {

class MainDialog;
class PrintEngineParts;
struct PrintRunState;

// The pass meets a row (column 1 tells whether it is a directive item).
DirectiveItems::Outcome ApplyWindowDirectiveRow(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, int row);
// One directive item name, without a row (a print worker's "MT:" printer).
void ApplyWindowDirectiveItem(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, const std::string& name);

// Reads a ".pfs" file into the window's PDF print settings; "" when it was
// taken, else why not (the settings are then as they were).
std::string LoadDirectivePdfPrintSettings(MainDialog& d, const std::string& pfsPath);

// Makes `printer` the default printer of the pass; in a print worker an
// "MT:" text applies its directive item (and switches to its printer first).
// 0 switched or declined, 1 failed (the window's result is then -1).
int DPSetDefaultPrinter(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, const std::string& printer);

// The repeat marker of a document's name: 1 with `count` when it has one.
int ParseRepeatCopiesMarker(MainDialog& d, const std::string& name, int& count);
// The copies marker of the name, then "<name>.tkr" run by the command-line
// interpreter (document options only); 1 when a command file was run.
int ApplyDocumentCommandFile(MainDialog& d, const std::string& name, int row);

}  // namespace tkr
