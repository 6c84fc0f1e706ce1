#pragma once
// The commands that edit the main list: move, drag, delete, re-path, Move To
// folder, priorities, "Clear All With Status 'Done'", the Custom add-on's
// sort, replication rows and the commands that add single files, web pages
// and FTP/SFTP files. Registered by id with the window's command registry;
// the list's click and drag are watched here too.
#include <string>

namespace tkr {

class MainDialog;
struct ConversionOptions;

// Whether a row of this lower-case name takes the internal PDF page range
// besides the ".pdf" rows: its kind is one the conversion options turn into
// PDF before printing.
bool PageRangeConverts(const ConversionOptions& options, const std::string& lowerName);

void InstallListEditCommands(MainDialog& window);

// A click on the list: "Total Items:" and the "n / m files selected." line.
void OnListClick(MainDialog& window);
// A right click over `row` (-1: beside every row): the row is selected as a
// click selects it, then the click's steps run. True when rows are selected,
// which is when the list's menu opens.
bool OnListRClick(MainDialog& window, int row);

// The shell's print command for HTML files from the registry store
// ("htmlfile\shell\Print\command" of the classes, the user's first), with
// every "%1", "/p" and double quote taken out and trailing blanks cut; empty
// when none is stored.
std::string GetHtmlPrintCommand();

}  // namespace tkr
