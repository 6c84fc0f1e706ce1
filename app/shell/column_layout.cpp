/*
 * Converts the list header's layout to two fixed-width text lines and back. Saving reads the
 * header into vectors, formats them and stores the lines in the window's settings object before
 * writing it out; loading parses the lines from a freshly read object and applies them to the
 * header. A line that fails to parse is passed over, so a bad order doesn't stop good widths from
 * being used.
 */
#include "app/shell/column_layout.h"

#include <QHeaderView>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/shell/main_dialog.h"
#include "filelist/color_list_ctrl.h"
#include "settings/misc_settings.h"

namespace tkr {
namespace {

// The 23 fixed-width numbers after the four characters of "HDR;" or "COL;".
std::optional<std::vector<int>> Fields(const std::string& line, std::size_t width) {
  if (line.size() < 4 + width * kListColumnCount) return std::nullopt;
  std::vector<int> out;
  for (int i = 0; i < kListColumnCount; ++i) {
    const std::string field = line.substr(4 + width * i, width);
    // With only digits let through, and at most five of them, stoi can neither throw nor overflow,
    // and a sign or blank is refused.
    if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    out.push_back(std::stoi(field));
  }
  return out;
}

}  // namespace

std::string ColumnOrderLine(const std::vector<int>& order) {
  std::string line = "HDR;";
  char field[16];
  for (int i = 0; i < kListColumnCount; ++i) {
    // The clamp keeps the field at two characters: 7 becomes "07". A position the vector lacks
    // gets its own number.
    std::snprintf(field, sizeof field, "%-2.2d", i < static_cast<int>(order.size()) ? std::clamp(order[i], 0, 99) : i);
    line += field;
  }
  return line;
}

std::string ColumnWidthLine(const std::vector<int>& widths) {
  std::string line = "COL;";
  char field[16];
  for (int i = 0; i < kListColumnCount; ++i) {
    // Limited to five digits so that later fields keep their offsets: 120 becomes "00120". A
    // missing width is written as 0.
    long w = i < static_cast<int>(widths.size()) ? std::clamp(widths[i], 0, 99999) : 0;
    std::snprintf(field, sizeof field, "%-5.5ld", w);
    line += field;
  }
  return line;
}

std::optional<std::vector<int>> ParseColumnOrder(const std::string& line) {
  if (line.compare(0, 3, "HDR") != 0) return std::nullopt;
  auto order = Fields(line, 2);
  if (!order) return std::nullopt;
  // Once sorted, a valid order reads 0 to 22. A duplicate or a number above 22 breaks that run,
  // while the unsorted original is what gets returned.
  std::vector<int> sorted = *order;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kListColumnCount; ++i)
    if (sorted[i] != i) return std::nullopt;
  return order;
}

std::optional<std::vector<int>> ParseColumnWidths(const std::string& line) {
  if (line.compare(0, 3, "COL") != 0) return std::nullopt;
  return Fields(line, 5);
}

std::vector<int> HeaderOrder(const QHeaderView& header) {
  std::vector<int> order;
  for (int position = 0; position < header.count(); ++position) order.push_back(header.logicalIndex(position));
  return order;
}

std::vector<int> HeaderWidths(const QHeaderView& header) {
  std::vector<int> widths;
  for (int column = 0; column < header.count(); ++column) widths.push_back(header.sectionSize(column));
  return widths;
}

void ApplyHeaderOrder(QHeaderView& header, const std::vector<int>& order) {
  for (int position = 0; position < static_cast<int>(order.size()) && position < header.count(); ++position) {
    // Working from left to right leaves the positions already set in place. For order 2, 0, 1 on a
    // header showing 0, 1, 2, the first move gives 2, 0, 1 and the other two need none. An unknown
    // column gives -1 and is skipped.
    const int from = header.visualIndex(order[position]);
    if (from >= 0 && from != position) header.moveSection(from, position);
  }
}

void SaveListColumnLayout(MainDialog& window) {
  if (!window.m_pFileList || !window.m_pMiscSettings) return;
  // A misc.ini that is there but cannot be read is not written over with
  // defaults in place of its other values.
  std::error_code error;
  if (std::filesystem::exists(MiscSettings::FilePath(), error) && MiscSettings{}.Load() != 0) return;
  QHeaderView& header = *window.m_pFileList->horizontalHeader();
  // The other values written come from the window's object, not from the temporary one that only
  // tested the file.
  window.m_pMiscSettings->columnOrderLine = ColumnOrderLine(HeaderOrder(header));
  window.m_pMiscSettings->columnWidthLine = ColumnWidthLine(HeaderWidths(header));
  window.m_pMiscSettings->Save();
}

void LoadListColumnLayout(MainDialog& window) {
  if (!window.m_pFileList) return;
  MiscSettings misc;
  if (misc.Load() != 0) return;
  QHeaderView& header = *window.m_pFileList->horizontalHeader();
  if (auto order = ParseColumnOrder(misc.columnOrderLine)) ApplyHeaderOrder(header, *order);
  // Widths go by column number, not position, so the order applied just before doesn't affect
  // them.
  if (auto widths = ParseColumnWidths(misc.columnWidthLine))
    for (int column = 0; column < kListColumnCount && column < header.count(); ++column)
      header.resizeSection(column, (*widths)[column]);
}

}  // namespace tkr
