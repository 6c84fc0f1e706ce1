#pragma once
// The main list's column order and widths as the two misc.ini lines "HDR;"
// and "COL;" hold them, and applying them to the list's header.
#include <optional>
#include <string>
#include <vector>

class QHeaderView;

namespace tkr {

class MainDialog;

inline constexpr int kListColumnCount = 23;

// "HDR;" and 23 two-digit column numbers: entry i is the column shown at position i.
std::string ColumnOrderLine(const std::vector<int>& order);
// "COL;" and the 23 widths as five digits each.
std::string ColumnWidthLine(const std::vector<int>& widths);
// The 23 entries of an order line; none when the line is short, a field is
// not a number, or the entries are not each of the columns exactly once (a
// header cannot show one column twice).
std::optional<std::vector<int>> ParseColumnOrder(const std::string& line);
// The 23 widths of a width line; none when it is short or a field is not a number.
std::optional<std::vector<int>> ParseColumnWidths(const std::string& line);

// The header's display order (by position) and widths (by column).
std::vector<int> HeaderOrder(const QHeaderView& header);
std::vector<int> HeaderWidths(const QHeaderView& header);
void ApplyHeaderOrder(QHeaderView& header, const std::vector<int>& order);

// Writes the list's layout into misc.ini (with its other values kept).
void SaveListColumnLayout(MainDialog& window);
// Applies the layout misc.ini holds; a missing file or line changes nothing.
void LoadListColumnLayout(MainDialog& window);

}  // namespace tkr
