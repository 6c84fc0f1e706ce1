// The print pass in the window: the Print button and Ctrl+P start a manual
// print, the program's own print engine runs a pass over the window's list,
// and the progress window's buttons reach the pass.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "app/shell/filelist_wiring.h"
#include "app/shell/log_services_host.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "settings/dialogs/small_prompts.h"
#include "app/shell/spool_animation.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "monitor/remote/email_options.h"
#include "core/mode_flags.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printengine/pass/spool_progress.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/loopback_servers.h"

using namespace tkr;

namespace {

class PrintWiring : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }
  std::vector<std::string> messages;
};

TEST_F(PrintWiring, PrintButtonAndCtrlPStartAManualPrint) {
  test::CallLog log;
  test::RecordingSubsystems built;
  test::InstallRecordingServices(log, built);
  MainDialog dlg;

  dlg.m_pPrintButton->click();
  auto* shortcut = dlg.findChild<QShortcut*>("accel32867");
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+P")));
  Q_EMIT shortcut->activated();

  EXPECT_EQ(std::count(log.begin(), log.end(), "ManualPrint"), 2);
}

TEST_F(PrintWiring, WindowMenuRefreshAllReachesTheFileList) {
  test::CallLog log;
  test::RecordingSubsystems built;
  test::InstallRecordingServices(log, built);
  MainDialog dlg;
  auto* refreshAll = dlg.findChild<QAction*>("command32796");
  ASSERT_NE(refreshAll, nullptr);
  EXPECT_EQ(refreshAll->text(), "Refresh ALL");
  refreshAll->trigger();
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnRefreshAll"), 1);
}

TEST_F(PrintWiring, TheProgramsEngineRunsAPassOverTheWindowsList) {
  test::UninstallServices();
  InstallPrintEngineServices();
  MainDialog dlg;
  ASSERT_NE(dlg.m_pPrintEngineServices, nullptr);
  dlg.m_GeneralSetup.multiThreadingDisabled = 1;

  // An empty list says so.
  dlg.m_pPrintEngineServices->ManualPrint();
  EXPECT_EQ(messages, (std::vector<std::string>{"Print Error!|No Files to Print"}));

  // A row whose document is gone ends "No File."; no progress window is left.
  ColorListCtrl& list = *dlg.m_pFileList;
  list.setColumnCount(col::kColumnCount);
  int row = list.InsertItem(0, "Yes");
  list.SetItemText(row, col::kFilename, env().Work() + "/gone.pdf");
  list.SetItemText(row, col::kStatus, "Ready.");
  dlg.m_pPrintEngineServices->ManualPrint();
  EXPECT_EQ(list.GetItemText(row, col::kStatus), "No File.");
  EXPECT_EQ(dlg.m_pSpoolAnimation, nullptr);

  // The Print button readies the list first: the merged file of an earlier
  // print-as-one run leaves it instead of being printed again.
  int merged = list.InsertItem(1, "Yes");
  list.SetItemText(merged, col::kFilename, env().Work() + "/TKRMerged_7.pdf");
  list.SetItemText(merged, col::kStatus, "Done");
  dlg.m_pPrintEngineServices->ManualPrint();
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), env().Work() + "/gone.pdf");
}

// "Attach completed print list to above emails" needs the run's list as a
// file: with it on, the run writes both run reports into the settings
// folder's "Reports", as GENERATEREPORTS does, though that is off.
TEST_F(PrintWiring, AttachingThePrintListToTheMailsWritesTheRunReports) {
  g_SettingsPath = env().Settings();
  std::filesystem::create_directories(env().Settings());
  test::WriteFile(env().Settings() + "email_setup.ini", "JOBATTACH\nJOBATTACHTYPE\n");
  test::UninstallServices();
  InstallPrintEngineServices();
  Services().logs = MakeLogServices;
  {
    MainDialog dlg;
    dlg.m_GeneralSetup.multiThreadingDisabled = 1;
    ASSERT_EQ(dlg.m_GeneralSetup.generateReports, 0);
    ColorListCtrl& list = *dlg.m_pFileList;
    list.setColumnCount(col::kColumnCount);
    int row = list.InsertItem(0, "Yes");
    list.SetItemText(row, col::kFilename, env().Work() + "/gone.pdf");
    list.SetItemText(row, col::kStatus, "Ready.");
    dlg.m_pPrintEngineServices->ManualPrint();
    EXPECT_EQ(list.GetItemText(row, col::kStatus), "No File.");
  }
  g_SettingsPath.clear();
  const std::string reports = env().Settings() + "Reports";
  ASSERT_TRUE(std::filesystem::is_directory(reports));
  std::set<std::string> kinds;
  for (const auto& entry : std::filesystem::directory_iterator(reports)) {
    EXPECT_EQ(entry.path().stem().string().rfind("Print Job ", 0), 0u) << entry.path();
    kinds.insert(entry.path().extension().string());
  }
  EXPECT_EQ(kinds, (std::set<std::string>{".csv", ".txt"}));
}

// The window's engine asks the PDF print setting in force whether a PDF
// printed through the shell may go to a worker.
TEST_F(PrintWiring, TheWorkerTypeTestFollowsTheWindowsPdfPrintSetting) {
  test::UninstallServices();
  InstallPrintEngineServices();
  MainDialog dlg;
  PrintEngineParts* parts = WindowEngineParts(dlg);
  ASSERT_NE(parts, nullptr);
  PrintMethodSteps& steps = *parts;
  dlg.m_PdfPrintSettings.dontUseInternalPrinting = 0;
  EXPECT_TRUE(steps.IsWorkerHandledType("/docs/report.pdf", ""));
  dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
  EXPECT_FALSE(steps.IsWorkerHandledType("/docs/report.pdf", ""));
  EXPECT_TRUE(steps.IsWorkerHandledType("/docs/report.pdf", "-h form.ini"));
  EXPECT_TRUE(steps.IsWorkerHandledType("/docs/scan.TIFF", ""));
  EXPECT_FALSE(steps.IsWorkerHandledType("/docs/notes.txt", ""));
}

// The whole chain in the window: rows of four document types print to a CUPS
// queue in list order, one job each, byte for byte, and each row ends "Done";
// odd file names print as themselves and run nothing; the end of the run
// sends its "Prints Finished" mail. (print.log lines are checked end to end
// with the real program.)
TEST_F(PrintWiring, TheListPrintsThroughCupsRowByRowAndEachRowEndsWithItsResult) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  g_SettingsPath = env().Settings();
  EmailSetup mail;
  mail.smtpServer = smtp.HostText();
  mail.userName = "smtpuser";
  mail.password = "secret";
  mail.fromAddress = "tarnwick@example.com";
  mail.recipients = {"ops@example.com"};
  mail.job = 1;
  ASSERT_TRUE(monitor::SaveEmailSetupIni(mail));

  test::UninstallServices();
  InstallPrinterServices();
  InstallFileListServices();
  InstallPrintEngineServices();
  MainDialog dlg;
  dlg.m_GeneralSetup.multiThreadingDisabled = 1;

  const std::string docs = env().Work() + "/docs/";
  std::filesystem::create_directories(docs);
  const std::string pdf = test::ReadFile(test::SourceDir() + "/samples/batch/01-welcome.pdf");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"welcome.pdf", pdf},
      {"note $(touch x).ps", "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (n) show showpage\n"},
      {"-readme.txt", "plain text\n"},
      {"dot.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0')},
  };
  for (const auto& [name, bytes] : files) {
    test::WriteFile(docs + name, bytes);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
  }
  ColorListCtrl& list = *dlg.m_pFileList;
  ASSERT_EQ(list.GetItemCount(), 4);

  dlg.m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(files.size()));
  std::vector<std::string> jobs = cups.Listener().Jobs();
  ASSERT_EQ(jobs.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(jobs[i], files[i].second) << files[i].first;
    EXPECT_EQ(list.GetItemText(static_cast<int>(i), col::kStatus), "Done") << files[i].first;
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
  auto mails = smtp.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].data.find("Prints Finished"), std::string::npos) << mails[0].data;
  EXPECT_NE(mails[0].data.find("Status: Print(s) Finished"), std::string::npos) << mails[0].data;
}

// The window's engine with the real printer settings and file list, printing
// to a private CUPS scheduler's raw queue, in the default (multi-process)
// mode, with its logs in the test's settings folder.
class WindowRun : public PrintWiring {
 protected:
  void SetUp() override {
    PrintWiring::SetUp();
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
  }
  void TearDown() override {
    PrintWiring::TearDown();
    g_SettingsPath.clear();
  }
  std::string Log(const std::string& name) {
    std::string path = env().Settings() + name;
    return std::filesystem::exists(path) ? test::ReadFile(path) : std::string();
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  test::PrivateCups cups{env()};
  std::string docs;
  const std::string pdf = test::ReadFile(test::SourceDir() + "/samples/batch/01-welcome.pdf");
};

// Default settings mean several print workers; with internal PDF printing
// off a PDF goes through the shell association, which this process runs
// itself. Such a row must end "Done" and be moved here with its move.log
// line: no worker will ever report or move it.
TEST_F(WindowRun, APdfThisProcessPrintsInMultiProcessModeEndsDoneAndIsMoved) {
  MainDialog dlg;
  ASSERT_EQ(dlg.m_GeneralSetup.multiThreadingDisabled, 0);
  dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
  const std::string done = env().Work() + "/done";
  const std::vector<std::string> names = {"report.pdf", "-odd \"q\" $(touch x).pdf"};
  InsertColumns columns;
  columns.moveTo = done;
  for (const std::string& name : names) {
    test::WriteFile(docs + name, pdf);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, columns), 0) << name;
  }
  ColorListCtrl& list = *dlg.m_pFileList;
  ASSERT_EQ(list.GetItemCount(), 2);

  dlg.m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(names.size()));
  const std::string moveLog = Log("move.log"), printLog = Log("print.log");
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(list.GetItemText(static_cast<int>(i), col::kStatus), "Done");
    EXPECT_FALSE(std::filesystem::exists(docs + names[i]));
    EXPECT_EQ(test::ReadFile(done + "/" + names[i]), pdf);
    EXPECT_EQ(Count(moveLog, docs + names[i] + " "), 1) << moveLog;
    EXPECT_EQ(Count(printLog, docs + names[i] + " "), 1) << printLog;
  }
  EXPECT_EQ(cups.Listener().Jobs().size(), names.size());
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

// While a run goes on, the main loop sees what the pass does: the row being
// printed and its type, the printer the spooler timer asks, and after six
// seconds of rows the rate and end time in the status bar field.
TEST_F(WindowRun, TheWindowShowsTheRateAndEndTimeOfARunningPass) {
  MainDialog dlg;
  dlg.m_GeneralSetup.pause1After = 1;  // a second per row: the run outlasts two rate samples
  constexpr int kRows = 20;
  for (int i = 0; i < kRows; ++i) {
    const std::string name = docs + "page " + std::to_string(i) + ".pdf";
    test::WriteFile(name, pdf);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(name, 1, InsertColumns{}), 0);
  }
  EXPECT_EQ(dlg.m_pTotalItemsEdit->text().toStdString(), std::to_string(kRows));

  MainLoopView view = dlg.LoopHost().View();
  std::vector<std::string> statusBar, files, printers;
  std::set<std::string> extensions;
  int rowsToPrint = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    statusBar.push_back(dlg.m_pStatusBarField->text().toStdString());
    if (!view.currentFile.empty()) files.push_back(view.currentFile);
    extensions.insert(view.currentExt);
    rowsToPrint = std::max(rowsToPrint, view.rowsToPrint);
    printers.push_back(dlg.LoopHost().CurrentPrinterName());
  });
  sampler.start(200);
  dlg.m_pPrintEngineServices->ManualPrint();
  sampler.stop();

  ASSERT_TRUE(cups.Listener().WaitForJobs(kRows));
  bool rateShown = false;
  for (const std::string& text : statusBar)
    if (text.rfind("DPM:", 0) == 0 && text.find("  ETA:") != std::string::npos) rateShown = true;
  EXPECT_TRUE(rateShown) << ::testing::PrintToString(statusBar);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front().rfind(docs + "page ", 0), 0u) << files.front();
  EXPECT_TRUE(extensions.count("pdf"));
  EXPECT_EQ(rowsToPrint, kRows);
  EXPECT_EQ(printers.front(), "rawq");
  for (int row = 0; row < kRows; ++row) EXPECT_EQ(dlg.m_pFileList->GetItemText(row, col::kStatus), "Done") << row;
  EXPECT_TRUE(view.currentFile.empty());  // the run is over: nothing to watch
}

TEST(SpoolAnimationWindow, ButtonsSetTheRecordsFlagsAndTheTextsShow) {
  SpoolProgress progress;
  progress.printer = "office";
  progress.counter = SpoolProgress::CounterText(2, 5, 1, 2);
  SpoolAnimation window(progress, nullptr);
  EXPECT_EQ(window.windowTitle(), "Sending print to spool queue...");
  EXPECT_FALSE(window.isModal());
  EXPECT_EQ(window.findChild<QLineEdit*>("counter")->text(), "File: 2 of 5, Copy: 1/2");

  window.SkipButton()->click();
  EXPECT_TRUE(progress.TakeSkip());
  EXPECT_FALSE(progress.SkipPressed());
  EXPECT_FALSE(progress.StopPressed());
  window.StopButton()->click();
  EXPECT_TRUE(progress.StopPressed());

  progress.action = "Pausing";
  window.Refresh();
  EXPECT_EQ(window.findChild<QLineEdit*>("action")->text(), "Pausing");
}

}  // namespace

// COPIESPROMPT: the run asks for its copies first. Three prints every row
// three times; Esc prints nothing and leaves one copy set.
TEST_F(WindowRun, TheCopiesPromptSetsTheCopiesOfTheWholeRun) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"-a \"q\" $(touch x).ps", "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (a) show showpage\n"},
      {"b\\c.txt", "plain text\n"},
  };
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "answered 3" : "Esc");
    MainDialog dlg;
    dlg.m_GeneralSetup.LoadGeneralSetup();
    dlg.m_GeneralSetup.copiesPrompt = 1;
    dlg.m_GeneralSetup.printCopies = 1;
    for (const auto& [name, bytes] : files) {
      test::WriteFile(docs + name, bytes);
      ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
    }
    test::ModalAnswers answers;
    answers.Then([answer](QDialog& d) {
      auto& prompt = dynamic_cast<CopiesPrompt&>(d);
      EXPECT_EQ(prompt.windowTitle(), "Copies to print");
      EXPECT_EQ(prompt.m_editCopies->text(), "1");
      if (!answer) {
        QTest::keyClick(&d, Qt::Key_Escape);
        return;
      }
      prompt.m_editCopies->selectAll();
      QTest::keyClicks(prompt.m_editCopies, "3");
      QTest::mouseClick(d.findChild<QPushButton*>("button1061"), Qt::LeftButton);
    });
    const size_t before = cups.Listener().Jobs().size();
    dlg.m_pPrintEngineServices->ManualPrint();
    EXPECT_EQ(answers.Seen().size(), 1u);
    if (!answer) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      EXPECT_EQ(cups.Listener().Jobs().size(), before);
      EXPECT_EQ(dlg.m_GeneralSetup.printCopies, 1);
      EXPECT_NE(dlg.m_pFileList->GetItemText(0, col::kStatus), "Done");
      continue;
    }
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 6));
    std::vector<std::string> jobs = cups.Listener().Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(before));
    ASSERT_EQ(jobs.size(), 6u);
    for (const auto& [name, bytes] : files) EXPECT_EQ(std::count(jobs.begin(), jobs.end(), bytes), 3) << name;
    EXPECT_EQ(dlg.m_GeneralSetup.printCopies, 3);
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

// Directive rows in the window's pass: "nologs.control" keeps print.log
// shut for the rest of its run only; "n.papercopies" asks the Copies
// dialog and its number is set.
TEST_F(WindowRun, DirectiveRowsInTheWindowsPass) {
  MainDialog dlg;
  dlg.m_GeneralSetup.multiThreadingDisabled = 1;
  auto add = [&](const std::string& name) {
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(name, 1, InsertColumns{}), 0) << name;
  };
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) test::WriteFile(docs + name, pdf);
  add(docs + "a.pdf");
  add("nologs.control");
  add(docs + "b.pdf");
  dlg.m_pPrintEngineServices->ManualPrint();
  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  EXPECT_EQ(Count(Log("print.log"), docs + "a.pdf"), 1);
  EXPECT_EQ(Count(Log("print.log"), docs + "b.pdf"), 0);
  EXPECT_EQ(dlg.m_pFileList->GetItemText(1, col::kStatus), "Set Control");
  EXPECT_EQ(g_NoLogs, 0);

  dlg.m_pFileList->DeleteAllItems();
  add("n.papercopies");
  add(docs + "c.pdf");
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    auto& dialog = dynamic_cast<CopiesDialog&>(d);
    dialog.m_editCopies->selectAll();
    QTest::keyClicks(dialog.m_editCopies, "3");
    QTest::mouseClick(d.findChild<QPushButton*>("button1"), Qt::LeftButton);
  });
  dlg.m_pPrintEngineServices->ManualPrint();
  ASSERT_TRUE(cups.Listener().WaitForJobs(3));
  EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Copies"}));
  EXPECT_EQ(Count(Log("print.log"), docs + "c.pdf"), 1);
  EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kStatus), "Set Copies");
}

// A form-data row prints the PDF form it names (here its association prints
// that PDF): the spool wait looks for the form's job, not for one named as
// the form-data file, so the row ends "Done" and is logged once, in both
// run modes. Only the named file's last part counts, beside the row's file.
TEST_F(WindowRun, AFormDataRowWaitsForTheJobOfThePdfItNames) {
  const std::string form = docs + "tax form.pdf";
  test::WriteFile(form, pdf);
  const std::string row = "-odd \"q\" $(touch x).fdf";
  test::WriteFile(docs + row, "%FDF-1.2\n1 0 obj\n<< /FDF << /F (C:\\Forms\\tax form.pdf) >> >>\nendobj\n"
                              "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
  {
    registry::RegistryStore store;
    const std::string key = "Software\\Classes\\.fdf\\shell\\print\\command";
    ASSERT_TRUE(store.CreateKey(registry::Hive::CurrentUser, key));
    ASSERT_TRUE(store.SetValue(registry::Hive::CurrentUser, key, "", "/usr/bin/lp -d %p \"" + form + "\""));
  }
  std::size_t jobs = 0;
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "one process" : "print workers");
    MainDialog dlg;
    dlg.m_GeneralSetup.multiThreadingDisabled = single;
    dlg.m_GeneralSetup.timeAllow = 50;
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + row, 1, InsertColumns{}), 0);
    dlg.m_pPrintEngineServices->ManualPrint();
    ASSERT_TRUE(cups.Listener().WaitForJobs(++jobs));
    EXPECT_EQ(cups.Listener().Jobs().back(), pdf);
    EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kStatus), "Done");
    EXPECT_EQ(Count(Log("print.log"), docs + row + " "), static_cast<int>(jobs)) << Log("print.log");
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

// A document's ".tkr" file: options that would print, empty the log, mail
// or close are not run, and whatever the file holds the document prints
// once and nothing it names is run.
TEST_F(WindowRun, ACommandFileNeverRunsMoreThanTheDocumentsOwnOptions) {
  const std::vector<std::string> commandFiles = {
      "-p -l -E ops@example.com -q -Q",
      std::string(5000, 'x'),
      std::string("\x01\xff\0\"\x7f-p ", 8) + std::string(300, '\xfe'),
      "-P" + std::string(4000, 'p'),
      "\"$(touch " + env().Work() + "/x)\" -P$(touch " + env().Work() + "/x)",
  };
  test::WriteFile(env().Settings() + "print.log", "kept line\n");
  for (std::size_t i = 0; i < commandFiles.size(); ++i) {
    SCOPED_TRACE(i);
    MainDialog dlg;
    dlg.m_GeneralSetup.multiThreadingDisabled = 1;
    const std::string doc = docs + "doc " + std::to_string(i) + ".pdf";
    test::WriteFile(doc, pdf);
    test::WriteFile(doc + ".tkr", commandFiles[i]);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(doc, 1, InsertColumns{}), 0);
    const size_t before = cups.Listener().Jobs().size();
    dlg.m_pPrintEngineServices->ManualPrint();
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(cups.Listener().Jobs().size(), before + 1);
    EXPECT_FALSE(dlg.Ended());
    EXPECT_EQ(dlg.m_pFileList->GetItemCount(), 1);
    EXPECT_EQ(Count(Log("print.log"), "kept line"), 1);
    EXPECT_EQ(Count(Log("print.log"), doc), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}
