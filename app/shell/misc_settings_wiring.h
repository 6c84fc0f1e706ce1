#pragma once
// Where misc.ini is written from the main window: the last bulk-load folder
// after a bulk load, and the list's column order and widths when the window
// closes (read back at start-up when "Load saved column positions" is on).
#include <optional>
#include <string>
#include <vector>

namespace tkr {

class MainDialog;

inline constexpr int kLayoutColumns = 23;

// "HDR;" and the display order, two digits a column; "COL;" and the widths,
// five digits a column. Both always hold kLayoutColumns entries.
std::string ColumnOrderLine(const std::vector<int>& order);
std::string ColumnWidthLine(const std::vector<int>& widths);
// The order of an "HDR;" line; none unless it names every column once (a
// damaged line would mix the columns up).
std::optional<std::vector<int>> ParseColumnOrderLine(const std::string& line);
// The widths of a "COL;" line; none when it is too short.
std::optional<std::vector<int>> ParseColumnWidthLine(const std::string& line);

// Hands the list's layout to misc.ini and saves it.
void SaveListColumnLayout(MainDialog& window);
// Applies the layout kept in misc.ini; a missing or damaged line changes nothing.
void LoadListColumnLayout(MainDialog& window);

// The bulk-load folder of the list's commands, kept in misc.ini.
void InstallMiscSettingsHooks(MainDialog& window);

}  // namespace tkr
