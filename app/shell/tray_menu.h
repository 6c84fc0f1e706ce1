#pragma once
// The tray icon's menu: the texts of the quick jobs are taken when the icon
// is made, and the menu is put together again from them at every right
// click, its first item ("&Restore") in bold. Nothing here acts in a print or
// monitor worker.
#include <string>
#include <utility>
#include <vector>

namespace tkr {

class MainDialog;
class QuickJobsSetup;

// The icon's tip: at most 63 characters (cut at a character's start).
std::string TrayTip(const std::string& text);

// One text per quick job up to the last one in use: the title of a job that
// asks for the menu, else "".
std::vector<std::string> QuickJobTrayTexts(const QuickJobsSetup& jobs);

// (39000 + i, text) for every non-empty text, in index order; at most 100.
std::vector<std::pair<int, std::string>> TrayMenuEntries(const std::vector<std::string>& texts);

// Takes the quick jobs' texts for the tray menu (when the icon is made).
void RecordTrayMenuTexts(MainDialog& window);
// A right click on the icon: the menu again from the recorded texts, opened
// at the pointer.
void ShowTrayMenu(MainDialog& window);
// A double click: what the menu's first item does.
void TrayDoubleClick(MainDialog& window);

}  // namespace tkr
