/*
 * Carries two things between the main window and misc.ini: the list's column layout and the
 * bulk-load folder. Saving turns the header's order and widths into two fixed-width text lines;
 * loading parses such lines back and moves, hides or sizes the columns. Writes go through
 * UpdateMiscSettings, which loads the file again before it changes a value, so what was saved in
 * the meantime is kept. The bulk-load hooks work on the same MiscSettings object, which the window
 * holds.
 */
#include "app/shell/misc_settings_wiring.h"

#include <QHeaderView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/shell/list_commands.h"
#include "app/shell/main_dialog.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "settings/misc_settings.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

constexpr int kMaxWidth = 99999;  // what five digits hold

// The numbers in fixed fields of `width` characters from offset 4.
std::optional<std::vector<int>> Fields(const std::string& line, const char* key, std::size_t width) {
  // The line must reach the end of the last field: 4 + 2 * 23 = 50 characters for an order, 4 + 5
  // * 23 = 119 for widths. Text after that is ignored.
  if (line.rfind(key, 0) != 0 || line.size() < 4 + width * kLayoutColumns) return std::nullopt;
  std::vector<int> values;
  for (int i = 0; i < kLayoutColumns; ++i) {
    const std::string field = line.substr(4 + width * i, width);
    // Digits only, so a sign or a blank rejects the whole line and atoi below cannot meet a
    // negative number.
    if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    values.push_back(std::atoi(field.c_str()));
  }
  return values;
}

// misc.ini as the file holds it now (other values may have been saved since
// the start), changed by `change` and written back whole.
template <typename Change>
int UpdateMiscSettings(MainDialog& window, Change change) {
  if (!window.m_pMiscSettings) window.m_pMiscSettings = std::make_shared<MiscSettings>();
  MiscSettings& misc = *window.m_pMiscSettings;
  // A misc.ini that is there but cannot be read is not written over with
  // defaults in place of its other values.
  std::error_code error;
  // A failed load with no file present goes on, so that a first save can create it.
  if (misc.Load() != 0 && std::filesystem::exists(MiscSettings::FilePath(), error)) return -1;
  change(misc);
  return misc.Save();
}

}  // namespace

std::string ColumnOrderLine(const std::vector<int>& order) {
  std::string line = "HDR;";
  char field[16];
  for (int i = 0; i < kLayoutColumns; ++i) {
    // The precision pads with zeros: column 3 becomes "03". Places past the end of a short vector
    // get their own number, the default order.
    std::snprintf(field, sizeof field, "%-2.2d", i < static_cast<int>(order.size()) ? order[i] : i);
    line += field;
  }
  return line;
}

std::string ColumnWidthLine(const std::vector<int>& widths) {
  std::string line = "COL;";
  char field[16];
  for (int i = 0; i < kLayoutColumns; ++i) {
    int w = i < static_cast<int>(widths.size()) ? widths[i] : 0;
    // Clamping keeps the field at five characters, which the reader's fixed offsets depend on: 80
    // gives "00080", -1 gives "00000", 120000 gives "99999".
    std::snprintf(field, sizeof field, "%-5.5d", std::clamp(w, 0, kMaxWidth));
    line += field;
  }
  return line;
}

std::optional<std::vector<int>> ParseColumnOrderLine(const std::string& line) {
  std::optional<std::vector<int>> order = Fields(line, "HDR", 2);
  if (!order) return std::nullopt;
  std::vector<bool> seen(kLayoutColumns, false);
  for (int column : *order) {
    // 23 numbers in range without a repeat can only be a full permutation, so a missing column
    // needs no test of its own.
    if (column < 0 || column >= kLayoutColumns || seen[column]) return std::nullopt;
    seen[column] = true;
  }
  return order;
}

std::optional<std::vector<int>> ParseColumnWidthLine(const std::string& line) { return Fields(line, "COL", 5); }

void SaveListColumnLayout(MainDialog& window) {
  QHeaderView* header = window.m_pFileList ? window.m_pFileList->horizontalHeader() : nullptr;
  if (!header || header->count() < kLayoutColumns) return;
  std::vector<int> order, widths;
  for (int i = 0; i < kLayoutColumns; ++i) {
    // The order is indexed by place on screen, the widths by column number. Qt reports the size of
    // a hidden section as 0, which the loader turns back into a hidden column.
    order.push_back(header->logicalIndex(i));
    widths.push_back(header->sectionSize(i));
  }
  UpdateMiscSettings(window, [&](MiscSettings& misc) {
    misc.columnOrderLine = ColumnOrderLine(order);
    misc.columnWidthLine = ColumnWidthLine(widths);
  });
}

void LoadListColumnLayout(MainDialog& window) {
  QHeaderView* header = window.m_pFileList ? window.m_pFileList->horizontalHeader() : nullptr;
  if (!header || header->count() < kLayoutColumns) return;
  settings::SettingsText file = settings::ReadSettingsFile(MiscSettings::FilePath(), settings::kLineLimitMisc);
  if (!file.Read()) return;
  for (const std::string& line : file.lines) {
    if (std::optional<std::vector<int>> order = ParseColumnOrderLine(line)) {
      // Filled from the left: the places before `visual` are settled, so the wanted column sits at
      // or to the right of it and the move leaves them alone.
      for (int visual = 0; visual < kLayoutColumns; ++visual)
        header->moveSection(header->visualIndex((*order)[visual]), visual);
    } else if (std::optional<std::vector<int>> widths = ParseColumnWidthLine(line)) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        // A width of 0 is a column put out of sight.
        window.m_pFileList->setColumnHidden(column, (*widths)[column] == 0);
        if ((*widths)[column] > 0) header->resizeSection(column, (*widths)[column]);
      }
    }
  }
}

void InstallMiscSettingsHooks(MainDialog& window) {
  if (!window.m_pMiscSettings) window.m_pMiscSettings = std::make_shared<MiscSettings>();
  ListDialogHooks& hooks = ListDialogs();
  hooks.bulkLoadFolder = [](MainDialog& w) {
    return w.m_pMiscSettings ? w.m_pMiscSettings->bulkLoadDir : MiscSettings::DefaultBulkLoadDir();
  };
  hooks.keepBulkLoadFolder = [](MainDialog& w, const std::string& folder) {
    // A failed save has told the user already, naming the file and folder.
    UpdateMiscSettings(w, [&](MiscSettings& misc) { misc.bulkLoadDir = folder; });
    return true;
  };
}

}  // namespace tkr
