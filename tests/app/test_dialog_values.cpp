// Values typed into the dialogs of the assembled window, by field class: a
// text that its settings file keeps in a "KEY;value" line, a text of a list
// parted at "|", a cell of a replication file, a title, a number. Each value
// its file cannot keep is refused naming its field and the dialog stays open
// on it; a value it can keep is written and reads back whole. And the keys:
// Escape saves nothing, Enter runs the checks of the accepting button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filelist/dialogs/list_edit_dialogs.h"
#include "filelist/dialogs/list_tool_dialogs.h"
#include "app/shell/main_dialog.h"
#include "filelist/dialogs/profile_dialogs.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/aob_file.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "printers/load_balancing.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;

namespace {

class DialogValues : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return r.buttons == ui::Buttons::Ok ? ui::Answer::Ok : ui::Answer::No;
    });
    Services() = ShellServices{};
    InstallProgramServices();
  }
  void TearDown() override {
    window.reset();
    Services() = ShellServices{};
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }
  void Open() {
    window = std::make_unique<MainDialog>();
    ASSERT_EQ(window->OnInitDialog(), 1);
    window->Timers().KillAllTimers();
    window->show();
  }
  ColorListCtrl& List() { return *window->m_pFileList; }
  std::string Row(const std::string& name) {
    const std::string path = env().Path("in/" + name);
    test::WriteFile(path, "%PDF-1.4\n");
    window->m_pFileListServices->InsertItemsIntoList(path, 1, {});
    return path;
  }
  std::string Settings(const std::string& name) { return test::ReadFile(g_SettingsPath + name); }
  static void Type(QDialog& d, const char* edit, const std::string& text) {
    auto* e = d.findChild<QLineEdit*>(edit);
    ASSERT_NE(e, nullptr) << edit;
    e->setText(QString::fromStdString(text));
  }
  static void Click(QDialog& d, const char* button) {
    auto* b = d.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }

  std::unique_ptr<MainDialog> window;
  std::vector<std::string> messages;
};

// One typed value and what the dialog must make of it.
struct Typed {
  std::string text;
  std::string refusal;  // "" when the value is kept; else a piece of the message
};

TEST_F(DialogValues, MoveToFolderKeepsWhatGeneralSetupCanHoldAndRefusesTheRest) {
  Open();
  Row("a.pdf");
  const std::vector<Typed> cases = {
      {"/out/a;b", "\"Path to move to\" can't hold a \";\""},
      {"/out/a\nb", "\"Path to move to\" must be a single line"},
      {"/out/a|b", ""},
      {"", ""},
      {"/out/plain folder", ""},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    List().selectRow(0);
    messages.clear();
    test::ModalAnswers answers;
    bool stayedOpen = false;
    answers.Then([&](QDialog& d) {
      Type(d, "edit1106", c.text);
      Click(d, "button1022");
      stayedOpen = d.isVisible();
      if (stayedOpen) d.reject();
    });
    window->m_Commands.Run(32890);
    if (c.refusal.empty()) {
      EXPECT_FALSE(stayedOpen);
      EXPECT_EQ(List().GetItemText(0, col::kMoveTo), c.text);
      // general_setup.ini gives the value back whole at the next start.
      GeneralSetup read;
      read.LoadGeneralSetup();
      EXPECT_EQ(read.moveToDlg, c.text);
    } else {
      EXPECT_TRUE(stayedOpen);
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages.front().find(c.refusal), std::string::npos) << messages.front();
      EXPECT_NE(List().GetItemText(0, col::kMoveTo), c.text);
    }
  }
}

TEST_F(DialogValues, LoadBalancingRefusesTextsItsListsCannotKeepAndNumbersThatAreNone) {
  Open();
  Row("a.pdf");
  struct Case {
    const char* edit;  // row 2's printer 1131, limit 1132, settings file 1143
    Typed typed;
  };
  const std::vector<Case> cases = {
      {"edit1131", {"Printer;B", "\"Printer 2\" can't hold a \";\""}},
      {"edit1131", {"Printer|B", "\"Printer 2\" can't hold a \"|\""}},
      {"edit1131", {"Printer\nB", "\"Printer 2\" must be a single line"}},
      {"edit1131", {"", "Printer 2 not set"}},
      {"edit1143", {"/p/x;y.prs", "\"Printer settings file 2\" can't hold a \";\""}},
      {"edit1143", {"/p/x|y.prs", "\"Printer settings file 2\" can't hold a \"|\""}},
      {"edit1132", {"two", "Please enter an integer."}},
      {"edit1132", {"", "Please enter an integer."}},
      {"edit1131", {"Printer B", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed.text);
    List().selectRow(0);
    List().SetItemText(0, col::kBalancedPrinters, "");
    messages.clear();
    test::ModalAnswers answers;
    bool stayedOpen = false;
    answers.Then([&](QDialog& d) {
      Type(d, "edit1128", "Printer A");
      Type(d, "edit1131", "Printer B");
      Type(d, "edit1129", "5");
      Type(d, "edit1132", "0");
      Type(d, "edit1143", "");
      Type(d, c.edit, c.typed.text);
      QTest::keyClick(d.findChild<QLineEdit*>(c.edit), Qt::Key_Return);  // Enter: Save/Exit and its checks
      stayedOpen = d.isVisible();
      if (stayedOpen) QTest::keyClick(&d, Qt::Key_Escape);
    });
    window->m_Commands.Run(32999);
    EXPECT_EQ(answers.Unexpected(), 0);
    const std::string cell = List().GetItemText(0, col::kBalancedPrinters);
    if (c.typed.refusal.empty()) {
      EXPECT_FALSE(stayedOpen);
      LoadBalancingSetup read;
      FromBalancedPrintersString(cell, read);
      EXPECT_EQ(read.slots[0].printer, "Printer A");
      EXPECT_EQ(read.slots[1].printer, c.typed.text);
      EXPECT_EQ(read.slots[0].queueLimit, 5);
    } else {
      EXPECT_TRUE(stayedOpen);
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages.front().find(c.typed.refusal), std::string::npos) << messages.front();
      EXPECT_EQ(cell, "") << "Escape applies nothing";
    }
  }
}

TEST_F(DialogValues, EscapeInLoadBalancingSavesNothingAndPutsTheRecordBack) {
  Open();
  Row("a.pdf");
  List().selectRow(0);
  test::ModalAnswers answers;
  answers.Then([&](QDialog& d) {
    Type(d, "edit1128", "Typed A");
    // The round-robin box takes the fields into the record at once.
    d.findChild<QCheckBox*>("check1197")->click();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  window->m_Commands.Run(32999);
  EXPECT_FALSE(fs::exists(g_SettingsPath + "balancedprinters.ini"));
  EXPECT_EQ(List().GetItemText(0, col::kBalancedPrinters), "");
  EXPECT_NE(window->m_LoadBalancingSetup.slots[0].printer, "Typed A");
  EXPECT_EQ(window->m_LoadBalancingSetup.roundRobin, 0);
}

TEST_F(DialogValues, AReplicationFileRefusesCellsItCannotGiveBackNamingRowAndColumn) {
  Open();
  struct Case {
    int column;
    Typed typed;
  };
  const std::vector<Case> cases = {
      {col::kMoveTo, {"/out;b", "Row 2, column \"Move To Directory After Printed\" holds a \";\""}},
      {col::kFilename, {"/in/x;y.pdf", "Row 2, column \"Filename\" holds a \";\""}},
      {col::kAddonParameters, {"a\nb", "Row 2, column \"Addon Parameters\" holds a line break"}},
      {col::kAddonParameters, {"INT;2-3", ""}},
      {col::kMoveTo, {"/out|b", ""}},
      {col::kMoveTo, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.text);
    List().DeleteAllItems();
    Row("plain.pdf");
    Row("bar|name.pdf");
    List().SetItemText(1, c.column, c.typed.text);
    const std::string target = env().Path("out.repl");
    fs::remove(target);
    messages.clear();
    test::ModalAnswers answers;
    answers.Then([&](QDialog& d) {
      auto* options = dynamic_cast<ReplicationOptions*>(&d);
      ASSERT_NE(options, nullptr);
      options->chooseSaveFile = [&](QWidget*) { return target; };
      options->OnSaveSettingsAs();
    });
    window->m_Commands.Run(32894);
    ASSERT_FALSE(messages.empty());
    if (c.typed.refusal.empty()) {
      EXPECT_EQ(messages.back(), target);
      // The second row comes back cell by cell.
      std::string bytes = test::ReadFile(target);
      const std::string second = bytes.substr(bytes.find("\r\r\n") + 3);
      const std::vector<std::string> cells = SplitAobRow(second.substr(0, second.find("\r\r\n")));
      ASSERT_GT(cells.size(), static_cast<size_t>(c.column));
      EXPECT_EQ(cells[c.column], c.typed.text);
      EXPECT_EQ(cells[col::kFilename], List().GetItemText(1, col::kFilename));
    } else {
      EXPECT_NE(messages.back().find(c.typed.refusal), std::string::npos) << messages.back();
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

TEST_F(DialogValues, AProfileTitleThatTheFileCannotKeepIsRefusedAndTheProfileStays) {
  test::WriteFile(env().Root() + "/config/TarnwickRovadididi/profilessetup.ini",
                  "PFS_PROFILETITLE;0;Weekend\r\nPFS_FILENAMEMATCH;0;*.pdf\r\nPFS_ACTION;0;print\r\n"
                  "PFS_PRINTER;0;Office\r\nPFS_COLOR;0;16777215\r\n");
  Open();
  const std::vector<Typed> cases = {
      {"", "Please enter a profile name"},
      {"Week;end", "profile name"},
      {"Week\nend", "profile name"},
      {"Weekend job", ""},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    messages.clear();
    test::ModalAnswers answers;
    answers.Then([&](QDialog& d) {
      auto* dialog = dynamic_cast<ProfilingSetupDialog*>(&d);
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(dialog->m_listProfiles->topLevelItemCount(), 1);
      dialog->m_listProfiles->setCurrentItem(dialog->m_listProfiles->topLevelItem(0));
      dialog->m_editTitle->setText(QString::fromStdString(c.text));
      dialog->Update(dialog->m_listProfiles);
      dialog->OnSaveExit();
    });
    window->m_Commands.Run(33075);
    const std::string file = Settings("profilessetup.ini");
    if (c.refusal.empty()) {
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_NE(file.find("PFS_PROFILETITLE;0;" + c.text), std::string::npos) << file;
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages.front().find(c.refusal), std::string::npos) << messages.front();
      EXPECT_NE(file.find("PFS_PROFILETITLE;0;Weekend\r\n"), std::string::npos) << file;
    }
  }
}

TEST_F(DialogValues, ThePageRangeTakesWholeNumbersOnlyStartsAtOneAndReachesRowsConvertedToPdf) {
  Open();
  Row("a.pdf");
  const std::string txt = env().Path("in/notes.txt");
  test::WriteFile(txt, "text\n");
  window->m_pFileListServices->InsertItemsIntoList(txt, 1, {});
  window->m_ConversionOptions.TXT = 1;
  List().selectAll();
  const std::vector<Typed> cases = {
      {"three", "Please enter an integer."}, {"", "Please enter an integer."}, {"2;3", "Please enter an integer."},
      {"3", ""},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    List().SetItemText(0, col::kAddonParameters, "");
    List().SetItemText(1, col::kAddonParameters, "");
    messages.clear();
    test::ModalAnswers answers;
    std::string shownStart;
    bool stayedOpen = false;
    answers.Then([&](QDialog& d) {
      shownStart = d.findChild<QLineEdit*>("editPageStart")->text().toStdString();
      Type(d, "editPageStart", c.text);
      Type(d, "editPageEnd", "9");
      Click(d, "button1022");
      stayedOpen = d.isVisible();
      if (stayedOpen) d.reject();
    });
    window->m_Commands.Run(33095);
    if (c.text == "three") EXPECT_EQ(shownStart, "1") << "a row without a range starts at page 1";
    if (c.refusal.empty()) {
      EXPECT_FALSE(stayedOpen);
      EXPECT_EQ(List().GetItemText(0, col::kAddonParameters), "INT;3-9");
      EXPECT_EQ(List().GetItemText(1, col::kAddonParameters), "INT;3-9") << "text rows are printed as PDF";
    } else {
      EXPECT_TRUE(stayedOpen);
      EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
      EXPECT_EQ(List().GetItemText(0, col::kAddonParameters), "");
    }
  }
  // Without the text conversion the text row keeps its parameters; the
  // dialog shows the range it took last.
  window->m_ConversionOptions.TXT = 0;
  List().SetItemText(1, col::kAddonParameters, "");
  test::ModalAnswers answers;
  answers.Then([&](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("editPageStart")->text(), "3");
    Click(d, "button1022");
  });
  window->m_Commands.Run(33095);
  EXPECT_EQ(List().GetItemText(1, col::kAddonParameters), "");
}

TEST_F(DialogValues, EscapeInStartupOptionsSavesNothing) {
  Open();
  window->m_GeneralSetup.noSplash = 0;
  window->m_GeneralSetup.clearPrintLog = 0;
  window->m_GeneralSetup.SaveGeneralSetup();
  const std::string before = Settings("general_setup.ini");
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    // The splash box takes every value into the dialog at once.
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->click();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  window->m_Commands.Run(32822);
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Startup Options"});
  EXPECT_EQ(Settings("general_setup.ini"), before);
  EXPECT_EQ(window->m_GeneralSetup.noSplash, 0);
  EXPECT_EQ(window->m_GeneralSetup.clearPrintLog, 0);
  // "&Save && Close" saves.
  answers.Then([](QDialog& d) {
    d.findChildren<QCheckBox*>().front()->click();
    Click(d, "button1001");
  });
  window->m_Commands.Run(32822);
  EXPECT_EQ(window->m_GeneralSetup.noSplash, 1);
  EXPECT_NE(Settings("general_setup.ini"), before);
}

TEST_F(DialogValues, EnterInLogFileOptionsSavesAndNeverRunsTheCleanUp) {
  Open();
  // A print.log line for a file that is gone: the clean-up would remove it.
  const std::string line = std::string("2026-01-01 10:00:00").append(13, ' ') + "/nowhere/gone.pdf" +
                           std::string(60, ' ') + "\r\n";
  test::WriteFile(g_SettingsPath + "print.log", line);
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    QCheckBox* clearMissing = nullptr;
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
      if (box->text().startsWith("Clear from log files")) clearMissing = box;
    ASSERT_NE(clearMissing, nullptr);
    clearMissing->setChecked(true);
    // Enter on "Run NOW!" is still "&Save && Close".
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "Run NOW!") QTest::keyClick(b, Qt::Key_Return);
  });
  window->m_Commands.Run(33019);
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_EQ(test::ReadFile(g_SettingsPath + "print.log"), line) << "the clean-up ran";
  EXPECT_TRUE(window->m_LogFileOptions.clearMissing);
  EXPECT_TRUE(fs::exists(g_SettingsPath + "log_setup.ini"));
  // "Run NOW!" itself does clean up.
  answers.Then([](QDialog& d) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "Run NOW!") b->click();
    d.reject();
  });
  window->m_Commands.Run(33019);
  EXPECT_EQ(test::ReadFile(g_SettingsPath + "print.log").find("gone.pdf"), std::string::npos);
}

}  // namespace
