// pdfcolorprinters.ini.
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <string>
#include <thread>

#include "printers/pdf_color_printers.h"
#include "printers/pdf_color_printers_dialog.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

// Tests the six-key colour printer record as text on disk, as a struct, and in the dialog that
// edits it. Loading resets the struct and then applies the lines found; saving replaces the file
// as a whole or leaves the old one. The dialog works on its own fields and hands them to the
// caller's record only when Save/Exit passes its checks, writing a file only if it was given a
// path. The fixture supplies that path, and messages_ collects the texts of the message boxes
// shown.
class PdfColorPrintersFile : public test::SettingsFileTest {
 protected:
  std::string Path() { return InSettings("pdfcolorprinters.ini"); }
};

TEST_F(PdfColorPrintersFile, SixLinesAlwaysAndBackAgain) {
  PdfColorPrinterSetup fresh;
  ASSERT_EQ(SavePdfColorPrinters(fresh, Path()), 0);
  // An empty text is still written as its key and a semicolon, and the comparison is byte for
  // byte, so key order and CRLF line ends are part of the format.
  EXPECT_EQ(ReadFile(Path()),
            "PDC_ACTIVATE;0\r\nPDC_PRINTERBW;\r\nPDC_PRINTERCOLOR;\r\nPDC_PRSBW;\r\nPDC_PRSCOLOR;\r\n"
            "PDC_COLORPRINTALL;0\r\n");

  // The blanks in the names and in "c b.prs" need no quoting, because only the semicolon separates
  // a key from its value.
  const PdfColorPrinterSetup set{1, "Office BW", "Colour Laser", "/srv/prs/bw.prs", "/srv/prs/c b.prs", 1};
  ASSERT_EQ(SavePdfColorPrinters(set, Path()), 0);
  EXPECT_EQ(ReadFile(Path()),
            "PDC_ACTIVATE;1\r\nPDC_PRINTERBW;Office BW\r\nPDC_PRINTERCOLOR;Colour Laser\r\n"
            "PDC_PRSBW;/srv/prs/bw.prs\r\nPDC_PRSCOLOR;/srv/prs/c b.prs\r\nPDC_COLORPRINTALL;1\r\n");
  PdfColorPrinterSetup read{0, "stale", "", "", "", 0};
  ASSERT_EQ(LoadPdfColorPrinters(read, Path()), 0);
  EXPECT_EQ(read, set);
}

TEST_F(PdfColorPrintersFile, ReadingResetsFirstAndTakesOnlyWhatIsThere) {
  PdfColorPrinterSetup s{1, "a", "b", "c", "d", 1};
  // A missing file returns -2 without a message, but the record has already been reset, so the
  // caller's earlier values are gone.
  EXPECT_EQ(LoadPdfColorPrinters(s, Path()), -2);
  EXPECT_EQ(s, PdfColorPrinterSetup{});
  EXPECT_TRUE(messages_.empty());

  // "KEY;" lines are skipped, a bare key gives an empty text or keeps a
  // number, keys are case-sensitive, old line ends are read too.
  WriteFile(Path(), "PDC_ACTIVATE;1\nPDC_PRINTERBW;\r\nPDC_PRINTERCOLOR\r\npdc_prsbw;x\r\nPDC_PRSCOLOR;c.prs;junk\r\r\n"
                    "PDC_COLORPRINTALL\r\n");
  // "c.prs;junk" yields "c.prs", since a value ends at the next semicolon. The lower-case key is
  // ignored, and the bare PDC_COLORPRINTALL keeps the 0 from the reset, not the 1 the record held
  // before.
  ASSERT_EQ(LoadPdfColorPrinters(s, Path()), 0);
  EXPECT_EQ(s, (PdfColorPrinterSetup{1, "", "", "", "c.prs", 0}));
}

TEST_F(PdfColorPrintersFile, AFailedSaveKeepsTheOldFileAndSaysSo) {
  const std::string old = "PDC_ACTIVATE;1\r\nPDC_PRINTERBW;old\r\n";
  WriteFile(Path(), old);
  chmod(Path().c_str(), 0644);
  // Root is not bound by permission bits, so the save runs as another user. The folder is closed
  // for writing, while 0755 on the root still lets that user reach it.
  chmod(env().Settings().c_str(), 0555);
  chmod(env().Root().c_str(), 0755);
  const int rc = test::RunAsOtherUser([&] {
    int shown = 0;
    ui::SetResponder([&](const ui::MessageRequest& r) {
      if (r.text == "Can't open pdfcolorprinters.ini file.") ++shown;
      return ui::Answer::Ok;
    });
    PdfColorPrinterSetup s{0, "new", "", "", "", 0};
    // 10 marks a wrong return code; otherwise the number of matching messages comes back, so the
    // expected 1 means one refusal reported once.
    if (SavePdfColorPrinters(s, Path()) != -2) return 10;
    return shown;
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(ReadFile(Path()), old);

  // With g_NoConfigs set, a save returns 0 and leaves the file alone, so 0 does not prove that
  // anything was written.
  g_NoConfigs = 1;
  EXPECT_EQ(SavePdfColorPrinters(PdfColorPrinterSetup{}, Path()), 0);
  EXPECT_EQ(ReadFile(Path()), old);
}

// A save killed at any moment leaves the old file or the new one, whole.
TEST_F(PdfColorPrintersFile, AKilledSaveLeavesOneWholeFile) {
  // The two records differ in each field and in length, so a cut or mixed file matches neither
  // reference text.
  const PdfColorPrinterSetup a{1, "Office BW", "Colour Laser", "/srv/prs/bw.prs", "/srv/prs/c.prs", 1};
  const PdfColorPrinterSetup b{0, "B", "", "", "", 0};
  ASSERT_EQ(SavePdfColorPrinters(b, Path()), 0);
  const std::string bytesB = ReadFile(Path());
  ASSERT_EQ(SavePdfColorPrinters(a, Path()), 0);
  const std::string bytesA = ReadFile(Path());
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop and so cannot run on into the rest of the test; even
      // turns write b and odd turns write a.
      for (int i = 0;; ++i) SavePdfColorPrinters(i % 2 ? a : b, Path());
    }
    // Waits of 30, 50, 70, 90 and 110 ms let the kill land at different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
    ::kill(child, SIGKILL);
    // The child is reaped before the file is read, so no write can still be under way.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = ReadFile(Path());
    EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
    PdfColorPrinterSetup read;
    ASSERT_EQ(LoadPdfColorPrinters(read, Path()), 0);
    EXPECT_TRUE(read == a || read == b) << "round " << round;
  }
}

TEST_F(PdfColorPrintersFile, DialogRefusesASettingsFileWithoutItsPrinterAndCancelKeepsAll) {
  const PdfColorPrinterSetup before{0, "", "Colour", "", "", 0};
  PdfColorPrinterSetup record = before;
  ASSERT_EQ(SavePdfColorPrinters(record, Path()), 0);
  const std::string file = ReadFile(Path());
  struct Refusal {
    const char* prsBw;
    const char* printerColor;
    const char* prsColor;
    const char* message;
  };
  // The third case has no BW printer either, yet the message is about the semicolon: the check for
  // forbidden characters comes before the check for a missing printer.
  for (const Refusal& r : {Refusal{"bw.prs", "Colour", "", "Please select a default BW printer!"},
                           Refusal{"", "", "c.prs", "Please select a default Color printer!"},
                           Refusal{"a;b.prs", "Colour", "", "The BW/Grey printer settings file cannot hold \";\" or a line break."}}) {
    SCOPED_TRACE(r.message);
    printers::PdfColorPrintersDialog dialog(record, Path());
    // The flag picks the side: false is BW/Grey, true is Color.
    dialog.SettingsEdit(false)->setText(r.prsBw);
    dialog.PrinterEdit(true)->setText(r.printerColor);
    dialog.SettingsEdit(true)->setText(r.prsColor);
    messages_.clear();
    QTest::keyClick(dialog.PrinterEdit(false), Qt::Key_Return);  // Enter runs the same checks
    EXPECT_EQ(messages_, std::vector<std::string>{r.message});
    // A refusal leaves the result at 0, whereas Escape ends with 2 and Save/Exit with 1.
    EXPECT_EQ(dialog.result(), 0);
    dialog.findChild<QPushButton*>("button1021")->click();  // Cancel
    EXPECT_EQ(record, before);
    EXPECT_EQ(ReadFile(Path()), file);
  }
  {
    printers::PdfColorPrintersDialog dialog(record, Path());
    dialog.ActivateBox()->setChecked(true);
    dialog.PrinterEdit(false)->setText("Mono");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(record, before);
  }
  // Save/Exit takes the fields, a chosen printer and a browsed file, and saves.
  printers::PdfColorPrintersDialog dialog(record, Path());
  // Replacing this hook keeps a file picker from opening; button1281 puts the returned path into
  // the Color settings field.
  dialog.browse = [](QWidget*) { return std::string("/p/colour.prs"); };
  dialog.ActivateBox()->setChecked(true);
  dialog.PrinterEdit(false)->setText("Mono");
  dialog.findChild<QPushButton*>("button1281")->click();
  dialog.ColorPrintAllBox()->setChecked(true);
  dialog.findChild<QPushButton*>("button1022")->click();
  EXPECT_EQ(dialog.result(), 1);
  const PdfColorPrinterSetup saved{1, "Mono", "Colour", "", "/p/colour.prs", 1};
  EXPECT_EQ(record, saved);
  PdfColorPrinterSetup read;
  ASSERT_EQ(LoadPdfColorPrinters(read, Path()), 0);
  EXPECT_EQ(read, saved);
}

// A monitored folder's own colour printers: Save/Exit writes no file, and a
// "|", which its packed text cannot keep, is refused naming the field.
TEST_F(PdfColorPrintersFile, AMonitoredFoldersOwnSetupWritesNoFileAndRefusesABar) {
  PdfColorPrinterSetup record;
  {
    // The empty path is what turns file writing off; the dialog then changes nothing but the
    // caller's record.
    printers::PdfColorPrintersDialog dialog(record, "");
    dialog.PrinterEdit(true)->setText("col|our");
    messages_.clear();
    dialog.findChild<QPushButton*>("button1022")->click();
    EXPECT_EQ(messages_, std::vector<std::string>{"The Color printer cannot hold \"|\"."});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(record, PdfColorPrinterSetup{});
  }
  printers::PdfColorPrintersDialog dialog(record, "");
  dialog.ActivateBox()->setChecked(true);
  dialog.PrinterEdit(true)->setText("colq");
  dialog.findChild<QPushButton*>("button1022")->click();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(record, (PdfColorPrinterSetup{1, "", "colq", "", "", 0}));
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

}  // namespace
}  // namespace tkr
