// The file list in the window: the run flags it reads, the add-on plug-ins
// that claim and count documents (DOC, TIFF and MSG plug-ins lie in the
// "Addons" folder beside this test program), the Office password watcher
// around a count, the Sort menu and the stop-on-error rule.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "settings/dialogs/default_setup_dialogs.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "core/program.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "filelist/row_colors.h"
#include "settings/misc_settings.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "monitor/remote/jobx_file.h"

using namespace tkr;

namespace {

class ListWiring : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ::setenv("TKR_PROBE_OUT", env().Path("probe.txt").c_str(), 1);
    ::unsetenv("TKR_COUNT_MS");
    ::unsetenv("TKR_MSG_VERSION");
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    SetWebPageOpener([this](const std::string& address) { opened.push_back(address); });
    test::InstallRecordingServices(log, built);
    Services().fileList = {};
    InstallFileListServices();
  }
  void TearDown() override {
    SetWebPageOpener({});
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    ::unsetenv("TKR_PROBE_OUT");
  }
  std::string File(const std::string& name, const std::string& bytes = "bytes") {
    std::string path = env().Path("in/" + name);
    test::WriteFile(path, bytes);
    return path;
  }
  std::string Probe() {
    std::ifstream in(env().Path("probe.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Names(const ColorListCtrl& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.GetItemText(r, col::kFilename));
    return out;
  }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::vector<std::string> messages, opened;
};

TEST_F(ListWiring, PluginsCountTheirDocumentsAndOfficeCountsRunUnderThePasswordWatcher) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonDOC.Loaded());
  ASSERT_TRUE(dlg.m_AddonTIFF.Loaded());
  std::atomic<int> answered{0};
  built.engine->onClosePasswordPrompt = [&] { ++answered; };
  dlg.m_GeneralSetup.closeOfficePasswordBox = 20;
  ::setenv("TKR_COUNT_MS", "300", 1);
  ColorListCtrl& list = *dlg.m_pFileList;

  // A word-processor document: the prompt is answered while it is counted,
  // and no longer once its row is in.
  std::string doc = File("letter.doc");
  dlg.m_pFileListServices->InsertItemsIntoList(doc, 1, {});
  EXPECT_EQ(list.GetItemText(0, col::kPages), "7");
  EXPECT_GE(answered.load(), 2);  // every 50 ms of the count
  EXPECT_EQ(dlg.m_bPasswordThreadStop.load(), 1);
  int afterDoc = answered.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(answered.load(), afterDoc);

  // An image counts without the watcher.
  std::string tif = File("scan.tif");
  dlg.m_pFileListServices->InsertItemsIntoList(tif, 1, {});
  EXPECT_EQ(list.GetItemText(1, col::kPages), "7");
  EXPECT_EQ(answered.load(), afterDoc);

  // No page counts: the plug-in is still asked, but counts nothing; a file
  // no plug-in claims is not counted either.
  dlg.m_GeneralSetup.noPdfPages = 1;
  dlg.m_pFileListServices->InsertItemsIntoList(File("other.doc"), 1, {});
  dlg.m_GeneralSetup.noPdfPages = 0;
  dlg.m_pFileListServices->InsertItemsIntoList(File("notes.txt"), 1, {});
  EXPECT_EQ(list.GetItemText(2, col::kPages), "Unknown");
  EXPECT_EQ(list.GetItemText(3, col::kPages), "Unknown");
  EXPECT_EQ(Probe(), "DOC GetPageCount " + doc + "\nTIFF GetPageCount " + tif + "\n");
}

TEST_F(ListWiring, RunFlagsOfTheWindowReachInsertionAndSorting) {
  MainDialog dlg;
  ColorListCtrl& list = *dlg.m_pFileList;
  dlg.m_GeneralSetup.alwaysMoveTo = 1;
  dlg.m_GeneralSetup.moveToDlg = "/done";
  std::string doc = File("a.txt");
  struct Case {
    const char* what;
    int monitor, scheduler;
    bool scheduledMove;
    const char* moveTo;
  };
  const Case cases[] = {
      {"added by hand", 0, 0, false, "/done"},
      {"while the monitor runs", 1, 0, false, ""},
      {"scheduler with a move folder", 0, 1, true, "/scheduled"},
      {"scheduler without one", 0, 1, false, "/done"},
      {"a move folder while the scheduler is off", 0, 0, true, "/done"},
  };
  for (const Case& c : cases) {
    list.DeleteAllItems();
    dlg.m_MonitorSetup.monitor = c.monitor;
    dlg.m_bSchedulerActive = c.scheduler;
    dlg.m_bScheduledMoveTo = c.scheduledMove;
    dlg.m_strScheduledMoveTo = "/scheduled";
    dlg.m_pFileListServices->InsertItemsIntoList(doc, 1, {});
    EXPECT_EQ(list.GetItemText(0, col::kMoveTo), c.moveTo) << c.what;
  }

  // While the monitor runs every sort is ascending: two toggles leave the
  // order as the first made it.
  list.DeleteAllItems();
  for (const char* n : {"b.txt", "c.txt", "a.txt"}) dlg.m_pFileListServices->InsertItemsIntoList(File(n), 1, {});
  const std::vector<std::string> up = {env().Path("in/a.txt"), env().Path("in/b.txt"), env().Path("in/c.txt")};
  dlg.m_MonitorSetup.monitor = 1;
  dlg.m_pFileListServices->OnSortOnFilename();
  dlg.m_pFileListServices->OnSortOnFilename();
  EXPECT_EQ(Names(list), up);
  EXPECT_FALSE(dlg.m_bSortDescending);
  dlg.m_MonitorSetup.monitor = 0;
  dlg.m_pFileListServices->OnSortOnFilename();
  EXPECT_TRUE(dlg.m_bSortDescending);  // the window's flag is the sorter's
  dlg.m_pFileListServices->OnSortOnFilename();
  EXPECT_EQ(Names(list), (std::vector<std::string>{up[2], up[1], up[0]}));
  // A command that clears the window's flag (the hand-over of "-o") makes
  // the next toggle ascending.
  dlg.m_pFileListServices->OnSortOnFilename();
  EXPECT_EQ(Names(list), up);
  dlg.m_bSortDescending = false;
  dlg.m_pFileListServices->OnSortOnFilename();
  EXPECT_EQ(Names(list), up);
}

TEST_F(ListWiring, InsertionFollowsShortcutsLogsSizesAndOpensPdfsWithTheSettingsPassword) {
  MainDialog dlg;
  ColorListCtrl& list = *dlg.m_pFileList;
  std::string target = File("target.txt", "12345");
  std::string link = env().Path("in/x.lnk");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  dlg.m_pFileListServices->InsertItemsIntoList(link, 1, {});
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), target);
  EXPECT_NE(std::find(log.begin(), log.end(), "SendNetworkLogLine File: " + target + ", bytes: 5"), log.end());

  // A link to a folder scans that folder: its file, and its file link
  // followed; the link to the folder itself is not entered again.
  std::string folderLink = env().Path("in/folder.lnk");
  ASSERT_EQ(::symlink(env().Path("in").c_str(), folderLink.c_str()), 0);
  dlg.m_pFileListServices->InsertItemsIntoList(folderLink, 1, {});
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_TRUE(list.GetItemText(1, col::kFilename).ends_with("/target.txt"));
  EXPECT_EQ(list.GetItemText(2, col::kFilename), target);
  list.DeleteAllItems();
  dlg.m_pFileListServices->InsertItemsIntoList(link, 1, {});

  test::PdfShape shape;
  shape.pages = 3;
  std::string plain = File("three.pdf", test::MakePdf(shape));
  std::string locked = env().Path("in/locked.pdf");
  ASSERT_TRUE(test::RunQpdf({"--encrypt", "secret-user", "secret-owner", "256", "--", plain, locked}));
  dlg.m_pFileListServices->InsertItemsIntoList(locked, 1, {});
  dlg.m_PdfPrintSettings.openPassword = "secret-user";
  dlg.m_pFileListServices->InsertItemsIntoList(locked, 1, {});
  EXPECT_EQ(list.GetItemText(1, col::kPages), "0");
  EXPECT_EQ(list.GetItemText(2, col::kPages), "3");
}

TEST_F(ListWiring, SortMenuSortsAndEmailSortsWaitForANewEnoughMsgAddon) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonMSG.Loaded());
  ColorListCtrl& list = *dlg.m_pFileList;
  // Every pair of the menu: ascending id, then descending id.
  for (int id : {33131, 33133, 33135, 33137, 33139, 33141, 33143, 33145, 33147, 33149, 33151, 33153, 33155, 33157,
                 33159, 33161, 33163, 33165}) {
    auto* up = dlg.findChild<QAction*>(QString("command%1").arg(id));
    auto* down = dlg.findChild<QAction*>(QString("command%1").arg(id + 1));
    ASSERT_NE(up, nullptr) << id;
    ASSERT_NE(down, nullptr) << id;
    EXPECT_EQ(up->text(), "Ascending");
    EXPECT_EQ(down->text(), "Descending");
  }
  // Three mails whose subjects order them otherwise than their names.
  std::string b = File("b.msg", "Alpha\r\n"), c = File("c.msg", "Bravo\r\n"), a = File("a.msg", "Charlie\r\n");
  for (const std::string& n : {b, c, a}) dlg.m_pFileListServices->InsertItemsIntoList(n, 1, {});
  auto subject = [&](bool descending) {
    dlg.findChild<QAction*>(descending ? "command33166" : "command33165")->trigger();
  };

  for (const char* version : {"", "3.02"}) {
    if (*version) ::setenv("TKR_MSG_VERSION", version, 1);
    messages.clear();
    opened.clear();
    subject(false);
    EXPECT_EQ(Names(list), (std::vector<std::string>{b, c, a})) << version;
    ASSERT_EQ(messages.size(), 1u) << version;
    EXPECT_NE(messages[0].find(std::string("|") + kMsgAddonMissingText + kAddonPageAddress), std::string::npos);
    EXPECT_EQ(opened, (std::vector<std::string>{kMsgAddonPageAddress}));
  }

  ::setenv("TKR_MSG_VERSION", "3.03", 1);
  messages.clear();
  subject(true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{a, c, b}));
  subject(false);
  EXPECT_EQ(Names(list), (std::vector<std::string>{b, c, a}));
  dlg.findChild<QAction*>("command33139")->trigger();  // on the file names
  EXPECT_EQ(Names(list), (std::vector<std::string>{a, b, c}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(ListWiring, AFailedRowStopsTheRunOnlyWhileStopOnErrorIsInForce) {
  MainDialog dlg;
  ColorListCtrl& list = *dlg.m_pFileList;
  list.setColumnCount(col::kColumnCount);
  int row = list.InsertItem(0, "Yes");
  list.SetItemText(row, col::kFilename, env().Path("in/x.pdf"));
  list.SetItemText(row, col::kStatus, "Error - the printer refused the job");

  ColorWindowRow(dlg, row);
  EXPECT_FALSE(g_bStop);
  EXPECT_EQ(list.Formats().Resolve(row, 2, false, list.Palette()).backColor, rowcolor::kError);

  dlg.m_bStopOnError = 1;
  ColorWindowRow(dlg, row);
  EXPECT_TRUE(g_bStop);
  EXPECT_NE(dlg.m_strStatusText.find("Stopped due to previous error and error control file set!"),
            std::string::npos);

  // A row that is not failed stops nothing.
  g_bStop = false;
  list.SetItemText(row, col::kStatus, "Done");
  ColorWindowRow(dlg, row);
  EXPECT_FALSE(g_bStop);
  ColorWindowRow(dlg, 5);  // a row that is gone
}

}  // namespace

// A default typed into "Default Addon Parameters" goes to the file and into
// column 7 of the next row of that type; the command line's "-A" parameters
// win over it while they are set.
TEST_F(ListWiring, AnAddonDefaultTypedInItsDialogReachesTheNextRowAdded) {
  g_SettingsPath = env().Settings();
  MainDialog dlg;
  ColorListCtrl& list = *dlg.m_pFileList;
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    auto& dialog = dynamic_cast<DefaultAddonDialog&>(d);
    QLineEdit* doc = dialog.EditOf(DefaultAddonSetup::DOC);
    doc->setFocus();
    QTest::keyClicks(doc, "-dpi300|-duplex");
    QTest::mouseClick(dialog.findChild<QPushButton*>("button1061"), Qt::LeftButton);
  });
  ASSERT_TRUE(dlg.m_Commands.Run(32851));
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Default Addon Parameters"});
  const std::string file = test::ReadFile(env().Settings() + "default_addon_setup.ini");
  EXPECT_NE(file.find("TIFF;-i|-g0|"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nDOC;-dpi300|-duplex\r\n"), std::string::npos) << file;

  dlg.m_pFileListServices->InsertItemsIntoList(File("letter.doc"), 1, {});
  dlg.m_pFileListServices->InsertItemsIntoList(File("notes.txt"), 1, {});
  EXPECT_EQ(list.GetItemText(0, col::kAddonParameters), "-dpi300|-duplex");
  EXPECT_EQ(list.GetItemText(1, col::kAddonParameters), "");

  dlg.m_pDefaultAddonSetup->commandLineParameters = "-fromcmd";
  dlg.m_pFileListServices->InsertItemsIntoList(File("memo.doc"), 1, {});
  EXPECT_EQ(list.GetItemText(2, col::kAddonParameters), "-fromcmd");

  // A reload (the next start) reads the same default back.
  DefaultAddonSetup again;
  ASSERT_EQ(again.LoadDefaultAddonSetup(), 0);
  EXPECT_EQ(again.Text(DefaultAddonSetup::DOC), "-dpi300|-duplex");
  g_SettingsPath.clear();
}
namespace tkr {
namespace {

// The list's commands run through the window's registry: Bulk Load asks for
// the file type and the folder, scans it, and keeps the folder in misc.ini
// beside the values already there; Save Batch File writes the window's list
// and separator values.
TEST_F(ListWiring, BulkLoadAndBatchFileCommandsRunFromTheRegistry) {
  g_SettingsPath = env().Settings();
  const std::string misc = env().Settings() + "misc.ini";
  const std::string before = File("kept.txt");
  const std::string last = env().Path("in");
  test::WriteFile(misc, "BULKLOADDIR;" + last + "\r\nREPORTFONTHEIGHT;40\r\nREPORTFONTWIDTH;12\r\nHDR;0102\r\nCOL;00060\r\n");
  const std::string folder = env().Path("bulk");
  for (const char* name : {"a.txt", "b.pdf", "sub/c.txt"}) test::WriteFile(folder + "/" + name, "x");
  MainDialog dlg;
  dlg.m_pMiscSettings->Load();
  dlg.m_GeneralSetup.noPdfPages = 1;
  for (int id : {32812, 57601, 32784, 32773, 32774}) EXPECT_TRUE(dlg.m_Commands.HasHandler(id)) << id;
  dlg.m_pFileListServices->InsertItemsIntoList(before, 1, {});

  // Esc in the File Type dialog: nothing is asked further, nothing changes.
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  dlg.m_Commands.Run(32812);
  EXPECT_EQ(Names(*dlg.m_pFileList), std::vector<std::string>{before});

  // "TXT" without sub folders: the list is cleared and filled from the folder.
  answers.Then([](QDialog& d) {
    auto* type = d.findChild<QComboBox*>("combo1059");
    ASSERT_NE(type, nullptr);
    type->setCurrentText("TXT");
    d.findChild<QCheckBox*>("check1088")->setChecked(false);
    d.findChild<QPushButton*>("button1060")->click();
  });
  std::string offered;
  answers.Then([&](QDialog& d) {
    auto& chooser = dynamic_cast<QFileDialog&>(d);
    offered = chooser.directory().absolutePath().toStdString();
    chooser.setDirectory(QString::fromStdString(folder));
    chooser.findChild<QLineEdit*>("fileNameEdit")->clear();
    QMetaObject::invokeMethod(&chooser, "accept", Qt::DirectConnection);
  });
  messages.clear();
  dlg.m_Commands.Run(32812);
  EXPECT_EQ(offered, last) << "the last folder is offered first";
  EXPECT_EQ(Names(*dlg.m_pFileList), std::vector<std::string>{folder + "/a.txt"});
  EXPECT_EQ(messages, std::vector<std::string>{ProgramCaption() + "|Bulk Files Loaded"});
  EXPECT_EQ(test::ReadFile(misc),
            "BULKLOADDIR;" + folder + "\r\nREPORTFONTHEIGHT;40\r\nREPORTFONTWIDTH;12\r\nHDR;0102\r\nCOL;00060\r\n");
  EXPECT_EQ(dlg.m_pMiscSettings->bulkLoadDir, folder);
  EXPECT_EQ(answers.Unexpected(), 0);
  dlg.m_pFileList->DeleteAllItems();
  dlg.m_nTotalItems = 0;

  dlg.m_SeparatorSetup.separatorBefore = "/sep.pdf";
  dlg.m_pFileListServices->InsertItemsIntoList(File("a.pdf"), 1, {});
  dlg.m_Commands.Run(32773);
  EXPECT_EQ(test::ReadFile(env().Work() + "/default.job"),
            "/sep.pdf\r\r\n\r\r\n\r\r\n\r\r\n" + env().Path("in/a.pdf") + "\r\r\n");
  EXPECT_EQ(messages.back(), "Job Parameters Saved OK|default.job");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Tarnwick Rovadididi v9.07  [default.job]");
  g_SettingsPath.clear();
}

// A ".jobx" file runs its FTP source once into the settings folder's Temp,
// which is emptied first through the file system: nothing outside it goes,
// whatever the folder names hold and wherever a link inside points.
TEST_F(ListWiring, AJobxFileEmptiesTempAndListsWhatItsSourceDownloaded) {
  namespace fs = std::filesystem;
  const std::string oldSettings = g_SettingsPath;
  g_SettingsPath = env().Path("a b&$(x);'q/");
  const std::string temp = g_SettingsPath + "Temp/";
  test::WriteFile(g_SettingsPath + "keep.ini", "kept");
  test::WriteFile(temp + "stale.pdf", "old");
  test::WriteFile(temp + "deep/older.pdf", "old");
  test::WriteFile(temp + "locked.pdf", "old");
  ::chmod((temp + "locked.pdf").c_str(), 0444);
  test::WriteFile(env().Path("outside/precious.pdf"), "mine");
  ASSERT_EQ(::symlink(env().Path("outside").c_str(), (temp + "link").c_str()), 0);

  test::FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/in/f.pdf", "%PDF-ftp");
  test::WriteFile(ftp.Root() + "/in/sub/g.pdf", "%PDF-ftp2");
  monitor::MonitorPopFtp f;
  f.ftpAddress = ftp.HostText();
  f.ftpLogin = "u";
  f.ftpPassword = "secret";
  f.ftpDirectory = "/in";
  f.subFolders = 1;
  const std::string jobx = env().Path("remote.jobx");
  ASSERT_TRUE(monitor::SaveJobxParameters(jobx, f));

  {
    MainDialog dlg;
    dlg.m_pFileListServices->LoadJobxFile(jobx);
    std::vector<std::string> rows = Names(*dlg.m_pFileList);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{temp + "f.pdf", temp + "g.pdf"})) << ftp.Log();
    EXPECT_TRUE(dlg.m_strStatusText.ends_with("JobX file load done")) << dlg.m_strStatusText;

    messages.clear();
    dlg.m_pFileListServices->LoadJobxFile(env().Path("missing.jobx"));
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't read jobX parameters file.|" + env().Path("missing.jobx")}));
    EXPECT_EQ(dlg.m_pFileList->rowCount(), 2);
  }
  EXPECT_FALSE(fs::exists(temp + "stale.pdf"));
  EXPECT_FALSE(fs::exists(temp + "deep/older.pdf"));
  EXPECT_FALSE(fs::exists(temp + "locked.pdf"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp + "link")));
  EXPECT_EQ(test::ReadFile(env().Path("outside/precious.pdf")), "mine");
  EXPECT_EQ(test::ReadFile(g_SettingsPath + "keep.ini"), "kept");
  g_SettingsPath = oldSettings;
}

// A job file given as a web address comes down into a folder of its own in
// the private work folder; its rows may name nothing outside that folder. A
// failed download is an unreadable job file.
TEST_F(ListWiring, AJobFileFromTheWebLoadsItsHeaderAndNamesNothingOutsideItsFolder) {
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  const std::string local = File("local.pdf");
  test::WriteFile(web.Docs() + "/list.job",
                  "/sep.pdf\r\r\n\r\r\n\r\r\n\r\r\n/etc/passwd\r\r\n" + local + "\r\r\n../../in/local.pdf\r\r\n" +
                      env().Path("in") + "/*.pdf\r\r\n");
  MainDialog dlg;
  EXPECT_EQ(dlg.m_pFileListServices->LoadJobFileOther(web.Url("/list.job"), "", ""), 1);
  EXPECT_EQ(dlg.m_pFileList->rowCount(), 0) << Names(*dlg.m_pFileList).front();
  EXPECT_EQ(dlg.m_SeparatorSetup.separatorBefore, "/sep.pdf");
  EXPECT_TRUE(messages.empty()) << messages.front();
  std::vector<std::string> downloaded;
  for (const auto& e : std::filesystem::recursive_directory_iterator(env().Runtime()))
    if (e.is_regular_file()) downloaded.push_back(e.path().filename());
  EXPECT_EQ(downloaded, std::vector<std::string>{"list.job"});
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "Temp/list.job"));

  EXPECT_EQ(dlg.m_pFileListServices->LoadJobFileOther(web.Url("/none.job"), "", ""), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't read job parameters file.|" + web.Url("/none.job")}));
}

}  // namespace
}  // namespace tkr
