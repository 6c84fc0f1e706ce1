/*
 * Chooses a list row's background from its file name and status text and writes it into each cell.
 * The state tests form one chain, so the first match decides the colour, and a profile colour
 * found afterwards replaces it. Hooks may be left empty, so each is tested before it is called.
 */
#include "filelist/row_colors.h"

#include "filelist/color_list_ctrl.h"
#include "filelist/directive_names.h"
#include "filelist/file_rows.h"

namespace tkr {

void SetRowBackground(ColorListCtrl& list, int row, uint32_t color) {
  for (int c = 0; c < list.columnCount(); ++c) {
    list.SetItemBkColor(row, c, color, false);
    list.SetItemTextColor(row, c, 0, false);
    list.SetItemFlags(row, c, 0xF0, false);
  }
}

namespace {

void Paint(ColorListCtrl& list, int row, uint32_t color, bool redraw, const RowColorHooks& hooks, bool pump) {
  SetRowBackground(list, row, color);
  if (pump && hooks.pumpMessages) hooks.pumpMessages();
  if (redraw && list.updatesEnabled()) list.viewport()->update();
}

}  // namespace

void ColorRowByState(ColorListCtrl& list, int row, const std::string& fileName, const std::string& status,
                     const RowColorHooks& hooks) {
  if (status == "Empty File" || (status == rowtext::kNoFile && fileName != rowtext::kSeparatorName)) {
    // Addresses and remote items have no local file to miss, so they stay plain.
    bool remote = IsWebAddress(fileName) || IsRemoteItem(fileName);
    Paint(list, row, remote ? rowcolor::kPlain : rowcolor::kMissing, true, hooks, false);
  } else if (IsErrorStatus(status)) {
    Paint(list, row, rowcolor::kError, true, hooks, false);
    if (hooks.stopOnError && hooks.stopOnError() && hooks.stop) hooks.stop();
  } else if (IsDirectiveItemName(fileName)) {
    Paint(list, row, rowcolor::kDirective, true, hooks, true);
  } else if (IsProcessingItemName(fileName)) {
    Paint(list, row, rowcolor::kProcessing, false, hooks, true);
  } else if (status == rowtext::kPortfolio) {
    Paint(list, row, rowcolor::kPortfolio, true, hooks, false);
  } else if (status == rowtext::kSeparatorStatus) {
    Paint(list, row, rowcolor::kSeparator, true, hooks, true);
  } else {
    Paint(list, row, rowcolor::kPlain, true, hooks, false);
  }
  // This must come after the chain, or the state colour would cover the profile's. The viewport's
  // update() only queues a paint, so a colour set here still shows in it.
  std::string profile = list.GetItemText(row, col::kProfiling);
  if (!profile.empty() && hooks.profileColor)
    if (std::optional<uint32_t> c = hooks.profileColor(profile)) SetRowBackground(list, row, *c);
}

}  // namespace tkr
