#pragma once
// Installs the list subsystem's operations into the shell's services, unless
// something else (a test) installed its own first, and gives the list what it
// needs of the window: the run flags, the add-on plug-ins and the menus.
#include <functional>
#include <string>

#include "core/web_addresses.h"
#include "filelist/row_colors.h"

namespace tkr {

void InstallFileListServices();

class MainDialog;
// Registers the list's commands of the "&Sort" and "Window" menus: the sorts
// and "Refresh ALL".
void InstallSortCommands(MainDialog& window);

// Readies the window's list for a manual print (the Print button runs it
// first): rows become "Ready", merged files of an earlier print-as-one run
// leave the list, and a print-as-one directive switches that mode on.
void PreparePrintList(MainDialog& window);

// How the window's rows are coloured: messages run while a row is painted,
// and a failed row stops the run while "onerrorstop.control" is in force.
RowColorHooks WindowRowColorHooks(MainDialog& window);
// Colours a row of the window's list from its Filename and Status (nothing
// for a row that is gone).
void ColorWindowRow(MainDialog& window, int row);

// The message of an e-mail sort without the MSG add-on (or with one too old
// to give e-mail keys).
inline constexpr const char* kMsgAddonMissingText =
    "MSG Addon not installed or old version, please install first - see: ";
// The maker's add-on page, and the MSG add-on's own page.
inline constexpr const char* kAddonPageAddress = web::kAddons;
inline constexpr const char* kMsgAddonPageAddress = web::kMsgAddon;
// Opens a web page the list points the user to; the desktop's "open" action
// unless one is set (tests set their own, an empty one restores the desktop's).
void SetWebPageOpener(std::function<void(const std::string& address)> opener);

// The lowest MSG add-on version that gives e-mail sort keys.
inline constexpr double kMsgAddonSortVersion = 3.03;

}  // namespace tkr
