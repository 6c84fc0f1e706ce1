// The main window's menus, keys and own commands, on the real window
// (offscreen): the command table against the menus built, items that appear
// when their handler is registered, the keys, and the log, row, help, mail,
// association and service-marker commands run through their actions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QShortcut>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/shell/command_registry.h"
#include "app/shell/command_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/list_background.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/services.h"
#include "app/shell/window_commands.h"
#include "platform/core/percent_encoding.h"
#include "app/shell/window_menus.h"
#include "settings/dialogs/small_prompts.h"
#include "filelist/file_list_service.h"
#include <QPushButton>
#include "monitor/setup_dialogs/option_dialogs.h"
#include <QCheckBox>
#include <QLineEdit>
#include "logs/debug_trace.h"
#include "settings/inkwarden_settings.h"
#include "platform/registry/registry_key.h"
#include "core/support_trace.h"
#include "logs/system_info.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/process/process.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace tkr;

namespace {

// ---------------------------------------------------------------- the registry

TEST(CommandRegistryTest, HandlersRangesAndTheChangeCallback) {
  CommandRegistry r;
  std::vector<int> changed;
  // Set before the first handler, so that the list holds every change made below. Adding,
  // replacing and removing a handler each report one id; a range reports only its first.
  r.SetChangedCallback([&](int id) { changed.push_back(id); });
  std::vector<std::string> ran;
  EXPECT_FALSE(r.Run(100));
  r.SetHandler(100, [&] { ran.push_back("a"); });
  r.SetHandler(100, [&] { ran.push_back("b"); });  // replaces
  // Both ends belong to the range: 200 and 210 have a handler, 199 and 211 have none. The handler
  // is given the id that was run.
  r.SetRangeHandler(200, 210, [&](int id) { ran.push_back(std::to_string(id)); });
  EXPECT_TRUE(r.HasHandler(100));
  EXPECT_TRUE(r.HasHandler(200));
  EXPECT_TRUE(r.HasHandler(210));
  EXPECT_FALSE(r.HasHandler(211));
  EXPECT_FALSE(r.HasHandler(199));
  EXPECT_TRUE(r.Run(100));
  EXPECT_TRUE(r.Run(205));
  EXPECT_FALSE(r.Run(211));
  // A handler that replaces itself while it runs finishes its own run.
  r.SetHandler(300, [&] {
    // The replacement comes before the outer handler has used its captured reference to ran. The
    // registry therefore has to keep the running handler alive until it returns, or the next line
    // would work on a destroyed closure.
    r.SetHandler(300, [&] { ran.push_back("second"); });
    ran.push_back("first");
  });
  r.Run(300);
  r.Run(300);
  r.SetHandler(100, {});  // an empty handler removes it
  EXPECT_FALSE(r.HasHandler(100));
  // "a" is missing because its handler was replaced before it ran. "205" came through the range,
  // and the two runs of 300 gave "first" and then "second".
  EXPECT_EQ(ran, (std::vector<std::string>{"b", "205", "first", "second"}));
  // In order: 100 set and replaced, the range as 200, 300 set and replaced from within itself, and
  // 100 removed. Running a command reports nothing.
  EXPECT_EQ(changed, (std::vector<int>{100, 100, 200, 300, 300, 100}));
}

// A window whose menus or keys name a command without a handler does not
// start in a build of the tests: the check names the ids and stops.
TEST(CommandTableCheck, ACommandWithoutAHandlerStopsTheWindowNamingIt) {
  CommandRegistry all;
  // Empty actions are enough here, since the check asks only whether a handler exists.
  for (int id : TableCommandIds()) all.SetHandler(id, [] {});
  EXPECT_TRUE(CheckCommandHandlers(all).empty());
  // Keys need no handler of their own where their stand-in has one; the Web
  // Log add-on's item has none without its add-on.
  all.SetHandler(32895, {});
  all.SetHandler(33003, {});
  EXPECT_TRUE(CommandsWithoutHandler(all).empty());
  all.SetHandler(32785, {});  // "&Clear ALL", and with it Ctrl+N
  // 32895 lost its own handler above and went unreported while 32785 stood in for it. Removing
  // 32785 therefore brings up two ids, not one.
  EXPECT_EQ(CommandsWithoutHandler(all), (std::vector<int>{32785, 32895}));
  // The threadsafe style starts the test program anew for the death test instead of only forking,
  // which matters once the process has more than one thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so the stop does not end this one. The text is matched
  // against what the child writes to stderr, ids included.
  EXPECT_DEATH(CheckCommandHandlers(all), "Commands of the menus and keys without a handler: 32785 32895");
}

// ---------------------------------------------------------------- fixture

void Executable(const std::string& path, const std::string& body) {
  // The file is written first and then given its execute bits, without which the commands could
  // not start it. Writing again to the same path replaces the script, which the open-file test
  // uses to make the opener fail.
  test::WriteFile(path, body);
  ::chmod(path.c_str(), 0755);
}

// Runs commands on a real MainDialog with the real file list, while messages, outside programs and
// the other services are replaced by recorders. SetUp builds the window last and TearDown destroys
// it first, so that it finds its services in place for as long as it lives.
class WindowCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_SettingsPath = env().Settings();
    g_multiThreadingDisable = 1;
    // Notes every message as "caption|text" and replies with the member answer. It is read at the
    // time of the message, so a test changes the reply by assigning to it between two commands.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return answer;
    });
    test::InstallRecordingServices(log, built);
    // Drops the file list entry of the recording services before the real one is installed,
    // because the row tests need actual rows.
    Services().fileList = {};
    InstallFileListServices();
    // The opener records each call: one line per argument, then "--".
    opener = env().Path("bin/opener");
    // "$@" in quotes keeps an argument whole, so "a b.pdf" gives one line and not two. The script
    // appends, so a test that wants a single call's record removes the file first.
    Executable(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + env().Path("opened") +
                           "'; done\necho -- >> '" + env().Path("opened") + "'\n");
    // CommandPrograms() hands out shared settings. The copy is put back in TearDown so that a fake
    // opener or systemctl does not reach the next test.
    saved = CommandPrograms();
    CommandPrograms().opener = opener;
    window = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    window.reset();
    CommandPrograms() = saved;
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }

  // Actions are named "command" plus their id. Some ids stand in more than one menu, such as 32999
  // under File and under Action; findChild then returns one of these actions.
  QAction* Action(int id) { return window->findChild<QAction*>(QString("command%1").arg(id)); }
  // Runs a command the way the menu does; fails when the item is not shown.
  void Choose(int id) {
    // The ASSERTs leave only this helper, and the calling test goes on. trigger runs the handler
    // before it returns, so answers for a modal dialog have to be queued before Choose is called.
    QAction* a = Action(id);
    ASSERT_NE(a, nullptr) << id;
    ASSERT_TRUE(a->isVisible()) << id;
    a->trigger();
  }
  ColorListCtrl& List() { return *window->m_pFileList; }
  // Writes the file under "in/" and returns its full path. The default bytes begin like a PDF;
  // tests that care about the name alone leave them as they are.
  std::string File(const std::string& name, const std::string& bytes = "%PDF-1.4\n") {
    std::string path = env().Path("in/" + name);
    test::WriteFile(path, bytes);
    return path;
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(List().GetItemText(r, column));
    return out;
  }
  std::string Opened() { return test::ReadFile(env().Path("opened")); }
  // Reads the field in the window and not the member behind it, so a count that was changed but
  // not shown would be noticed.
  std::string TotalItems() { return window->findChild<QLineEdit*>("edit1003")->text().toStdString(); }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::vector<std::string> messages;
  // Ok unless a test assigns another answer; the fixture is new for each test, so the change does
  // not carry over.
  ui::Answer answer = ui::Answer::Ok;
  std::string opener;
  WindowCommandPrograms saved;
  std::unique_ptr<MainDialog> window;
};

// The menus as the window shows them: one line per item, its menu path,
// id and text; sub-menus by their text.
void Walk(QMenu* menu, const std::string& path, std::string& out, bool visibleOnly) {
  // Goes through the menu depth first. A sub-menu adds its text to the path but gets no line of
  // its own, so one without shown items leaves no trace in the listing.
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || (visibleOnly && !a->isVisible())) continue;
    if (a->menu()) {
      Walk(a->menu(), path + a->text().toStdString() + ">", out, visibleOnly);
      continue;
    }
    // mid(7) cuts off "command": the action "command32874" under "&File" becomes "&File>32874 Add
    // Single File(s) To List".
    out += path + a->objectName().mid(7).toStdString() + " " + a->text().toStdString() + "\n";
  }
}

std::string MenuBarListing(MainDialog& w, bool visibleOnly) {
  // With visibleOnly a hidden top menu is passed over together with everything in it; without it
  // hidden items are listed as well.
  auto* bar = w.findChild<QMenuBar*>("menu129");
  std::string out;
  for (QAction* top : bar->actions())
    if (!visibleOnly || top->isVisible()) Walk(top->menu(), top->text().toStdString() + ">", out, visibleOnly);
  return out;
}

// The menus of the window, written out item by item.
const char* kMenuBar = R"(&File>32874 Add Single File(s) To List
&File>32875 Add HTML Web http to list...
&File>33044 Add FTP/SFTP File to List...
&File>32812 Bulk Load Files...
&File>&Quick Jobs...>33069 Quick Jobs Setup...
&File>Profiling Files...>33075 Profile Setup...
&File>Profiling Files...>33076 None (Default)
&File>57601 Load Batch File...	CTRL+O
&File>32784 Append Batch File...
&File>57616 Recent File
&File>32773 Save Batch File	CTRL+S
&File>32774 Save Batch File As...
&File>57607 &Print	CTRL+P
&File>32776 Printer &Setup...
&File>PDF Print Settings>33124 Settings...
&File>PDF Print Settings>33129 Load PDF Print Settings...
&File>PDF Print Settings>33128 Save PDF Print Settings As...
&File>33080 PDF Color Detection Printers Setup...
&File>32999 Printer Load Balance Files in List...
&File>32810 Load Printer Settings...
&File>32809 Save Printer Settings As...
&File>33012 Load Tray Settings...
&File>33013 Save Tray Settings As...
&File>33000 Exit && Tell Tarnwick Rovadididi Service to Reload
&File>32771 &Exit	ALT+F4
&Options>32801 Directory Monitor Setup...	ALT+M
&Options>32803 Scheduler Setup...
&Options>32813 General Setup Options...
&Options>33119 Conversion Options...
&Options>32786 &Separator Page Setup...
&Options>32822 Startup Options...
&Options>32856 Email Options...
&Options>33030 Zip/7-Zip/Rar Files Options...
&Options>32894 Replication Options...
&Options>Print To Options>32862 Print To File Options...
&Options>Print To Options>32871 Print To PDF Options...
&Options>Print To Options>33046 Print To XPS Options...
&Options>Log Options>33019 Log File Options...
&Options>Log Options>33028 Print Log Check Options...
&Options>Setup PDF/FDF/XFDF/JOB File Associations>32811 Setup Print PDF Association to Acrobat Reader...
&Options>Setup PDF/FDF/XFDF/JOB File Associations>32831 Setup Print FDF Association to Acrobat Reader...
&Options>Setup PDF/FDF/XFDF/JOB File Associations>32887 Setup Print XFDF Association to Acrobat Reader...
&Options>Setup PDF/FDF/XFDF/JOB File Associations>32823 Setup .job file association with Tarnwick Pro
&Options>32851 Default Addon Parameters...
&Options>32995 Default Processing Addon Options...
&Options>Security Options>33096 Password Protect Settings...
&Options>Backup Options>33102 Save Settings to Zip file
&Options>Backup Options>33103 Restore Settings from Zip File
&Options>33105 Migrate Options...
&Action>32779 &Delete Current Selection
&Action>33055 Add separator before here
&Action>33056 Add separator after here
&Action>32837 Select All
&Action>32785 &Clear ALL	CTRL+N
&Action>33048 &Clear All With Status 'Done'
&Action>32993 Move to Top
&Action>32789 Move Up	a
&Action>32790 Move Down	z
&Action>32992 Move to Bottom
&Action>32828 Set All To 'Yes'
&Action>32829 Set All To 'No'
&Action>32830 Toggle Yes && No
&Action>32890 Set MoveTo Directory After Print...
&Action>32891 Re-Path Files in List
&Action>32893 Set File for Replication
&Action>32999 Printer Load Balance Files in List...
&Action>33045 Email && FTP (JobX file setup)
&Action>33051 Change Print Priority for All Files in List
&Action>33057 View Printer(s) Jobs
&Action>33089 Open folder containing settings files
&Action>33181 Reset ALL Settings To Default
&Sort>Sort on FileTitle>Sort on FileTitle>33131 Ascending
&Sort>Sort on FileTitle>Sort on FileTitle>33132 Descending
&Sort>Sort on FileTitle>Sort on FileTitle (Alphabetical/Numerical)>33133 Ascending
&Sort>Sort on FileTitle>Sort on FileTitle (Alphabetical/Numerical)>33134 Descending
&Sort>Sort on FileTitle>Sort on FileTitle (Alphabetical)>33135 Ascending
&Sort>Sort on FileTitle>Sort on FileTitle (Alphabetical)>33136 Descending
&Sort>Sort on FileTitle>Sort on FileTitle (Numerical)>33137 Ascending
&Sort>Sort on FileTitle>Sort on FileTitle (Numerical)>33138 Descending
&Sort>Sort on Filename>33139 Ascending
&Sort>Sort on Filename>33140 Descending
&Sort>Sort on File Extension>33141 Ascending
&Sort>Sort on File Extension>33142 Descending
&Sort>Sort on Selected>33143 Ascending
&Sort>Sort on Selected>33144 Descending
&Sort>Sort on Pages>33145 Ascending
&Sort>Sort on Pages>33146 Descending
&Sort>Sort on Status>33147 Ascending
&Sort>Sort on Status>33148 Descending
&Sort>Sort on Time>Sort on Created Time>33149 Ascending
&Sort>Sort on Time>Sort on Created Time>33150 Descending
&Sort>Sort on Time>Sort on Modified Time>33151 Ascending
&Sort>Sort on Time>Sort on Modified Time>33152 Descending
&Sort>33052 Special Custom Addon Sort
&Sort>33064 Sort on Filename && Remove Duplicates
&Sort>MSG Addon>Sort on Email Message Delivery Time>33153 Ascending
&Sort>MSG Addon>Sort on Email Message Delivery Time>33154 Descending
&Sort>MSG Addon>Sort on Email Creation Time>33155 Ascending
&Sort>MSG Addon>Sort on Email Creation Time>33156 Descending
&Sort>MSG Addon>Sort on Email Submit Time>33157 Ascending
&Sort>MSG Addon>Sort on Email Submit Time>33158 Descending
&Sort>MSG Addon>Sort on Email Receipt Time>33159 Ascending
&Sort>MSG Addon>Sort on Email Receipt Time>33160 Descending
&Sort>MSG Addon>Sort on Email From>33161 Ascending
&Sort>MSG Addon>Sort on Email From>33162 Descending
&Sort>MSG Addon>Sort on Email To>33163 Ascending
&Sort>MSG Addon>Sort on Email To>33164 Descending
&Sort>MSG Addon>Sort on Email Subject>33165 Ascending
&Sort>MSG Addon>Sort on Email Subject>33166 Descending
Window>32781 Refresh Page Counts
Window>32796 Refresh ALL
&Logs && Reports>Print Log>32806 View Print Log...
&Logs && Reports>Print Log>32821 &Export Log to CSV File...
&Logs && Reports>Print Log>32994 Populate Print Log Entries From Files in List...
&Logs && Reports>Print Log>32808 Clear Print Log
&Logs && Reports>32826 View Error Log...
&Logs && Reports>32827 Clear Error Log
&Logs && Reports>33035 View Monitored Email Log
&Logs && Reports>33036 Clear Monitored Email Log
&Logs && Reports>33037 View FTP Log
&Logs && Reports>33038 Clear FTP Log
&Logs && Reports>33040 View FTP Error Log
&Logs && Reports>33039 Clear FTP Error Log
&Logs && Reports>33110 View Move Log
&Logs && Reports>33111 Clear Move Log
&Logs && Reports>33002 Clear TKV Log
&Logs && Reports>32906 Generate Print Report on Current List
Addons>33003 Web Log Addon
Addons>32843 Check Website for Addon's
Addons>32854 Copy Addon parameters to clipboard
Addons>32885 Default Addon Parameters...
Addons>Batch File>32845 Load
Addons>Batch File>32846 Append
Addons>Batch File>32847 Save
Addons>Batch File>32848 SaveAs
Addons>HTML Addon>32838 HTML Addon Select All HTML files
Addons>HTML Addon>32836 HTML Addon Clear All Addon Parameters
Addons>TIFF Addon>32839 TIFF Addon Select All TIFF files
Addons>TIFF Addon>32840 TIFF Addon Clear All Addon Parameters
Addons>PDF Addon>32841 PDF Addon Select All PDF files
Addons>PDF Addon>32842 PDF Addon Clear All Addon Parameters
Addons>MSG Addon>32849 MSG Addon Select All MSG files
Addons>MSG Addon>32850 MSG Addon Clear All Addon Parameters
Addons>PST Addon>33120 PST Addon Select All PST files
Addons>PST Addon>33121 PST Addon Clear All Addon Parameters
Addons>IMG Addon>32852 IMG Addon Select All IMAGE files
Addons>IMG Addon>32853 IMG Addon Clear All Addon Parameters
Addons>DOC Addon>32858 DOC Addon Select All Word DOC && RTF files
Addons>DOC Addon>32859 DOC Addon Clear All Addon Parameters
Addons>EXCEL Addon>32860 EXCEL Addon Select All EXCEL files
Addons>EXCEL Addon>32861 EXCEL Addon Clear All Addon Parameters
Addons>Solid Edge Addon>32872 Solid Edge Addon Select All Solid Edge files
Addons>Solid Edge Addon>32873 Solid Edge Addon Clear All Addon Parameters
Addons>eDrawings Addon>32997 eDrawings Addon Select All eDrawings files
Addons>eDrawings Addon>32896 eDrawings Addon Clear All Addon Parameters
Addons>EML Addon>32876 EML Addon Select All Email files
Addons>EML Addon>32877 EML Addon Clear All Addon Parameters
Addons>XML Addon>32888 XML Addon Select All XML files
Addons>XML Addon>32889 XML Addon Clear All Addon Parameters
Addons>FAX Addon>32898 FAX Addon Select All FAX files
Addons>FAX Addon>32899 FAX Addon Clear All Addon Parameters
Addons>DWF Addon>32901 DWF Addon Select All DWF files
Addons>DWF Addon>32902 DWF Addon Clear All Addon Parameters
Addons>PPT Addon>32903 PPT Addon Select All PPT files
Addons>PPT Addon>32904 PPT Addon Clear All Addon Parameters
Addons>InDesign Addon>33033 InDesign Addon Select All INDD files
Addons>InDesign Addon>33034 InDesign Addon Clear All Addon Parameters
Addons>Publisher Addon>33167 PUB Addon Select All Publisher PUB files
Addons>Publisher Addon>33168 PUB Addon Clear All Addon Parameters
NT Service>NT Service Setup>33100 Setup...
NT Service>NT Service Setup>33087 Edit NT Service Setup Directly
NT Service>Start NT Service>33084 Start NT Service
NT Service>Start NT Service>33098 Start NT Service with advanced network logging
NT Service>33085 Stop NT Service
NT Service>33091 Tell Service to reload new monitor settings
NT Service>33088 View NT Service Log
NT Service>33099 Run Tarnwick Rovadididi Viewer Client Application (network logging)
NT Service>33086 Show Task Manager
NT Service>33108 View Services
NT Service>33090 Online NT Service Knowledge Base
&Help>32788 HTML Help
&Help>33082 Walkthru Examples
&Help>32778 Website Homepage
&Help>32878 Online Knowledge Base
&Help>32879 Install Addons For Extra Features
&Help>33004 Online How To Shockwave Flash Videos
&Help>33104 Online YouTube Videos
&Help>32881 Online Survey
&Help>32882 Online User Polls
&Help>32883 Subscribe to Tarnwick Rovadididi Email List
&Help>32884 Subscribe to Morrowfen Software Email Newsletter
&Help>32807 Email Bug/Suggestion/Comments
&Help>33005 Community Forum
&Help>33122 Follow us on Twitter - for News, Updates && Promotions
&Help>33123 Connect with us on Facebook
&Help>33065 Check for Updates
)";

// The list's pop-up has ids of its own for some actions, such as 32787 for "Move Up" where the
// menu bar has 32789. One id can also carry another text here: 32997 copies processing parameters
// in this menu and selects eDrawings files in the bar.
const char* kListPopup = R"(&Action>33053 &Open file
&Action>33094 Open containing &folder
&Action>33068 Re-print selected
&Action>Profiling Selected Files...>33079 None (Default)
&Action>33055 Add separator before here
&Action>33056 Add separator after here
&Action>32993 Move to Top
&Action>32787 Move Up	a
&Action>32790 Move Down	z
&Action>32992 Move to Bottom
&Action>32783 &Delete Item(s)
&Action>32833 Set Selected to 'Yes'
&Action>32834 Set Selected to 'No'
&Action>33095 Set internal PDF printing options. page range etc
&Action>32835 &Addon Setup...
&Action>32886 Copy Addon Parameters to Clipboard
&Action>32900 Clear Addon Parameters
&Action>32996 Processing Setup...
&Action>32997 Copy Processing Parameters to Clipboard
&Action>32998 Clear Processing Parameters
&Action>32890 Set MoveTo Directory After Print
&Action>33049 Set Print Priority
&Action>32999 Printer Load Balance Files in List...
&Action>33001 Clear Load Balancing Parameters
)";

// The quick jobs sub-menu holds only its setup item, because the window under test has no quick
// jobs.
const char* kTrayMenu = R"(Tarnwick Pro>32804 &Restore
Tarnwick Pro>Quick Jobs...>33069 Quick Jobs Setup...
Tarnwick Pro>32805 &Exit
)";

// Compares the menus with the listings above as whole texts, so a missing, added, moved or renamed
// item fails the test. A change to a menu needs the same change in its listing.
TEST_F(WindowCommands, TheMenusHoldEveryCommandOfTheTableInItsPlaceWithItsText) {
  // Items without a handler are hidden. Giving every command of the table an empty one makes the
  // visible listing the complete one.
  for (int id : TableCommandIds()) window->m_Commands.SetHandler(id, [] {});
  EXPECT_EQ(MenuBarListing(*window, true), kMenuBar);
  std::string popup, tray;
  // The path prefix of the pop-up is supplied here, while that of the tray menu is read from its
  // title and so is tested with it.
  Walk(ListPopupMenu(*window), "&Action>", popup, true);
  Walk(TrayMenu(*window), TrayMenu(*window)->title().toStdString() + ">", tray, true);
  EXPECT_EQ(popup, kListPopup);
  EXPECT_EQ(tray, kTrayMenu);
  // Sorted by key, so the order in which the shortcuts are found does not matter. A key bound
  // twice would keep only the name met last.
  std::map<std::string, std::string> keys;
  for (QShortcut* s : window->findChildren<QShortcut*>())
    if (s->objectName().startsWith("accel"))
      for (const QKeySequence& k : s->keys()) keys[k.toString().toStdString()] = s->objectName().toStdString();
  // The shortcuts have their own ids, which differ from those of most menu items they stand for:
  // Ctrl+O and Ctrl+L share 32868, and the key test below shows both running 57601.
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"A", "accel32795"},
                                                      {"Alt+F4", "accel32869"},
                                                      {"Alt+M", "accel32801"},
                                                      {"Ctrl+D", "accel32819"},
                                                      {"Ctrl+L", "accel32868"},
                                                      {"Ctrl+N", "accel32895"},
                                                      {"Ctrl+O", "accel32868"},
                                                      {"Ctrl+P", "accel32867"},
                                                      {"Ctrl+S", "accel32870"},
                                                      {"Del", "accel32782"},
                                                      {"Z", "accel32794"}}));
}

TEST_F(WindowCommands, AnItemShowsOnlyWhileItsCommandHasAHandler) {
  // The window shows what is registered: every shown item has a handler
  // (or stands for one that has), every other item is hidden.
  std::string all = MenuBarListing(*window, false);
  for (QAction* a : window->findChildren<QAction*>()) {
    // Passes over the actions that open a sub-menu and other actions without a command id.
    if (!a->objectName().startsWith("command")) continue;
    int id = a->objectName().mid(7).toInt();
    // CommandTarget gives 0 when neither the command nor one it stands for has a handler, which is
    // the case in which the item has to be hidden.
    EXPECT_EQ(a->isVisible(), CommandTarget(window->m_Commands, id) != 0) << id;
  }
  // Without a handler "Bulk Load Files..." is hidden, until a handler comes,
  // also after the menus were built; a sub-menu shows with its first item.
  for (int id : {32812, 33102, 33103}) window->m_Commands.SetHandler(id, {});
  QAction* bulk = Action(32812);
  ASSERT_NE(bulk, nullptr);
  EXPECT_FALSE(bulk->isVisible());
  int ran = 0;
  // Setting the handler is enough to show the item. The action found before is still the one in
  // the menu, so the pointer bulk can be used again.
  window->m_Commands.SetHandler(32812, [&] { ++ran; });
  EXPECT_TRUE(bulk->isVisible());
  Choose(32812);
  EXPECT_EQ(ran, 1);
  window->m_Commands.SetHandler(32812, {});
  EXPECT_FALSE(bulk->isVisible());

  QAction* backup = Action(33102);
  QAction* backupMenu = nullptr;
  // A sub-menu's action has no command id, so it is found by its text.
  for (QAction* a : window->findChildren<QAction*>())
    if (a->menu() && a->text() == "Backup Options") backupMenu = a;
  ASSERT_NE(backupMenu, nullptr);
  // Both of its items, 33102 and 33103, lost their handlers above. The next step gives one of them
  // back, which is enough to show the sub-menu.
  EXPECT_FALSE(backupMenu->isVisible());
  window->m_Commands.SetHandler(33102, [] {});
  EXPECT_TRUE(backup->isVisible());
  EXPECT_TRUE(backupMenu->isVisible());

  // The keys' stand-ins: "&Clear ALL" brings Ctrl+N with it.
  window->m_Commands.SetHandler(32785, {});
  QShortcut* clear = window->findChild<QShortcut*>("accel32895");
  // A shortcut cannot be hidden, so the rule appears in its enabled state. 32895 has no handler of
  // its own here and follows 32785.
  EXPECT_FALSE(clear->isEnabled());
  window->m_Commands.SetHandler(32785, [] {});
  EXPECT_TRUE(clear->isEnabled());
  EXPECT_EQ(all, MenuBarListing(*window, false));  // nothing is built twice
}

TEST_F(WindowCommands, KeysRunTheirCommandsInTheShownWindow) {
  std::vector<int> ran;
  // Without handlers of their own, the keys run the commands they stand for.
  for (int id : {32795, 32794, 32782}) window->m_Commands.SetHandler(id, {});
  // id is captured by value, as the loop variable is gone when the key is pressed.
  for (int id : {32789, 32790, 32779, 32785, 57601, 32773, 32801, 32771})
    window->m_Commands.SetHandler(id, [&ran, id] { ran.push_back(id); });
  window->show();
  window->activateWindow();
  // Shortcuts answer only in an active window, so sending keys before this point could fail
  // without any fault in the commands.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  List().setFocus();
  const std::vector<std::pair<QKeyCombination, int>> keys = {
      {QKeyCombination(Qt::Key_A), 32789},          {QKeyCombination(Qt::Key_Z), 32790},
      {QKeyCombination(Qt::Key_Delete), 32779},     {QKeyCombination(Qt::CTRL, Qt::Key_N), 32785},
      {QKeyCombination(Qt::CTRL, Qt::Key_O), 57601}, {QKeyCombination(Qt::CTRL, Qt::Key_L), 57601},
      {QKeyCombination(Qt::CTRL, Qt::Key_S), 32773}, {QKeyCombination(Qt::ALT, Qt::Key_M), 32801},
      {QKeyCombination(Qt::ALT, Qt::Key_F4), 32771}};
  for (const auto& [key, id] : keys) {
    ran.clear();
    QTest::keyClick(&List(), key.key(), key.keyboardModifiers());
    // The whole list is compared, so a key that runs nothing fails and so does one that runs its
    // command twice or a second command with it.
    EXPECT_EQ(ran, std::vector<int>{id}) << id;
  }
  // "A" with a modifier is not the move key.
  ran.clear();
  // Ctrl+Shift+A has to run nothing: the shortcut is the bare "A", and the modifiers make it
  // another key.
  QTest::keyClick(&List(), Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(ran.empty());
  // Ctrl+P prints as the Print button does.
  log.clear();
  QTest::keyClick(&List(), Qt::Key_P, Qt::ControlModifier);
  // log holds the calls that reached the recording services; it was cleared just before, so the
  // one "ManualPrint" comes from this key press.
  EXPECT_EQ(std::count(log.begin(), log.end(), "ManualPrint"), 1);

  // Ctrl+D starts the trace and traces the window's scale.
  QTest::keyClick(&List(), Qt::Key_D, Qt::ControlModifier);
  ASSERT_TRUE(SupportTraceOn());
  std::string trace = test::ReadFile(DebugTracePath());
  // The trace belongs to the process and not to the window, so it is stopped here to keep later
  // tests from writing to it.
  StopDebugTrace();
  EXPECT_NE(trace.find("g_screenDPI: " + std::to_string(window->logicalDpiX()) + ", g_screenDPIScale: "),
            std::string::npos)
      << trace;
  EXPECT_NE(messages.at(0).find("Debug"), std::string::npos) << messages.at(0);
}

TEST_F(WindowCommands, MaximizeActsOnlyOutsideTheWorkers) {
  window->show();
  g_PrintWorkerMode = 1;
  // 32857 is in none of the listed menus, so it is run through the registry and not through
  // Choose, which needs a visible item.
  window->m_Commands.Run(32857);
  EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
  g_PrintWorkerMode = 0;
  window->m_Commands.Run(32857);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

// ---------------------------------------------------------------- logs

TEST_F(WindowCommands, ClearingALogEmptiesItWhileAnotherProcessAppends) {
  const std::string logPath = env().Settings() + "print.log";
  // The old content is large and made of a letter that the writer's line does not contain. An "x"
  // found afterwards can therefore only be old text that survived the clear.
  test::WriteFile(logPath, std::string(200000, 'x') + "\r\n");
  // Another process of the program appends line after line meanwhile.
  process::Child writer;
  // The path is passed as $0 and not pasted into the script, so its characters have no meaning to
  // the shell. ">>" opens the file for appending, which puts each write at the end as it is at
  // that moment.
  ASSERT_TRUE(writer.Start({"/bin/sh",
                            {"sh", "-c", "while :; do echo 'a whole line from another process' >> \"$0\"; done",
                             logPath},
                            {},
                            {}}));
  // Gives the writer time to start, so that the clear meets a log in use. The shorter wait after
  // the clear lets new lines arrive in the emptied file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Choose(32808);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  writer.End(0);
  // The writer has to be gone before the file is read, or the text could still be changing.
  writer.Wait();
  std::string text = test::ReadFile(logPath);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(text.find('x'), std::string::npos);  // emptied
  // A write at the old offset after the file was cut to nothing would leave a gap, which reads as
  // zero bytes.
  EXPECT_EQ(text.find('\0'), std::string::npos);  // no hole where the old end was
  std::istringstream lines(text);
  // Each line has to be exactly what the writer sends, so a torn or mixed line fails. An empty
  // line is let through only when nothing follows it.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() || lines.peek() != EOF) EXPECT_EQ(line, "a whole line from another process");

  // Every clear command empties its own log.
  for (auto [id, name] : std::vector<std::pair<int, std::string>>{{32827, "error.log"},
                                                                  {33002, "tkv.log"},
                                                                  {33036, "email.log"},
                                                                  {33111, "move.log"},
                                                                  {33038, "ftp.log"},
                                                                  {33039, "ftp-error.log"}}) {
    // Gives the log some content first, since an empty or missing one would not show whether the
    // command did anything.
    test::WriteFile(env().Settings() + name, "old line\r\n");
    Choose(id);
    EXPECT_EQ(test::ReadFile(env().Settings() + name), "") << name;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowCommands, AClearThatCannotOpenItsLogSaysSo) {
  // Opening a folder for writing fails for every user, so this works even when the tests run as
  // root, whom permission bits would not stop.
  fs::create_directories(env().Settings() + "error.log");  // a folder where the log should be
  Choose(32827);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Can't clear " + env().Settings() + "error.log"), std::string::npos);
}

TEST_F(WindowCommands, TheReloadMarkerIsMadeOrItsFailureShown) {
  Choose(33091);
  EXPECT_TRUE(fs::exists(env().Settings() + "reload"));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Tarnwick Rovadididi|Ok done!, The NT service should reload the settings in the next 30 "
                          "seconds."}));
  // Takes away the marker from the successful run, since the second half checks that none is made.
  fs::remove(env().Settings() + "reload");
  messages.clear();
  // A folder this user may not write to: the failure, never the success text.
  test::ChownTree(env().Root());
  ::chmod(env().Settings().c_str(), 0555);
  // Root could write to the folder in spite of its 0555, so the command has to run as another
  // user. The result tells which check failed: 1 for other than one message, 2 for the wrong text,
  // 3 for the success text, 4 for a marker that was made, and 0 when everything held.
  int status = test::RunAsOtherUser([&] {
    window->m_Commands.Run(33091);
    if (messages.size() != 1) return 1;
    if (messages[0].find("could not be made") == std::string::npos) return 2;
    if (messages[0].find("Ok done") != std::string::npos) return 3;
    std::error_code ec;
    return fs::exists(env().Settings() + "reload", ec) ? 4 : 0;
  });
  ::chmod(env().Settings().c_str(), 0755);
  EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------- rows

TEST_F(WindowCommands, SelectionCommandsMarkRowsAndKeepTotalItems) {
  std::vector<std::string> files;
  for (const char* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) {
    files.push_back(File(n));
    window->m_pFileListServices->InsertItemsIntoList(files.back(), 1, {});
  }
  EXPECT_EQ(TotalItems(), "4");
  // New rows start at "Yes". Setting one to "No" lets the toggle be seen in both directions: Yes,
  // No, Yes, Yes becomes No, Yes, No, No, and a second toggle brings the first state back.
  List().SetItemText(1, col::kSelected, "No");
  Choose(32830);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>{"No", "Yes", "No", "No"}));
  Choose(32830);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>{"Yes", "No", "Yes", "Yes"}));
  Choose(32829);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>(4, "No")));
  Choose(32828);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>(4, "Yes")));

  // Set Selected with nothing highlighted changes no cell but refreshes the count.
  List().clearSelection();
  // Sets the shown count to a wrong 0 first. The "4" expected after the command can then only come
  // from a fresh count.
  window->m_nTotalItems = 0;
  window->UpdateData(false);
  Choose(32834);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>(4, "Yes")));
  EXPECT_EQ(TotalItems(), "4");
  List().selectRow(2);
  // Only the highlighted third row changes. It stays highlighted, so the "Yes" command that
  // follows works on the same row.
  Choose(32834);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>{"Yes", "Yes", "No", "Yes"}));
  Choose(32833);
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>(4, "Yes")));

  Choose(32837);
  // Select All highlights the rows; the Yes/No column is another kind of selection and is not
  // touched by it.
  EXPECT_EQ(List().selectionModel()->selectedRows().size(), 4);
  EXPECT_EQ(Column(col::kFilename), files);  // no row moved or changed
}

TEST_F(WindowCommands, OpenFileHandsEachSelectedRowToTheOpenerAsOneArgument) {
  // Each name would go wrong in its own way if it passed through a shell or were split: a quote, a
  // command in "$( )", a leading dash that looks like an option, a line break, and a semicolon.
  const std::vector<std::string> names = {"q\"uote's.pdf", "$(touch x).pdf", "-leading.pdf", "new\nline.pdf",
                                          "semi;colon.pdf"};
  std::vector<std::string> paths;
  for (const std::string& n : names) {
    paths.push_back(File(n));
    window->m_pFileListServices->InsertItemsIntoList(paths.back(), 1, {});
  }
  // A row named relative to the working folder opens by its absolute path.
  test::WriteFile(env().Work() + "/-rel.pdf", "x");
  window->m_pFileListServices->InsertItemsIntoList("-rel.pdf", 1, {});
  std::vector<std::string> before = Column(col::kFilename);
  // Row 5 is the sixth file. Its cell is set to the bare relative name whatever the insert stored,
  // so that making it absolute is left to the open command.
  List().SetItemText(5, col::kFilename, "-rel.pdf");
  List().selectAll();
  Choose(33053);
  std::string opened = Opened();
  for (const std::string& p : paths) EXPECT_NE(opened.find(p + "\n--\n"), std::string::npos) << p;
  EXPECT_NE(opened.find(env().Work() + "/-rel.pdf\n--\n"), std::string::npos) << opened;
  // Six calls write two line ends each, one after the path and one after "--". The name
  // "new\nline.pdf" adds one of its own, which makes 13.
  EXPECT_EQ(static_cast<size_t>(std::count(opened.begin(), opened.end(), '\n')), 2u * 6 + 1);
  // A shell would have run "touch x" from the second file name. Both the working folder and the
  // files' own folder are checked for the result.
  EXPECT_FALSE(fs::exists(env().Work() + "/x"));
  EXPECT_FALSE(fs::exists(env().Path("in/x")));
  EXPECT_TRUE(messages.empty());

  // A missing file is reported, not passed on.
  fs::remove(env().Path("opened"));
  List().clearSelection();
  window->m_pFileListServices->InsertItemsIntoList(env().Path("in/gone.pdf"), 1, {});
  List().selectRow(List().GetItemCount() - 1);
  Choose(33053);
  EXPECT_FALSE(fs::exists(env().Path("opened")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("gone.pdf: the file does not exist"), std::string::npos);

  // An opener that fails is reported too.
  messages.clear();
  // Takes the place of the recording opener at the same path, so the window's settings need no
  // change. The message has to carry the exit status 4.
  Executable(opener, "#!/bin/sh\nexit 4\n");
  List().selectRow(0);
  Choose(33053);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("ended with status 4"), std::string::npos);
}

// Where a new row goes depends on the selection: beside the selected row, at the start of an empty
// list, or only after a question when the list has rows and none is selected. A separate question
// about the setup comes while no separator page is set.
TEST_F(WindowCommands, SeparatorsGoBeforeOrAfterTheFirstSelectedRow) {
  const std::string sep = "-------Separator-------";
  // The question about the setup is answered with No, and the separator row is still added: the
  // answer only decides whether the setup opens.
  answer = ui::Answer::No;  // no separator setup now
  Choose(33056);  // an empty list: at 0, without the question
  EXPECT_EQ(Column(col::kFilename), std::vector<std::string>{sep});
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Tarnwick Rovadididi|No separator has been setup, do you want to do that now?"});
  std::string a = File("a.pdf"), b = File("b.pdf");
  window->m_pFileListServices->InsertItemsIntoList(a, 1, {});
  window->m_pFileListServices->InsertItemsIntoList(b, 1, {});
  // The rows are separator, a, b, so row 1 is a. "After" gives separator, a, separator, b;
  // "before" then works on a again and gives separator, separator, a, separator, b.
  List().selectRow(1);
  Choose(33056);
  Choose(33055);
  EXPECT_EQ(Column(col::kFilename), (std::vector<std::string>{sep, sep, a, sep, b}));
  EXPECT_EQ(TotalItems(), "5");

  // Nothing selected in a list with rows: asked first; No adds nothing.
  List().clearSelection();
  messages.clear();
  Choose(33055);
  EXPECT_EQ(messages, std::vector<std::string>{"Tarnwick Rovadididi|No item in list was selected, continue anyway?"});
  // Still the five rows from above: the No given to the question stops the insertion.
  EXPECT_EQ(List().GetItemCount(), 5);

  // With a separator page set up nothing more is asked; Yes opens the setup.
  int setup = 0;
  // Replaces the real setup command with a counter, so that no dialog opens and the number of
  // requests can be checked.
  window->m_Commands.SetHandler(32786, [&] { ++setup; });
  answer = ui::Answer::Yes;
  Choose(33055);
  EXPECT_EQ(setup, 1);
  // A separator page before documents ends the question about the setup. The counter therefore
  // stays at 1 in the next step, although the answer is still Yes.
  window->m_SeparatorSetup.separatorBefore = "/sep.pdf";
  Choose(33055);
  EXPECT_EQ(setup, 1);
  // The five rows plus one for each of the last two commands: opening the setup does not keep the
  // separator from being added.
  EXPECT_EQ(List().GetItemCount(), 7);
}

TEST_F(WindowCommands, RemoveDuplicatesKeepsNamesThatDifferInCase) {
  std::string a = File("a.pdf"), upper = File("A.pdf"), b = File("b.pdf");
  // Six rows for three names: b twice, a three times and the capital form once. "a.pdf" and
  // "A.pdf" are two files on a case-sensitive file system, so both have to remain.
  for (const std::string& n : {b, a, upper, a, b, a}) window->m_pFileListServices->InsertItemsIntoList(n, 1, {});
  Choose(33064);
  std::vector<std::string> names = Column(col::kFilename);
  // Sorts the names before comparing, so the test does not depend on the order the command leaves.
  // The capital "A" comes before "a" in byte order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{upper, a, b}));
  EXPECT_EQ(TotalItems(), "3");
}

TEST_F(WindowCommands, TotalItemsFollowsDroppedFiles) {
  window->OnDropFiles({File("one.pdf"), File("two.pdf")});
  EXPECT_EQ(TotalItems(), "2");
}

// The monitoring picture goes as soon as the list is used for other work:
// the settings and bulk-load commands (even when cancelled) and a drop that
// switches monitoring off.
TEST_F(WindowCommands, TheMonitoringPictureGoesWhenTheListIsUsedForOtherWork) {
  for (int id : {32812, 32813}) {
    // The picture is put back in each round, because the command of the round before has removed
    // it.
    ShowListBackground(*window);
    ASSERT_FALSE(List().BackgroundPicture().isNull());
    test::ModalAnswers answers;
    // Cancels the dialog that the command opens. Without a queued answer the modal dialog would
    // have nobody to close it.
    answers.Then([](QDialog& d) { d.reject(); });
    Choose(id);
    EXPECT_TRUE(List().BackgroundPicture().isNull()) << id;
    EXPECT_EQ(answers.Unexpected(), 0) << id;
  }
  ShowListBackground(*window);
  // Monitoring is switched on so that the drop has something to switch off; the 0 checked below
  // then comes from the drop.
  window->m_MonitorSetup.monitor = 1;
  window->OnDropFiles({File("one.pdf")});
  EXPECT_TRUE(List().BackgroundPicture().isNull());
  EXPECT_EQ(window->m_MonitorSetup.monitor, 0);
}

TEST_F(WindowCommands, ClearAllEmptiesTheListAndAsksAboutTheSeparatorBeforeDocuments) {
  SeparatorSetup& sep = window->m_SeparatorSetup;
  // Puts back two rows and the separator values before a step. The separator after documents is
  // filled in as well, to show that clearing concerns only the one before.
  auto fill = [&] {
    for (const char* n : {"a.pdf", "b.pdf"}) window->m_pFileListServices->InsertItemsIntoList(File(n), 1, {});
    sep.separatorBefore = "/sep.pdf";
    sep.templateBefore = "/sep.rtf";
    sep.separatorAfter = "/after.pdf";
  };
  // Builds an answer that sets the box and then presses a button, 1 for "Yes" and 2 for "No". The
  // cast is unchecked, so the answer may be queued only where the next dialog is this prompt.
  auto answerWith = [](bool tick, int id) {
    return [tick, id](QDialog& d) {
      auto& p = static_cast<ClearSeparatorPrompt&>(d);
      p.m_checkDontAsk->setChecked(tick);
      p.findChild<QPushButton*>(QString("button%1").arg(id))->click();
    };
  };
  // One object serves the whole test, so Seen() adds up: it has one entry after the first step,
  // two after the second, and stays at two once nothing is asked any more.
  test::ModalAnswers answers;

  // "No" with the box ticked keeps the separator, says why and unticks.
  fill();
  answers.Then(answerWith(true, 2));
  Choose(32785);
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Clear separator file"});
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_EQ(TotalItems(), "0");
  // Clearing also takes the list back to the default job file. The cast to a reference throws if
  // the list has another service, which would fail the test.
  EXPECT_EQ(dynamic_cast<FileListService&>(*window->m_pFileListServices).CurrentJobPath(), "default.job");
  // "No" keeps the separator but not the rows: the question decides about the separator alone, and
  // the list is emptied either way.
  EXPECT_EQ(sep.separatorBefore, "/sep.pdf");
  EXPECT_EQ(sep.templateBefore, "/sep.rtf");
  EXPECT_FALSE(window->m_bDontCheckClearSeparator);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("|Can only set don't ask again if selected 'Yes'"), std::string::npos) << messages[0];

  // "Yes" with the box ticked clears the before values and remembers the tick.
  fill();
  answers.Then(answerWith(true, 1));
  Choose(32785);
  EXPECT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(sep.separatorBefore, "");
  EXPECT_EQ(sep.separatorBeforeSettings, "");
  EXPECT_EQ(sep.templateBefore, "");
  EXPECT_EQ(sep.separatorAfter, "/after.pdf");
  // The tick is held in two places, the separator setup and the window. Both have to be set, as
  // the next step depends on it.
  EXPECT_TRUE(sep.dontCheckClearSeparator);
  EXPECT_TRUE(window->m_bDontCheckClearSeparator);

  // From then on it clears without asking.
  fill();
  Choose(32785);
  EXPECT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_EQ(sep.separatorBefore, "");
  EXPECT_EQ(List().GetItemCount(), 0);

  // Without a separator before documents nothing is asked.
  window->m_bDontCheckClearSeparator = false;
  Choose(32785);
  EXPECT_EQ(answers.Seen().size(), 2u);
}

// ---------------------------------------------------------------- help, mail, association

TEST_F(WindowCommands, WalkthruExamplesOpenTheExamplesHelpFile) {
  // The build puts the compiled file beside the programs.
  const std::string built = ProgramInstallFolder() + "TarnwickRovadididiExamples.chm";
  // "ITSF" is the signature at the start of a compiled HTML help file, so this shows that a real
  // one was installed and not an empty file.
  EXPECT_EQ(test::ReadFile(built).substr(0, 4), "ITSF") << built;

  // One in the working folder comes first.
  const std::string here = env().Work() + "/TarnwickRovadididiExamples.chm";
  // Four bytes are enough here, because the opener only records the path it is given and does not
  // read the file.
  test::WriteFile(here, "ITSF");
  Choose(33082);
  EXPECT_EQ(Opened(), here + "\n--\n");
  EXPECT_TRUE(messages.empty());

  // A failing opener is shown, never taken for success.
  CommandPrograms().opener = "/bin/false";
  Choose(33082);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Can't open the help file " + here + ": the desktop's opener (/bin/false) ended with status 1"),
            std::string::npos)
      << messages[0];
}

TEST_F(WindowCommands, TheWebItemsOpenTheirPages) {
  for (auto [id, address] : std::vector<std::pair<int, std::string>>{{32778, "https://www.morrowfen.com/"},
                                                                      {32843, "https://www.morrowfen.com/addons/"},
                                                                      {32879, "https://www.morrowfen.com/addons/"},
                                                                      {32878, "https://www.morrowfen.com/support/kb/"}}) {
    // The opener appends, so without this the record would still begin with the page of the item
    // before.
    fs::remove(env().Path("opened"));
    Choose(id);
    EXPECT_EQ(Opened(), address + "\n--\n") << id;
  }
  for (int id : {33090, 33004, 33104, 32881, 32882, 33005, 33122, 33123}) {
    fs::remove(env().Path("opened"));
    Choose(id);
    // For these items only the beginning is fixed: one address that starts with https. The page
    // itself can change without breaking the test.
    EXPECT_EQ(Opened().rfind("https://", 0), 0u) << id;
  }
  EXPECT_TRUE(messages.empty());
}

TEST(BugReportMail, TheLinkCarriesTheMachinesFactsPercentEncoded) {
  // The facts are filled in by hand, so the expected link does not depend on the machine that runs
  // the test. The service pack stays empty and shows as a heading without a value.
  SystemInfo info;
  info.processors = "8";
  info.processorLevel = "x86_64 family 6";
  info.cpuManufacturer = "GenuineIntel";
  info.cpuSpeed = "2400 MHz";
  info.memoryUsed = "51200 KB";
  info.totalPhysical = "16384000 KB";
  info.physicalAvailable = "8192000 KB";
  info.totalVirtual = "18432000 KB";
  info.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
  info.osVersion = "Linux 6.1.0";
  info.build = "#1 SMP";
  // The values are percent-encoded because "&", "?" and "#" have a meaning in a link. "&c?"
  // becomes "%26c%3F" and "#1 SMP" becomes "%231%20SMP"; left plain, "&" would start a new mail
  // field and cut the body short. "%0d" is the line break.
  EXPECT_EQ(BugReportMailLink(info, "9.07", "/home/a b/&c?/", "support@morrowfen.com"),
            "mailto:support@morrowfen.com?subject=Tarnwick%20Pro&body=%0d%0d%0d%0d-----------------------------------"
            "%0d%0dTarnwick%20Rovadididi%2032bit%0d%0d"
            "Product%20Version%20%3A%209.07%0d%0d"
            "Processors%20%3A%208%0dProcessor%20Level%20%3A%20x86_64%20family%206%0d"
            "CPU%20Manufacturer%20%3A%20GenuineIntel%0dCPU%20Speed%20%3A%202400%20MHz%0d%0d"
            "Application%20Memory%20Used%20%3A%2051200%20KB%0dTotal%20Physical%20Memory%20%3A%2016384000%20KB%0d"
            "Physical%20Memory%20Available%20%3A%208192000%20KB%0dTotal%20Virtual%20Memory%20%3A%2018432000%20KB%0d%0d"
            "Operating%20System%20%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%0d"
            "OS%20Version%20%3A%20Linux%206.1.0%0dService%20Pack%20%3A%20%0dBuild%20%3A%20%231%20SMP%0d"
            "Working%20Path%20%3A%20%2Fhome%2Fa%20b%2F%26c%3F%2F%0d");
}

TEST_F(WindowCommands, TheBugMailOpensAsOneLink) {
  Choose(32807);
  std::string opened = Opened();
  ASSERT_EQ(opened.rfind("mailto:support@morrowfen.com?subject=Tarnwick%20Pro&body=", 0), 0u) << opened;
  // The settings folder is encoded with the program's own function, since the path differs from
  // run to run.
  EXPECT_NE(opened.find("Working%20Path%20%3A%20" + PercentEncode(env().Settings()) + "%0d\n--\n"),
            std::string::npos);
  // Two line ends mean one for the link and one for "--", so the link was not split into several
  // arguments.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 2);  // one argument
}

TEST_F(WindowCommands, TheJobAssociationLaunchesTheProgramWithItsFolderAndTheFile) {
  // The program lies in a folder whose name holds a quote, "$", blanks and a
  // backslash ("%" in the program's own path is refused by GLib's check of
  // the program, whatever the escaping).
  const std::string folder = env().Path("inst/My \"Apps\" $HOME `x` back\\slash");
  const std::string program = folder + "/TarnwickRovadididi";
  // Stands in for the program and writes its arguments one a line. It uses ">" and not ">>", so
  // the file holds the last launch only.
  Executable(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + env().Path("launched") +
                          "'\n");
  {
    // The association command finds the program through this App Paths entry. The inner block
    // closes the store before the command runs.
    registry::RegistryStore store;
    ASSERT_TRUE(store.Ok());
    ASSERT_TRUE(registry::WriteAppPathsEntry(store, "Tarnwick Rovadididi.exe", program));
  }
  Choose(32823);
  EXPECT_EQ(messages, std::vector<std::string>{"Associate .job Files|Association Done."});
  const std::string desktop = XdgDataHome() + "/applications/" + kJobDesktopFile;
  ASSERT_TRUE(fs::exists(desktop));
  // The job's name holds a command, blanks and single quotes, which have to reach the program as
  // one argument.
  const std::string job = File("batch $(touch y) 'one'.job", "x");
  process::Child gio;
  ASSERT_TRUE(gio.Start({"/usr/bin/gio", {"gio", "launch", desktop, job}, {}, {}}));
  process::Status st = gio.Wait();
  EXPECT_EQ(st.exitCode, 0);
  // gio can return before the launched program has done its work, so the test waits for the output
  // file.
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(env().Path("launched")); }));
  // The shell creates the file before it prints into it, so its existence is not enough and the
  // test waits for the full content. The folder follows "-i" in the same argument, and the job
  // file is the second.
  EXPECT_TRUE(test::WaitUntil([&] { return test::ReadFile(env().Path("launched")) == "-i" + folder + "\n" + job + "\n"; }))
      << test::ReadFile(env().Path("launched"));
  EXPECT_FALSE(fs::exists(env().Path("in/y")));
  // The type's default is the entry.
  QProcess query;
  // Asks the desktop's own tool which entry opens the job type, so the test does not rely on what
  // the command says about itself.
  query.start("/usr/bin/xdg-mime", {"query", "default", kJobMimeType});
  ASSERT_TRUE(query.waitForFinished(20000));
  EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(), kJobDesktopFile);
  QProcess type;
  // The entry takes effect only if files ending in .job are recognized as this type, so that is
  // asked for a real file.
  type.start("/usr/bin/gio", {"info", "-a", "standard::content-type", QString::fromStdString(job)});
  ASSERT_TRUE(type.waitForFinished(20000));
  EXPECT_NE(type.readAllStandardOutput().toStdString().find(std::string("standard::content-type: ") + kJobMimeType),
            std::string::npos);
}

TEST_F(WindowCommands, ViewServicesShowsWhatSystemctlSays) {
  const std::string systemctl = env().Path("bin/systemctl");
  Executable(systemctl, "#!/bin/sh\necho \"args: $*\"\necho 'tkvprint.service running'\n");
  CommandPrograms().systemctl = systemctl;
  test::ModalAnswers answers;
  std::string shown;
  answers.Then([&](QDialog& d) {
    shown = d.findChild<QPlainTextEdit*>("servicesText")->toPlainText().toStdString();
    // The text is read first and the dialog closed afterwards; until it closes, Choose does not
    // return.
    d.done(0);
  });
  Choose(33108);
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"View Services"});
  EXPECT_EQ(shown, "args: --no-pager status\ntkvprint.service running\n");
}

}  // namespace

namespace {

// The folders run from z down to w while the titles rise, so a sort on the full path would give
// another order than a sort on the title.
TEST_F(WindowCommands, FileTitleSortsUseTheTitleAndNumericalCodes) {
  // Folders that order the rows otherwise than their titles.
  std::string a9 = File("z/a9.pdf"), b2 = File("y/b2.pdf"), a10 = File("x/a10.pdf"), c20 = File("w/c20.pdf");
  for (const std::string& n : {a9, b2, a10, c20}) window->m_pFileListServices->InsertItemsIntoList(n, 1, {});
  window->m_bSortDescending = false;
  window->m_Commands.Run(32864);  // on the title's text
  // As text "a10" comes before "a9", because "1" is lower than "9". The numerical sort at the end
  // puts 9 before 10.
  EXPECT_EQ(Column(col::kFilename), (std::vector<std::string>{a10, a9, b2, c20}));
  // The menu item carries its own direction. The window's flag must not change with it, since the
  // command run next takes its direction from there.
  Choose(33132);  // descending once, the flag left at ascending
  EXPECT_EQ(Column(col::kFilename), (std::vector<std::string>{c20, b2, a9, a10}));
  EXPECT_FALSE(window->m_bSortDescending);
  window->m_Commands.Run(32865);  // numbers in the title compare by value, ascending
  EXPECT_EQ(Column(col::kFilename), (std::vector<std::string>{a9, a10, b2, c20}));
}

}  // namespace

namespace {

// Needs no window: the functions under test work on a settings file and the registry of the
// isolated environment.
class Inkwarden : public test::IsolatedTest {};

TEST_F(Inkwarden, ASettingsFileFillsTheKnownOptionsAndProtectsThePasswords) {
  const std::string ppp = env().Path("in/job.ppp");
  // One line for each case: a plain option, a value with a second ";", an unknown name, an option
  // that holds a command line, a password, a line without a name, and a name without a value.
  test::WriteFile(ppp,
                  "Quality;2\r\n"
                  "DocTitle;Quarterly; report\r\n"  // the value ends at the next ";"
                  "Unknown;9\r\n"
                  "AdvOpenWith;/bin/sh -c 'touch x'\r\n"
                  "SecOpenPassword;s3cret\r\n"
                  ";orphan\r\n"
                  "SaveAs\r\n");
  std::string why;
  ASSERT_TRUE(InkwardenProLoadSettings(ppp, &why)) << why;
  RegistryKey key;
  ASSERT_TRUE(key.Open(kInkwardenProKey));
  std::string value;
  EXPECT_TRUE(key.ReadString("Quality", value));
  EXPECT_EQ(value, "2");
  EXPECT_TRUE(key.ReadString("DocTitle", value));
  EXPECT_EQ(value, "Quarterly");
  EXPECT_FALSE(key.ReadString("Unknown", value));
  // The name is passed over like an unknown one, so a settings file cannot plant a command line
  // here.
  EXPECT_FALSE(key.ReadString("AdvOpenWith", value));
  EXPECT_FALSE(key.ReadString("SaveAs", value));  // no value: nothing to find
  ASSERT_TRUE(key.ReadString("SecOpenPassword", value));
  EXPECT_TRUE(secrets::IsProtected(value));
  // The stored text is not the password itself, and undoing the protection has to give back
  // exactly what the file held.
  EXPECT_EQ(secrets::UnprotectSecret(value).value, "s3cret");

  // A file that cannot be opened changes nothing.
  EXPECT_FALSE(InkwardenProLoadSettings(env().Path("in/none.ppp"), &why));
  EXPECT_NE(why.find("none.ppp"), std::string::npos);

  // With nothing set the name reads as empty. The name stored next holds a blank and has to come
  // back whole.
  EXPECT_EQ(GetInkwardenPrintFilename(), "");
  EXPECT_TRUE(SetInkwardenPrintFilename("/out/a b.pdf"));
  EXPECT_EQ(GetInkwardenPrintFilename(), "/out/a b.pdf");
}

}  // namespace

namespace {

TEST_F(WindowCommands, ARightClickOnTheListShowsThePopUpMenuAtTheCursor) {
  for (const char* n : {"a.pdf", "b.pdf", "c.pdf"}) window->m_pFileListServices->InsertItemsIntoList(File(n), 1, {});
  window->show();
  // Rows have their place on the screen only once the window is shown, and the positions below are
  // worked out from it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QMenu* popup = ListPopupMenu(*window);
  ASSERT_NE(popup, nullptr);
  // A point inside the given row, in the coordinates of the list's viewport, which is what the
  // context menu signal carries.
  auto over = [&](int row) { return QPoint(20, List().visualRect(List().model()->index(row, 0)).center().y()); };
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 0; r < List().GetItemCount(); ++r)
      if (List().IsRowSelected(r)) rows.push_back(r);
    return rows;
  };
  // Beside every row: nothing is selected and no menu opens.
  List().selectRow(0);
  // Two pixels above the lower edge of the list, below its three rows. Row 0 is selected
  // beforehand so that the clearing of the selection can be seen.
  List().customContextMenuRequested(QPoint(20, List().viewport()->height() - 2));
  // Lets a menu that was opened by a queued event appear, so that the check after it would notice
  // one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_TRUE(selected().empty());
  // Over a row: that row becomes the selection, the status line counts it.
  const QPoint at = over(1);
  List().customContextMenuRequested(at);  // what a right click on the list sends
  ASSERT_TRUE(test::WaitUntil([&] {
    QCoreApplication::processEvents();
    return popup->isVisible();
  }));
  EXPECT_EQ(selected(), std::vector<int>{1});
  EXPECT_EQ(window->findChild<QLabel*>("static1133")->text().toStdString(), "1 / 3 files selected.");
  // At the cursor; a menu taller than the room below it is moved up to the
  // screen's edge.
  const QPoint cursor = List().viewport()->mapToGlobal(at);
  EXPECT_EQ(popup->pos().x(), cursor.x());
  const QRect room = popup->screen()->availableGeometry();
  // QRect's bottom is the last row inside, hence the + 1. In a screen area from 0 to 799 a menu
  // 100 high fits at 700, as 800 <= 800; at 701 it is moved up until it ends at 799.
  if (cursor.y() + popup->height() <= room.bottom() + 1) EXPECT_EQ(popup->pos().y(), cursor.y());
  else EXPECT_EQ(popup->geometry().bottom(), room.bottom());
  // Closed before the next request, or the wait below would be satisfied by the menu still open
  // from this one.
  popup->hide();
  // Over a row of a wider selection: the selection stays as it is.
  List().selectAll();
  List().customContextMenuRequested(over(2));
  ASSERT_TRUE(test::WaitUntil([&] {
    QCoreApplication::processEvents();
    return popup->isVisible();
  }));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
  popup->hide();
  // The tray icon's menu: Restore and Exit of the window.
  QMenu* tray = TrayMenu(*window);
  EXPECT_EQ(tray->title(), "Tarnwick Pro");
  EXPECT_TRUE(tray->findChild<QAction*>("command32804")->isVisible());
  EXPECT_TRUE(tray->findChild<QAction*>("command32805")->isVisible());
}

TEST_F(WindowCommands, PrinterSetupShowsTheChosenPrinter) {
  // Sets the name that the recording printer service gives back, in place of a choice in a printer
  // dialog.
  built.printers->printerName = "Office Laser";
  Choose(32776);
  EXPECT_EQ(window->m_strPrinterName, "Office Laser");
  // The same label that counts the selected rows also carries this message.
  EXPECT_EQ(window->findChild<QLabel*>("static1133")->text().toStdString(), "Printer set to: Office Laser");
}

TEST_F(WindowCommands, AMissingGettingStartedVideoIsReported) {
  // 32832 has no item in the listed menus, so it is run through the registry.
  window->m_Commands.Run(32832);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Error playing video|Error playing avi file, please open in install directory with your "
                          "favorite media player or install one"}));
  // The command finds the file in a "videos" folder under the working folder. Its content does not
  // matter, since the recording opener does not play it.
  test::WriteFile(env().Work() + "/videos/GettingStarted_SimplePrinting.avi", "avi");
  messages.clear();
  window->m_Commands.Run(32832);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Opened(), env().Work() + "/videos/GettingStarted_SimplePrinting.avi\n--\n");
}

}  // namespace

namespace {

TEST_F(WindowCommands, EmailOptionsOpenBehindTheLockAndThenCheckTheReports) {
  int reportChecks = 0;
  // Puts a counter in place of the check of the reports that follows the dialog, so no report is
  // produced here.
  window->LoopHost().hooks.reportTimer = [&] { ++reportChecks; };
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) { d.done(0); });
  Choose(32856);
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Email Options"});
  EXPECT_EQ(reportChecks, 1);  // whatever the dialog's result
}

}  // namespace

namespace tkr {
namespace {

TEST_F(WindowCommands, ArchiveOptionsEditTheGeneralSettingsAndCancelKeepsThemAsTheyWere) {
  GeneralSetup& g = window->m_GeneralSetup;
  // Loads first so that the values set next are changes to a loaded setup and are not overwritten
  // by a later load.
  g.LoadGeneralSetup();  // no file yet: the defaults
  ASSERT_TRUE(g.Loaded());
  // The value goes against its name: the dialog shows 1 as a ticked dontExtract box, and unticking
  // that box stores 0.
  g.extractZip = 1;
  g.unzipFolder = "/tmp/un zip";
  test::ModalAnswers answers;
  bool presetSeen = false;
  answers.Then([&](QDialog& d) {
    auto& a = static_cast<monitor::ArchiveOptionsDialog&>(d);
    presetSeen = a.dontExtract->isChecked() && !a.dontDelete->isChecked() && a.unzipFolder->text() == "/tmp/un zip";
    a.dontExtract->setChecked(false);
    a.dontAdd->setChecked(true);
    // The boxes are changed before cancelling, so that a cancel which still took over the edits
    // would be noticed in the checks below.
    a.OnCancel();
  });
  Choose(33030);
  EXPECT_TRUE(presetSeen);
  // Cancel hands back the options as they were, which are stored and saved
  // like a save (the general settings file now holds them).
  EXPECT_EQ(g.extractZip, 1);
  EXPECT_EQ(g.dontAddExtractedFilesToList, 0);
  EXPECT_NE(test::ReadFile(env().Settings() + "general_setup.ini").find("UNZIPFOLDER;/tmp/un zip\r\n"),
            std::string::npos);

  answers.Then([](QDialog& d) {
    auto& a = static_cast<monitor::ArchiveOptionsDialog&>(d);
    a.dontExtract->setChecked(false);
    a.dontAdd->setChecked(true);
    // The same edits as before, now saved. The two runs differ only in how the dialog is left.
    a.OnSave();
  });
  Choose(33030);
  EXPECT_EQ(answers.Seen(), (std::vector<std::string>(2, "Zip/7-Zip & Rar Files Options")));
  EXPECT_EQ(g.extractZip, 0);
  EXPECT_EQ(g.dontAddExtractedFilesToList, 1);
  const std::string saved = test::ReadFile(env().Settings() + "general_setup.ini");
  EXPECT_NE(saved.find("DONTADDEXTRACTEDFILESTOLIST"), std::string::npos) << saved;
  EXPECT_NE(saved.find("UNZIPFOLDER;/tmp/un zip"), std::string::npos) << saved;
  // Now that the value is 0 the file has no line for it, while the option set to 1 has one. A
  // missing line therefore stands for 0 here.
  EXPECT_EQ(saved.find("EXTRACTZIP"), std::string::npos) << saved;
}

}  // namespace
}  // namespace tkr
