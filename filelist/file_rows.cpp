/*
 * Holds the headings and widths of the main list's columns and the small text rules by which a
 * row's cells are read, formatted and toggled.
 */
#include "filelist/file_rows.h"

#include <cstdio>

#include "filelist/color_list_ctrl.h"

namespace tkr {

// Entries are matched to the col:: constants by position alone, so a new column needs its heading
// at the same index here.
const std::array<ListColumn, col::kColumnCount> kFileListColumns = {{
    {"Selected", 60},
    {"Filename", 294},
    {"Pages", 60},
    {"Status", 150},
    {"Move To Directory After Printed", 200},
    {"Created Date", 110},
    {"Modified Date", 110},
    {"Addon Parameters", 300},
    {"From Directory", 0},
    {"Size KB", 80},
    {"Processing Parameters", 300},
    {"Printer Used", 200},
    {"Balanced Printers", 400},
    {"Priority", 50},
    {"Print Direct", 70},
    {"Move To Directory On Error", 200},
    {"File Title", 200},
    {"Extra Options", 50},
    {"Profiling", 90},
    {"Zip Options", 100},
    {"Color/BW Options", 120},
    {"Separator Options (monitor)", 140},
    {"PDF Print Options (monitor)", 140},
}};

bool IsSelectedText(std::string_view selected) { return selected == rowtext::kYes; }

bool IsReadyStatus(std::string_view status) { return status == "Ready" || status == "Ready."; }

bool IsErrorStatus(std::string_view status) { return status.starts_with("Error"); }

bool IsWebAddress(std::string_view name) {
  return name.starts_with("http://") || name.starts_with("https://") || name.starts_with("DL;http://") ||
         name.starts_with("DL;https://");
}

bool IsRemoteItem(std::string_view name) { return name.starts_with("DL;ftp://") || name.starts_with("DL;sftp://"); }

// Page count 7 gives "00007" with the mask and "7" without it; the buffer has room for the longest
// int.
std::string FormatPages(int pages, bool pageMask) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pageMask ? "%5.5d" : "%d", pages);
  return buffer;
}

// Anything other than the exact "Yes", an empty cell included, switches to "Yes". The old status
// is overwritten either way, so a row marked as an error becomes ready again after two toggles.
bool ToggleSelectedRow(ColorListCtrl& list) {
  int row = list.FirstSelectedRow();
  if (row < 0) return false;
  if (IsSelectedText(list.GetItemText(row, col::kSelected))) {
    list.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
    list.SetItemText(row, col::kStatus, "");
  } else {
    list.SetItemText(row, col::kSelected, std::string(rowtext::kYes));
    list.SetItemText(row, col::kStatus, std::string(rowtext::kReady));
  }
  return true;
}

// A name ending in a separator gives an empty result.
std::string BareFileName(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace tkr
