#pragma once
// What a row of the main file list holds: its 23 columns, the Selected rule,
// the status texts, the special file names and the Move To markers.
#include <array>
#include <string>
#include <string_view>

#include "filelist/filelist_services.h"

namespace tkr {

class ColorListCtrl;

struct ListColumn {
  const char* heading;
  int width;  // 0 hides the column
};
extern const std::array<ListColumn, col::kColumnCount> kFileListColumns;

namespace rowtext {
inline constexpr std::string_view kYes = "Yes";
inline constexpr std::string_view kNo = "No";
inline constexpr std::string_view kReady = "Ready.";
inline constexpr std::string_view kNoFile = "No File.";
inline constexpr std::string_view kSeparatorStatus = "Separator";
inline constexpr std::string_view kPortfolio = "Portfolio";
inline constexpr std::string_view kUnknownPages = "Unknown";
inline constexpr std::string_view kSeparatorName = "-------Separator-------";
inline constexpr std::string_view kReplicationName = "[REPLICATION_FILENAME]";
inline constexpr std::string_view kMoveDelete = "tkrdelete";
inline constexpr std::string_view kMoveJobDelete = "tkrjobdelete";
inline constexpr std::string_view kMoveDeleteAndJob = "tkrdelete+job";
}  // namespace rowtext

// Only the exact text "Yes" prints.
bool IsSelectedText(std::string_view selected);
// "Ready" and "Ready." both count as ready; every "Error..." as an error.
bool IsReadyStatus(std::string_view status);
bool IsErrorStatus(std::string_view status);

// "http://", "https://" and their "DL;" forms.
bool IsWebAddress(std::string_view name);
// "DL;ftp://" and "DL;sftp://".
bool IsRemoteItem(std::string_view name);

// A page count as the Pages column shows it ("%5.5d" with PAGEMASK).
std::string FormatPages(int pages, bool pageMask);

// The double-click toggle of the first selected row: "Yes"/"Ready." <->
// "No"/"". False when no row is selected (nothing changes).
bool ToggleSelectedRow(ColorListCtrl& list);

// The part of `name` after its last "\" or "/" (the whole name when it has none).
std::string BareFileName(std::string_view name);

}  // namespace tkr
