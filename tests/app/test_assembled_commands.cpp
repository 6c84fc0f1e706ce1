// Commands of the assembled window: the recent-file list of the File menu and
// the loads that fill it, "Refresh Page Counts", the InDesign add-on's
// items, the Addons menu's default parameters, the ".jobx" setup, the print
// to XPS options, and the results the scheduler and the printer settings
// report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_dialog.h"
#include "app/shell/recent_files.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "monitor/dialogs/pop_ftp_dialog.h"
#include "monitor/monitor_services.h"
#include "printers/printto/print_to_settings.h"
#include "tests/app/modal_answers.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;

namespace {

class AssembledCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return r.buttons == ui::Buttons::Ok ? ui::Answer::Ok : ui::Answer::No;
    });
    Services() = ShellServices{};
    InstallProgramServices();
  }
  void TearDown() override {
    window.reset();
    Services() = ShellServices{};
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_PrintWorkerMode = 0;
    g_multiThreadingDisable = 0;
  }
  void Open() {
    window = std::make_unique<MainDialog>();
    ASSERT_EQ(window->OnInitDialog(), 1);
    window->Timers().KillAllTimers();
    window->show();
    messages.clear();  // what the start said (no printer here)
  }
  std::string Folder() { return env().Root() + "/config/TarnwickRovadididi/"; }
  ColorListCtrl& List() { return *window->m_pFileList; }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(List().GetItemText(r, column));
    return out;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = env().Path("in/" + name);
    test::WriteFile(path, bytes);
    return path;
  }
  // A job file of rows only (plain line ends).
  std::string Job(const std::string& name, const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& r : rows) text += r + "\n";
    return File(name, text);
  }
  // Answers a file dialog with `path`.
  static void ChooseFile(QDialog& d, const std::string& path) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    ASSERT_NE(files, nullptr) << d.windowTitle().toStdString();
    files->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();  // the dialog's own checks, as its button runs them
  }
  QAction* Action(int id) { return window->findChild<QAction*>(QString("command%1").arg(id)); }

  std::unique_ptr<MainDialog> window;
  std::vector<std::string> messages;
};

TEST_F(AssembledCommands, EveryLoadOfAListGoesOnTheRecentFilesWhichReopenThem) {
  Open();
  const std::string a = File("a.pdf", "%PDF-1.4\n"), b = File("b.pdf", "%PDF-1.4\n");
  const std::string first = Job("first.job", {a}), second = Job("second $(x).job", {b});
  // Until a list is loaded the item stands grayed.
  QAction* recent = Action(kRecentFileFirst);
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());
  EXPECT_EQ(recent->text(), "Recent File");

  test::ModalAnswers answers;
  answers.Then([&](QDialog& d) { ChooseFile(d, first); });
  window->m_Commands.Run(57601);  // Load Batch File
  answers.Then([&](QDialog& d) { ChooseFile(d, second); });
  window->m_Commands.Run(32784);  // Append Batch File
  EXPECT_EQ(Column(col::kFilename), (std::vector<std::string>{a, b}));
  EXPECT_EQ(window->m_RecentFiles.Entries(), (std::vector<std::string>{second, first}));
  // A file handed over (the command line, a second start, a drop of a job).
  const std::string third = Job("-third \"q\"\\.job", {a});
  window->OnOpenFileMessage(third);
  EXPECT_EQ(window->m_RecentFiles.Entries(), (std::vector<std::string>{third, second, first}));

  // The File menu shows them in the place of "Recent File", newest first.
  for (QObject* o : recent->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) Q_EMIT menu->aboutToShow();
  EXPECT_TRUE(recent->isEnabled());
  EXPECT_EQ(recent->text().toStdString(), "&1 " + third);
  QAction* secondEntry = Action(kRecentFileFirst + 1);
  ASSERT_NE(secondEntry, nullptr);
  EXPECT_EQ(secondEntry->text().toStdString(), "&2 " + second);
  // Choosing one reopens it: its rows come in and it moves to the top.
  List().DeleteAllItems();
  secondEntry->trigger();
  EXPECT_EQ(Column(col::kFilename), std::vector<std::string>{b});
  EXPECT_EQ(window->m_RecentFiles.Entries(), (std::vector<std::string>{second, third, first}));
  // Five at most; a new start shows the same five.
  for (const char* n : {"4.job", "5.job", "6.job"}) window->OnOpenFileMessage(Job(n, {a}));
  const std::vector<std::string> kept = window->m_RecentFiles.Entries();
  EXPECT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.back(), third);
  window.reset();
  Open();
  EXPECT_EQ(window->m_RecentFiles.Entries(), kept);
  // A worker copy has no File menu and leaves the list alone.
  g_PrintWorkerMode = 1;
  window->m_RecentFiles.Add(env().Path("in/worker.job"));
  g_PrintWorkerMode = 0;
  EXPECT_EQ(window->m_RecentFiles.Entries(), kept);
}

TEST_F(AssembledCommands, RefreshPageCountsCountsPdfRowsAndMarksFilesThatAreGone) {
  Open();
  test::PdfShape shape;
  shape.pages = 3;
  const std::string pdf = File("three.pdf", test::MakePdf(shape));
  const std::string upper = File("UPPER.PDF", test::MakePdf(shape));
  const std::string mixed = File("mixed.pdF", test::MakePdf(shape));  // not one of the three endings
  const std::string text = File("notes.txt", "text\n");
  const std::string empty = File("empty.doc", "");
  for (const std::string& path : {pdf, upper, mixed, text, empty})
    window->m_pFileListServices->InsertItemsIntoList(path, 1, {});
  fs::remove(text);
  for (int r = 0; r < List().GetItemCount(); ++r) {
    List().SetItemText(r, col::kSelected, "Yes");
    List().SetItemText(r, col::kPages, "?");
    List().SetItemText(r, col::kStatus, "Stale");
  }
  window->m_GeneralSetup.pageMask = 0;
  ASSERT_TRUE(Action(32781)->isVisible());
  Action(32781)->trigger();
  EXPECT_EQ(Column(col::kPages), (std::vector<std::string>{"3", "3", "Unknown", "Unknown", "Unknown"}));
  EXPECT_EQ(Column(col::kStatus), (std::vector<std::string>{"Ready", "Ready", "Ready", "No File.", "No File."}));
  EXPECT_EQ(Column(col::kSelected), (std::vector<std::string>{"Yes", "Yes", "Yes", "No", "Yes"}));
  // PAGEMASK pads the count; NOPDFPAGES leaves it unknown.
  window->m_GeneralSetup.pageMask = 1;
  Action(32781)->trigger();
  EXPECT_EQ(List().GetItemText(0, col::kPages), "00003");
  window->m_GeneralSetup.noPdfPages = 1;
  Action(32781)->trigger();
  EXPECT_EQ(List().GetItemText(0, col::kPages), "Unknown");
  // While the monitor runs, a row it set aside keeps its status.
  window->m_MonitorSetup.monitor = 1;
  List().SetItemText(0, col::kSelected, "No");
  List().SetItemText(0, col::kStatus, "Skipped by monitor");
  Action(32781)->trigger();
  EXPECT_EQ(List().GetItemText(0, col::kStatus), "Skipped by monitor");
  window->m_MonitorSetup.monitor = 0;
}

TEST_F(AssembledCommands, TheInDesignItemsAndTheAddonsMenusDefaultParameters) {
  Open();
  window->m_pFileListServices->InsertItemsIntoList(File("book.indd", "indd"), 1, {});
  List().SetItemText(0, col::kAddonParameters, "kept");
  // Without the add-on no row is claimed: said for Select All, and Clear All
  // says it is done as the other types do.
  Action(33033)->trigger();
  Action(33034)->trigger();
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Tarnwick Rovadididi|The INDD add-on is not installed, so no file was selected.",
                          "Tarnwick Rovadididi|All cleared"}));
  EXPECT_EQ(List().GetItemText(0, col::kAddonParameters), "kept");
  // The Addons menu's "Default Addon Parameters..." is the Options menu's.
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) { d.reject(); });
  Action(32885)->trigger();
  answers.Then([](QDialog& d) { d.reject(); });
  Action(32851)->trigger();
  ASSERT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(answers.Seen()[0], answers.Seen()[1]);
  EXPECT_EQ(answers.Seen()[0], "Default Addon Parameters");
}

TEST_F(AssembledCommands, TheJobxSetupShowsTheSourceDialogInItsJobxMode) {
  Open();
  test::ModalAnswers answers;
  bool activationShown = true, fileTypeShown = false;
  std::string server;
  auto look = [&](QDialog& d) {
    activationShown = false;
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
      if (box->text() == "Activate email monitoring" && box->isVisible()) activationShown = true;
    fileTypeShown = false;
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->text().startsWith("File type to download") && label->isVisible()) fileTypeShown = true;
    if (auto* sources = dynamic_cast<monitor::PopFtpDialog*>(&d)) server = sources->pop3Server->text().toStdString();
    d.reject();
  };
  answers.Then(look);
  Action(33045)->trigger();
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Monitor POP Email & FTP"});
  EXPECT_FALSE(activationShown);
  EXPECT_TRUE(fileTypeShown);
  // A ".jobx" file opened from the list is what the setup shows next.
  const std::string jobx = File("mail.jobx", "EMAIL;me@example.org\r\nEMAIL;pop.example.org\r\n");
  window->m_pFileListServices->LoadJobxFile(jobx);
  answers.Then(look);
  Action(33045)->trigger();
  EXPECT_EQ(server, "pop.example.org");
}

TEST_F(AssembledCommands, PrintToXpsOptionsAreEditedSavedAndReadAtTheNextStart) {
  Open();
  EXPECT_EQ(window->m_PrintToXpsSetup.EXTENSION, ".xps");
  EXPECT_EQ(window->m_PrintToXpsSetup.WINDOWNAME, "Save the file as");
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Print To XPS Options");
    d.findChild<QLineEdit*>("edit1106")->setText("/out/xps");
    d.findChild<QCheckBox*>("check1169")->setChecked(true);
    d.findChild<QPushButton*>("button1022")->click();
  });
  Action(33046)->trigger();
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_EQ(test::ReadFile(Folder() + "printxps.ini"),
            "EXTENSION;.xps\r\nPATH;/out/xps\r\nWINDOWNAME;Save the file as\r\nOVERWRITE;1\r\nUSESOURCEPATH\r\n");
  window.reset();
  Open();
  EXPECT_EQ(window->m_PrintToXpsSetup.PATH, "/out/xps");
  EXPECT_EQ(window->m_PrintToXpsSetup.USESOURCEPATH, 1);
}

TEST_F(AssembledCommands, ASchedulerSaveThatSetupIniRefusesIsReported) {
  Open();
  // Someone else's copy of the settings replaced the file meanwhile.
  const std::string setupIni = window->m_MonitorSetup.settingsFile.empty() ? Folder() + "setup.ini"
                                                                           : window->m_MonitorSetup.settingsFile;
  fs::remove(setupIni);
  fs::create_directories(setupIni);  // a folder where the file should be: no write can succeed
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    // The scheduler switched on: a change that must reach the file.
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
      if (box->text().contains("Activate")) box->click();
    d.findChild<QPushButton*>("button1022")->click();  // "Save/Close"
  });
  Action(32803)->trigger();
  EXPECT_EQ(answers.Unexpected(), 0);
  ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages.front());
  EXPECT_NE(messages.back().find("The scheduler entries were not saved to setup.ini"), std::string::npos)
      << messages.back();
}

TEST_F(AssembledCommands, AFailedSavePrinterSettingsAsIsReported) {
  Open();
  const std::string target = env().Path("no such folder/x.prs");
  test::ModalAnswers answers;
  answers.Then([&](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(target));
    static_cast<QDialog*>(files)->done(QDialog::Accepted);
  });
  Action(32809)->trigger();
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(messages.size(), 1u);
  // (The file dialog hands over the name as it resolves it.)
  EXPECT_NE(messages[0].find("The printer settings could not be saved to "), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("no such folder/x.prs: No such file or directory"), std::string::npos) << messages[0];
  // A folder that is there: saved, nothing said.
  messages.clear();
  const std::string saved = env().Path("in/x.prs");
  fs::create_directories(env().Path("in"));
  answers.Then([&](QDialog& d) { ChooseFile(d, saved); });
  Action(32809)->trigger();
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
