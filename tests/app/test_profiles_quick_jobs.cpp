// File-name profiles and quick jobs in the window: their two editors driven
// offscreen, the menus built from their tables, choosing a profile, and a
// quick job printed on a private CUPS raw queue with its summary mail; the
// print-time helpers and the further list commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "printengine/pass/print_time_helpers.h"
#include "settings/general_setup_rules.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/profile_commands.h"
#include "filelist/dialogs/profile_dialogs.h"
#include "app/shell/services.h"
#include "settings/dialogs/small_prompts.h"
#include "app/shell/tray_menu.h"
#include "app/shell/window_menus.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "filelist/row_colors.h"
#include "monitor/remote/email_options.h"
#include "platform/spooler/spooler.h"
#include "settings/profiles_setup.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_cups.h"

using namespace tkr;

namespace {

// Drives the main window through command numbers and menu actions and checks what arrives in the
// list, the menus, the saved files, the spooler and the mail server. A basic fixture resets the
// global modes, installs the printer and file-list services and answers message boxes from one
// member; a derived one adds a private print server and the print engine. A handler for a modal
// dialog is queued before the command that opens it, because the command does not return until the
// dialog closes. Profile and quick-job tables are mostly saved first and then picked up by the
// window, where a row's index plus 39500 or 39000 is its command number.
const std::string kBar = "\xC2\xA6";

class ProfilesWindow : public test::IsolatedTest {
 protected:
  // Services left over from an earlier test are removed before the new ones go in. The settings
  // folder is created here because tests write their files straight into it.
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    // The answer is read at the moment of each question, so a test can change the member halfway
    // through a dialog.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      captions.push_back(r.caption);
      return answer;
    });
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
  }
  // The responder captures this fixture and the globals outlive it, so both are put back before
  // the next test starts.
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }
  // The assertion leaves only this helper when the button is missing; the calling test carries on
  // with the failure recorded.
  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }
  // Replaces the field's text by key events, so the dialog sees typing and not a programmatic
  // change. The old text is selected and deleted first, otherwise the new text would be added to
  // it.
  static void Type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  // Lists the visible profile or quick-job entries of a menu as "command39500 Letters". The number
  // is read after the seven letters of "command", and those below 39000, such as the setup entry
  // 33069, are left out. A menu that does not exist gives an empty result, the same as a menu
  // without entries.
  static std::vector<std::string> MenuTexts(MainDialog& d, const char* name) {
    std::vector<std::string> texts;
    auto* menu = d.findChild<QMenu*>(name);
    if (!menu) return texts;
    for (QAction* a : menu->actions())
      if (a->objectName().startsWith("command") && a->objectName().mid(7).toInt() >= 39000 && a->isVisible())
        texts.push_back(a->objectName().toStdString() + " " + a->text().toStdString());
    return texts;
  }
  std::vector<std::string> messages, captions;
  ui::Answer answer = ui::Answer::Ok;
};

// The editor as a person uses it: the checks show their messages in order,
// Save/Exit writes the file and the menu lists the profile.
TEST_F(ProfilesWindow, TheProfileEditorChecksAddsAndSaves) {
  MainDialog d;
  test::ModalAnswers answers;
  // The handler runs while Run(33075) below is still waiting inside the dialog.
  answers.Then([this](QDialog& dialog) {
    auto& p = dynamic_cast<ProfilingSetupDialog&>(dialog);
    Click(p.findChild<QPushButton*>("button1023"));  // no name yet
    Type(p.m_editTitle, "Letters");
    Click(p.findChild<QPushButton*>("button1023"));  // no actions yet
    Type(p.m_editMatch, "a;b");
    Type(p.m_editAction, "x.prs");
    // The match "a;b" is refused for its semicolon. The action field is not typed again, so the
    // next attempt succeeds with the same "x.prs" and only the match replaced.
    Click(p.findChild<QPushButton*>("button1269"));
    Type(p.m_editMatch, "_A4|!_A5");
    Click(p.findChild<QPushButton*>("button1269"));
    Click(p.findChild<QPushButton*>("button1023"));
    EXPECT_EQ(p.m_listProfiles->topLevelItemCount(), 1);
    // Exactly three messages, so the two accepted clicks before this check were silent.
    EXPECT_EQ(messages, (std::vector<std::string>{profiletext::kNoProfileName, profiletext::kNoActions,
                                                   profiletext::kSemicolonInMatch}));
    Click(p.findChild<QPushButton*>("button1061"));
  });
  d.m_Commands.Run(33075);
  EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Profiling Files Setup"}));
  // The number after each key is the profile's row, here 0. Fields left empty are still written,
  // and so is a colour although none was chosen.
  EXPECT_EQ(test::ReadFile(env().Settings() + "profilessetup.ini"),
            "PFS_PROFILETITLE;0;Letters\r\nPFS_JOBSLISTFILE;0;\r\nPFS_FILENAMEMATCH;0;_A4|!_A5\r\n"
            "PFS_ACTION;0;x.prs\r\nPFS_PRINTER;0;\r\nPFS_COLOR;0;11976384\r\n");
  // The first profile has index 0 and therefore gets 39500 + 0.
  EXPECT_EQ(MenuTexts(d, "menuProfiles"), (std::vector<std::string>{"command39500 Letters"}));
}

// Save/Exit with actions but no profile asks first; No keeps the dialog,
// Cancel afterwards writes nothing.
TEST_F(ProfilesWindow, UnaddedActionsAreQuestionedAndCancelWritesNothing) {
  MainDialog d;
  test::ModalAnswers answers;
  answers.Then([this](QDialog& dialog) {
    auto& p = dynamic_cast<ProfilingSetupDialog&>(dialog);
    Type(p.m_editPrinter, "rawq");
    Click(p.findChild<QPushButton*>("button1269"));
    // The answer must be No before Save/Exit is clicked, because the question comes up inside that
    // click.
    answer = ui::Answer::No;
    Click(p.findChild<QPushButton*>("button1061"));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(messages, (std::vector<std::string>{profiletext::kActionsNotAdded}));
    // Something has to close the dialog after the refused exit, or the command that opened it
    // would never return.
    Click(p.findChild<QPushButton*>("button2"));
  });
  d.m_Commands.Run(33075);
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "profilessetup.ini"));
}

TEST_F(ProfilesWindow, ChoosingAProfileLoadsItsListAndLabelsEveryRow) {
  const std::string docs = env().Work() + "/docs/";
  std::filesystem::create_directories(docs);
  test::WriteFile(docs + "a.txt", "a");
  test::WriteFile(docs + "b.txt", "b");
  const std::string job = env().Work() + "/p.job";
  // Four empty lines come before the file names, so b.txt on the fifth line is the list's only
  // row. Lines end in two carriage returns and a line feed.
  test::WriteFile(job, "\r\r\n\r\r\n\r\r\n\r\r\n" + docs + "b.txt\r\r\n");
  ProfilingSetup file;
  // The empty row shifts the others: "Keep" is at index 1 and gets 39501, "Load" 39502 and "Gone"
  // 39503.
  file.SetRows({{"", "", "", "", "", ""},  // a free slot: no entry, its id stays reserved
                {"Keep", "", "", "x.prs", "", std::to_string(0x00FF00)},
                {"Load", job, "", "y.prs", "", "255"},
                {"Gone", env().Work() + "/missing.job", "", "z.prs", "", "1"}});
  ASSERT_EQ(file.SaveProfiles(), 0);
  MainDialog d;
  RebuildProfilesMenu(d);
  EXPECT_EQ(MenuTexts(d, "menuProfiles"),
            (std::vector<std::string>{"command39501 Keep", "command39502 Load", "command39503 Gone"}));
  ColorListCtrl& list = *d.m_pFileList;
  d.m_pFileListServices->InsertItemsIntoList(docs + "a.txt", 1, InsertColumns{});
  ASSERT_EQ(list.GetItemCount(), 1);

  // "Keep" names no list file, so the row already there stays and is merely labelled.
  d.findChild<QAction*>("command39501")->trigger();
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kProfiling), "Keep");
  EXPECT_EQ(d.m_strCurrentProfileTitle, "Keep");

  // The failed load must happen before anything is changed: one message appears, and neither the
  // row nor the current title moves to "Gone".
  d.m_Commands.Run(39503);  // its list cannot be read: the list stays
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(d.m_strCurrentProfileTitle, "Keep");
  ASSERT_EQ(messages.size(), 1u);

  // Loading replaces the list and does not add to it: a.txt is gone and b.txt is the one row,
  // already labelled.
  d.m_Commands.Run(39502);
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), docs + "b.txt");
  EXPECT_EQ(list.GetItemText(0, col::kProfiling), "Load");

  // The columns passed here name no profile; the label of the new row comes from the window's
  // current profile.
  d.m_pFileListServices->InsertItemsIntoList(docs + "a.txt", 1, InsertColumns{});  // added later
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(1, col::kProfiling), "Load");

  // Clears the labels of all rows and also the current title, so rows added later would not pick
  // up "Load" again.
  d.m_Commands.Run(33076);
  EXPECT_EQ(list.GetItemText(0, col::kProfiling), "");
  EXPECT_EQ(list.GetItemText(1, col::kProfiling), "");
  EXPECT_EQ(d.m_strCurrentProfileTitle, "");
}

// The list's pop-up menu offers the same profiles under the same ids as the
// File menu, but its entries label and colour the selected rows only and
// leave the window's current profile alone; "None (Default)" clears them.
TEST_F(ProfilesWindow, ThePopUpsProfilesLabelOnlyTheSelectedRows) {
  ProfilingSetup file;
  file.SetRows({{"", "", "", "", "", ""},
                {"Keep", "", "", "x.prs", "", std::to_string(0x00FF00)},
                {"Red", "", "", "y.prs", "", "255"}});
  ASSERT_EQ(file.SaveProfiles(), 0);
  MainDialog d;
  RebuildProfilesMenu(d);
  QMenu* popup = ListPopupMenu(d);
  ASSERT_NE(popup, nullptr);
  auto* selected = popup->findChild<QMenu*>("menuProfilesSelected");
  ASSERT_NE(selected, nullptr);
  std::vector<std::string> texts;
  // Unlike MenuTexts, this takes visible entries of any number, so that "None (Default)" with its
  // 33079 is seen too.
  for (QAction* a : selected->actions())
    if (a->isVisible()) texts.push_back(a->objectName().toStdString() + " " + a->text().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"command33079 None (Default)", "command39501 Keep", "command39502 Red"}));

  ColorListCtrl& list = *d.m_pFileList;
  const std::string docs = env().Work() + "/docs/";
  std::filesystem::create_directories(docs);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    test::WriteFile(docs + name, name);
    d.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{});
  }
  ASSERT_EQ(list.GetItemCount(), 3);
  // Makes exactly the given rows the selection. An empty list just clears it, which the last step
  // of this test uses.
  auto select = [&](std::initializer_list<int> rows) {
    list.clearSelection();
    for (int row : rows)
      list.selectionModel()->select(list.model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  // Asks for the background a cell is really drawn with, after row formats and palette are
  // combined, and not for a stored value.
  auto back = [&](int row) { return list.Formats().Resolve(row, 2, false, list.Palette()).backColor; };
  auto labels = [&] {
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row) out.push_back(list.GetItemText(row, col::kProfiling));
    return out;
  };
  // Searches one menu's own actions. Both menus hold an action named "command39501", so a search
  // by name through the whole window could return the wrong one.
  auto entry = [](QMenu* menu, const char* name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == name) return a;
    return static_cast<QAction*>(nullptr);
  };

  // Rows 0 and 2 are selected with a gap between them, so labelling a whole range would wrongly
  // reach row 1.
  select({0, 2});
  ASSERT_NE(entry(selected, "command39502"), nullptr);
  entry(selected, "command39502")->trigger();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Red", "", "Red"}));
  EXPECT_EQ(back(0), 255u);
  EXPECT_EQ(back(2), 255u);
  EXPECT_NE(back(1), 255u);
  EXPECT_NE(d.m_strStatusText.find("Setting Profile: Red"), std::string::npos) << d.m_strStatusText;
  // The title stays empty, so rows added after this would not be labelled "Red".
  EXPECT_EQ(d.m_strCurrentProfileTitle, "");
  EXPECT_EQ(list.GetItemText(1, col::kFilename), docs + "b.txt");

  // The File menu's entry of the same id still labels every row and becomes
  // the current profile.
  auto* fileMenu = d.findChild<QMenu*>("menuProfiles");
  ASSERT_NE(fileMenu, nullptr);
  ASSERT_NE(entry(fileMenu, "command39501"), nullptr);
  entry(fileMenu, "command39501")->trigger();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Keep", "Keep", "Keep"}));
  EXPECT_EQ(d.m_strCurrentProfileTitle, "Keep");
  // Run by number, 39502 takes the File menu's way: all rows and the current title change,
  // whatever is selected.
  d.m_Commands.Run(39502);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Red", "Red", "Red"}));
  EXPECT_EQ(d.m_strCurrentProfileTitle, "Red");

  // "None (Default)" of the pop-up clears the selected row only.
  select({1});
  entry(selected, "command33079")->trigger();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Red", "", "Red"}));
  EXPECT_EQ(back(1), rowcolor::kPlain);
  EXPECT_EQ(back(0), 255u);
  // Clearing one row's label is no change of the current profile, so the title still says "Red".
  EXPECT_EQ(d.m_strCurrentProfileTitle, "Red");

  // With nothing selected nothing changes.
  select({});
  entry(selected, "command39501")->trigger();
  // Running 33079 by its number also works on the selection, so with none it leaves the labels
  // alone.
  d.m_Commands.Run(33079);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Red", "", "Red"}));
}

// A profile applied at print time reaches the window's printer settings: the
// rule's printer becomes the default and the row's "Printer Used"; a copies
// question no one can answer under an unattended run is not shown.
TEST_F(ProfilesWindow, ARowsProfileSwitchesTheWindowsPrinter) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(cups.AddRawQueue("rawq2"));
  // The start value matters: only because the default is "rawq" does finding "rawq2" later show
  // that the profile switched it.
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  ProfilingSetup file;
  // The bar separates rules inside each field, and the same position in match, action and printer
  // makes one rule. The first is "_two" with no action and printer "rawq2"; the second is "_ask"
  // with "n.papercopies" and no printer.
  file.SetRows({{"P", "", "_two" + kBar + "_ask", "" + kBar + "n.papercopies", "rawq2" + kBar + "", "0"}});
  ASSERT_EQ(file.SaveProfiles(), 0);
  MainDialog d;
  ColorListCtrl& list = *d.m_pFileList;
  list.setColumnCount(col::kColumnCount);
  list.InsertItem(0, "Yes");
  // The path contains "_two", so the first rule applies. The result tells whether some rule
  // matched: "/d/none.pdf" below fits neither and gives false.
  EXPECT_TRUE(ApplyRowProfile(d, "P", "/d/x_two.pdf", "rawq", 0, nullptr));
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "rawq2");
  EXPECT_EQ(list.GetItemText(0, col::kPrinterUsed), "rawq2");
  EXPECT_FALSE(ApplyRowProfile(d, "P", "/d/none.pdf", "rawq2", 0, nullptr));

  ui::SetSilent(true);  // unattended: nothing may wait for a person
  test::ModalAnswers answers;
  // The rule still counts as matched although its question is left out.
  EXPECT_TRUE(ApplyRowProfile(d, "P", "/d/x_ask.pdf", "rawq2", 0, nullptr));
  // Lets the event loop run, so that a dialog opened with a delay would have appeared before
  // Seen() is checked.
  QTest::qWait(30);
  ui::SetSilent(false);
  EXPECT_TRUE(answers.Seen().empty());
}

TEST_F(ProfilesWindow, TheQuickJobEditorFeedsBothMenus) {
  MainDialog d;
  test::ModalAnswers answers;
  answers.Then([this](QDialog& dialog) {
    auto& q = dynamic_cast<QuickJobsSetupDialog&>(dialog);
    Click(q.findChild<QPushButton*>("button1023"));
    // The click without a title adds no job, which the count of two at the end confirms.
    EXPECT_EQ(messages, (std::vector<std::string>{profiletext::kNoJobTitle}));
    Type(q.m_editTitle, "Daily");
    Type(q.m_editJobFile, "/srv/daily.job");
    Click(q.findChild<QPushButton*>("button1023"));
    Type(q.m_editTitle, "Tray too");
    // Set after the first job was added, so it applies to the second alone and gives the two menus
    // different contents.
    q.m_checkAddMenu->setChecked(true);
    Click(q.findChild<QPushButton*>("button1023"));
    EXPECT_EQ(q.m_list->topLevelItemCount(), 2);
    Click(q.findChild<QPushButton*>("button1061"));
  });
  d.m_Commands.Run(33069);
  EXPECT_EQ(MenuTexts(d, "menuQuickJobs"),
            (std::vector<std::string>{"command39000 Daily", "command39001 Tray too"}));
  // The tray entry keeps the number of its row: 39001, although it is the first one shown there.
  EXPECT_EQ(MenuTexts(d, "menuTrayQuickJobs"), (std::vector<std::string>{"command39001 Tray too"}));
  // The line reads as key, row and value: row 1 has the tray option set to 1.
  EXPECT_NE(test::ReadFile(env().Settings() + "quickjobsetup.ini").find("QJS_ADDMENU;1;1\r\n"), std::string::npos);
}

// The tray menu takes the quick jobs' texts when the icon is made and is put
// together from them at every right click, "&Restore" in bold; a double
// click does what "&Restore" does; workers do none of it.
TEST_F(ProfilesWindow, TheTrayMenuComesFromTheTextsTakenWithTheIcon) {
  MainDialog d;
  auto job = [](const char* title, const char* addMenu) {
    QuickJob j;
    j.title = title;
    j.jobsListFile = "/srv/x.job";
    j.addMenu = addMenu;
    return j;
  };
  // Four rows cover the cases: not wanted in the tray, wanted, wanted but without a title, and
  // wanted again.
  WindowQuickJobs(d).SetRows({job("Daily", "0"), job("Tray one", "1"), job("", "1"), job("Tray three", "1")});
  RecordTrayMenuTexts(d);
  // Rows left out keep an empty place. Without it "Tray three" would move from index 3 to 1 and
  // its command would start another job.
  EXPECT_EQ(d.m_TrayMenuTexts, (std::vector<std::string>{"", "Tray one", "", "Tray three"}));
  // A later change of the quick jobs reaches the tray menu only with a new icon.
  WindowQuickJobs(d).SetRows({job("Other", "1")});
  RebuildQuickJobsMenu(d);
  // The submenu shows "Other" at this point, so finding the old texts after ShowTrayMenu proves
  // that it was filled again from the recorded ones.
  ASSERT_EQ(MenuTexts(d, "menuTrayQuickJobs"), (std::vector<std::string>{"command39000 Other"}));
  QMenu* tray = TrayMenu(d);
  ASSERT_NE(tray, nullptr);
  // The second round shows that building the menu again does not pile up entries.
  for (int click = 0; click < 2; ++click) {
    ShowTrayMenu(d);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(MenuTexts(d, "menuTrayQuickJobs"),
              (std::vector<std::string>{"command39001 Tray one", "command39003 Tray three"}));
    auto* sub = d.findChild<QMenu*>("menuTrayQuickJobs");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->actions().front()->objectName(), "command33069");  // "Quick Jobs Setup..." first
    ASSERT_NE(tray->defaultAction(), nullptr);
    EXPECT_EQ(tray->defaultAction()->objectName(), "command32804");
    EXPECT_EQ(tray->defaultAction()->text(), "&Restore");
    EXPECT_EQ(tray->actions().front(), tray->defaultAction());
    // Hidden again so that the visibility check of the next round, and the worker check at the
    // end, start from a closed menu.
    tray->hide();
  }

  // A double click restores as "&Restore" does.
  d.m_bHideToTray = 1;
  d.hide();
  TrayDoubleClick(d);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.m_bHideToTray, 0);

  g_MonitorWorkerMode = 1;
  // Emptied first; otherwise the texts recorded earlier would still be there and the check could
  // not tell whether a worker records any.
  d.m_TrayMenuTexts.clear();
  RecordTrayMenuTexts(d);
  EXPECT_TRUE(d.m_TrayMenuTexts.empty());
  ShowTrayMenu(d);
  EXPECT_FALSE(tray->isVisible());
  // Back to normal mode before the window is destroyed at the end of the test.
  g_MonitorWorkerMode = 0;
}

// The limit is in bytes. Texts of up to 63 pass unchanged, and a character that would be split at
// the limit is dropped whole.
TEST(TrayTip, KeepsAtMostSixtyThreeCharactersAndNeverHalfACharacter) {
  const std::string sixtyThree(63, 'a');
  EXPECT_EQ(TrayTip("Tarnwick Rovadididi"), "Tarnwick Rovadididi");
  EXPECT_EQ(TrayTip(sixtyThree), sixtyThree);
  EXPECT_EQ(TrayTip(sixtyThree + "b"), sixtyThree);
  // "\xC3\xA9" (e acute) across the 63rd byte is left out whole.
  const std::string accented = std::string(62, 'a') + "\xC3\xA9";
  // 62 letters and a two-byte character make 64 bytes. Cutting at 63 would leave the first byte of
  // the character alone, so the result ends at 62.
  EXPECT_EQ(TrayTip(accented), std::string(62, 'a'));
  // Recorded texts are capped as well: of 150 titles 100 become entries.
  EXPECT_EQ(TrayMenuEntries(std::vector<std::string>(150, "x")).size(), 100u);
}

TEST_F(ProfilesWindow, QuickJobMailBody) {
  std::tm tm{};
  // Years count from 1900 and months from 0, so 126 and 11 are December 2026, "12/07/26" in the
  // mail.
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 7;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 3;
  // Lets mktime decide about daylight saving. The time is built as local time, so the expected
  // hour holds in whatever zone the test runs.
  tm.tm_isdst = -1;
  EXPECT_EQ(QuickJobMailBody("T", "/j.job", "rawq", 3, std::mktime(&tm)),
            "Date/Time: 12/07/26 09:05:03\r\nStatus: Quick Job: T Finished\r\nJob Filename: /j.job\r\n"
            "Printer Name: rawq\r\nItems in list: 3\r\n");
  EXPECT_EQ(QuickJobMailSubject("T"), "Tarnwick Pro - Quick Job: T");
}

// A quick job that loads only: COPIESPROMPT is back at once and the rows stay.
TEST_F(ProfilesWindow, AQuickJobWithoutAutoPrintOnlyLoads) {
  const std::string doc = env().Work() + "/only.txt";
  test::WriteFile(doc, "x");
  QuickJobsSetup file;
  // The first row has a readable file but no title, and the missing title alone makes it a free
  // slot. The second differs in having a title and no automatic printing.
  file.SetRows({{"", doc, "0", "1", "0", "0", ""}, {"Load", doc, "0", "0", "1", "0", ""}});
  ASSERT_EQ(file.SaveQuickJobs(), 0);
  MainDialog d;
  d.m_Commands.Run(39000);  // a free slot runs nothing
  EXPECT_EQ(d.m_pFileList->GetItemCount(), 0);
  d.m_Commands.Run(39001);
  // The source is a single document and not a job file, and it becomes one row.
  EXPECT_EQ(d.m_pFileList->GetItemCount(), 1);
  EXPECT_EQ(d.m_GeneralSetup.copiesPrompt, 0);
}

// ---- print-time helpers

TEST(PrintTimeHelpers, SpoolerExemptionByType) {
  // Thirty types, T0 to T29, more than the 25 that count: T24 is the 25th and the last to be
  // found.
  std::string many = "0|1|";
  for (int i = 0; i < 30; ++i) many += "T" + std::to_string(i) + "|";
  struct Case {
    int on;
    std::string list;
    std::string type;
    bool exempt;
  };
  // Each case gives the switch, the stored list, a type and the expected result. The second field
  // of the list chooses between exempting only the listed types (1) and all of them (0); with the
  // switch at 0 the list is not considered.
  const std::vector<Case> cases = {
      {0, "0|1|PDF|", "PDF", false},
      {1, "", "PDF", true},           // shorter than 6: every type
      {1, "0|0|PDF|", "DOC", true},   // not "only listed": every type
      {1, "0|1|PDF|", "PDF", true},
      {1, "0|1|PDF|", "pdf", false},  // case counts
      {1, "0|1|PDF|", "DOC", false},
      {1, "0|1|xx", "DOC", false},    // only listed, and none listed
      {1, "0|1||PDF||DOC|", "DOC", true},  // empty fields take no place
      {1, many, "T24", true},         // the first 25 listed types count
      {1, many, "T25", false},
  };
  for (const Case& c : cases) {
    GeneralSetup g;
    g.dontCheckSpoolerForPrint = c.on;
    g.dontCheckTypesList = c.list;
    EXPECT_EQ(DontCheckSpoolerFor(g, c.type), c.exempt) << c.list << " " << c.type;
  }
}

TEST_F(ProfilesWindow, ErrorMailTextFromItsFile) {
  const std::string folder = env().Settings();
  // Without a file the text is just the two line breaks that also stand before the file's lines.
  EXPECT_EQ(ErrorMessageText(folder), "\r\n\r\n");
  // Both kinds of line end, and a last line without one, must come out as the same text with a
  // carriage return and line feed after each line.
  for (const std::string& bytes : {std::string("one\r\ntwo\r\n"), std::string("one\ntwo\n"), std::string("one\r\ntwo")}) {
    test::WriteFile(folder + "msgerrorprint.txt", bytes);
    EXPECT_EQ(ErrorMessageText(folder), "\r\n\r\none\r\ntwo\r\n") << bytes;
  }
}

TEST_F(ProfilesWindow, ReprintSelectedReadiesOnlyTheHighlightedRows) {
  MainDialog d;
  ColorListCtrl& list = *d.m_pFileList;
  list.setColumnCount(col::kColumnCount);
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, "Yes");
    list.SetItemText(i, col::kFilename, env().Work() + "/f" + std::to_string(i) + ".txt");
    // All rows start as "Yes" and "Done", so both resetting a row and leaving it alone can be
    // seen.
    list.SetItemText(i, col::kStatus, "Done");
  }
  list.clearSelection();
  d.m_Commands.Run(33068);  // nothing highlighted: nothing changes
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  // The highlighted row is not the same as the "Yes" of the selected column; the command turns the
  // one into the other.
  list.selectRow(1);
  d.m_Commands.Run(33068);
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "No");
  EXPECT_EQ(list.GetItemText(1, col::kSelected), "Yes");
  EXPECT_EQ(list.GetItemText(1, col::kStatus), "Ready.");
  EXPECT_EQ(list.GetItemText(2, col::kSelected), "No");
  // A row that was not highlighted is taken out of printing but keeps its old status.
  EXPECT_EQ(list.GetItemText(2, col::kStatus), "Done");
}

// ---- a quick job printed end to end

class QuickJobRun : public ProfilesWindow {
 protected:
  // The base part goes first because it removes all services before installing its own. The queue
  // must exist before it can become the default. If an assertion fails here, the test body is not
  // run.
  void SetUp() override {
    ProfilesWindow::SetUp();
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    InstallPrintEngineServices();
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Built with the fixture and started only in SetUp; it is destroyed after the base TearDown has
  // removed the services that use it.
  test::PrivateCups cups{env()};
};

// Hostile names print once each, as themselves, in both modes: rows of a job
// file, and (a name with a line break cannot be a job file's row) a folder
// as the list source. The copies question comes back for this run only, the
// mail tells the row count, and the list is empty afterwards.
TEST_F(QuickJobRun, AQuickJobPrintsItsListMailsAndClearsIt) {
  // Started before the mail setup is written, because the setup needs the address the server is
  // listening on.
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup mail;
  mail.smtpServer = smtp.HostText();
  mail.userName = "smtpuser";
  mail.password = "secret";
  mail.fromAddress = "tarnwick@example.com";
  ASSERT_TRUE(monitor::SaveEmailSetupIni(mail));

  const std::string docs = env().Work() + "/docs/";
  const std::string folder = env().Work() + "/folder \"$(x)\"/";
  std::filesystem::create_directories(docs);
  std::filesystem::create_directories(folder);
  // If a name passed through a shell, the first would create a file "pwned"; a leading dash could
  // be read as an option and a backslash as an escape.
  const std::vector<std::string> names = {"q \"x\" $(touch pwned).ps", "-back\\slash.txt"};
  std::string rows;
  // Compared without regard to order, while a document printed twice or not at all still shows.
  std::multiset<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string bytes = "document " + std::to_string(i) + "\n";
    test::WriteFile(docs + names[i], bytes);
    rows += docs + names[i] + "\r\r\n";
    expected.insert(bytes);
  }
  test::WriteFile(folder + "new\nline `id`.txt", "in a folder\n");
  const std::string job = env().Work() + "/quick.job";
  test::WriteFile(job, "\r\r\n\r\r\n\r\r\n\r\r\n" + rows);
  QuickJobsSetup file;
  // The free slot puts the jobs at 39001 and 39002. The second takes a folder as its source, has
  // no mail address and asks for no copies.
  file.SetRows({{"", "", "0", "0", "0", "0", ""},
                {"Print it", job, "1", "1", "1", "1", "ops@example.com"},
                {"Folder", folder, "0", "1", "0", "0", ""}});
  ASSERT_EQ(file.SaveQuickJobs(), 0);

  for (int single : {0, 1}) {
    SCOPED_TRACE(single ? "single process" : "print workers");
    MainDialog d;
    d.m_GeneralSetup.LoadGeneralSetup();
    // Set after LoadGeneralSetup, which would otherwise replace these values with the stored ones.
    d.m_GeneralSetup.multiThreadingDisabled = single;
    d.m_GeneralSetup.copiesPrompt = 0;
    d.m_GeneralSetup.printCopies = 1;
    RebuildQuickJobsMenu(d);
    test::ModalAnswers answers;
    // Casting to a reference throws if some other dialog opens, so an unexpected question cannot
    // be confirmed by mistake.
    answers.Then([](QDialog& dialog) {
      auto& prompt = dynamic_cast<CopiesPrompt&>(dialog);
      QTest::mouseClick(prompt.findChild<QPushButton*>("button1061"), Qt::LeftButton);
    });
    // Both servers keep what they received in the first round, so each round compares against the
    // counts taken here.
    std::size_t before = cups.Listener().Jobs().size();
    const std::size_t mailsBefore = smtp.Messages().size();
    d.findChild<QAction*>("command39001")->trigger();
    EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Copies to print"}));
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + names.size()));
    std::vector<std::string> jobs = cups.Listener().Jobs();
    // Looks only at the jobs that arrived after the count above.
    EXPECT_EQ(std::multiset<std::string>(jobs.begin() + static_cast<long>(before), jobs.end()), expected);
    // The question was asked although the setting is 0, so the job turned it on for its run and
    // put it back.
    EXPECT_EQ(d.m_GeneralSetup.copiesPrompt, 0);
    EXPECT_EQ(d.m_pFileList->GetItemCount(), 0);
    auto mails = smtp.Messages();
    ASSERT_EQ(mails.size(), mailsBefore + 1);
    const std::string& m = mails.back().data;
    EXPECT_NE(m.find("Subject: Tarnwick Pro - Quick Job: Print it"), std::string::npos) << m;
    // The mail says 2 although the list is already empty here, so the rows were counted before it
    // was cleared.
    EXPECT_NE(m.find("Status: Quick Job: Print it Finished\r\nJob Filename: " + job + "\r\nPrinter Name: rawq\r\n"
                     "Items in list: 2\r\n"),
              std::string::npos)
        << m;

    before = cups.Listener().Jobs().size();
    // The name with a line break is found through the folder, since in a job file it would be read
    // as two rows.
    d.m_Commands.Run(39002);
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 1));
    EXPECT_EQ(cups.Listener().Jobs().back(), "in a folder\n");
    EXPECT_EQ(smtp.Messages().size(), mailsBefore + 1);  // this job sends none
  }
  // Leaves time for log lines that are still being written after their jobs have arrived.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string log = test::ReadFile(env().Settings() + "print.log");
  // Twice in all is once for each mode; a document logged more than once in a round would give a
  // higher number.
  for (const std::string& n : names) EXPECT_EQ(Count(log, docs + n), 2) << n;
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/pwned"));
  EXPECT_FALSE(std::filesystem::exists(docs + "pwned"));
}

// Save and Load Printer Settings: a saved file loads back and names its
// printer; a damaged one is refused in a box and changes no printer.
TEST_F(QuickJobRun, PrinterSettingsFilesSaveAndLoadAndADamagedOneIsRefused) {
  // A second queue gives the load something to change: with one printer, a refused file and a
  // loaded one would look alike.
  ASSERT_TRUE(cups.AddRawQueue("rawq2"));
  MainDialog d;
  // Takes over the system's default printer, so the file saved next names "rawq".
  d.m_pPrinterServices->CopyDefaultMfcPrinter2();
  ASSERT_EQ(d.m_pPrinterServices->GetPrinterName(), "rawq");
  const std::string good = env().Work() + "/a.prs", bad = env().Work() + "/bad.prs";
  // The path is captured by value because the handler runs later, when the dialog opens.
  auto choose = [](const std::string& path) {
    return [path](QDialog& dialog) {
      auto& f = dynamic_cast<QFileDialog&>(dialog);
      f.selectFile(QString::fromStdString(path));
      // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual,
      // so the file dialog's own version still runs.
      static_cast<QDialog&>(f).accept();  // as the Open or Save button does
    };
  };
  test::ModalAnswers answers;
  answers.Then(choose(good));
  d.m_Commands.Run(32809);
  ASSERT_TRUE(std::filesystem::exists(good));
  // Keeps the first 40 bytes, so the file begins correctly and breaks off in the middle.
  test::WriteFile(bad, test::ReadFile(good).substr(0, 40));
  // Moves the default away from the saved printer. A refused file must leave "rawq2", and the good
  // one must bring "rawq" back.
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq2"));

  answers.Then(choose(bad));
  d.m_Commands.Run(32810);
  EXPECT_EQ(captions, (std::vector<std::string>{"Set Prs File Error"}));
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "rawq2");

  answers.Then(choose(good));
  d.m_Commands.Run(32810);
  // Still the one box from the damaged file, so the good one loaded without a message.
  EXPECT_EQ(captions.size(), 1u);
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "rawq");
  EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Save Printer Settings File", "Open Prs File", "Open Prs File"}));
}

// A row that names a profile prints on the printer of the rule its path
// matches, in both modes; a row whose path no rule matches prints where it
// would have.
TEST_F(QuickJobRun, ARowsProfileChoosesItsPrinterInThePass) {
  ASSERT_TRUE(cups.AddRawQueue("rawq2"));
  ProfilingSetup file;
  // One rule: a path containing "_b" goes to "rawq2". Both rows name this profile, but a.txt does
  // not match it.
  file.SetRows({{"P", "", "_b", "", "rawq2", "0"}});
  ASSERT_EQ(file.SaveProfiles(), 0);
  const std::string docs = env().Work() + "/docs/";
  std::filesystem::create_directories(docs);
  test::WriteFile(docs + "a.txt", "plain a\n");
  test::WriteFile(docs + "-x_b $(y).txt", "profiled b\n");
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "single process" : "print workers");
    // Set again in each round, because applying the profile can leave "rawq2" as the default and
    // a.txt would then follow it.
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    // Removed so that the searches below find lines of this round and not of the one before.
    std::filesystem::remove(env().Settings() + "print.log");
    MainDialog d;
    d.m_GeneralSetup.LoadGeneralSetup();
    d.m_GeneralSetup.multiThreadingDisabled = single;
    d.m_pPrinterServices->CopyDefaultMfcPrinter2();
    InsertColumns profiled;
    profiled.profiling = "P";
    for (const char* name : {"a.txt", "-x_b $(y).txt"})
      ASSERT_GE(d.m_pFileListServices->InsertItemsIntoList(docs + name, 1, profiled), 0);
    const std::size_t before = cups.Listener().Jobs().size();
    d.m_pPrintEngineServices->ManualPrint();
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 2));
    EXPECT_EQ(d.m_pFileList->GetItemText(1, col::kPrinterUsed), "rawq2");
    // The jobs can reach the queue before their log lines are written, so the log is read a little
    // later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string log = test::ReadFile(env().Settings() + "print.log");
    const std::size_t a = log.find(docs + "a.txt"), b = log.find(docs + "-x_b $(y).txt");
    ASSERT_NE(a, std::string::npos) << log;
    ASSERT_NE(b, std::string::npos) << log;
    // Cut from the path to the end of its line, so that a "rawq2" in one document's line is not
    // taken for the other's.
    const std::string lineA = log.substr(a, log.find('\n', a) - a), lineB = log.substr(b, log.find('\n', b) - b);
    EXPECT_NE(lineB.find("rawq2"), std::string::npos) << lineB;
    EXPECT_EQ(lineA.find("rawq2"), std::string::npos) << lineA;
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/y"));
}

}  // namespace
