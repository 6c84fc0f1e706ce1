// The PDF print settings dialog driven offscreen: which options it lets the
// user change, and what "Save && Exit" and Cancel leave in the settings file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "settings/dialogs/page_tab_ctrl.h"
#include "printers/dialogs/pdf_print_settings_dialog.h"
#include "documents/pdf/pdf_print_settings_rules.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

class PdfPrintSettingsDialogTest : public test::IsolatedTest {
 protected:
  template <typename T>
  T* Control(QDialog& d, int id) {
    // Finds the widget by type and by an object name such as "control1419". A missing or
    // differently typed control gives null, and the failed expectation records its number before
    // the caller uses the pointer.
    T* w = d.findChild<T*>(QString("control%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
};

TEST_F(PdfPrintSettingsDialogTest, ForcingAdobeNeedsAReaderAndExcludesTheEngineOptions) {
  PdfPrintSettings record;
  // An empty reader path means none was found. The option stays disabled with its explanatory
  // text, even after 1260 is switched on.
  PdfPrintSettingsDialog without(record, "");
  EXPECT_FALSE(Control<QCheckBox>(without, 1419)->isEnabled());
  EXPECT_EQ(Control<QCheckBox>(without, 1419)->text().toStdString(), kForceAdobeMissingText);
  Control<QCheckBox>(without, 1260)->click();
  EXPECT_FALSE(Control<QCheckBox>(without, 1419)->isEnabled());

  PdfPrintSettings other;
  PdfPrintSettingsDialog with(other, "/opt/reader/acroread");
  EXPECT_FALSE(Control<QCheckBox>(with, 1419)->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(with, 1262)->isEnabled());
  // With a reader present, 1260 enables 1419 and disables the six listed options; the second click
  // below must undo both effects.
  Control<QCheckBox>(with, 1260)->click();
  EXPECT_TRUE(Control<QCheckBox>(with, 1419)->isEnabled());
  for (int id : {1261, 1262, 1263, 1382, 1391, 1418}) EXPECT_FALSE(Control<QCheckBox>(with, id)->isEnabled()) << id;
  Control<QCheckBox>(with, 1260)->click();
  EXPECT_FALSE(Control<QCheckBox>(with, 1419)->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(with, 1262)->isEnabled());
  EXPECT_EQ(with.Tabs()->count(), 2);
  EXPECT_EQ(with.Tabs()->tabText(0), "General");
  EXPECT_EQ(with.Tabs()->tabText(1), "Advanced");
}

TEST_F(PdfPrintSettingsDialogTest, SaveAndExitWritesWhatWasChosenAndCancelWritesNothing) {
  PdfPrintSettings record;
  // Starts at 1 so that the 0 expected after saving shows a real change in the caller's record.
  record.skipZeroPagePdf = 1;
  {
    PdfPrintSettingsDialog dialog(record, "");
    Control<QCheckBox>(dialog, 1262)->click();
    // The semicolon checks that a password with a separator character survives being written and
    // read back.
    Control<QLineEdit>(dialog, 1265)->setText("se;cret");
    // The angle list can be used only after 1375 is switched on, so the click has to come before
    // the choice of angle.
    EXPECT_FALSE(Control<QComboBox>(dialog, 1368)->isEnabled());
    Control<QCheckBox>(dialog, 1375)->click();
    EXPECT_TRUE(Control<QComboBox>(dialog, 1368)->isEnabled());
    Control<QCheckBox>(dialog, 1366)->click();
    // Index 1 is read back below as "90" for odd pages, and index 2 of the other list as "180" for
    // even pages.
    Control<QComboBox>(dialog, 1368)->setCurrentIndex(1);
    Control<QCheckBox>(dialog, 1369)->click();
    Control<QComboBox>(dialog, 1370)->setCurrentIndex(2);
    dialog.findChild<QPushButton*>("button1022")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(record.skipZeroPagePdf, 0);
  // A fresh record loaded from the default file shows what reached the disk, not just what the
  // dialog left in memory.
  PdfPrintSettings saved;
  saved.LoadPdfPrintSettings("");
  EXPECT_EQ(saved.fitToPaper, 1);
  EXPECT_EQ(saved.openPassword, "se;cret");
  EXPECT_EQ(saved.enableRotation, 1);
  // The test clicks nothing for this value: it follows from enabling rotation.
  EXPECT_EQ(saved.dontAutoRotate, 1) << "turned pages are not turned again";
  EXPECT_EQ(saved.rotateOddPages, 1);
  EXPECT_EQ(saved.oddPagesAngle, "90");
  EXPECT_EQ(saved.rotateEvenPages, 1);
  EXPECT_EQ(saved.evenPagesAngle, "180");

  const std::string file = PdfPrintSettings::DefaultFilePath();
  // The file's bytes are kept before the dialog opens, so any write by Cancel would show, even one
  // that left the loaded values equal.
  const std::string before = test::ReadFile(file);
  PdfPrintSettingsDialog cancelled(saved, "");
  Control<QCheckBox>(cancelled, 1262)->click();
  cancelled.findChild<QPushButton*>("button2")->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
  EXPECT_EQ(test::ReadFile(file), before);
}

}  // namespace
}  // namespace tkr
