// The print setup dialog and its choices: it opens on the preset printer's
// settings, and what the user picks becomes the blocks the printer settings
// object takes, down to the CUPS options of that printer's defaults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>

#include "platform/spooler/devmode.h"
#include "printers/print_setup_dialog.h"
#include "tests/printers/fake_spooler.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using namespace tkr::printers;
using spooler::Block;

class PrintSetupTest : public IsolatedTest {
 protected:
  PrintSetupTest() : app_(fake_) {
    fake_.Add("office", {"Tray 1", "Tray 2"});
    fake_.Add("lab", {"Upper", "Lower", "Bypass"});
    fake_.defaultName = "office";
    fake_.printers["office"].options = {{"copies", "2"}, {"media", "iso_a5_148x210mm"}};
  }
  FakeSpooler fake_;
  ApplicationPrinter app_;
};

TEST_F(PrintSetupTest, DialogStartsOnThePresetAndReturnsTheChosenPrinterAndSettings) {
  PrintSetupSelection preset = SelectionFromBlocks(fake_, {}, {});
  EXPECT_EQ(preset.printer, "office");
  EXPECT_EQ(preset.copies, 2);
  EXPECT_EQ(preset.paperSize, 11);

  PrintSetupDialog dialog(fake_, preset);
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.PrinterBox()->count(), 2);
  EXPECT_EQ(dialog.PrinterBox()->currentText(), "office");
  dialog.PrinterBox()->setCurrentText("lab");
  auto* source = dialog.findChildren<QComboBox*>().last();
  ASSERT_EQ(source->count(), 4);  // the printer's choice and the lab's three bins
  source->setCurrentIndex(3);
  dialog.findChild<QSpinBox*>()->setValue(5);

  PrintSetupSelection chosen = dialog.Selection();
  EXPECT_EQ(chosen.printer, "lab");
  EXPECT_EQ(chosen.copies, 5);
  EXPECT_EQ(chosen.bin, 3);
  Block devMode, devNames;
  BlocksFromSelection(fake_, chosen, {}, devMode, devNames);
  EXPECT_EQ(spooler::DevNamesDevice(devNames), "lab");
  EXPECT_EQ(spooler::DevModeDeviceName(devMode), "lab");
  EXPECT_EQ(spooler::DevModeField(devMode, spooler::kDmCopies), 5);
  EXPECT_EQ(spooler::DevModeField(devMode, spooler::kDmDefaultSource), 3);
}

TEST_F(PrintSetupTest, OkInTheDialogMakesTheChoiceTheDefaultWithItsSettings) {
  PrinterSettingsObject ps(app_);
  ps.pause = [](std::chrono::milliseconds) {};
  ps.pumpOne = [] {};
  ps.CopyDefaultMfcPrinter2();
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->findChild<QComboBox*>()->setCurrentText("lab");
        d->findChild<QSpinBox*>()->setValue(7);
        d->accept();
      }
  });
  EXPECT_EQ(ps.ChoosePrinter(DialogChooser(nullptr, fake_), true), "lab");
  EXPECT_EQ(fake_.defaultName, "lab");
  EXPECT_EQ(fake_.Option("lab", "copies"), "7");
  EXPECT_EQ(ps.Status(), 1);

  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  });
  EXPECT_EQ(ps.ChoosePrinter(DialogChooser(nullptr, fake_), true), "lab");
  EXPECT_EQ(ps.Status(), 9);
  EXPECT_EQ(fake_.defaultName, "lab");
}

// A paper the dialog has no entry for (B5) is offered as the printer's own
// and stays in the printer's options when the user changes something else.
TEST_F(PrintSetupTest, OkKeepsAPaperTheDialogHasNoEntryFor) {
  fake_.printers["office"].options = {{"media", "iso_b5_176x250mm"}};
  PrinterSettingsObject ps(app_);
  ps.pause = [](std::chrono::milliseconds) {};
  ps.pumpOne = [] {};
  ps.CopyDefaultMfcPrinter2();
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->findChild<QSpinBox*>()->setValue(3);
        d->accept();
      }
  });
  EXPECT_EQ(ps.ChoosePrinter(DialogChooser(nullptr, fake_), false), "office");
  EXPECT_EQ(fake_.Option("office", "copies"), "3");
  EXPECT_EQ(fake_.Option("office", "media"), "iso_b5_176x250mm");
  EXPECT_EQ(fake_.Option("office", "orientation-requested"), "");
}

}  // namespace
}  // namespace tkr::test
