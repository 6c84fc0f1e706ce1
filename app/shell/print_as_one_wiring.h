#pragma once
// "Print pdf's as one file" on the main window: the merge before the pass,
// with the window's list, settings, downloads and conversion.
#include <functional>
#include <string>

namespace tkr {

class MainDialog;
class PrintEngineParts;
struct PrintRunState;

// The conversion step of the pass, as the merge calls it.
using ConvertToPdf = std::function<std::string(const std::string& file, unsigned char& converted, int row)>;

// Runs the merge of the window's list; its result as PrintasOneFile gives it.
int RunPrintAsOne(MainDialog& d, PrintRunState& state, PrintEngineParts& parts, const ConvertToPdf& convert);

// Removes the merged files a process left behind when it ended before they
// were printed. Called once as the window's print engine is made.
void RemoveLeftoverMergedFiles();

}  // namespace tkr
