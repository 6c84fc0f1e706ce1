// The separator page setup on the real window (offscreen): command 32786
// behind the settings lock, the don't-ask flag handed to the dialog and
// back, the saved setup put into the working copy, and the working copy a
// row's separator column overrides while the directory monitor runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "app/shell/separator_commands.h"
#include "app/shell/services.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "printers/separator_setup.h"
#include "printers/separator_setup_dialog.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;

namespace {

// Runs the separator page command and row inserts on a MainDialog, with scripted answers for the
// dialogs it opens. The window holds two setups: m_SeparatorSetup, which the dialog edits and
// saves, and m_SeparatorSetupWork, which is filled from it and may then be overridden by a row's
// text. Tests change the window's fields, run the command or insert a row, then compare both
// setups and the ini file. Message boxes are answered with Ok and their texts kept.
class SeparatorCommands : public test::IsolatedTest {
 protected:
  // The window is built last, when the settings path, the message responder and the services are
  // already in place.
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    test::InstallRecordingServices(log, built);
    // The file list entry is emptied and filled by the program's own installer, because one test
    // needs inserted rows to take real effect.
    Services().fileList = {};
    InstallFileListServices();
    window = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    // The window goes first, while the services and the settings path it was built with still
    // exist. The responder holds a pointer to this fixture and so must be cleared as well.
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
  }
  std::string File() { return env().Settings() + "separator_setup.ini"; }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::vector<std::string> messages;
  std::unique_ptr<MainDialog> window;
};

// Types a page into the dialog, sets the don't-ask box and ends it with
// Save / Exit (or Cancel).
test::ModalAnswers::Answer Fill(const char* page, bool dontAsk, bool save) {
  // Captures by value because the answer runs after Fill has returned. For page only the pointer
  // is copied, so the text must live on, as a string literal does.
  return [=](QDialog& d) {
    // A cast to a reference throws if some other dialog has opened, so the answer cannot act on
    // the wrong one.
    auto& dialog = dynamic_cast<SeparatorSetupDialog&>(d);
    dialog.Edit(1007)->setText(page);
    dialog.Check(1122)->setChecked(dontAsk);
    dialog.ButtonOf(save ? 1001 : 1021)->click();
  };
}

TEST_F(SeparatorCommands, TheSetupCommandSavesAppliesAndHandsTheDontAskFlagBack) {
  window->m_bDontCheckClearSeparator = true;
  // A value that differs from both the old and the new setup, so the check below shows that the
  // working copy was really replaced.
  window->m_SeparatorSetupWork.separatorBefore = "/stale.pdf";
  {
    test::ModalAnswers answers;
    bool shownTicked = false;
    answers.Then([&](QDialog& d) {
      // The box is read before Fill changes it; afterwards it would show the answer and not what
      // the window passed in.
      shownTicked = dynamic_cast<SeparatorSetupDialog&>(d).Check(1122)->isChecked();
      Fill("/pages/sep.pdf", false, true)(d);
    });
    ASSERT_TRUE(window->m_Commands.Run(32786));
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Separator Page Setup"});
    EXPECT_TRUE(shownTicked);  // the window's flag was given to the dialog
  }
  EXPECT_FALSE(window->m_bDontCheckClearSeparator);
  EXPECT_EQ(window->m_SeparatorSetup.separatorBefore, "/pages/sep.pdf");
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBefore, "/pages/sep.pdf");
  // The whole file is one line: the don't-ask flag and the fields left empty are not written.
  EXPECT_EQ(test::ReadFile(File()), "SEPARATORFILENAME;/pages/sep.pdf\r\n");

  // Cancel: nothing taken, saved or applied; the flag given comes back.
  window->m_bDontCheckClearSeparator = true;
  {
    test::ModalAnswers answers;
    // The box is cleared before Cancel, so the flag can only still be true afterwards if the
    // dialog's state was dropped.
    answers.Then(Fill("/pages/other.pdf", false, false));
    window->m_Commands.Run(32786);
  }
  EXPECT_TRUE(window->m_bDontCheckClearSeparator);
  EXPECT_TRUE(window->m_SeparatorSetup.dontCheckClearSeparator);
  EXPECT_EQ(window->m_SeparatorSetup.separatorBefore, "/pages/sep.pdf");
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBefore, "/pages/sep.pdf");
  EXPECT_EQ(test::ReadFile(File()), "SEPARATORFILENAME;/pages/sep.pdf\r\n");
  EXPECT_TRUE(messages.empty());
}

TEST_F(SeparatorCommands, TheSeparatorAreaOfTheLockGuardsTheCommand) {
  PasswordProtect& lock = WindowLock(*window);
  lock.m_Lock.question = "Colour?";
  lock.m_Lock.SetAnswer("Green");
  lock.m_Lock.SetFlag(kLockSeparator, true);
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) { d.done(0); });  // the prompt, cancelled
  window->m_Commands.Run(32786);
  ASSERT_EQ(answers.Seen().size(), 1u);
  // The one dialog that opened was the lock's prompt. Cancelling it must end the command before
  // the setup dialog appears or a file is written.
  EXPECT_NE(answers.Seen()[0], "Separator Page Setup");
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SeparatorCommands, TheWorkingCopyForARow) {
  SeparatorSetup loaded;
  loaded.separatorBefore = "/loaded/before.pdf";
  loaded.templateAfter = "/loaded/after.rtf";
  loaded.generateAfter = true;
  loaded.dontCheckClearSeparator = true;
  SeparatorSetup working;
  // A leftover from an earlier row, which must not survive in any of the results.
  working.separatorBefore = "/previous/row.pdf";
  working.dontCheckClearSeparator = false;

  SeparatorSetup expectedLoaded = loaded;
  expectedLoaded.dontCheckClearSeparator = false;  // the working copy's own
  SeparatorSetup fromRow;
  fromRow.separatorBefore = "/row/b.pdf";
  fromRow.separatorBeforeSettings = "/row/b.prs";
  fromRow.templateBefore = "/row/b.rtf";
  fromRow.generateBefore = true;
  // The order in the text differs between the two halves: page, settings, template before the
  // document, but settings, page, template after it. Spaces around the bars are dropped.
  fromRow.separatorAfterSettings = "/row/a.prs";
  fromRow.separatorAfter = "/row/a.pdf";
  fromRow.templateAfter = "/row/a.rtf";
  fromRow.printOnDirChangeOnlyAfter = true;
  fromRow.useNextFilePathInfo = true;
  fromRow.actionAfterFileActionFirst = true;
  // "/row/b.pdf " has no bar, so only the first field changes visibly; templateAfter and
  // generateAfter stay as loaded.
  SeparatorSetup shortRow = expectedLoaded;  // fields the text does not reach keep the loaded values
  shortRow.separatorBefore = "/row/b.pdf";
  shortRow.separatorBeforeSettings = "";
  shortRow.templateBefore = "";
  struct Case {
    const char* name;
    bool monitoring;
    std::string text;
    SeparatorSetup expected;
  };
  // With the monitor off even a complete text is ignored. In the whole row a 0 counts as a value:
  // generateAfter is true in the loaded setup but false in the result.
  const Case cases[] = {
      {"no text", true, "", expectedLoaded},
      {"monitor off", false, "/row/b.pdf |/row/b.prs | /row/b.rtf |1 |0 |/row/a.prs |/row/a.pdf |/row/a.rtf |0 |1 |0 | 1| 1",
       expectedLoaded},
      {"whole row", true, "/row/b.pdf |/row/b.prs | /row/b.rtf |1 |0 |/row/a.prs |/row/a.pdf |/row/a.rtf |0 |1 |0 | 1| 1",
       fromRow},
      {"short row", true, "/row/b.pdf ", shortRow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkingSeparatorSetup(loaded, working, c.monitoring, c.text), c.expected) << c.name;
}

TEST_F(SeparatorCommands, InsertedRowsSetTheWorkingCopyWhileTheMonitorRuns) {
  window->m_SeparatorSetup.separatorBefore = "/loaded.pdf";
  const std::string doc = env().Path("in/a.pdf");
  test::WriteFile(doc, "%PDF-1.4\n");
  InsertColumns columns;
  columns.separatorOptions = "/row.pdf |/row.prs ";
  window->m_pFileListServices->InsertItemsIntoList(doc, 1, columns);
  // The row carries its own text, but the monitor is off, so the working copy takes the loaded
  // setup.
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBefore, "/loaded.pdf");

  window->m_MonitorSetup.monitor = 1;
  window->m_pFileListServices->InsertItemsIntoList(doc, 1, columns);
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBefore, "/row.pdf");
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBeforeSettings, "/row.prs");
  // The next row without its own text goes back to the loaded setup.
  window->m_pFileListServices->InsertItemsIntoList(doc, 1, {});
  EXPECT_EQ(window->m_SeparatorSetupWork.separatorBefore, "/loaded.pdf");
  window->m_MonitorSetup.monitor = 0;
}

}  // namespace
