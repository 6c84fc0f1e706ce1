// printfile.ini and printpdf.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "printers/printto/print_to_settings.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

// Tests loading, saving and formatting of the print-to options, one record type used for two
// kinds, Pdf and File, each with its own file and defaults. Loading sets the defaults for the kind
// and then applies the lines in order, so an absent key keeps its default. OVERWRITE and
// VERSIONFILE are two sides of one choice, and the written text names just the side that is on.
// The last tests cover saves that are switched off or refused by the file system.
class PrintToFile : public test::SettingsFileTest {
 protected:
  std::string Pdf() { return InSettings("printpdf.ini"); }
  std::string File() { return InSettings("printfile.ini"); }
};

TEST_F(PrintToFile, MissingFilesGiveTheDefaultsWithTheHomeFolder) {
  PrintToOutputOptions pdf;
  // These two values are the opposite of the defaults, so the checks below show that a load resets
  // the record even when it returns -2.
  pdf.USESOURCEPATH = 1;
  pdf.OVERWRITE = 0;
  EXPECT_EQ(LoadPrintToSettings(pdf, PrintToKind::Pdf, Pdf()), -2);
  EXPECT_EQ(pdf.EXTENSION, ".pdf");
  EXPECT_EQ(pdf.PATH, env().Home());
  EXPECT_EQ(pdf.WINDOWNAME, "Save PDF File As");
  EXPECT_EQ(pdf.OVERWRITE, 1);
  EXPECT_EQ(pdf.VERSIONFILE, 0);
  EXPECT_EQ(pdf.USESOURCEPATH, 0);
  PrintToOutputOptions file;
  EXPECT_EQ(LoadPrintToSettings(file, PrintToKind::File, File()), -2);
  EXPECT_EQ(file.EXTENSION, ".ps");
  EXPECT_EQ(file.WINDOWNAME, "Print to File");
  EXPECT_EQ(file.PATH, env().Home());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PrintToFile, GoldenPdfFileBothWays) {
  PrintToOutputOptions o;
  o.EXTENSION = ".pdf";
  o.PATH = "/srv/out put";
  o.WINDOWNAME = "Save PDF File As";
  o.OVERWRITE = 0;
  o.VERSIONFILE = 1;
  o.USESOURCEPATH = 1;
  ASSERT_EQ(SavePrintToSettings(o, PrintToKind::Pdf, Pdf()), 0);
  EXPECT_EQ(ReadFile(Pdf()), ReadFile(test::SourceDir() + "/tests/printers/data/printpdf.ini"));
  PrintToOutputOptions read;
  ASSERT_EQ(LoadPrintToSettings(read, PrintToKind::Pdf, Pdf()), 0);
  EXPECT_EQ(PrintToSettingsText(read, PrintToKind::Pdf), ReadFile(Pdf()));
  EXPECT_EQ(read.USESOURCEPATH, 1);
  EXPECT_EQ(read.OVERWRITE, 0);

  // The print-to-file record has no source path: never written, never read.
  ASSERT_EQ(SavePrintToSettings(o, PrintToKind::File, File()), 0);
  // The extension and window name are those the record holds, not the File defaults: saving does
  // not adapt them to the kind.
  EXPECT_EQ(ReadFile(File()), "EXTENSION;.pdf\r\nPATH;/srv/out put\r\nWINDOWNAME;Save PDF File As\r\nVERSIONFILE;1\r\n");
  WriteFile(File(), "USESOURCEPATH\r\n");
  PrintToOutputOptions file;
  ASSERT_EQ(LoadPrintToSettings(file, PrintToKind::File, File()), 0);
  EXPECT_EQ(file.USESOURCEPATH, 0);

  // With OVERWRITE on, the VERSIONFILE line disappears, and USESOURCEPATH is written only when it
  // is set.
  o.OVERWRITE = 1;
  o.VERSIONFILE = 0;
  o.USESOURCEPATH = 0;
  EXPECT_EQ(PrintToSettingsText(o, PrintToKind::Pdf),
            "EXTENSION;.pdf\r\nPATH;/srv/out put\r\nWINDOWNAME;Save PDF File As\r\nOVERWRITE;1\r\n");
}

TEST_F(PrintToFile, KeysDecideNotTheirValues) {
  struct Case {
    const char* text;
    int overwrite;
    const char* path;
    const char* window;
  };
  // A null path stands for the home folder default, while "" means that a PATH line was read
  // without a value. "OVERWRITE;0" still turns overwriting on, because the presence of the key
  // counts. In "PATH;;/a;b" the doubled semicolon acts as one separator and the value ends at the
  // next one, giving "/a".
  for (const Case& c : {
           Case{"OVERWRITE;0\r\n", 1, nullptr, "Save PDF File As"},
           Case{"VERSIONFILE;0\r\n", 0, nullptr, "Save PDF File As"},
           Case{"VERSIONFILE;1\r\nOVERWRITE\r\n", 1, nullptr, "Save PDF File As"},  // the later line wins
           Case{"OVERWRITE;1\nVERSIONFILE;1\n", 0, nullptr, "Save PDF File As"},
           Case{"PATH;\r\nWINDOWNAME\r\n", 1, "", ""},                              // no token: empty
           Case{"path;/x\r\n\xff\xfe junk\r\n;;;\r\nPATH;;/a;b\r\n", 1, "/a", "Save PDF File As"},
       }) {
    SCOPED_TRACE(c.text);
    WriteFile(Pdf(), c.text);
    PrintToOutputOptions o;
    ASSERT_EQ(LoadPrintToSettings(o, PrintToKind::Pdf, Pdf()), 0);
    EXPECT_EQ(o.OVERWRITE, c.overwrite);
    EXPECT_EQ(o.VERSIONFILE, 1 - c.overwrite);
    EXPECT_EQ(o.PATH, c.path ? std::string(c.path) : env().Home());
    EXPECT_EQ(o.WINDOWNAME, c.window);
  }
  // A 5000-character line is read 254 characters at a time.
  WriteFile(Pdf(), "PATH;/" + std::string(5000, 'p') + "\r\nEXTENSION;.PDF\r\n");
  PrintToOutputOptions o;
  ASSERT_EQ(LoadPrintToSettings(o, PrintToKind::Pdf, Pdf()), 0);
  // "PATH;/" uses 6 of the first 254 characters, which leaves 248 of the p's. The later pieces of
  // the line match no key and are dropped, and the EXTENSION line after them is still found.
  EXPECT_EQ(o.PATH, "/" + std::string(254 - 6, 'p'));
  EXPECT_EQ(o.EXTENSION, ".PDF");
}

TEST_F(PrintToFile, WritesOffWritesNothing) {
  g_NoConfigs = 1;
  PrintToOutputOptions o;
  SetPrintToDefaults(o, PrintToKind::Pdf);
  EXPECT_EQ(SavePrintToSettings(o, PrintToKind::Pdf, Pdf()), 0);
  struct stat st {};
  // The save reported 0, so only looking for the file shows that nothing was written.
  EXPECT_NE(stat(Pdf().c_str(), &st), 0);
}

TEST_F(PrintToFile, ReadOnlyFolderKeepsTheOldFileAndShowsTheMessage) {
  const std::string old = "EXTENSION;.pdf\r\nPATH;/old\r\n";
  WriteFile(Pdf(), old);
  chmod(Pdf().c_str(), 0644);
  chmod(env().Settings().c_str(), 0555);
  chmod(env().Root().c_str(), 0755);
  // In service mode the message is suppressed, as nobody is there to answer it, but the save must
  // return -2 in both modes.
  for (int service : {0, 1}) {
    const int rc = test::RunAsOtherUser([&] {
      int shown = 0;
      ui::SetResponder([&](const ui::MessageRequest& r) {
        if (r.text == "Can't open printpdf.ini file.") ++shown;
        return ui::Answer::Ok;
      });
      g_ServiceMode = static_cast<unsigned char>(service);
      PrintToOutputOptions o;
      // Reading has to work in the closed folder; 10 and 11 tell a failed load from a wrong save
      // result, and any other value is the message count.
      if (LoadPrintToSettings(o, PrintToKind::Pdf, Pdf()) != 0 || o.PATH != "/old") return 10;
      o.PATH = "/new";
      if (SavePrintToSettings(o, PrintToKind::Pdf, Pdf()) != -2) return 11;
      return shown;
    });
    EXPECT_EQ(rc, service ? 0 : 1) << "service " << service;
    EXPECT_EQ(ReadFile(Pdf()), old);
  }
}

}  // namespace
}  // namespace tkr
