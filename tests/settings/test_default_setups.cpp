// The default add-on and processing parameters, misc.ini and branding.ini:
// their files read back byte for byte, and the rules that decide what a
// dialog's edit may hand to them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "settings/default_setups.h"
#include "settings/field_text.h"
#include "settings/misc_settings.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::Golden;
using test::ReadFile;
using test::WriteFile;

// These tests write small files, load them through the settings classes, and compare the fields
// and the saved bytes exactly. A load gives 0, or -2 without a file; a save gives 0, or -1 after a
// failure, whose message the base class keeps in messages_. The classes find their files through
// the global g_SettingsPath, which the base class sets for each test, while branding.ini lies in
// the work folder. The field rules at the end touch no file, but they guard the same formats.
class SettingsRecords : public test::SettingsFileTest {};

TEST_F(SettingsRecords, AddonDefaultsWithoutAFileAreTheBuiltInTiffAndImgTexts) {
  DefaultAddonSetup s;
  // Set beforehand to show that a load without a file resets the object: this text and the command
  // line parameters must both be gone afterwards.
  s.Text(DefaultAddonSetup::EXCEL) = "kept?";
  s.commandLineParameters = "-x";
  // -2 reports the missing file, yet the built-in texts have been filled in, so the object is
  // usable.
  EXPECT_EQ(s.LoadDefaultAddonSetup(), -2);
  EXPECT_EQ(s.Text(DefaultAddonSetup::TIFF).size(), 243u);
  EXPECT_EQ(s.Text(DefaultAddonSetup::IMG).size(), 244u);
  for (int t = 0; t < DefaultAddonSetup::kTypeCount; ++t) {
    if (t != DefaultAddonSetup::TIFF && t != DefaultAddonSetup::IMG) {
      EXPECT_EQ(s.Text(static_cast<DefaultAddonSetup::Type>(t)), "") << DefaultAddonSetup::kKeys[t];
    }
  }
  EXPECT_EQ(s.commandLineParameters, "");
  // Saved as they are, the two built-in texts are the whole file.
  EXPECT_EQ(s.SaveDefaultAddonSetup(), 0);
  EXPECT_EQ(ReadFile(InSettings("default_addon_setup.ini")), Golden("default_addon_setup_builtin.ini"));
}

TEST_F(SettingsRecords, AddonFileReadsAndWritesBackByteForByte) {
  const std::string golden = Golden("default_addon_setup_golden.ini");
  WriteFile(InSettings("default_addon_setup.ini"), golden);
  DefaultAddonSetup s;
  ASSERT_EQ(s.LoadDefaultAddonSetup(), 0);
  // This value holds a ";", the character that also parts key from value in the file, so it needs
  // the stored marker to come back whole.
  EXPECT_EQ(s.Text(DefaultAddonSetup::PDF), "INT;3-7") << "the stored marker reads back as the rows' own";
  EXPECT_EQ(s.Text(DefaultAddonSetup::HTML), "-h|-w800");
  EXPECT_EQ(s.Text(DefaultAddonSetup::INDD), "in");
  // Emptied first, so the bytes compared below can only come from the save.
  WriteFile(InSettings("default_addon_setup.ini"), "");
  ASSERT_EQ(s.SaveDefaultAddonSetup(), 0);
  EXPECT_EQ(ReadFile(InSettings("default_addon_setup.ini")), golden);
  DefaultAddonSetup again;
  ASSERT_EQ(again.LoadDefaultAddonSetup(), 0);
  EXPECT_EQ(again.Text(DefaultAddonSetup::PDF), "INT;3-7");
}

TEST_F(SettingsRecords, AddonFileLinesWithoutValues) {
  struct Case {
    const char* file;
    DefaultAddonSetup::Type type;
    // TIFF and IMG fall back to their built-in texts when the line has no value, with or without
    // the ";". For the other type tried, a later line replaces an earlier one even when it is
    // empty, a value ends at the next ";" so that "b;c" gives "b", and a key in lower case is not
    // recognised.
    std::string expected;
  } cases[] = {
      {"TIFF;\r\n", DefaultAddonSetup::TIFF, DefaultAddonSetup::BuiltInTiff()},
      {"IMG\r\n", DefaultAddonSetup::IMG, DefaultAddonSetup::BuiltInImg()},
      {"MSG;a\r\nMSG;\r\n", DefaultAddonSetup::MSG, ""},
      {"MSG;a\r\nMSG;b;c\r\n", DefaultAddonSetup::MSG, "b"},
      {"msg;a\r\n;x\r\n", DefaultAddonSetup::MSG, ""},
  };
  for (const Case& c : cases) {
    WriteFile(InSettings("default_addon_setup.ini"), c.file);
    DefaultAddonSetup s;
    ASSERT_EQ(s.LoadDefaultAddonSetup(), 0);
    EXPECT_EQ(s.Text(c.type), c.expected) << c.file;
  }
}

TEST_F(SettingsRecords, LongLinesAreCutAtTheReadersLimit) {
  const std::string pdf(5000, 'p');
  WriteFile(InSettings("default_addon_setup.ini"), "PDF;" + pdf + "\r\n");
  DefaultAddonSetup a;
  a.LoadDefaultAddonSetup();
  // The limit covers the line with its key: the 4 characters of "PDF;" and 4090 of the value make
  // 4094.
  EXPECT_EQ(a.Text(DefaultAddonSetup::PDF), pdf.substr(0, 4090));
  // The processing file's reader takes far longer lines. The PDF line after this one shows that
  // reading goes on at the right place.
  const std::string forms(16000, 'f');
  WriteFile(InSettings("default_processing_setup.ini"), "FORMS;" + forms + "\r\nPDF;-q\r\n");
  DefaultProcessingSetup p;
  ASSERT_EQ(p.LoadDefaultProcessingSetup(), 0);
  EXPECT_EQ(p.forms, forms);
  EXPECT_EQ(p.pdf, "-q");
}

TEST_F(SettingsRecords, ProcessingFileRoundTripAndCommandLineTextSurvivesALoad) {
  DefaultProcessingSetup p;
  p.commandLineParameters = "-cl";
  EXPECT_EQ(p.LoadDefaultProcessingSetup(), -2);
  // Differs from DefaultAddonSetup, whose load clears this field.
  EXPECT_EQ(p.commandLineParameters, "-cl");
  p.pdf = "-stamp|x";
  ASSERT_EQ(p.SaveDefaultProcessingSetup(), 0);
  // An empty field gets no line at all, so FORMS appears only once it has a value, and then ahead
  // of PDF.
  EXPECT_EQ(ReadFile(InSettings("default_processing_setup.ini")), "PDF;-stamp|x\r\n");
  p.forms = "F1";
  p.SaveDefaultProcessingSetup();
  EXPECT_EQ(ReadFile(InSettings("default_processing_setup.ini")), "FORMS;F1\r\nPDF;-stamp|x\r\n");
  DefaultProcessingSetup q;
  q.LoadDefaultProcessingSetup();
  EXPECT_EQ(q.forms, "F1");
  EXPECT_EQ(q.pdf, "-stamp|x");
}

TEST_F(SettingsRecords, FailedSavesSayWhichFileAndLeaveItAsItWas) {
  // The folder does not exist, so no file can be created in it and each save has to fail.
  g_SettingsPath = env().Path("no-such-folder/");
  DefaultAddonSetup a;
  EXPECT_EQ(a.SaveDefaultAddonSetup(), -1);
  DefaultProcessingSetup p;
  p.pdf = "x";
  EXPECT_EQ(p.SaveDefaultProcessingSetup(), -1);
  MiscSettings m;
  EXPECT_EQ(m.Save(), -1);
  // One message for each failed save, in the order of the calls, which the indexes below rely on.
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[0], "Can't save to default_addon_setup.ini file.");
  EXPECT_EQ(messages_[1], "Can't save to default_processing_setup.ini file.");
  EXPECT_EQ(messages_[2], "Can't save to misc.ini file in path: " + env().Path("no-such-folder/"));

  // Under the service nothing is shown; with settings writes off nothing is written.
  g_ServiceMode = 1;
  // Service mode silences the message but not the result: the save still gives -1 and the count
  // stays at 3.
  EXPECT_EQ(a.SaveDefaultAddonSetup(), -1);
  EXPECT_EQ(messages_.size(), 3u);
  g_ServiceMode = 0;
  g_SettingsPath = env().Settings();
  g_NoConfigs = 1;
  // With g_NoConfigs set a save reports success without writing, so a result of 0 does not prove
  // that a file exists.
  EXPECT_EQ(a.SaveDefaultAddonSetup(), 0);
  EXPECT_EQ(m.Save(), 0);
  struct stat st;
  EXPECT_NE(::stat(InSettings("default_addon_setup.ini").c_str(), &st), 0);
  EXPECT_NE(::stat(InSettings("misc.ini").c_str(), &st), 0);
}

TEST_F(SettingsRecords, MiscFileRoundTripKeepsTheColumnLayoutLines) {
  const std::string golden = Golden("misc_golden.ini");
  WriteFile(InSettings("misc.ini"), golden);
  MiscSettings m;
  ASSERT_EQ(m.Load(), 0);
  EXPECT_EQ(m.bulkLoadDir, "/data/scans/");
  EXPECT_EQ(m.reportFontHeight, 30);
  EXPECT_EQ(m.reportFontWidth, 12);
  WriteFile(InSettings("misc.ini"), "");
  // The object that saves must be the one that loaded: it carries the layout lines from the old
  // file, which is empty by now.
  ASSERT_EQ(m.Save(), 0);
  EXPECT_EQ(ReadFile(InSettings("misc.ini")), golden) << "a save for the bulk folder keeps the layout read";
}

TEST_F(SettingsRecords, MiscFontsOutOfRangeAndAnEmptyFolder) {
  WriteFile(InSettings("misc.ini"), "REPORTFONTHEIGHT;0\r\n\r\nREPORTFONTWIDTH;-3\r\nBULKLOADDIR;\r\n");
  MiscSettings m;
  ASSERT_EQ(m.Load(), 0);
  // 0 and -3 are no usable font sizes, so each is replaced by its own default, 28 for the height
  // and 17 for the width.
  EXPECT_EQ(m.reportFontHeight, 28);
  EXPECT_EQ(m.reportFontWidth, 17);
  // A BULKLOADDIR line without a value gives an empty folder. The save below then leaves the key
  // out, and a load that finds no such key offers the home folder instead.
  EXPECT_EQ(m.bulkLoadDir, "");
  m.Save();
  EXPECT_EQ(ReadFile(InSettings("misc.ini")), "REPORTFONTHEIGHT;28\r\nREPORTFONTWIDTH;17\r\n\r\n\r\n");
  MiscSettings again;
  again.Load();
  EXPECT_EQ(again.bulkLoadDir, env().Home() + "/") << "no folder kept: the home folder is offered";
  WriteFile(InSettings("misc.ini"), "REPORTFONTHEIGHT\r\nREPORTFONTWIDTH;\r\n");
  again.Load();
  // A key without a value ends at the same defaults as a number out of range, whether its ";" is
  // there or not.
  EXPECT_EQ(again.reportFontHeight, 28);
  EXPECT_EQ(again.reportFontWidth, 17);
}

TEST_F(SettingsRecords, BrandingTable) {
  struct Case {
    const char* file;  // nullptr: no file
    int present, update;
    bool skipsPrompts;
    // BR_TITLE replaces the whole title, version included, and wins over BR_MAINTITLE, which
    // replaces only the name in front of the version. BR_EXTRATITLE goes in right after the name
    // and keeps its leading blank: "Acme" and " X" give "Acme X v9". In a BR_TITLE that begins
    // with the plain name, it lands between that name and the rest.
    const char* title;  // the window title made from the plain one
  } cases[] = {
      {nullptr, 0, 0, false, "Tarnwick Rovadididi v9"},
      {"", 0, 0, false, "Tarnwick Rovadididi v9"},
      {"\r\n", 1, 0, true, "Tarnwick Rovadididi v9"},
      {"BR_UPDATE;1\r\n", 1, 1, false, "Tarnwick Rovadididi v9"},
      {"BR_UPDATE;0\r\nBR_EXTRATITLE; Pro\r\n", 1, 0, true, "Tarnwick Rovadididi Pro v9"},
      {"BR_UPDATE\r\nBR_MAINTITLE;Acme Print\r\n", 1, 0, true, "Acme Print v9"},
      {"BR_MAINTITLE;Acme\r\nBR_EXTRATITLE; X\r\n", 1, 0, true, "Acme X v9"},
      {"BR_TITLE;Acme Batch\r\nBR_MAINTITLE;Zed\r\n", 1, 0, true, "Acme Batch"},
      {"BR_TITLE;Tarnwick Rovadididi Site\r\nBR_EXTRATITLE; +\r\n", 1, 0, true, "Tarnwick Rovadididi + Site"},
      {";junk\r\nBR_UPDATE;7\r\n", 1, 1, false, "Tarnwick Rovadididi v9"},
  };
  for (const Case& c : cases) {
    ::unlink((env().Work() + "/branding.ini").c_str());
    // The row without a file relies on the removal above, which clears what an earlier row or run
    // left behind.
    if (c.file) WriteFile(env().Work() + "/branding.ini", c.file);
    Branding b;
    // The result only tells whether there was a file. An empty one loads with 0 but leaves
    // `present` at 0, while a single blank line is enough to set it.
    EXPECT_EQ(b.Load(), c.file ? 0 : -2);
    EXPECT_EQ(b.present, c.present) << (c.file ? c.file : "(none)");
    EXPECT_EQ(b.update, c.update) << (c.file ? c.file : "(none)");
    // Prompts are skipped when branding is present and its update flag is off, so BR_UPDATE;7,
    // which reads as 1, keeps them.
    EXPECT_EQ(b.SkipsPrompts(), c.skipsPrompts) << (c.file ? c.file : "(none)");
    EXPECT_EQ(b.ApplyToWindowTitle("Tarnwick Rovadididi v9"), c.title) << (c.file ? c.file : "(none)");
  }
}

TEST_F(SettingsRecords, FieldRulesRefuseWhatTheFileCouldNotKeepAndNameTheField) {
  // The first value is the length limit. These rules accept "|" and the ";" of an INT marker,
  // while the set below refuses "|".
  settings::FieldRules addon{MaxAddonTextLength("PDF"), true, true};
  settings::FieldRules types{20, false, false};
  struct Case {
    const char* text;
    const settings::FieldRules* rules;
    const char* refusal;  // part of the message; "" when accepted
  } cases[] = {
      {"INT;3-7", &addon, ""},
      {"-a|-b", &addon, ""},
      {"-a;b", &addon, "can't hold a \";\""},
      {"INT;3;7", &addon, "can't hold a \";\""},
      {"a\nb", &addon, "single line"},
      {"a\rb", &addon, "single line"},
      {"PDF|TXT", &types, "can't hold a \"|\""},
      {"PDF", &types, ""},
  };
  for (const Case& c : cases) {
    std::string why = settings::RefusedFieldText("PDF Addon", c.text, *c.rules);
    if (!*c.refusal) {
      EXPECT_EQ(why, "") << c.text;
    } else {
      EXPECT_NE(why.find(c.refusal), std::string::npos) << c.text << ": " << why;
      EXPECT_NE(why.find("\"PDF Addon\""), std::string::npos) << why;
    }
  }
  // 4090 is also the length at which a load cuts a PDF text, so the longest text accepted here
  // still reads back whole.
  EXPECT_EQ(settings::RefusedFieldText("PDF Addon", std::string(4090, 'x'), addon), "");
  std::string tooLong = settings::RefusedFieldText("PDF Addon", std::string(5000, 'x'), addon);
  EXPECT_NE(tooLong.find("too long"), std::string::npos);
  EXPECT_NE(tooLong.find("\"PDF Addon\""), std::string::npos);
}

}  // namespace
}  // namespace tkr
