// Dialog 195 offscreen and its rules: a generated page needs a template and
// gets a dummy page in the settings folder when it has none, the per-file
// setup is run from the check box and the "Setup" button and kept as the
// profile's text, and the profile's separator text reads back into the page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "core/message_box.h"
#include "monitor/setup/monitor_separator_rules.h"
#include "monitor/setup/option_records.h"
#include "monitor/setup_dialogs/monitor_separator_dialog.h"
#include "tests/support/isolated_env.h"

namespace tkr::monitor {
namespace {

class MonitorSeparatorDialogTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override { ui::SetResponder({}); }
  std::vector<std::string> messages;
  MonitorSeparator record;
  SeparatorSetup perFile;
};

TEST_F(MonitorSeparatorDialogTest, AGeneratedPageNeedsATemplateAndGetsADummyPageInTheSettingsFolder) {
  MonitorSeparatorDialog dialog(record, perFile);
  dialog.settingsFolder = "/home/u/.config/t/";
  dialog.Show();
  dialog.chooseFile = [](const std::string& title, const std::string& filter) {
    return std::optional<std::string>(title == "Open File" && filter == "*.txt;*.htm;*.html;*.rtf" ? "/t/batch.rtf"
                                                                                                   : "/other");
  };
  QTest::mouseClick(dialog.generate, Qt::LeftButton);
  dialog.OnSave();
  EXPECT_FALSE(dialog.result() == QDialog::Accepted);
  ASSERT_EQ(messages, (std::vector<std::string>{"Please specify template file!"}));

  // The template's "&Browse" (the third browse button) sets the template.
  QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
  int browses = 0;
  for (QPushButton* b : buttons)
    if (b->text().contains("Browse") && ++browses == 3) QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(dialog.templateFile->text().toStdString(), "/t/batch.rtf");
  messages.clear();
  dialog.OnSave();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(record.SeparatorFile, "/home/u/.config/t/Temp/tmp_tkr_dummyfile.rtf");
  EXPECT_EQ(dialog.separatorFile->text().toStdString(), record.SeparatorFile);
  EXPECT_EQ(messages, (std::vector<std::string>{record.SeparatorFile,
                                                "A dummy separator file has been set for on the fly usage"}));
  EXPECT_EQ(record.GenerateOnTheFly, 1);
  EXPECT_EQ(record.TemplateFile, "/t/batch.rtf");

  // What the profile keeps reads back into the page the monitor prints.
  SeparatorParamsRecord params{record.GenerateOnTheFly, record.SeparatorFile, record.SeparatorPrsFile,
                               record.TemplateFile, record.PerFileSetup};
  SeparatorParamsRecord back;
  ASSERT_TRUE(ReadSeparator(PackSeparator(params), back));
  EXPECT_EQ(back.file, record.SeparatorFile);
  EXPECT_EQ(back.templateFile, record.TemplateFile);
}

TEST_F(MonitorSeparatorDialogTest, ANameThePackedTextCannotKeepIsRefused) {
  MonitorSeparatorDialog dialog(record, perFile);
  dialog.Show();
  dialog.separatorFile->setText("/p/a|b.txt");
  dialog.OnSave();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Separator Page File:"), std::string::npos) << messages[0];
}

TEST_F(MonitorSeparatorDialogTest, ThePerFileSetupRunsFromTheCheckBoxAndIsKeptAsTheProfilesText) {
  record.PerFileSetup = 1;  // with no files at all the dialog opens without it
  MonitorSeparatorDialog dialog(record, perFile);
  int runs = 0;
  dialog.runPerFileSetup = [&](SeparatorSetup& s) {
    ++runs;
    s.separatorBefore = "/p/before.txt";
    s.templateBefore = "/p/t.txt";
    s.generateBefore = true;
    s.separatorAfter = "/p/after.bat";
    s.printOnDirChangeOnly = true;
    s.actionAfterFileActionFirst = true;
  };
  dialog.Show();
  EXPECT_EQ(record.PerFileSetup, 0);
  EXPECT_FALSE(dialog.perFileBox->isChecked());
  EXPECT_TRUE(dialog.setupButton->isHidden());

  QTest::mouseClick(dialog.perFileBox, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(record.PerFileSetup, 1);
  EXPECT_EQ(record.PerFileSetupText, "/p/before.txt | | /p/t.txt |1 |0 | |/p/after.bat | |1 |0 |0 | 0| 1");
  EXPECT_FALSE(dialog.setupButton->isHidden());

  // A setup emptied again switches it off.
  dialog.runPerFileSetup = [&](SeparatorSetup& s) { s = SeparatorSetup{}; };
  QTest::mouseClick(dialog.setupButton, Qt::LeftButton);
  EXPECT_EQ(record.PerFileSetup, 0);
  EXPECT_FALSE(dialog.perFileBox->isChecked());
  EXPECT_EQ(record.PerFileSetupText, " | |  |0 |0 | | | |0 |0 |0 | 0| 0");
}

// The profile's per-file text read back into the setup the separator page
// setup dialog edits: every value in its place; a text that stops early
// empties the texts it misses and keeps the numbers from the first missing one.
TEST(MonitorSeparatorPerFileText, ReadBackValueForValue) {
  SeparatorSetup full;
  full.separatorBefore = "/p/before \"q\".txt";
  full.separatorBeforeSettings = "/p/b.prs";
  full.templateBefore = "/p/t.rtf";
  full.generateBefore = true;
  full.separatorAfterSettings = "/p/a.prs";
  full.separatorAfter = "/p/after.txt";
  full.templateAfter = "/p/ta.htm";
  full.printOnDirChangeOnlyAfter = true;
  full.useNextFilePathInfo = true;
  full.actionAfterFileActionFirst = true;
  SeparatorSetup read;
  ReadPerFileSetup(PerFileSetupTextOf(full), read);
  EXPECT_EQ(read, full);

  SeparatorSetup kept;
  kept.generateAfter = true;
  kept.separatorAfter = "/old/after.txt";
  kept.useNextFilePathInfo = true;
  ReadPerFileSetup("/p/x.txt | |  |1 ", kept);
  EXPECT_EQ(kept.separatorBefore, "/p/x.txt");
  EXPECT_EQ(kept.templateBefore, "");
  EXPECT_TRUE(kept.generateBefore);
  EXPECT_TRUE(kept.generateAfter);  // the first missing number: it and the rest stay
  EXPECT_EQ(kept.separatorAfter, "/old/after.txt");
  EXPECT_TRUE(kept.useNextFilePathInfo);

  SeparatorSetup untouched = full;
  ReadPerFileSetup("", untouched);
  EXPECT_EQ(untouched, full);
}

}  // namespace
}  // namespace tkr::monitor
