// The conversion options (245) and print-to options (172, 174) dialogs,
// opened by their menu commands and driven offscreen as a person would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "printers/dialogs/conversion_dialog.h"
#include "app/shell/conversion_wiring.h"
#include "app/shell/main_dialog.h"
#include "printers/dialogs/print_to_dialogs.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "printers/main_printer_services.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class OptionDialogs : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_NoConfigs = 0;
    g_SettingsPath.clear();
  }
  std::string Conversion() { return env().Settings() + "conversion.ini"; }
  std::string PrintPdf() { return env().Settings() + "printpdf.ini"; }
  std::string PrintFile() { return env().Settings() + "printfile.ini"; }
  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }
  static void Press(QDialog& d, const char* name) { Click(d.findChild<QPushButton*>(name)); }
  // Picks a name in a page-size list as the user does.
  static void Pick(QComboBox* combo, const char* name) {
    const int index = combo->findText(name);
    ASSERT_GE(index, 0) << name;
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
  }
  std::vector<std::string> shown_;
};

TEST_F(OptionDialogs, ConversionOptionsShowStoredSizesByNameAndSaveChosenOnes) {
  MainDialog window;
  ConversionOptions& o = window.m_ConversionOptions;
  o.IMAGEHEIGHT = 842, o.IMAGEWIDTH = 595;   // A4
  o.TIFFHEIGHT = 595, o.TIFFWIDTH = 842;     // A4, found with the pair exchanged
  o.TXTHEIGHT = 792, o.TXTWIDTH = 1224;      // Tabloid
  o.DOCHEIGHT = 1224, o.DOCWIDTH = 792;      // Ledger
  o.DWGHEIGHT = 612, o.DWGWIDTH = 792;       // US Letter, exchanged
  o.HTMLHEIGHT = 210, o.HTMLWIDTH = 297;     // A4 in millimetres, exchanged
  ModalAnswers answers;
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<ConversionOptionsDialog&>(dialog);
    EXPECT_EQ(d.windowTitle(), "Conversion Options");
    EXPECT_FALSE(d.m_buttonWqx->isVisible());
    EXPECT_EQ(d.Combo(ConversionRow::Image)->currentText(), "A4");
    EXPECT_EQ(d.Combo(ConversionRow::Tiff)->currentText(), "A4");
    EXPECT_EQ(d.Combo(ConversionRow::Text)->currentText(), "Tabloid");
    EXPECT_EQ(d.Combo(ConversionRow::Word)->currentText(), "Ledger");
    EXPECT_EQ(d.Combo(ConversionRow::Drawing)->currentText(), "US Letter");
    EXPECT_EQ(d.Combo(ConversionRow::Web)->currentText(), "A4");
    EXPECT_EQ(d.Combo(ConversionRow::Web)->count(), 57);
    EXPECT_FALSE(d.Edit(1395)->isEnabled());
    EXPECT_FALSE(d.Edit(1396)->isEnabled());
    EXPECT_EQ(d.Edit(1400)->text(), "842");
    EXPECT_EQ(d.Edit(1412)->text(), "100");
    // Custom keeps the numbers and opens the edits; A4 in the Word row fills it.
    Pick(d.Combo(ConversionRow::Image), "Custom");
    EXPECT_TRUE(d.Edit(1395)->isEnabled());
    EXPECT_EQ(d.Edit(1396)->text(), "842");
    d.Edit(1396)->setText("800");
    Pick(d.Combo(ConversionRow::Word), "A4");
    EXPECT_EQ(d.Edit(1408)->text(), "842");
    EXPECT_EQ(d.Edit(1407)->text(), "595");
    EXPECT_EQ(d.Edit(1396)->text(), "800") << "values typed before are kept";
    Pick(d.Combo(ConversionRow::Web), "US Letter");
    EXPECT_EQ(d.Edit(1410)->text(), "279.4");
    EXPECT_EQ(d.Edit(1409)->text(), "215.9");
    Click(d.Check(1359));  // images on
    Press(d, "button1356");
  });
  ASSERT_TRUE(window.m_Commands.Run(33119));
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Conversion Options"});
  const std::string file = ReadFile(Conversion());
  for (const char* line : {"JPEG;1\r\n", "DOCWIDTH;595\r\nDOCHEIGHT;842\r\n", "IMAGEWIDTH;595\r\nIMAGEHEIGHT;800\r\n",
                           "HTMLWIDTH;215.9\r\nHTMLHEIGHT;279.4\r\n", "TIFFWIDTH;842\r\nTIFFHEIGHT;595\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << file;
  EXPECT_EQ(o.JPEG, 1);

  // Close writes nothing; Fit and Stretch of a row exclude each other.
  std::remove(Conversion().c_str());
  o.IMAGESTRETCHTOPAGE = 1;
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<ConversionOptionsDialog&>(dialog);
    EXPECT_EQ(d.Combo(ConversionRow::Web)->currentText(), "US Letter");
    EXPECT_TRUE(d.Check(1398)->isChecked());
    Click(d.Check(1397));
    EXPECT_TRUE(d.Check(1397)->isChecked());
    EXPECT_FALSE(d.Check(1398)->isChecked());
    Click(d.Check(1397));
    EXPECT_FALSE(d.Check(1397)->isChecked());
    EXPECT_FALSE(d.Check(1398)->isChecked());
    Click(d.Check(1403));
    Click(d.Check(1402));
    EXPECT_FALSE(d.Check(1403)->isChecked());
    Press(d, "button2");
  });
  window.m_Commands.Run(33119);
  EXPECT_FALSE(Exists(Conversion()));
  EXPECT_EQ(o.IMAGESTRETCHTOPAGE + o.IMAGEFITTOPAGE, 0) << "values a handler took stay in the record";
  EXPECT_EQ(o.TIFFFITTOPAGE, 1);
}

TEST_F(OptionDialogs, ConversionOptionsRefuseWhatTheyCannotStore) {
  MainDialog window;
  ConversionOptionsDialog d(window.m_ConversionOptions);
  d.OnInitDialog();
  d.setResult(-1);
  struct Case {
    int id;
    QString text;
    const char* message;
  } cases[] = {
      {1396, "84a", "Please enter an integer."},
      {1419, "", "Please enter an integer."},
      {1412, "1OO", "Please enter a number."},
      {1410, "2,5", "Please enter a number."},
      {1362, "/a;b", "can't hold a \";\""},
      {1362, QString(300, 'p'), "is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    shown_.clear();
    const QString before = d.Edit(c.id)->text();
    d.Edit(c.id)->setText(c.text);
    Click(d.Check(1360));  // the text row on, then Save && Exit
    Press(d, "button1356");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find(c.message), std::string::npos) << shown_[0];
    EXPECT_EQ(d.result(), -1) << "the dialog stays open";
    EXPECT_EQ(window.m_ConversionOptions.TXT, 0) << "nothing is taken";
    EXPECT_FALSE(Exists(Conversion()));
    d.Edit(c.id)->setText(before);
    Click(d.Check(1360));
  }
  d.Edit(1362)->setText(QString::fromStdString(env().Path("pdf copies")));
  Press(d, "button1356");
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(window.m_ConversionOptions.PDFDIR, env().Path("pdf copies"));

  // "V" opens the folder only when one is set.
  std::vector<std::string> opened;
  d.openFolder = [&](const std::string& folder) { opened.push_back(folder); };
  Press(d, "button1413");
  d.Edit(1362)->setText("");
  Press(d, "button1413");
  EXPECT_EQ(opened, std::vector<std::string>{env().Path("pdf copies")});
}

TEST_F(OptionDialogs, ConversionOptionsWithWritesOffChangeOnlyTheRecord) {
  g_NoConfigs = 1;
  MainDialog window;
  ModalAnswers answers;
  answers.Then([&](QDialog& d) {
    Click(dynamic_cast<ConversionOptionsDialog&>(d).Check(1358));
    Press(d, "button1356");
  });
  window.m_Commands.Run(33119);
  EXPECT_EQ(window.m_ConversionOptions.WORD, 1);
  EXPECT_FALSE(Exists(Conversion()));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(OptionDialogs, PrintToPdfOptionsSaveTheChoiceAndFeedTheWindowAnswering) {
  MainDialog window;
  PrintToPdfSetup& pdf = window.m_PrintToPdfSetup;
  SetPrintToDefaults(pdf, PrintToKind::Pdf);
  ModalAnswers answers;
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<PrintToOptionsDialog&>(dialog);
    EXPECT_EQ(d.windowTitle(), "Print To PDF Options");
    EXPECT_FALSE(d.m_editExtension->isVisible());
    EXPECT_TRUE(d.m_radioOverwrite->isChecked());
    EXPECT_EQ(d.m_editWindowName->text(), "Save PDF File As");
    EXPECT_EQ(d.m_editPath->text().toStdString(), env().Home());
    d.chooseFolder = [&](const std::string& start) -> std::optional<std::string> {
      EXPECT_EQ(start, env().Home());
      return env().Path("out");
    };
    Press(d, "button1107");
    Click(d.m_radioVersion);
    Click(d.m_radioVersion);  // already chosen: nothing changes
    Click(d.m_checkSourcePath);
    Press(d, "button1022");
  });
  ASSERT_TRUE(window.m_Commands.Run(32871));
  EXPECT_EQ(ReadFile(PrintPdf()), "EXTENSION;.pdf\r\nPATH;" + env().Path("out") +
                                      "\r\nWINDOWNAME;Save PDF File As\r\nVERSIONFILE;1\r\nUSESOURCEPATH\r\n");
  const PrintToSetup answer = AnswerSetupOf(pdf);
  EXPECT_EQ(answer.path, env().Path("out"));
  EXPECT_EQ(answer.extension, ".pdf");
  EXPECT_EQ(answer.windowName, "Save PDF File As");
  EXPECT_EQ(answer.overwrite, 0);
  EXPECT_EQ(answer.useSourcePath, 1);

  // Cancel writes nothing, but a radio button's choice stays in the record.
  const std::string saved = ReadFile(PrintPdf());
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<PrintToOptionsDialog&>(dialog);
    EXPECT_TRUE(d.m_radioVersion->isChecked());
    Click(d.m_radioOverwrite);
    d.m_editPath->setText("/elsewhere");
    Press(d, "button2");
  });
  window.m_Commands.Run(32871);
  EXPECT_EQ(ReadFile(PrintPdf()), saved);
  EXPECT_EQ(pdf.OVERWRITE, 1);
  EXPECT_EQ(pdf.VERSIONFILE, 0);

  // A ";" in the path is refused where it is typed.
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<PrintToOptionsDialog&>(dialog);
    d.m_editPath->setText("/a;b");
    Press(d, "button1022");
    EXPECT_TRUE(d.isVisible()) << "still open";
    d.m_editPath->setText("/ok");
    Press(d, "button1022");
  });
  shown_.clear();
  window.m_Commands.Run(32871);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("\"Path to save to\" can't hold"), std::string::npos) << shown_[0];
  EXPECT_EQ(pdf.PATH, "/ok");
}

TEST_F(OptionDialogs, PrintToFileOptionsWithWritesOffCloseAndWriteNothing) {
  MainDialog window;
  SetPrintToDefaults(window.m_PrintToFileSetup, PrintToKind::File);
  g_NoConfigs = 1;
  ModalAnswers answers;
  answers.Then([&](QDialog& dialog) {
    auto& d = dynamic_cast<PrintToOptionsDialog&>(dialog);
    EXPECT_EQ(d.windowTitle(), "Print To File Setup");
    EXPECT_TRUE(d.m_editExtension->isVisible());
    EXPECT_EQ(d.m_checkSourcePath, nullptr);
    d.m_editExtension->setText(".prn");
    Press(d, "button1022");
  });
  window.m_Commands.Run(32862);
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Print To File Setup"});
  EXPECT_EQ(window.m_PrintToFileSetup.EXTENSION, ".prn");
  EXPECT_FALSE(Exists(PrintFile()));
}

TEST_F(OptionDialogs, StartUpReadsTheOptionFilesIntoTheWindowsRecords) {
  MainDialog window;
  WriteFile(Conversion(), "WORD;1\r\nMHT;0\r\nIMAGEWIDTH;595\r\n");
  WriteFile(PrintPdf(), "PATH;/pdf out\r\nVERSIONFILE;1\r\n");
  printers::MainPrinterServices services(window.m_PrinterSettings);
  services.LoadConversionSettings();  // nothing attached: nothing read
  EXPECT_EQ(window.m_ConversionOptions.WORD, 0);
  services.AttachOptionRecords({&window.m_ConversionOptions, &window.m_PrintToFileSetup, &window.m_PrintToPdfSetup});
  window.m_ConversionOptions.ConvertDwg = 0;
  services.LoadConversionSettings();
  services.LoadPrintPdfSettings();
  services.LoadPrintFileSettings();
  EXPECT_EQ(window.m_ConversionOptions.WORD, 1);
  EXPECT_EQ(window.m_ConversionOptions.MHT, 0);
  EXPECT_EQ(window.m_ConversionOptions.ConvertDwg, 1);
  EXPECT_EQ(window.m_ConversionOptions.IMAGEWIDTH, 595);
  EXPECT_EQ(window.m_PrintToPdfSetup.PATH, "/pdf out");
  EXPECT_EQ(window.m_PrintToPdfSetup.OVERWRITE, 0);
  EXPECT_EQ(window.m_PrintToFileSetup.EXTENSION, ".ps");
  EXPECT_EQ(window.m_PrintToFileSetup.PATH, env().Home());
}

TEST_F(OptionDialogs, TheListAsksTheWindowsConversionDecision) {
  MainDialog window;
  window.m_ConversionOptions.WORD = 1;
  EXPECT_TRUE(CheckToConvert(window, "docx", "/in/Report.DOCX", kConvertAny));
  EXPECT_FALSE(CheckToConvert(window, ".txt", "/in/a.txt", kConvertAny));
}

}  // namespace
