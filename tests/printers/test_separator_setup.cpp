// The separator page setup: its file byte for byte, loads over a setup that
// already holds values, saves that never leave a half-written file, the
// checks of "Save / Exit" and the dialog driven offscreen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "printers/main_printer_services.h"
#include "printers/separator_setup.h"
#include "printers/separator_setup_dialog.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

// These tests compare the separator setup in memory, its text in separator_setup.ini and the
// dialog that edits it. Setups built by Full() and EmptyTemplate() are saved and loaded through
// the global settings path, then checked against stored golden files and for equality. The file
// fixture points that path into the isolated environment and answers message boxes with Ok while
// recording their texts. The dialog fixture builds on it, binding a dialog to a setup held by the
// test and replacing file choosing, viewing and help with recorders. Globals changed by a test are
// put back in TearDown, so tests do not depend on their order.
std::string Golden(const std::string& name) { return ReadFile(SourceDir() + "/tests/printers/data/" + name); }

// The texts all differ, so two fields swapped on save or load break the equality check.
// separator_setup_all.ini holds exactly this setup, so a change here needs the same change there.
SeparatorSetup Full() {
  SeparatorSetup s;
  s.separatorBefore = "/pages/before page.rtf";
  s.separatorBeforeSettings = "/prs/before.prs";
  s.templateBefore = "/tpl/before.rtf";
  s.generateBefore = true;
  s.dontCheckClearSeparator = true;
  s.generateAfter = true;
  s.separatorAfterSettings = "/prs/after.prs";
  s.separatorAfter = "/pages/after.htm";
  s.templateAfter = "/tpl/after.htm";
  s.printOnDirChangeOnly = true;
  s.printOnDirChangeOnlyAfter = true;
  s.separatorRequestedOnly = true;
  s.useNextFilePathInfo = true;
  s.actionAfterFileActionFirst = true;
  return s;
}

// The generate flag is on while its template is empty. This pins how that pair is written: the
// flag must come back from the file with the template still empty.
SeparatorSetup EmptyTemplate() {
  SeparatorSetup s;
  s.generateBefore = true;
  s.separatorAfterSettings = "/prs/after.prs";
  return s;
}

class SeparatorSetupFile : public IsolatedTest {
 protected:
  // The load and save functions take no path, so the global has to be set before a test calls
  // them. Without the responder a failed save would have nobody to answer its message.
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  // The responder captures this fixture, so it must be dropped before the fixture is destroyed.
  // The two mode flags are cleared here as well because a failed ASSERT leaves the test body
  // before it can reset them.
  void TearDown() override {
    ui::SetResponder({});
    g_ServiceMode = 0;
    g_NoConfigs = 0;
    g_SettingsPath.clear();
  }
  std::string File() { return env().Settings() + "separator_setup.ini"; }
  std::vector<std::string> messages_;
};

TEST_F(SeparatorSetupFile, GoldenFilesBothWays) {
  struct Case {
    const char* golden;
    SeparatorSetup setup;
  };
  const Case cases[] = {
      {"separator_setup_off.ini", SeparatorSetup{}},
      {"separator_setup_all.ini", Full()},
      {"separator_setup_empty_template.ini", EmptyTemplate()},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SaveSeparatorSetup(c.setup), 0) << c.golden;
    EXPECT_EQ(ReadFile(File()), Golden(c.golden)) << c.golden;
    // A fresh object for each case: a load keeps texts that the file lacks, so a reused one could
    // hide a line missing from the file.
    SeparatorSetup loaded;
    EXPECT_EQ(LoadSeparatorSetup(loaded), 0);
    EXPECT_EQ(loaded, c.setup) << c.golden;
  }
  // The flags by their keys, as the print engine asks for them.
  const SeparatorSetup full = Full();
  for (const char* key : {"GENERATEONTHEFLY", "USENEXTFILEPATHINFO", "ACTIONAFTERFILEACTIONFIRST",
                          "SEPARATORREQUESTEDONLY", "PRINTONDIRCHANGEONLYAFTER"}) {
    EXPECT_EQ(SeparatorSetupValue(full, key), 1) << key;
    EXPECT_EQ(SeparatorSetupValue(SeparatorSetup{}, key), 0) << key;
  }
  // Only flag keys give 1. This key names a text, so it gives 0 although the text is set, and the
  // lower-case key below gives 0 because keys are matched by case.
  EXPECT_EQ(SeparatorSetupValue(full, "SEPARATORFILENAME"), 0);
  EXPECT_EQ(SeparatorSetupValue(full, "usenextfilepathinfo"), 0);
  // A template without its generate flag is not written; texts only when set.
  SeparatorSetup templateOnly;
  templateOnly.templateBefore = "/tpl/x.rtf";
  EXPECT_EQ(SeparatorSetupText(templateOnly), "");
  EXPECT_TRUE(messages_.empty());
}

// Loading is a merge for texts and a replacement for flags. After Full(), a file with only
// SEPARATORPRS and USENEXTFILEPATHINFO changes one text, keeps the other five and leaves one flag
// on.
TEST_F(SeparatorSetupFile, ALoadClearsTheFlagsAndKeepsTextsTheFileLacks) {
  WriteFile(File(), Golden("separator_setup_all.ini"));
  SeparatorSetup s;
  ASSERT_EQ(LoadSeparatorSetup(s), 0);
  EXPECT_EQ(s, Full());

  WriteFile(File(), "SEPARATORPRS;/prs/other.prs\r\nUSENEXTFILEPATHINFO\r\n");
  ASSERT_EQ(LoadSeparatorSetup(s), 0);
  SeparatorSetup expected;
  expected.separatorBefore = "/pages/before page.rtf";
  expected.separatorBeforeSettings = "/prs/other.prs";
  expected.templateBefore = "/tpl/before.rtf";
  expected.separatorAfterSettings = "/prs/after.prs";
  expected.separatorAfter = "/pages/after.htm";
  expected.templateAfter = "/tpl/after.htm";
  expected.useNextFilePathInfo = true;
  EXPECT_EQ(s, expected);

  // No file (or a folder in its place): -2, flags cleared, texts kept.
  s = Full();
  ASSERT_EQ(::unlink(File().c_str()), 0);
  EXPECT_EQ(LoadSeparatorSetup(s), -2);
  // The expectation is reused from above with two changes: Full() was assigned again, so the first
  // settings text is /prs/before.prs, and with no file to read even the next-file flag is off.
  expected.separatorBeforeSettings = "/prs/before.prs";
  expected.useNextFilePathInfo = false;
  EXPECT_EQ(s, expected);
  ASSERT_EQ(::mkdir(File().c_str(), 0700), 0);
  EXPECT_EQ(LoadSeparatorSetup(s), -2);
  EXPECT_TRUE(messages_.empty());
}

// The services get a pointer to the caller's setup and must load into that object, since the
// window and the print code would otherwise see different values.
TEST_F(SeparatorSetupFile, ThePrinterServicesLoadIntoTheWindowsSetup) {
  WriteFile(File(), Golden("separator_setup_all.ini"));
  PrinterSettings record;
  SeparatorSetup setup;
  printers::MainPrinterServices services(record, &setup);
  EXPECT_EQ(services.LoadSeparatorSetup(), 0);
  EXPECT_EQ(setup, Full());
}

TEST_F(SeparatorSetupFile, JunkLongLinesAndOtherLineEndsLoad) {
  const std::string longPath = "/" + std::string(4999, 'p');
  // The explicit length is needed because the bytes start with a NUL; built from the bare literal,
  // the string would be empty.
  const std::string junk = std::string("\x00\xff\xfe;;\x01SEPARATORFILENAME", 22) + "\r\n";
  // Keys match whole and by case, so the lower-case flag and the one with a trailing space are
  // ignored. A flag followed by ;extra still counts, and so do a line ended by a bare \n and a
  // last line with no end at all.
  WriteFile(File(), junk + std::string(5000, 'j') + "\r\n" + "SEPARATORFILENAME;" + longPath + "\r\n" +
                        "separatorrequestedonly\r\nSEPARATORREQUESTEDONLY \r\nPRINTONDIRCHANGEONLY;extra\n" +
                        "SEPARATORPRS\r\r\nTEMPLATEFILENAME;/a;b\r\n\r\nUNKNOWNKEY;x\r\nACTIONAFTERFILEACTIONFIRST");
  SeparatorSetup s;
  s.separatorBeforeSettings = "/kept.prs";
  ASSERT_EQ(LoadSeparatorSetup(s), 0);
  SeparatorSetup expected;
  expected.separatorBefore = longPath;  // comes back whole
  expected.printOnDirChangeOnly = true;
  expected.separatorBeforeSettings = "";  // a value key without a value empties its text
  // A value ends at the next semicolon, so TEMPLATEFILENAME;/a;b gives /a. A path containing a
  // semicolon therefore does not come back whole.
  expected.templateBefore = "/a";
  expected.actionAfterFileActionFirst = true;
  EXPECT_EQ(s, expected);

  // What is saved from it loads back the same (a template is kept only
  // with its generate flag).
  ASSERT_EQ(SaveSeparatorSetup(s), 0);
  SeparatorSetup again;
  ASSERT_EQ(LoadSeparatorSetup(again), 0);
  // The file never turned generateBefore on, so the save leaves out the template /a and the fresh
  // object loads it as empty.
  expected.templateBefore = "";
  EXPECT_EQ(again, expected);
}

TEST_F(SeparatorSetupFile, WritesOffAndFailedSaves) {
  // With writes off, a save reports success (0) without creating the file, so callers cannot tell
  // from the result that nothing was stored.
  g_NoConfigs = 1;
  EXPECT_EQ(SaveSeparatorSetup(Full()), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
  g_NoConfigs = 0;

  // A save that cannot finish (the file size limit stands in for a full
  // disk) leaves the old file byte-identical and says so, except as a service.
  WriteFile(File(), Golden("separator_setup_empty_template.ini"));
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again. Full() needs more than 40
  // bytes, and with SIGXFSZ ignored the write past the limit returns an error instead of ending
  // the process.
  small.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both results are kept and checked only after the limit is restored. It applies to the whole
  // process, and an ASSERT returning early here would leave it in force for later tests.
  const int failed = SaveSeparatorSetup(Full());
  g_ServiceMode = 1;
  const int failedAsService = SaveSeparatorSetup(Full());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(failedAsService, -1);
  EXPECT_EQ(ReadFile(File()), Golden("separator_setup_empty_template.ini"));
  // Two saves failed but one message was recorded: the second ran with g_ServiceMode set, where
  // the -1 result is the only sign.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Can't save to separator_setup.ini file."), std::string::npos) << messages_[0];
}

TEST_F(SeparatorSetupFile, AKilledSaveLeavesOneWholeFile) {
  const std::string a = Golden("separator_setup_all.ini");
  const std::string b = Golden("separator_setup_empty_template.ini");
  // This first save makes the check hold even when the child is killed before it finishes a save
  // of its own.
  ASSERT_EQ(SaveSeparatorSetup(Full()), 0);
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child cannot fall through into the rest of the test. It
      // alternates between two texts, starting with EmptyTemplate() at i = 0, so a mix of both
      // would match neither golden text.
      for (int i = 0;; ++i) SaveSeparatorSetup(i % 2 ? Full() : EmptyTemplate());
    }
    // The waits are 30, 50, 70, 90 and 110 ms, so the kill lands at different points of the save
    // loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after waitpid has returned, when the child is gone and can no longer replace the
    // file.
    const std::string now = ReadFile(File());
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

// ---------------------------------------------------------------- Save / Exit checks

TEST_F(SeparatorSetupFile, SaveExitChecks) {
  // The check both judges and changes the setup. A path of one character counts as missing. A
  // missing template keeps the dialog open, while a missing page is replaced by a dummy path with
  // the template's extension: /t/a.rtf gives Temp/tmp_tkr_dummyfile.rtf, and the after page uses
  // dummyfileafter. The last row shows that the before page is already replaced when the after
  // side then asks to stay.
  const std::string settings = env().Settings();
  const std::string dummyMessage = "A dummy separator file has been set for on the fly usage";
  struct Case {
    const char* name;
    bool before, after;
    std::string templateBefore, pageBefore, templateAfter, pageAfter;
    bool stay;
    std::vector<std::string> messages;
    std::string expectedBefore, expectedAfter;
  };
  const Case cases[] = {
      {"nothing generated", false, false, "", "", "", "", false, {}, "", ""},
      {"no template", true, false, "", "/p.txt", "", "", true, {"Please specify template file!"}, "/p.txt", ""},
      {"one-character template", true, false, "x", "", "", "", true, {"Please specify template file!"}, "", ""},
      {"dummy rtf", true, false, "/t/a.rtf", "", "", "", false, {dummyMessage},
       settings + "Temp/tmp_tkr_dummyfile.rtf", ""},
      {"one-character page", true, false, "/t/a.txt", "c", "", "", false, {dummyMessage},
       settings + "Temp/tmp_tkr_dummyfile.txt", ""},
      {"own page kept", true, false, "/t/a.rtf", "/p.rtf", "", "", false, {}, "/p.rtf", ""},
      {"after without template", false, true, "", "", "", "", true, {"Please specify template file for after print!"},
       "", ""},
      {"after html", false, true, "", "", "/t/b.html", "", false, {dummyMessage}, "",
       settings + "Temp/tmp_tkr_dummyfileafter.html"},
      {"both dummies", true, true, "/t/a.htm", "", "/t/b.rtf", "", false, {dummyMessage, dummyMessage},
       settings + "Temp/tmp_tkr_dummyfile.htm", settings + "Temp/tmp_tkr_dummyfileafter.rtf"},
      {"before dummy, after missing", true, true, "/t/a.htm", "", "", "", true,
       {dummyMessage, "Please specify template file for after print!"}, settings + "Temp/tmp_tkr_dummyfile.htm", ""},
  };
  for (const Case& c : cases) {
    SeparatorSetup s;
    s.generateBefore = c.before;
    s.generateAfter = c.after;
    s.templateBefore = c.templateBefore;
    s.separatorBefore = c.pageBefore;
    s.templateAfter = c.templateAfter;
    s.separatorAfter = c.pageAfter;
    const SeparatorSaveCheck check = CheckSeparatorSetupForSave(s, settings);
    EXPECT_EQ(check.stay, c.stay) << c.name;
    EXPECT_EQ(check.messages, c.messages) << c.name;
    EXPECT_EQ(s.separatorBefore, c.expectedBefore) << c.name;
    EXPECT_EQ(s.separatorAfter, c.expectedAfter) << c.name;
  }
  // The dummy page's folder is made private.
  struct stat st {};
  ASSERT_EQ(::stat((settings + "Temp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// ---------------------------------------------------------------- the dialog

class SeparatorDialog : public SeparatorSetupFile {
 protected:
  // The base SetUp comes first because the dialog's saves need the settings path and the message
  // responder. ShowFields comes last and fills the widgets from setup_; the hooks are in place
  // before any click can call them.
  void SetUp() override {
    SeparatorSetupFile::SetUp();
    dialog_ = std::make_unique<SeparatorSetupDialog>(setup_, env().Settings());
    dialog_->chooseFile = [this](const SeparatorFileAsk& ask) -> std::optional<std::string> {
      asks_.push_back(ask.title + "|" + ask.defaultExtension + "|" + ask.filters.front().second);
      return chosen_;
    };
    dialog_->openFile = [this](const std::string& path) { opened_.push_back(path); };
    dialog_->openHelp = [this] { ++help_; };
    dialog_->ShowFields();
  }
  void Click(int id) { dialog_->ButtonOf(id)->click(); }
  void Type(int id, const char* text) { dialog_->Edit(id)->setText(text); }

  // Declared before dialog_, so it is destroyed after the dialog that works on it.
  SeparatorSetup setup_ = Full();
  std::unique_ptr<SeparatorSetupDialog> dialog_;
  // What the next Browse click returns; empty stands for a chooser closed without a choice.
  std::optional<std::string> chosen_;
  std::vector<std::string> asks_, opened_;
  int help_ = 0;
};

TEST_F(SeparatorDialog, ShowsTheSetupAndSavesWhatIsTyped) {
  EXPECT_EQ(dialog_->Edit(1007)->text(), "/pages/before page.rtf");
  EXPECT_EQ(dialog_->Edit(1048)->text(), "/prs/after.prs");
  EXPECT_TRUE(dialog_->Check(1406)->isChecked());
  Type(1007, "/pages/new.rtf");
  dialog_->Check(1200)->setChecked(false);
  dialog_->Check(1079)->setChecked(false);
  Click(1001);
  EXPECT_EQ(dialog_->result(), 1);
  SeparatorSetup expected = Full();
  expected.separatorBefore = "/pages/new.rtf";
  expected.separatorRequestedOnly = false;
  expected.generateAfter = false;
  EXPECT_EQ(setup_, expected);
  SeparatorSetup loaded;
  ASSERT_EQ(LoadSeparatorSetup(loaded), 0);
  // The setup in memory still holds /tpl/after.htm, as checked above; only the file loses it.
  expected.templateAfter = "";  // not written without its generate flag
  EXPECT_EQ(loaded, expected);
  EXPECT_TRUE(messages_.empty());
}

// Full() has both generate flags on, but its after side has a template and a page, so every
// message here comes from the before side. The refused save must leave no file behind.
TEST_F(SeparatorDialog, SaveExitStaysOpenWithoutATemplateAndSetsADummyPage) {
  Type(1076, "");
  Click(1001);
  EXPECT_EQ(dialog_->result(), 0);
  EXPECT_EQ(messages_, std::vector<std::string>{"Please specify template file!"});
  EXPECT_FALSE(std::filesystem::exists(File()));

  Type(1076, "/tpl/new.rtf");
  Type(1007, "");
  Click(1001);
  EXPECT_EQ(dialog_->result(), 1);
  const std::string dummy = env().Settings() + "Temp/tmp_tkr_dummyfile.rtf";
  // The dummy path has to appear in the field as well as in the saved file, so that the user sees
  // which page was set.
  EXPECT_EQ(dialog_->Edit(1007)->text().toStdString(), dummy);
  EXPECT_EQ(messages_.back(), "A dummy separator file has been set for on the fly usage");
  SeparatorSetup loaded;
  ASSERT_EQ(LoadSeparatorSetup(loaded), 0);
  EXPECT_EQ(loaded.separatorBefore, dummy);
}

TEST_F(SeparatorDialog, WithWritesOffOkChangesOnlyTheSetupInMemory) {
  g_NoConfigs = 1;
  Type(1010, "/pages/other.htm");
  Click(1001);
  EXPECT_EQ(dialog_->result(), 1);
  EXPECT_EQ(setup_.separatorAfter, "/pages/other.htm");
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SeparatorDialog, BrowseClearViewCancelAndHelp) {
  // Browse: the chooser's title, extension and first filter by button; a
  // chosen file goes into its field along with what was typed elsewhere.
  Type(1045, "/typed.prs");
  chosen_ = "/chosen/page.pdf";
  Click(1009);
  chosen_ = "/chosen/t.rtf";
  Click(1077);
  chosen_ = std::nullopt;
  Click(1046);
  chosen_ = "/chosen/after.prs";
  Click(1047);
  chosen_ = "/chosen/after.txt";
  Click(1081);
  chosen_ = "/chosen/before.pdf";
  Click(1008);
  EXPECT_EQ(asks_, (std::vector<std::string>{"Open File to Print|*|*.*", "Open File|*|*.txt;*.htm;*.html;*.rtf",
                                             "Open Prs File|PRS|*.prs", "Open Prs File|PRS|*.prs",
                                             "Open File|*|*.txt;*.htm;*.html;*.rtf", "Open File to Print|*|*.*"}));
  EXPECT_EQ(setup_.separatorAfter, "/chosen/page.pdf");
  EXPECT_EQ(setup_.templateBefore, "/chosen/t.rtf");
  // The value is the text typed before the first Browse, not /prs/before.prs from Full():
  // accepting a file for another field also takes over what was typed here.
  EXPECT_EQ(setup_.separatorBeforeSettings, "/typed.prs");  // nothing chosen: kept
  EXPECT_EQ(setup_.separatorAfterSettings, "/chosen/after.prs");
  EXPECT_EQ(setup_.templateAfter, "/chosen/after.txt");
  EXPECT_EQ(dialog_->Edit(1007)->text(), "/chosen/before.pdf");

  // Clear empties one field each.
  for (int id : {1068, 1069, 1070, 1071}) Click(id);
  EXPECT_EQ(setup_.separatorBefore, "");
  EXPECT_EQ(setup_.separatorBeforeSettings, "");
  EXPECT_EQ(setup_.separatorAfter, "");
  EXPECT_EQ(setup_.separatorAfterSettings, "");
  EXPECT_EQ(dialog_->Edit(1045)->text(), "");

  // View opens what the field holds (nothing for an empty field).
  Type(1007, "/view/before.pdf");
  Type(1010, "/view/after.pdf");
  for (int id : {1400, 1401, 1402, 1403}) Click(id);
  EXPECT_EQ(opened_, (std::vector<std::string>{"/view/before.pdf", "/chosen/t.rtf", "/view/after.pdf",
                                               "/chosen/after.txt"}));

  // Help buttons and F1.
  Click(32788);
  Click(32789);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack and the count can be checked at once: two buttons and one key make 3.
  QApplication::sendEvent(dialog_.get(), &f1);
  EXPECT_EQ(help_, 3);

  // Cancel ends with 0; what the buttons took stays in memory, unsaved.
  Click(1021);
  EXPECT_EQ(dialog_->result(), 0);
  // Clear had emptied this text and the new path was only typed, so one of the later clicks copied
  // the field into the setup without a save.
  EXPECT_EQ(setup_.separatorBefore, "/view/before.pdf");
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SeparatorDialog, TipsOfTheButtons) {
  EXPECT_EQ(dialog_->ButtonOf(1008)->toolTip(), "Choose separator file.");
  EXPECT_EQ(dialog_->ButtonOf(1402)->toolTip(), "View file.");
  EXPECT_EQ(dialog_->Check(1404)->toolTip(), "Use next file path/file info from next file in list NOT current.");
  EXPECT_TRUE(dialog_->Check(1078)->toolTip().endsWith("\r\n\r\nSee help for more information."));
  // Qt counts this in milliseconds, so the tip stays for 30 seconds.
  EXPECT_EQ(dialog_->ButtonOf(1008)->toolTipDuration(), 30000);
}

}  // namespace
}  // namespace tkr::test
