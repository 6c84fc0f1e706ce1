// The load-balancing record: its file balancedprinters.ini, the checks of
// Save/Exit and the dialog's buttons and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "printers/load_balancing.h"
#include "printers/load_balancing_dialog.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

class BalancingSetupTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    ResetBalancedPrinters(setup);
  }
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_NoConfigs = 0;
  }
  std::string File() { return env().Settings() + "balancedprinters.ini"; }

  LoadBalancingSetup setup;
  std::vector<std::string> messages;
};

TEST_F(BalancingSetupTest, AFreshRecordIsWrittenAsAllThirtyOneLines) {
  ASSERT_EQ(SaveBalancedPrinters(setup), 0);
  std::string golden;
  for (int n = 1; n <= 10; ++n) golden += "PRINTER" + std::to_string(n) + ";\r\n";
  for (int n = 1; n <= 10; ++n) golden += "PRS" + std::to_string(n) + ";\r\n";
  golden += "SPOOL1;10\r\n";
  for (int n = 2; n <= 10; ++n) golden += "SPOOL" + std::to_string(n) + ";0\r\n";
  golden += "ROUNDROBIN;0\r\n";
  EXPECT_EQ(ReadFile(File()), golden);

  // What is written reads back, negative limits included.
  setup.slots[0] = {"Office Laser", "/home/u/o l.prs", 3};
  setup.slots[1] = {"B", "", -4};
  setup.roundRobin = 1;
  ASSERT_EQ(SaveBalancedPrinters(setup), 0);
  LoadBalancingSetup read;
  ASSERT_EQ(LoadBalancedPrinters(read), 0);
  EXPECT_EQ(ToBalancedPrintersString(read), ToBalancedPrintersString(setup));
}

TEST_F(BalancingSetupTest, ReadingResetsOnTheFirstLineAndSkipsBareKeys) {
  setup.slots[0] = {"Kept", "k.prs", 4};
  // No file: -2, the record as it was.
  EXPECT_EQ(LoadBalancedPrinters(setup), -2);
  EXPECT_EQ(setup.slots[0].printer, "Kept");
  // An empty file leaves it too.
  WriteFile(File(), "");
  EXPECT_EQ(LoadBalancedPrinters(setup), 0);
  EXPECT_EQ(setup.slots[0].printer, "Kept");
  // "PRINTER1;" alone resets the record.
  WriteFile(File(), "PRINTER1;\r\n");
  EXPECT_EQ(LoadBalancedPrinters(setup), 0);
  EXPECT_EQ(setup.slots[0].printer, "");
  EXPECT_EQ(setup.slots[0].queueLimit, 10);
  // Keys match exactly; unknown ones are ignored.
  WriteFile(File(), "printer2;x\r\nPRINTER2;B\nSPOOL2;7\r\nSPOOL3\r\nNOISE;1\r\nROUNDROBIN;1\r\n");
  EXPECT_EQ(LoadBalancedPrinters(setup), 0);
  EXPECT_EQ(setup.slots[1].printer, "B");
  EXPECT_EQ(setup.slots[1].queueLimit, 7);
  EXPECT_EQ(setup.slots[2].queueLimit, 0);
  EXPECT_EQ(setup.roundRobin, 1);
}

TEST_F(BalancingSetupTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  ASSERT_EQ(SaveBalancedPrinters(setup), 0);
  const std::string before = ReadFile(File());
  setup.slots[0].printer = "New";
  g_NoConfigs = 1;
  EXPECT_EQ(SaveBalancedPrinters(setup), 0);
  EXPECT_EQ(ReadFile(File()), before);
  g_NoConfigs = 0;
  if (geteuid() != 0) {
    chmod(env().Settings().c_str(), 0500);
    EXPECT_EQ(SaveBalancedPrinters(setup), -2);
    chmod(env().Settings().c_str(), 0700);
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't open balancedprinters.ini file."}));
  }
  // A folder that is not there cannot take the file either (as root too).
  g_SettingsPath = env().Settings() + "gone/";
  messages.clear();
  EXPECT_EQ(SaveBalancedPrinters(setup), -2);
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't open balancedprinters.ini file."}));
}

TEST_F(BalancingSetupTest, SaveExitChecksFindTheFirstFault) {
  using Rows = std::vector<LoadBalancingSetup::Slot>;
  struct Case {
    const char* name;
    Rows rows;
    int roundRobin;
    std::string fault;
  } cases[] = {
      {"three rows, last limit 0", {{"A", "", 5}, {"B", "", 5}, {"C", "", 0}}, 0, ""},
      {"no printer 1", {{"", "", 5}, {"B", "", 0}}, 0,
       "Printer 1 not set, click Close if you don't wish to use printer balancing."},
      {"placeholder printer 1", {{"printer not set...", "", 5}, {"B", "", 0}}, 0,
       "Printer 1 not set, click Close if you don't wish to use printer balancing."},
      {"no printer 2", {{"A", "", 5}}, 0, "Printer 2 not set, if you don't wish to use printer balancing click Close."},
      {"first limit 0", {{"A", "", 0}, {"B", "", 0}}, 0,
       "Setting first printer to spool limit 0 means all so printer balancing is not needed, either correct this "
       "or click Close."},
      {"limit without printer", {{"A", "", 5}, {"B", "", 0}, {"", "", 0}, {"", "", 2}}, 0,
       "Setup error!, spool limit for printer 4 greater than 0 and no printer set, please correct"},
      {"a gap before the next spool", {{"A", "", 5}, {"B", "", 0}, {"C", "", 0}}, 0,
       "Setup error!, need to set spool 2 to value greater than 0 if you need to use the next spool 3 setting, "
       "please correct"},
      {"last in use has a limit", {{"A", "", 5}, {"B", "", 5}}, 0,
       "Setup error!, need to set spool 2 to 0 for all, please correct"},
      {"round robin allows a last limit", {{"A", "", 1}, {"B", "", 1}}, 1, ""},
      {"round robin with a gap at row 3", {{"A", "", 1}, {"B", "", 1}, {"", "", 1}, {"D", "", 1}}, 1,
       "Setup error!, need to set spool 3 to value greater than 0 if you need to use the next spool 4 setting, "
       "please correct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBalancingSetup s;
    for (size_t i = 0; i < c.rows.size(); ++i) s.slots[i] = c.rows[i];
    s.roundRobin = c.roundRobin;
    EXPECT_EQ(CheckBalancedPrinters(s), c.fault);
  }
  // All ten limits set without round robin.
  LoadBalancingSetup full;
  for (int i = 0; i < 10; ++i) full.slots[i] = {"P" + std::to_string(i), "", 1};
  EXPECT_EQ(CheckBalancedPrinters(full),
            "Setup error!, need to set the last printer to spool limit 0 otherwise it will use last printer used "
            "if no printers available (will not wait), please correct");
}

TEST_F(BalancingSetupTest, DialogButtonsAndKeys) {
  {
    // Round robin sets every limit to 1; Save/Exit then clears the limits of
    // empty rows and reports the gap, keeping the dialog open.
    setup.slots[0].printer = "A";
    setup.slots[1].printer = "B";
    setup.slots[3].printer = "D";
    printers::LoadBalancingDialog dialog(setup);
    EXPECT_EQ(dialog.windowTitle(), "Printers - Load Balancing");
    dialog.RoundRobinBox()->click();
    EXPECT_EQ(dialog.LimitEdit(9)->text(), "1");
    dialog.findChild<QPushButton*>("button1022")->click();
    EXPECT_EQ(dialog.LimitEdit(2)->text(), "0");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("spool 3 to value greater than 0"), std::string::npos);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(setup.slots[2].queueLimit, 0);
  }
  {
    // Escape takes nothing and ends with 2.
    LoadBalancingSetup before = setup;
    printers::LoadBalancingDialog dialog(setup);
    dialog.PrinterEdit(0)->setText("Typed");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(setup.slots[0].printer, before.slots[0].printer);
  }
  {
    // Enter is Save/Exit: a limit that is not a whole number keeps the
    // dialog open, and so does every check; a setup that passes ends with 1.
    printers::LoadBalancingDialog dialog(setup);
    dialog.PrinterEdit(0)->setText("");
    dialog.LimitEdit(4)->setText("x1");
    messages.clear();
    QTest::keyClick(dialog.PrinterEdit(0), Qt::Key_Return);
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter an integer."}));
    dialog.LimitEdit(4)->setText(" -3");
    QTest::keyClick(dialog.PrinterEdit(0), Qt::Key_Return);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Printer 1 not set, click Close if you don't wish to use printer balancing.");
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(setup.slots[4].queueLimit, -3);
    if (dialog.RoundRobinBox()->isChecked()) dialog.RoundRobinBox()->click();
    for (int row = 0; row < 10; ++row) {
      dialog.PrinterEdit(row)->setText(row == 0 ? "A" : row == 1 ? "B" : "");
      dialog.LimitEdit(row)->setText(row == 0 ? "5" : "0");
    }
    QTest::keyClick(dialog.PrinterEdit(0), Qt::Key_Return);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(setup.slots[0].printer, "A");
    EXPECT_EQ(setup.slots[4].queueLimit, 0);
  }
  {
    // Close saves without checks and ends with 0; a cancelled printer choice
    // stores the placeholder; Browse stores the chosen file.
    printers::LoadBalancingDialog dialog(setup);
    dialog.chooser = [](const spooler::Block& m, const spooler::Block& n) {
      return printers::PrinterChoice{false, m, n};
    };
    dialog.browse = [](QWidget*) { return std::string("/p/x.prs"); };
    dialog.findChild<QPushButton*>("button1130")->click();
    EXPECT_EQ(dialog.PrinterEdit(0)->text(), "printer not set...");
    dialog.findChild<QPushButton*>("button1183")->click();
    EXPECT_EQ(dialog.SettingsEdit(9)->text(), "/p/x.prs");
    messages.clear();
    dialog.findChild<QPushButton*>("button1001")->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.result(), 0);
    LoadBalancingSetup read;
    ASSERT_EQ(LoadBalancedPrinters(read), 0);
    EXPECT_EQ(read.slots[0].printer, "printer not set...");
    EXPECT_EQ(read.slots[9].settingsFile, "/p/x.prs");
  }
}

}  // namespace
}  // namespace tkr::test
