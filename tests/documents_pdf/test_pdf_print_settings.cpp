// PDF print settings: pdfprintsettings.ini and ".pfs" files, the protected
// open password, and the reader program's lookup in the registry store.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "documents/pdf/pdf_print_settings.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"
#include "core/message_box.h"
#include "settings/settings_file.h"
#include "tests/support/isolated_env.h"
#include "tests/support/key_trouble.h"

namespace tkr {
namespace {

class PdfPrintSettingsTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_NoConfigs = 0;
    g_ServiceMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_NoConfigs = 0;
    g_ServiceMode = 0;
  }
  std::string Ini() { return env().Settings() + "pdfprintsettings.ini"; }

  std::vector<std::string> messages_;
};

TEST_F(PdfPrintSettingsTest, AllOffRecordIsWrittenAsEightExactLines) {
  PdfPrintSettings loaded;
  loaded.LoadPdfPrintSettings("");  // no file yet: the angles become "0"
  PdfPrintSettings fresh;
  fresh.SavePdfPrintSettings("");
  EXPECT_EQ(test::ReadFile(Ini()),
            "USEOPENPASSWORD;\r\nENABLEROTATION;0\r\nROTATEALLPAGES;0\r\nROTATEALLPAGESVAL;\r\n"
            "ROTATEODDPAGES;0\r\nROTATEODDPAGESVAL;\r\nROTATEEVENPAGES;0\r\nROTATEEVENPAGESVAL;\r\n");

  loaded.SavePdfPrintSettings("");
  EXPECT_EQ(test::ReadFile(Ini()),
            "USEOPENPASSWORD;\r\nENABLEROTATION;0\r\nROTATEALLPAGES;0\r\nROTATEALLPAGESVAL;0\r\n"
            "ROTATEODDPAGES;0\r\nROTATEODDPAGESVAL;0\r\nROTATEEVENPAGES;0\r\nROTATEEVENPAGESVAL;0\r\n");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PdfPrintSettingsTest, EveryValueRoundTripsInFileOrder) {
  PdfPrintSettings s;
  s.dontUseInternalPrinting = s.dontAutoRotate = s.rotateAnticlockwise = s.alternateRenderer = 1;
  s.cleanFirst = s.forceAdobe = s.fitToPaper = s.dontShrinkLarge = 1;
  s.enableRotation = 1;
  s.rotateAllPages = 1;
  s.allPagesAngle = "90";
  s.rotateOddPages = 0;
  s.oddPagesAngle = "180";
  s.rotateEvenPages = 1;
  s.evenPagesAngle = "270";
  s.SavePdfPrintSettings("");
  std::string text = test::ReadFile(Ini());
  EXPECT_EQ(text.substr(0, text.find("USEOPENPASSWORD")),
            "DONTUSEINTPRINTINGPDF\r\nDONTPDFAUTOROTATE\r\nROTATEANTICLOCK\r\nPDFRENDERER\r\nCLEANPDF\r\n"
            "FORCEADOBEPRINTPDF\r\nPDFFITTOPAPER\r\nDONTPDFSHRINKLARGE\r\n");
  EXPECT_NE(text.find("ENABLEROTATION;1\r\nROTATEALLPAGES;1\r\nROTATEALLPAGESVAL;90\r\nROTATEODDPAGES;0\r\n"
                      "ROTATEODDPAGESVAL;180\r\nROTATEEVENPAGES;1\r\nROTATEEVENPAGESVAL;270\r\n"),
            std::string::npos);

  PdfPrintSettings r;
  r.LoadPdfPrintSettings(Ini());
  EXPECT_EQ(r.dontUseInternalPrinting + r.dontAutoRotate + r.rotateAnticlockwise + r.alternateRenderer +
                r.cleanFirst + r.forceAdobe + r.fitToPaper + r.dontShrinkLarge,
            8);
  EXPECT_EQ(r.enableRotation, 1);
  EXPECT_EQ(r.rotateAllPages, 1);
  EXPECT_EQ(r.allPagesAngle, "90");
  EXPECT_EQ(r.rotateOddPages, 0);
  EXPECT_EQ(r.oddPagesAngle, "180");
  EXPECT_EQ(r.rotateEvenPages, 1);
  EXPECT_EQ(r.evenPagesAngle, "270");
}

TEST_F(PdfPrintSettingsTest, PasswordIsNeverWrittenInTheClear) {
  PdfPrintSettings s;
  s.openPassword = "Tr0ub4dor&3";
  s.SavePdfPrintSettings("");
  std::string text = test::ReadFile(Ini());
  EXPECT_EQ(text.find("Tr0ub4dor"), std::string::npos);
  EXPECT_NE(text.find("USEOPENPASSWORD;ENC1:"), std::string::npos);

  PdfPrintSettings r;
  r.LoadPdfPrintSettings("");
  EXPECT_EQ(r.openPassword, "Tr0ub4dor&3");
  EXPECT_EQ(secrets::MaskSecrets("opened with Tr0ub4dor&3"), "opened with ********");

  // A plain value from an older file is taken as it is and protected at the next save.
  test::WriteFile(Ini(), "USEOPENPASSWORD;oldplain\r\n");
  PdfPrintSettings old;
  old.LoadPdfPrintSettings("");
  EXPECT_EQ(old.openPassword, "oldplain");
  old.SavePdfPrintSettings("");
  text = test::ReadFile(Ini());
  EXPECT_EQ(text.find("oldplain"), std::string::npos);
  EXPECT_NE(text.find("USEOPENPASSWORD;ENC1:"), std::string::npos);

  // A long password survives the round trip whole.
  PdfPrintSettings longer;
  longer.openPassword = std::string(400, 'p');
  longer.SavePdfPrintSettings("");
  PdfPrintSettings back;
  back.LoadPdfPrintSettings("");
  EXPECT_EQ(back.openPassword, std::string(400, 'p'));

  // A value that cannot be unprotected leaves the password as it was.
  test::WriteFile(Ini(), "USEOPENPASSWORD;ENC1:AAAAtampered\r\n");
  PdfPrintSettings broken;
  broken.openPassword = "kept";
  broken.LoadPdfPrintSettings("");
  EXPECT_EQ(broken.openPassword, "kept");
  EXPECT_FALSE(broken.PasswordError().empty());
}

// A stored password that this run cannot decrypt is reported, kept, and
// written back unchanged, so it reads again once the key is back.
TEST_F(PdfPrintSettingsTest, PasswordSurvivesLoadAndSaveWhenTheKeyCannotBeRead) {
  PdfPrintSettings s;
  s.openPassword = "Tr0ub4dor&3";
  s.SavePdfPrintSettings("");
  std::string stored;
  for (const std::string& line : settings::SplitLines(test::ReadFile(Ini()), 100000))
    if (line.rfind("USEOPENPASSWORD;ENC1:", 0) == 0) stored = line;
  ASSERT_FALSE(stored.empty());

  for (const auto& trouble : test::KeyTroubles(env())) {
    SCOPED_TRACE(trouble.name);
    messages_.clear();
    trouble.cause();
    PdfPrintSettings lost;
    lost.LoadPdfPrintSettings("");
    lost.LoadPdfPrintSettings("");  // reloaded before every PDF row: one notice
    EXPECT_EQ(lost.openPassword, "");
    EXPECT_FALSE(lost.PasswordError().empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("pdfprintsettings.ini"), std::string::npos) << messages_[0];
    lost.fitToPaper = 1;
    lost.SavePdfPrintSettings("");
    std::string text = test::ReadFile(Ini());
    EXPECT_NE(text.find(stored + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PDFFITTOPAPER\r\n"), std::string::npos);
    trouble.mend();
    PdfPrintSettings back;
    back.LoadPdfPrintSettings("");
    EXPECT_EQ(back.openPassword, "Tr0ub4dor&3");
    EXPECT_EQ(back.PasswordError(), "");
  }
}

TEST_F(PdfPrintSettingsTest, PfsLoadClearsFlagsAndEmptyPathLoadKeepsThem) {
  std::string pfs = env().Path("job.pfs");
  test::WriteFile(pfs, "PDFFITTOPAPER\r\nUSEOPENPASSWORD;\r\nENABLEROTATION;1\r\n");
  PdfPrintSettings s;
  s.cleanFirst = 1;
  s.openPassword = "was";
  s.LoadPdfPrintSettings(pfs);
  EXPECT_EQ(s.cleanFirst, 0);  // missing from the ".pfs": off
  EXPECT_EQ(s.fitToPaper, 1);
  EXPECT_EQ(s.openPassword, "");
  EXPECT_EQ(s.enableRotation, 1);
  EXPECT_EQ(s.allPagesAngle, "0");

  test::WriteFile(Ini(), "PDFFITTOPAPER\nUSEOPENPASSWORD;\n");
  PdfPrintSettings t;
  t.cleanFirst = 1;
  t.openPassword = "stays";
  t.enableRotation = 1;
  t.LoadPdfPrintSettings("");
  EXPECT_EQ(t.cleanFirst, 1);  // missing from the settings file: kept
  EXPECT_EQ(t.fitToPaper, 1);
  EXPECT_EQ(t.openPassword, "stays");  // an empty value leaves it
  EXPECT_EQ(t.enableRotation, 0);      // rotation values always start from 0
}

TEST_F(PdfPrintSettingsTest, KeysAreCaseSensitiveAndEmptyValuesReadAsZero) {
  test::WriteFile(Ini(), "cleanpdf\r\n\r\nENABLEROTATION;\r\nROTATEALLPAGES;\r\nROTATEALLPAGESVAL;\r\n"
                         "ROTATEODDPAGESVAL;90\r\nUNKNOWN;1\r\n");
  PdfPrintSettings s;
  s.LoadPdfPrintSettings("");
  EXPECT_EQ(s.cleanFirst, 0);
  EXPECT_EQ(s.enableRotation, 0);
  EXPECT_EQ(s.rotateAllPages, 0);
  EXPECT_EQ(s.allPagesAngle, "");
  EXPECT_EQ(s.oddPagesAngle, "90");
  EXPECT_EQ(s.evenPagesAngle, "0");

  // A ".pfs" that is not there changes nothing.
  PdfPrintSettings missing;
  missing.dontAutoRotate = 1;
  EXPECT_NE(missing.LoadPdfPrintSettings(env().Path("nowhere.pfs")), "");
  EXPECT_EQ(missing.dontAutoRotate, 1);
  EXPECT_EQ(missing.evenPagesAngle, "");
}

TEST_F(PdfPrintSettingsTest, WritesOffAndFailedSaves) {
  PdfPrintSettings s;
  s.cleanFirst = 1;
  g_NoConfigs = 1;
  s.SavePdfPrintSettings("");
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  g_NoConfigs = 0;

  test::WriteFile(Ini(), "CLEANPDF\r\n");
  std::string bad = env().Path("no/such/folder/x.pfs");
  s.SavePdfPrintSettings(bad);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Can't save " + bad + " file.");
  EXPECT_FALSE(std::filesystem::exists(bad));

  g_ServiceMode = 1;
  s.SavePdfPrintSettings(bad);
  EXPECT_EQ(messages_.size(), 1u);  // no message box as a service
}

// What prints now is read through the saved record, never a copy of it: a
// change to the record is in force at once, a folder's file stands in for it
// until the saved settings are asked for again, and a ".pfs" loaded into the
// record displaces the folder's file and is the file a worker is handed.
TEST_F(PdfPrintSettingsTest, TheSettingsInForceFollowTheSavedRecord) {
  PdfPrintSettings saved;
  saved.openPassword = "saved";
  saved.skipZeroPagePdf = 1;
  PdfPrintSettingsInForce inForce(saved);
  saved.fitToPaper = 1;
  EXPECT_EQ(inForce.Current().fitToPaper, 1);
  EXPECT_EQ(inForce.FileInForce(), "");

  const std::string folder = env().Work() + "/folder.pfs";
  test::WriteFile(folder, "DONTUSEINTPRINTINGPDF\r\nROTATEALLPAGESVAL;90\r\n");
  inForce.UseFolderFile(folder);
  EXPECT_TRUE(inForce.FolderFileInForce());
  EXPECT_EQ(inForce.Current().dontUseInternalPrinting, 1);
  EXPECT_EQ(inForce.Current().fitToPaper, 0) << "a file value the file does not set";
  EXPECT_EQ(inForce.Current().openPassword, "");
  EXPECT_EQ(inForce.Current().skipZeroPagePdf, 1) << "not a file value";
  EXPECT_EQ(inForce.FileInForce(), folder);
  saved.cleanFirst = 1;
  EXPECT_EQ(inForce.Current().cleanFirst, 0) << "the folder's file, as it was read";

  const std::string row = env().Work() + "/row.pfs";
  test::WriteFile(row, "USEOPENPASSWORD;row\r\n");
  inForce.LoadIntoSavedSettings(row);
  EXPECT_FALSE(inForce.FolderFileInForce());
  EXPECT_EQ(&inForce.Current(), &saved);
  EXPECT_EQ(saved.openPassword, "row");
  EXPECT_EQ(inForce.FileInForce(), row);
  inForce.UseFolderFile(folder);
  EXPECT_EQ(inForce.FileInForce(), folder);
  inForce.UseSavedSettings();
  EXPECT_EQ(inForce.FileInForce(), row) << "still what the record holds";
  inForce.SavedSettingsStored();
  EXPECT_EQ(inForce.FileInForce(), "");

  // Read afresh from pdfprintsettings.ini: what the file lacks is off.
  test::WriteFile(Ini(), "PDFFITTOPAPER\r\n");
  inForce.LoadIntoSavedSettings(row);
  inForce.ReloadSavedSettings();
  EXPECT_EQ(saved.fitToPaper, 1);
  EXPECT_EQ(saved.cleanFirst, 0);
  EXPECT_EQ(saved.openPassword, "");
  EXPECT_EQ(saved.skipZeroPagePdf, 1);
  EXPECT_EQ(inForce.FileInForce(), "");
}

// A ".pfs" file that cannot be read (gone, a folder) changes no setting,
// wherever it is used, and says why: an emptied record would print the next
// documents without their password and with internal printing back on.
TEST_F(PdfPrintSettingsTest, AFileThatCannotBeReadChangesNothing) {
  const std::string folderFile = env().Work() + "/folder.pfs";
  test::WriteFile(folderFile, "DONTUSEINTPRINTINGPDF\r\n");
  std::filesystem::create_directories(env().Work() + "/a folder.pfs");
  for (const std::string& bad : {env().Work() + "/gone.pfs", env().Work() + "/a folder.pfs"}) {
    SCOPED_TRACE(bad);
    PdfPrintSettings saved;
    saved.openPassword = "saved";
    saved.dontUseInternalPrinting = 1;
    saved.enableRotation = 1;
    saved.allPagesAngle = "90";
    PdfPrintSettingsInForce inForce(saved);

    std::string why = inForce.LoadIntoSavedSettings(bad);
    EXPECT_EQ(why.rfind("cannot read the PDF print settings file " + bad, 0), 0u) << why;
    EXPECT_EQ(saved.openPassword, "saved");
    EXPECT_EQ(saved.dontUseInternalPrinting, 1);
    EXPECT_EQ(saved.allPagesAngle, "90");
    EXPECT_EQ(inForce.FileInForce(), "");

    // A folder's file in force stays in force.
    ASSERT_EQ(inForce.UseFolderFile(folderFile), "");
    EXPECT_EQ(inForce.UseFolderFile(bad), why);
    EXPECT_EQ(inForce.FileInForce(), folderFile);
    EXPECT_EQ(inForce.Current().openPassword, "");
    inForce.UseSavedSettings();
    EXPECT_NE(inForce.UseFolderFile(bad), "");
    EXPECT_FALSE(inForce.FolderFileInForce());
    EXPECT_EQ(inForce.Current().openPassword, "saved");
  }
}

TEST_F(PdfPrintSettingsTest, ReaderProgramFromTheRegistry) {
  EXPECT_EQ(FindAcrobatReaderCommand(), "");  // nothing registered on Linux unless configured

  registry::RegistryStore store;
  ASSERT_TRUE(store.Ok());
  const char* read = "SOFTWARE\\Classes\\Applications\\AcroRD32.exe\\shell\\Read\\command";
  const char* open = "SOFTWARE\\Classes\\AcroExch.Document\\shell\\open\\command";
  using registry::Hive;

  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, open));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, open, "", "\"/opt/reader/acroread\" \"%1\""));
  EXPECT_EQ(FindAcrobatReaderCommand(), "/opt/reader/acroread");

  // The read command wins when it is there; further switches stay.
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, read));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, read, "", "\"/opt/ar/AcroRd32\" /s \"%1\""));
  EXPECT_EQ(FindAcrobatReaderCommand(), "/opt/ar/AcroRd32 /s");

  // A read key without a value that fits goes to the current user's key,
  // not to the open command.
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, read, "", std::string(300, 'x')));
  EXPECT_EQ(FindAcrobatReaderCommand(), "");
  ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, read));
  ASSERT_TRUE(store.SetValue(Hive::CurrentUser, read, "cmd", "\"/home/u/reader\" \"%1\""));
  EXPECT_EQ(FindAcrobatReaderCommand(), "/home/u/reader");
}

}  // namespace
}  // namespace tkr
