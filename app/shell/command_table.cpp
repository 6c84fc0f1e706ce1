#include "app/shell/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/shell/command_registry.h"
#include "core/support_trace.h"

namespace tkr {

namespace {

// A command item: an id and a text, with no name and no children.
MenuNode I(int id, std::string text) { return MenuNode{id, std::move(text), {}, {}}; }
// A sub-menu has id 0, which marks it as no command: CollectIds skips the node itself and goes on
// to its children.
MenuNode S(std::string text, std::vector<MenuNode> children) {
  return MenuNode{0, std::move(text), {}, std::move(children)};
}
// A sub-menu that other parts of the program fill at run time (quick jobs,
// profiles): its fixed items come first.
MenuNode Named(std::string text, std::string name, std::vector<MenuNode> children) {
  // The name tells such sub-menus apart. The four used in these tables differ, so the quick jobs
  // of the menu bar and of the tray can be found separately.
  return MenuNode{0, std::move(text), std::move(name), std::move(children)};
}
// "Ascending" with the first id, "Descending" with the second.
MenuNode Pair(std::string text, int ascending, int descending) {
  return S(std::move(text), {I(ascending, "Ascending"), I(descending, "Descending")});
}
// An add-on type's sub-menu: its select-all and clear-all items.
MenuNode Addon(std::string menu, int selectId, std::string selectText, int clearId, std::string clearText) {
  // Takes every text in full, for types whose wording doesn't fit the pattern of the shorter
  // overload, such as DOC, whose item names Word DOC and RTF files.
  return S(std::move(menu), {I(selectId, std::move(selectText)), I(clearId, std::move(clearText))});
}
// Builds the texts from the bare type: "TIFF" gives the menu "TIFF Addon" with "TIFF Addon Select
// All TIFF files" and "TIFF Addon Clear All Addon Parameters". Passing "TIFF Addon" here would
// double the word.
MenuNode Addon(const std::string& type, int selectId, int clearId) {
  return Addon(type + " Addon", selectId, type + " Addon Select All " + type + " files", clearId,
               type + " Addon Clear All Addon Parameters");
}

// In the texts "&" marks the access key, "&&" stands for a plain ampersand, and what follows the
// tab is the key shown beside the item. The keys themselves are listed in KeyTable, so a changed
// key must be changed in both places.
std::vector<MenuNode> BuildMenuBar() {
  std::vector<MenuNode> bar;
  bar.push_back(S("&File",
                  {I(32874, "Add Single File(s) To List"), I(32875, "Add HTML Web http to list..."),
                   I(33044, "Add FTP/SFTP File to List..."), I(32812, "Bulk Load Files..."),
                   Named("&Quick Jobs...", "menuQuickJobs", {I(33069, "Quick Jobs Setup...")}),
                   Named("Profiling Files...", "menuProfiles",
                         {I(33075, "Profile Setup..."), I(33076, "None (Default)")}),
                   I(57601, "Load Batch File...\tCTRL+O"), I(32784, "Append Batch File..."), I(57616, "Recent File"),
                   I(32773, "Save Batch File\tCTRL+S"), I(32774, "Save Batch File As..."),
                   I(57607, "&Print\tCTRL+P"), I(32776, "Printer &Setup..."),
                   S("PDF Print Settings", {I(33124, "Settings..."), I(33129, "Load PDF Print Settings..."),
                                            I(33128, "Save PDF Print Settings As...")}),
                   I(33080, "PDF Color Detection Printers Setup..."),
                   I(32999, "Printer Load Balance Files in List..."), I(32810, "Load Printer Settings..."),
                   I(32809, "Save Printer Settings As..."), I(33012, "Load Tray Settings..."),
                   I(33013, "Save Tray Settings As..."),
                   I(33000, "Exit && Tell Tarnwick Rovadididi Service to Reload"), I(32771, "&Exit\tALT+F4")}));
  bar.push_back(S(
      "&Options",
      {I(32801, "Directory Monitor Setup...\tALT+M"), I(32803, "Scheduler Setup..."),
       I(32813, "General Setup Options..."), I(33119, "Conversion Options..."), I(32786, "&Separator Page Setup..."),
       I(32822, "Startup Options..."), I(32856, "Email Options..."), I(33030, "Zip/7-Zip/Rar Files Options..."),
       I(32894, "Replication Options..."),
       S("Print To Options", {I(32862, "Print To File Options..."), I(32871, "Print To PDF Options..."),
                              I(33046, "Print To XPS Options...")}),
       S("Log Options", {I(33019, "Log File Options..."), I(33028, "Print Log Check Options...")}),
       S("Setup PDF/FDF/XFDF/JOB File Associations",
         {I(32811, "Setup Print PDF Association to Acrobat Reader..."),
          I(32831, "Setup Print FDF Association to Acrobat Reader..."),
          I(32887, "Setup Print XFDF Association to Acrobat Reader..."),
          I(32823, "Setup .job file association with Tarnwick Pro")}),
       I(32851, "Default Addon Parameters..."), I(32995, "Default Processing Addon Options..."),
       S("Security Options", {I(33096, "Password Protect Settings...")}),
       S("Backup Options", {I(33102, "Save Settings to Zip file"), I(33103, "Restore Settings from Zip File")}),
       I(33105, "Migrate Options...")}));
  // Some of these items use other ids than their counterparts in the list's pop-up: Move Up is
  // 32789 here and 32787 there, while Move Down is 32790 in both. An id that occurs in several
  // menus, such as 32999, shares one ordinary handler.
  bar.push_back(S("&Action",
                  {I(32779, "&Delete Current Selection"), I(33055, "Add separator before here"),
                   I(33056, "Add separator after here"), I(32837, "Select All"), I(32785, "&Clear ALL\tCTRL+N"),
                   I(33048, "&Clear All With Status 'Done'"), I(32993, "Move to Top"), I(32789, "Move Up\ta"),
                   I(32790, "Move Down\tz"), I(32992, "Move to Bottom"), I(32828, "Set All To 'Yes'"),
                   I(32829, "Set All To 'No'"), I(32830, "Toggle Yes && No"),
                   I(32890, "Set MoveTo Directory After Print..."), I(32891, "Re-Path Files in List"),
                   I(32893, "Set File for Replication"), I(32999, "Printer Load Balance Files in List..."),
                   I(33045, "Email && FTP (JobX file setup)"), I(33051, "Change Print Priority for All Files in List"),
                   I(33057, "View Printer(s) Jobs"), I(33089, "Open folder containing settings files"),
                   I(33181, "Reset ALL Settings To Default")}));
  // The sort ids run without a gap from 33131 to 33166, ascending on the odd number and descending
  // on the even one after it. Pages, for example, has 33145 and 33146.
  bar.push_back(S(
      "&Sort",
      {S("Sort on FileTitle",
         {Pair("Sort on FileTitle", 33131, 33132), Pair("Sort on FileTitle (Alphabetical/Numerical)", 33133, 33134),
          Pair("Sort on FileTitle (Alphabetical)", 33135, 33136), Pair("Sort on FileTitle (Numerical)", 33137, 33138)}),
       Pair("Sort on Filename", 33139, 33140), Pair("Sort on File Extension", 33141, 33142),
       Pair("Sort on Selected", 33143, 33144), Pair("Sort on Pages", 33145, 33146), Pair("Sort on Status", 33147, 33148),
       S("Sort on Time", {Pair("Sort on Created Time", 33149, 33150), Pair("Sort on Modified Time", 33151, 33152)}),
       I(33052, "Special Custom Addon Sort"), I(33064, "Sort on Filename && Remove Duplicates"),
       S("MSG Addon",
         {Pair("Sort on Email Message Delivery Time", 33153, 33154), Pair("Sort on Email Creation Time", 33155, 33156),
          Pair("Sort on Email Submit Time", 33157, 33158), Pair("Sort on Email Receipt Time", 33159, 33160),
          Pair("Sort on Email From", 33161, 33162), Pair("Sort on Email To", 33163, 33164),
          Pair("Sort on Email Subject", 33165, 33166)})}));
  bar.push_back(S("Window", {I(32781, "Refresh Page Counts"), I(32796, "Refresh ALL")}));
  bar.push_back(S("&Logs && Reports",
                  {S("Print Log", {I(32806, "View Print Log..."), I(32821, "&Export Log to CSV File..."),
                                   I(32994, "Populate Print Log Entries From Files in List..."),
                                   I(32808, "Clear Print Log")}),
                   I(32826, "View Error Log..."), I(32827, "Clear Error Log"), I(33035, "View Monitored Email Log"),
                   I(33036, "Clear Monitored Email Log"), I(33037, "View FTP Log"), I(33038, "Clear FTP Log"),
                   I(33040, "View FTP Error Log"), I(33039, "Clear FTP Error Log"), I(33110, "View Move Log"),
                   I(33111, "Clear Move Log"), I(33002, "Clear TKV Log"),
                   I(32906, "Generate Print Report on Current List")}));
  // The select and clear ids follow no common rule: HTML has 32838 and 32836, TIFF has 32839 and
  // 32840. Neither can be worked out from the other, and the order of the arguments decides which
  // is which.
  bar.push_back(S(
      "Addons",
      {I(33003, "Web Log Addon"), I(32843, "Check Website for Addon's"),
       I(32854, "Copy Addon parameters to clipboard"), I(32885, "Default Addon Parameters..."),
       S("Batch File", {I(32845, "Load"), I(32846, "Append"), I(32847, "Save"), I(32848, "SaveAs")}),
       Addon("HTML", 32838, 32836), Addon("TIFF", 32839, 32840), Addon("PDF", 32841, 32842),
       Addon("MSG", 32849, 32850), Addon("PST", 33120, 33121),
       Addon("IMG Addon", 32852, "IMG Addon Select All IMAGE files", 32853, "IMG Addon Clear All Addon Parameters"),
       Addon("DOC Addon", 32858, "DOC Addon Select All Word DOC && RTF files", 32859,
             "DOC Addon Clear All Addon Parameters"),
       Addon("EXCEL", 32860, 32861), Addon("Solid Edge", 32872, 32873), Addon("eDrawings", 32997, 32896),
       Addon("EML Addon", 32876, "EML Addon Select All Email files", 32877, "EML Addon Clear All Addon Parameters"),
       Addon("XML", 32888, 32889), Addon("FAX", 32898, 32899), Addon("DWF", 32901, 32902),
       Addon("PPT", 32903, 32904),
       Addon("InDesign Addon", 33033, "InDesign Addon Select All INDD files", 33034,
             "InDesign Addon Clear All Addon Parameters"),
       Addon("Publisher Addon", 33167, "PUB Addon Select All Publisher PUB files", 33168,
             "PUB Addon Clear All Addon Parameters")}));
  bar.push_back(S("NT Service",
                  {S("NT Service Setup", {I(33100, "Setup..."), I(33087, "Edit NT Service Setup Directly")}),
                   S("Start NT Service", {I(33084, "Start NT Service"),
                                          I(33098, "Start NT Service with advanced network logging")}),
                   I(33085, "Stop NT Service"), I(33091, "Tell Service to reload new monitor settings"),
                   I(33088, "View NT Service Log"),
                   I(33099, "Run Tarnwick Rovadididi Viewer Client Application (network logging)"),
                   I(33086, "Show Task Manager"), I(33108, "View Services"),
                   I(33090, "Online NT Service Knowledge Base")}));
  bar.push_back(S("&Help", {I(32788, "HTML Help"), I(33082, "Walkthru Examples"), I(32778, "Website Homepage"),
                            I(32878, "Online Knowledge Base"), I(32879, "Install Addons For Extra Features"),
                            I(33004, "Online How To Shockwave Flash Videos"), I(33104, "Online YouTube Videos"),
                            I(32881, "Online Survey"), I(32882, "Online User Polls"),
                            I(32883, "Subscribe to Tarnwick Rovadididi Email List"),
                            I(32884, "Subscribe to Morrowfen Software Email Newsletter"),
                            I(32807, "Email Bug/Suggestion/Comments"), I(33005, "Community Forum"),
                            I(33122, "Follow us on Twitter - for News, Updates && Promotions"),
                            I(33123, "Connect with us on Facebook"), I(33065, "Check for Updates")}));
  return bar;
}

MenuNode BuildListPopup() {
  return S("&Action",
           {I(33053, "&Open file"), I(33094, "Open containing &folder"), I(33068, "Re-print selected"),
            Named("Profiling Selected Files...", "menuProfilesSelected", {I(33079, "None (Default)")}),
            I(33055, "Add separator before here"), I(33056, "Add separator after here"), I(32993, "Move to Top"),
            I(32787, "Move Up\ta"), I(32790, "Move Down\tz"), I(32992, "Move to Bottom"),
            I(32783, "&Delete Item(s)"), I(32833, "Set Selected to 'Yes'"), I(32834, "Set Selected to 'No'"),
            I(33095, "Set internal PDF printing options. page range etc"), I(32835, "&Addon Setup..."),
            I(32886, "Copy Addon Parameters to Clipboard"), I(32900, "Clear Addon Parameters"),
            I(32996, "Processing Setup..."), I(32997, "Copy Processing Parameters to Clipboard"),
            I(32998, "Clear Processing Parameters"), I(32890, "Set MoveTo Directory After Print"),
            I(33049, "Set Print Priority"), I(32999, "Printer Load Balance Files in List..."),
            I(33001, "Clear Load Balancing Parameters")});
}

MenuNode BuildTrayMenu() {
  return S("Tarnwick Pro", {I(32804, "&Restore"),
                            Named("Quick Jobs...", "menuTrayQuickJobs", {I(33069, "Quick Jobs Setup...")}),
                            I(32805, "&Exit")});
}

// Walks depth first, parent before children, and adds an id only where it is first met. The set is
// shared between calls, which removes duplicates across menus as well as within one.
void CollectIds(const MenuNode& node, std::set<int>& ids, std::vector<int>& out) {
  if (node.id != 0 && ids.insert(node.id).second) out.push_back(node.id);
  for (const MenuNode& child : node.children) CollectIds(child, ids, out);
}

}  // namespace

// The local static is built on the first call and stays until the program ends, so callers may
// keep references to its nodes.
const std::vector<MenuNode>& MenuBarTable() {
  static const std::vector<MenuNode> table = BuildMenuBar();
  return table;
}

// One root node instead of a list, since the pop-up is a single menu; its items are the root's
// children.
const MenuNode& ListPopupTable() {
  static const MenuNode table = BuildListPopup();
  return table;
}

const MenuNode& TrayMenuTable() {
  static const MenuNode table = BuildTrayMenu();
  return table;
}

const std::vector<KeyEntry>& KeyTable() {
  // Alt+M opens the directory monitor setup, as its menu item shows; the
  // maximize command (32857) has no key.
  static const std::vector<KeyEntry> table = {
      {{"A"}, 32795},           {{"Ctrl+D"}, 32819}, {{"Ctrl+L", "Ctrl+O"}, 32868}, {{"Alt+M"}, 32801},
      {{"Ctrl+N"}, 32895},      {{"Ctrl+P"}, 32867}, {{"Ctrl+S"}, 32870},           {{"Delete"}, 32782},
      {{"Alt+F4"}, 32869},      {{"Z"}, 32794},
  };
  return table;
}

// Maps an id to the command that does the same work. No result is itself one of the cases, so a
// single lookup is enough; a new case should keep to that, because CommandTarget doesn't follow
// chains.
int StandInCommand(int id) {
  switch (id) {
    case 32795: return 32789;  // A: Move Up
    case 32787: return 32789;  // the pop-up's Move Up
    case 32794: return 32790;  // Z: Move Down
    case 32782: return 32779;  // Delete: Delete Current Selection
    case 32895: return 32785;  // Ctrl+N: Clear ALL
    case 32868: return 57601;  // Ctrl+L, Ctrl+O: Load Batch File
    case 32870: return 32773;  // Ctrl+S: Save Batch File
    case 32867: return 57607;  // Ctrl+P: Print
    case 32869: return 32771;  // Alt+F4: Exit
    default: return id;
  }
}

// Returns the id whose handler would run, or 0 for none, a value that no command in the tables
// uses. The id's own handler wins: 32794 (Z) resolves to itself once it has a handler, otherwise
// to 32790 if that has one, and to 0 if neither does.
int CommandTarget(const CommandRegistry& commands, int id) {
  if (commands.HasHandler(id)) return id;
  int standIn = StandInCommand(id);
  if (standIn != id && commands.HasHandler(standIn)) return standIn;
  return 0;
}

// Runs the resolved id, not the one passed in. A range handler and the ran callback therefore see
// 32790 when Z was pressed and 32794 has no handler.
bool RunCommandOrStandIn(const CommandRegistry& commands, int id) {
  int target = CommandTarget(commands, id);
  return target != 0 && commands.Run(target);
}

// Exempts the Web Log Addon item from the check for missing handlers, as it may rightly have none.
bool OfferedOnlyWithItsModule(int id) { return id == 33003; }

std::vector<int> CommandsWithoutHandler(const CommandRegistry& commands) {
  std::vector<int> missing;
  for (int id : TableCommandIds())
    if (!OfferedOnlyWithItsModule(id) && CommandTarget(commands, id) == 0) missing.push_back(id);
  return missing;
}

// Reports the ids that lead nowhere, to stderr and to the support trace, and returns them. In
// strict mode a non-empty list ends the program; otherwise the window goes on with those commands
// doing nothing.
std::vector<int> CheckCommandHandlers(const CommandRegistry& commands) {
  const std::vector<int> missing = CommandsWithoutHandler(commands);
  if (missing.empty()) return missing;
  std::string line = "Commands of the menus and keys without a handler:";
  // For two missing ids the line would end in ": 32819 33065".
  for (int id : missing) line += " " + std::to_string(id);
  std::fprintf(stderr, "%s\n", line.c_str());
  SupportTrace(line + "\r\n");
#ifdef TKR_STRICT_COMMANDS
  // A build with this macro defined is strict whatever the environment says.
  const bool strict = true;
#else
  // Only the exact value "1" turns strict mode on; an unset variable or a word such as "true"
  // leaves it off.
  const char* env = std::getenv("TKR_STRICT_COMMANDS");
  const bool strict = env && std::strcmp(env, "1") == 0;
#endif
  // Comes after both reports because abort() ends the process at once, without running destructors
  // or returning to the caller.
  if (strict) std::abort();
  return missing;
}

// Must accept exactly the ids that RunListPopupCommand can carry out. If the two drifted apart,
// the pop-up could offer an item that does nothing or hide one that works.
bool HasListPopupTarget(const CommandRegistry& commands, int id) {
  return commands.HasListPopupHandler(id) || CommandTarget(commands, id) != 0;
}

bool RunListPopupCommand(const CommandRegistry& commands, int id) {
  if (commands.HasListPopupHandler(id)) return commands.RunFromListPopup(id);
  return RunCommandOrStandIn(commands, id);
}

// Lists the ids in the order menu bar, pop-up, tray, keys, without repeats. The id 32999 occurs in
// two menus of the bar and in the pop-up, yet is returned once, at its place in the File menu.
std::vector<int> TableCommandIds() {
  std::set<int> seen;
  std::vector<int> ids;
  for (const MenuNode& top : MenuBarTable()) CollectIds(top, seen, ids);
  CollectIds(ListPopupTable(), seen, ids);
  CollectIds(TrayMenuTable(), seen, ids);
  // Of the key ids, 32801 is already known from the Options menu; the other nine are new here, so
  // the check covers keys that no menu item shares an id with.
  for (const KeyEntry& k : KeyTable())
    if (seen.insert(k.id).second) ids.push_back(k.id);
  return ids;
}

}  // namespace tkr
