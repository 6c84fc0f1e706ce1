// Folder monitoring joined to the window: a setup.ini of one monitored folder
// is read through the window's monitor services, and the window's monitor
// tick runs the pass, whose scan, triggers and printer step reach the print
// engine and a private CUPS queue.
#include <gtest/gtest.h>

#include <QImage>

#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "documents/pdf/pdf_print_settings.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/monitor_dialog_wiring.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/service_menu.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/setup_dialogs/monitor_setup_dialog.h"
#include "monitor/setup_dialogs/monitor_separator_dialog.h"
#include "app/shell/profile_commands.h"
#include "filelist/dialogs/profile_dialogs.h"
#include "printers/load_balancing_dialog.h"
#include "printers/separator_setup_dialog.h"
#include "printers/pdf_color_printers_dialog.h"
#include "settings/profiles_setup.h"
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/print_engine_services.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;
using monitor::ProfileKey;
namespace fs = std::filesystem;

namespace {

const std::string kDocument = "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (m) show showpage\n";

class MonitorWiring : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_ServiceMode = 0;
    g_bStop = false;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    g_SettingsPath = env().Settings();
    watched = env().Work() + "/in";
    printed = env().Work() + "/printed";
    fs::create_directories(watched);
    fs::create_directories(printed);
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }

  // setup.ini with one monitored folder, written by the program's own writer.
  void WriteSetupIni(const std::string& printer, const std::vector<std::pair<ProfileKey, std::string>>& extra = {}) {
    MonitorSetup setup;
    setup.settingsFile = SetupIni();
    monitor::MonitorSetupFile file(setup);
    file.AllocMonitorProfiles();
    ASSERT_GE(file.LoadSetupIni(), -2);  // no file yet: nothing to lose
    setup.monitor = 1;
    setup.monitorSecs = 30;
    setup.lastProfile = 0;
    monitor::MonitorProfiles& p = file.Profiles();
    for (int k = 0; k < monitor::kProfileKeyCount; ++k)
      p.Set(0, static_cast<ProfileKey>(k), monitor::ProfileKeyInitial(static_cast<ProfileKey>(k)));
    p.Set(0, ProfileKey::MONITORPATH, watched);
    p.Set(0, ProfileKey::MONFILETYPE, ".ps");
    p.Set(0, ProfileKey::PRINTER, printer);
    p.Set(0, ProfileKey::MONMOVETODIR, printed);
    p.Set(0, ProfileKey::MONTRANSFERDELAY, "0");
    for (const auto& [key, value] : extra) p.Set(0, key, value);
    ASSERT_EQ(file.SaveSetupIni(), 0) << file.LastError();
  }
  std::string SetupIni() { return setupIni_.empty() ? env().Work() + "/setup.ini" : setupIni_; }

  // The program's own subsystems, the window, and its monitored folders read
  // as the start reads them.
  void OpenWindow() {
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    InstallMonitorServices();
    window = std::make_unique<MainDialog>();
    MainDialog& d = *window;
    d.m_GeneralSetup.multiThreadingDisabled = 1;
    d.m_GeneralSetup.rovadididiThreadsMon = 1;
    d.m_pFileList->setColumnCount(col::kColumnCount);
    ASSERT_NE(d.m_pMonitorServices, nullptr);
    d.m_MonitorSetup.settingsFile = SetupIni();
    d.m_pMonitorServices->AllocMonitorProfiles();
    ASSERT_EQ(d.m_pMonitorServices->LoadSetupIni(), 1);
    ASSERT_EQ(d.m_pMonitorServices->CountEnabledProfiles(), 1);
  }
  // One tick of timer 2, as the main loop dispatches it.
  void Tick() { window->Timers().OnTimer(2); }
  std::string In(const std::string& name) { return watched + "/" + name; }
  std::string Out(const std::string& name) { return printed + "/" + name; }
  // Every row's cells, for a failure message.
  std::string RowsText() {
    std::string text;
    ColorListCtrl& list = *window->m_pFileList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      for (int c = 0; c < 4; ++c) text += list.GetItemText(r, c) + " | ";
      text += "\n";
    }
    return text;
  }

  std::unique_ptr<MainDialog> window;
  std::vector<std::string> messages;
  std::string watched, printed;
  std::string setupIni_;
};

TEST_F(MonitorWiring, ADroppedFileIsPrintedOnTheNextTickAndMovedAndNotTakenAgain) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("rawq");
  OpenWindow();

  test::WriteFile(In("drop.ps"), kDocument);
  test::WriteFile(In("notes.txt"), "not a monitored type\n");
  Tick();

  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(cups.Listener().Jobs(), std::vector<std::string>{kDocument});
  EXPECT_FALSE(fs::exists(In("drop.ps")));
  EXPECT_EQ(test::ReadFile(Out("drop.ps")), kDocument);
  EXPECT_TRUE(fs::exists(In("notes.txt")));
  // The pass started the tick again for the next interval.
  EXPECT_TRUE(window->Timers().TimerRunning(2));

  // The next tick finds nothing new: the file went to print once.
  Tick();
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(2)));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// A file is taken only beside its ".TRG" file, and the trigger is used up by
// the file going to print, not by the file being seen.
TEST_F(MonitorWiring, APerFileTriggerIsConsumedOnlyWhenItsFilePrints) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("rawq", {{ProfileKey::MONTRIGGERPARAMS, "0|print |0|0|copy |0|1"}});
  OpenWindow();

  test::WriteFile(In("released.ps"), kDocument);
  test::WriteFile(In("released.ps.TRG"), "");
  test::WriteFile(In("waiting.ps"), kDocument);
  Tick();

  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_TRUE(fs::exists(Out("released.ps")));
  EXPECT_FALSE(fs::exists(In("released.ps.TRG")));
  EXPECT_TRUE(fs::exists(In("waiting.ps")));

  // Its trigger arrives later: the file prints at the next tick.
  test::WriteFile(In("waiting.ps.TRG"), "");
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  EXPECT_TRUE(fs::exists(Out("waiting.ps")));
  EXPECT_FALSE(fs::exists(In("waiting.ps.TRG")));
}

// The folder's source trigger holds the whole pass back; the print run uses
// it up, and the destination trigger is made after the run.
TEST_F(MonitorWiring, AFolderTriggerHoldsThePassUntilItArrivesAndThePrintRunUsesItUp) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("rawq", {{ProfileKey::MONTRIGGER, "1"}, {ProfileKey::MONTRIGGERPARAMS, "1|print |0|1|copy |0|0"}});
  OpenWindow();

  test::WriteFile(In("batch.ps"), kDocument);
  Tick();
  EXPECT_FALSE(cups.Listener().WaitForJobs(1, std::chrono::seconds(1)));
  EXPECT_TRUE(fs::exists(In("batch.ps")));
  EXPECT_FALSE(fs::exists(In("copy")));

  test::WriteFile(In("print"), "");
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_TRUE(fs::exists(Out("batch.ps")));
  EXPECT_FALSE(fs::exists(In("print")));
  EXPECT_TRUE(fs::exists(In("copy")));

  // A released pass that finds nothing uses its trigger up too: a file
  // dropped afterwards waits for a new trigger.
  test::WriteFile(In("print"), "");
  Tick();
  EXPECT_FALSE(fs::exists(In("print")));
  test::WriteFile(In("late.ps"), kDocument);
  Tick();
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(1)));
  EXPECT_TRUE(fs::exists(In("late.ps")));
  test::WriteFile(In("print"), "");
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  EXPECT_TRUE(fs::exists(Out("late.ps")));
}

// The profile's FTP source downloads into the monitored folder before the
// scan, with the login of setup.ini, and the same pass prints what came.
TEST_F(MonitorWiring, AFileOnTheProfilesFtpSourceIsFetchedAndPrintedInTheSamePass) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  test::FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/in/remote.ps", kDocument);
  WriteSetupIni("rawq", {{ProfileKey::MONITORFTPACTIVATE, "1"},
                         {ProfileKey::MONITORFTPIP, ftp.HostText()},
                         {ProfileKey::MONITORFTPLOGIN, "u"},
                         {ProfileKey::MONITORFTPPASSWORD, "secret"},
                         {ProfileKey::MONITORFTPDIR, "/in"}});
  EXPECT_EQ(test::ReadFile(SetupIni()).find("secret"), std::string::npos);
  OpenWindow();

  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1)) << ftp.Log();
  EXPECT_EQ(cups.Listener().Jobs(), std::vector<std::string>{kDocument});
  EXPECT_EQ(test::ReadFile(Out("remote.ps")), kDocument);
}

// The same for the profile's mailbox: the attachment lands in the monitored
// folder, prints, and the mail leaves the mailbox.
TEST_F(MonitorWiring, AnAttachmentInTheProfilesMailboxIsFetchedAndPrintedInTheSamePass) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  test::Pop3TestServer pop(env().Path("pop3"));
  ASSERT_TRUE(pop.Ready());
  pop.Deliver("From: a@example.com\r\nTo: b@example.com\r\nSubject: print me\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=\"BND\"\r\n\r\n"
              "--BND\r\nContent-Type: text/plain\r\n\r\nthe body\r\n"
              "--BND\r\nContent-Type: application/postscript\r\n"
              "Content-Disposition: attachment; filename=\"mailed.ps\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
              QByteArray::fromStdString(kDocument).toBase64().toStdString() + "\r\n--BND--\r\n");
  WriteSetupIni("rawq", {{ProfileKey::MONITORPOP3ACTIVATE, "1"},
                         {ProfileKey::MONITORPOP3SERVER, pop.HostText()},
                         {ProfileKey::MONITORPOP3LOGIN, "mailuser"},
                         {ProfileKey::MONITORPOP3PASSWORD, "secret"}});
  OpenWindow();

  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1)) << pop.Log();
  EXPECT_EQ(cups.Listener().Jobs(), std::vector<std::string>{kDocument});
  EXPECT_EQ(test::ReadFile(Out("mailed.ps")), kDocument);
  EXPECT_EQ(pop.MailCount(), 0);
}

// The profile's scripts run around the pass and around each printed file,
// each with the folder or the file as its first argument.
TEST_F(MonitorWiring, TheProfilesScriptsRunAroundTheScanAndAroundEachPrintedFile) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  const std::string script = env().Work() + "/record.sh", seen = env().Work() + "/seen.txt";
  test::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + seen + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  // As the options dialog writes it: file, wait, parameters, pass first, each
  // ended by a blank, for the four scripts.
  std::string params;
  for (int step = 0; step < 4; ++step) params += (step ? "|" : "") + script + " |1 | |1 ";
  WriteSetupIni("rawq", {{ProfileKey::MONDOSEXE, "1"}, {ProfileKey::DOSEXEPARAMS, params}});
  OpenWindow();

  test::WriteFile(In("scripted.ps"), kDocument);
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  std::vector<std::string> lines;
  std::istringstream in(test::ReadFile(seen));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << test::ReadFile(seen);
  EXPECT_EQ(lines[0], watched);           // before the scan
  EXPECT_EQ(lines[1], In("scripted.ps"));  // before the file prints
  EXPECT_NE(lines[2].find("scripted.ps"), std::string::npos);  // after it printed
  EXPECT_EQ(lines[3], watched);           // after the print run
}

// The profile's printer is not installed: nothing prints, and the file and
// its trigger stay for a later pass.
TEST_F(MonitorWiring, AMissingPrinterLeavesTheFileAndItsTriggerInPlace) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("no-such-printer", {{ProfileKey::MONTRIGGERPARAMS, "0|print |0|0|copy |0|1"}});
  OpenWindow();

  test::WriteFile(In("held.ps"), kDocument);
  test::WriteFile(In("held.ps.TRG"), "");
  Tick();

  EXPECT_FALSE(cups.Listener().WaitForJobs(1, std::chrono::seconds(2)));
  EXPECT_EQ(test::ReadFile(In("held.ps")), kDocument);
  EXPECT_TRUE(fs::exists(In("held.ps.TRG")));
  EXPECT_FALSE(fs::exists(Out("held.ps")));
  EXPECT_EQ(window->m_pFileList->GetItemCount(), 0);
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "rawq");
}

// With monitor workers allowed, the tick hands the folder to a copy of the
// program started as the profile's monitor worker; the worker reads the same
// setup.ini, prints the file once and moves it, and its slot is free again.
TEST_F(MonitorWiring, AMonitorWorkerProcessPrintsTheFolderOnce) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  // The worker finds its settings in the settings folder of the user.
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  g_SettingsPath = settings;
  setupIni_ = settings + "setup.ini";
  WriteSetupIni("rawq");
  OpenWindow();
  MainDialog& d = *window;
  d.m_GeneralSetup.multiThreadingDisabled = 0;
  d.m_GeneralSetup.rovadididiThreadsMon = 2;

  auto workersRunning = [&d] {
    d.m_pPrintEngineServices->RefreshMonitorWorkers();
    return d.m_pPrintEngineServices->MonitorWaitForAllThreadsToFinish();
  };
  auto waitForWorkers = [&] {
    for (int i = 0; i < 1200 && workersRunning() > 0; ++i) {
      ui::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return workersRunning() == 0;
  };

  // Whether the list's top left corner shows anything but its plain base.
  auto listCornerDrawn = [&d] {
    const QImage corner = d.m_pFileList->viewport()->grab(QRect(0, 0, 240, 80)).toImage();
    const QRgb base = d.m_pFileList->viewport()->palette().color(QPalette::Base).rgb();
    for (int y = 0; y < corner.height(); ++y)
      for (int x = 0; x < corner.width(); ++x)
        if (corner.pixel(x, y) != base) return true;
    return false;
  };
  d.resize(800, 600);
  d.show();
  ASSERT_GE(d.m_pFileList->viewport()->width(), 240);
  ASSERT_GE(d.m_pFileList->viewport()->height(), 80);
  EXPECT_FALSE(listCornerDrawn());

  test::WriteFile(In("worker.ps"), kDocument);
  Tick();
  EXPECT_NE(d.MonitorTickOfWindow()->tick.LastWorkerCommandLine().find("-u0"), std::string::npos);
  // While monitor workers run the list shows its picture.
  EXPECT_FALSE(d.m_pFileList->BackgroundPicture().isNull());
  EXPECT_TRUE(listCornerDrawn());
  ASSERT_TRUE(waitForWorkers());
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(test::ReadFile(Out("worker.ps")), kDocument);
  EXPECT_FALSE(fs::exists(In("worker.ps")));

  // A second worker finds nothing left to print.
  Tick();
  ASSERT_TRUE(waitForWorkers());
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(2)));
  EXPECT_EQ(cups.Listener().Jobs().size(), 1u);

  // A pass in the program itself takes the picture away.
  d.m_GeneralSetup.multiThreadingDisabled = 1;
  Tick();
  EXPECT_TRUE(d.m_pFileList->BackgroundPicture().isNull());
  EXPECT_FALSE(listCornerDrawn());
}

// A monitored type that is a wildcard, a list of alternatives, a regular
// expression or a date token takes the files it names, letter case folded,
// from the folder and from an SFTP source, in the unattended service mode and
// with monitor workers.
std::string LocalDate(int daysBack) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  t.tm_mday -= daysBack;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  std::mktime(&t);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &t);
  return text;
}

// A control row arriving with PDFs in a monitored folder merges them, as the
// folder's own merge option would: one job of all their pages.
TEST_F(MonitorWiring, AControlRowInTheFolderMergesItsPdfsIntoOneJob) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  const std::string samples = test::SourceDir() + "/samples/batch/";
  test::WriteFile(In("0 appendallpdfs.control"), "merge\n");
  fs::copy_file(samples + "01-welcome.pdf", In("a.pdf"));
  fs::copy_file(samples + "02-two-pages.pdf", In("b $(x).pdf"));
  WriteSetupIni("rawq", {{ProfileKey::MONFILETYPE, ".pdf|.control"}});
  OpenWindow();
  window->m_GeneralSetup.removeMonitoredList = 0;  // the rows stay to be looked at
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(3))) << "the PDFs were printed one by one";
  const std::string merged = env().Work() + "/merged.pdf";
  test::WriteFile(merged, cups.Listener().Jobs()[0]);
  test::ProgramRun pages = test::RunProgram({"qpdf", "--show-npages", merged});
  EXPECT_EQ(std::atoi(pages.out.c_str()), 3) << pages.out << pages.err << RowsText();
  EXPECT_TRUE(fs::exists(Out("a.pdf")));
  EXPECT_TRUE(fs::exists(Out("b $(x).pdf")));
}

TEST_F(MonitorWiring, NamePatternTypesTakeTheFilesTheyNameOnce) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  g_ServiceMode = 1;  // as started with "-FS": unattended
  const std::string today = "scan_" + LocalDate(0) + ".pdf", yesterday = "scan_" + LocalDate(1) + ".pdf";
  const std::vector<std::string> files = {"a.pdf", "B.PDF", "c $(x).pdf", "d.ps", "e.txt", "f.pdf.txt",
                                          "-g \"q\".pdf", today, yesterday};
  struct Case {
    const char* type;
    std::set<std::string> taken;
  };
  const std::set<std::string> pdfs = {"a.pdf", "B.PDF", "c $(x).pdf", "-g \"q\".pdf", today, yesterday};
  std::set<std::string> pdfsAndPs = pdfs;
  pdfsAndPs.insert("d.ps");
  const Case cases[] = {
      {"*.pdf", pdfs},
      {".pdf|.ps", pdfsAndPs},
      {"{^[a-c][^_]*\\.pdf$}", {"a.pdf", "B.PDF", "c $(x).pdf"}},
      {"[YYYYMMDD]=0", {today}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fs::remove_all(watched);
    fs::remove_all(printed);
    fs::create_directories(watched);
    fs::create_directories(printed);
    for (const std::string& f : files) test::WriteFile(In(f), kDocument + "%" + f + "\n");
    WriteSetupIni("rawq", {{ProfileKey::MONFILETYPE, c.type}});
    OpenWindow();
    // The documents are PostScript under ".pdf" names: they go to the queue
    // as they are, not through the program's own PDF printing.
    window->m_PdfPrintSettings.dontUseInternalPrinting = 1;
    const std::size_t before = cups.Listener().Jobs().size();
    Tick();
    ASSERT_TRUE(cups.Listener().WaitForJobs(static_cast<int>(before + c.taken.size())));
    Tick();  // a second pass takes nothing again
    EXPECT_FALSE(cups.Listener().WaitForJobs(static_cast<int>(before + c.taken.size() + 1), std::chrono::seconds(2)));
    std::multiset<std::string> jobs;
    const auto all = cups.Listener().Jobs();
    for (std::size_t i = before; i < all.size(); ++i) jobs.insert(all[i]);
    for (const std::string& f : files) {
      const bool taken = c.taken.contains(f);
      EXPECT_EQ(jobs.count(kDocument + "%" + f + "\n"), taken ? 1u : 0u) << f;
      EXPECT_EQ(fs::exists(Out(f)), taken) << f;
      EXPECT_EQ(fs::exists(In(f)), !taken) << f;
    }
    window.reset();
    test::UninstallServices();
  }
}

TEST_F(MonitorWiring, AWildcardTypeTakesItsFilesFromAnSftpSourceAndThroughMonitorWorkers) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  test::SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  g_SettingsPath = settings;
  setupIni_ = settings + "setup.ini";
  test::WriteFile(settings + "known_hosts", ssh.KnownHostsLine());
  for (const char* f : {"R1.PDF", "r2 $(x).pdf", "r3.pdf.txt", "r4.ps"})
    test::WriteFile(ssh.Files() + "/in/" + f, kDocument + "%" + f + "\n");
  // The documents are PostScript under ".pdf" names: they go to the queue as
  // they are, not through the program's own PDF printing.
  test::WriteFile(PdfPrintSettings::DefaultFilePath(), "DONTUSEINTPRINTINGPDF\r\n");
  WriteSetupIni("rawq", {{ProfileKey::MONFILETYPE, "*.pdf"},
                         {ProfileKey::MONITORFTPACTIVATE, "1"},
                         {ProfileKey::MONITORFTPSFTP, "1"},
                         {ProfileKey::MONITORFTPIP, ssh.HostText()},
                         {ProfileKey::MONITORFTPLOGIN, ssh.User()},
                         {ProfileKey::MONITORFTPPEMFILE, ssh.ClientKey()},
                         {ProfileKey::MONITORFTPDIR, ssh.Files() + "/in"}});
  OpenWindow();
  MainDialog& d = *window;
  d.m_GeneralSetup.multiThreadingDisabled = 0;
  d.m_GeneralSetup.rovadididiThreadsMon = 2;
  auto workersRunning = [&d] {
    d.m_pPrintEngineServices->RefreshMonitorWorkers();
    return d.m_pPrintEngineServices->MonitorWaitForAllThreadsToFinish();
  };
  test::WriteFile(In("L1.PDF"), kDocument + "%L1.PDF\n");
  test::WriteFile(In("l2.pdf.txt"), kDocument + "%l2.pdf.txt\n");
  Tick();
  for (int i = 0; i < 1200 && workersRunning() > 0; ++i) {
    ui::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(3));
  EXPECT_FALSE(cups.Listener().WaitForJobs(4, std::chrono::seconds(2)));
  std::set<std::string> jobs;
  for (const std::string& j : cups.Listener().Jobs()) jobs.insert(j);
  EXPECT_EQ(jobs, (std::set<std::string>{kDocument + "%L1.PDF\n", kDocument + "%R1.PDF\n",
                                          kDocument + "%r2 $(x).pdf\n"}));
  EXPECT_TRUE(fs::exists(ssh.Files() + "/in/r3.pdf.txt"));
  EXPECT_TRUE(fs::exists(In("l2.pdf.txt")));
}

// The Directory Monitoring dialog, opened through the window's command the
// way the Options menu runs it, changes what the running program monitors:
// a folder added there prints at the next tick, a folder deleted there is no
// longer looked at. No restart in between.
class MonitorDialogWiring : public MonitorWiring {
 protected:
  // Runs command 32801 and, once its dialog is up, `drive` on it.
  void RunDialog(const std::function<void(monitor::MonitorSetupDialog&)>& drive) {
    bool driven = false;
    // Looks for the dialog until it is up (a step before it may run events).
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      monitor::MonitorSetupDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<monitor::MonitorSetupDialog*>(w); found && found->isVisible()) dialog = found;
      if (!dialog || driven) return;
      driven = true;
      poll.stop();
      drive(*dialog);
    });
    poll.start();
    ASSERT_TRUE(window->m_Commands.HasHandler(kCommandDirectoryMonitorSetup));
    ASSERT_TRUE(window->m_Commands.Run(kCommandDirectoryMonitorSetup));
    ASSERT_TRUE(driven);
  }
  void AddedFolderPrintsAndDeletedFolderIsLeft(bool workers) {
    test::PrivateCups cups(env());
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    if (workers) {
      // Monitor workers read the settings folder of the user.
      const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
      fs::create_directories(settings);
      g_SettingsPath = settings;
      setupIni_ = settings + "setup.ini";
    }
    WriteSetupIni("rawq");
    OpenWindow();
    MainDialog& d = *window;
    if (workers) {
      d.m_GeneralSetup.multiThreadingDisabled = 0;
      d.m_GeneralSetup.rovadididiThreadsMon = 2;
    }
    auto settle = [&] {
      if (!workers) return true;
      for (int i = 0; i < 1200; ++i) {
        d.m_pPrintEngineServices->RefreshMonitorWorkers();
        if (d.m_pPrintEngineServices->MonitorWaitForAllThreadsToFinish() == 0) return true;
        ui::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    const std::string folderB = env().Work() + "/B \"q\" $(x) -lead";
    fs::create_directories(folderB);

    RunDialog([&](monitor::MonitorSetupDialog& dialog) {
      // The tick and its countdown stand still while the dialog is open.
      EXPECT_FALSE(d.Timers().TimerRunning(2));
      dialog.edits.at(ProfileKey::MONITORPATH)->setText(QString::fromStdString(folderB));
      dialog.edits.at(ProfileKey::PRINTER)->setText("rawq");
      dialog.edits.at(ProfileKey::MONFILETYPE)->setText(".ps");
      dialog.edits.at(ProfileKey::MONMOVETODIR)->setText(QString::fromStdString(printed));
      dialog.edits.at(ProfileKey::MONTRANSFERDELAY)->setText("0");
      dialog.addButton->click();
      dialog.saveButton->click();
    });
    EXPECT_TRUE(d.Timers().TimerRunning(2));
    EXPECT_EQ(d.m_MonitorSetup.lastProfile, 1);
    EXPECT_NE(test::ReadFile(SetupIni()).find("MONITORPATH;1;" + folderB + "\r\n"), std::string::npos);

    const std::string name = "-d \"q\" $(y).ps";
    test::WriteFile(folderB + "/" + name, kDocument);
    Tick();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(cups.Listener().WaitForJobs(1));
    EXPECT_FALSE(fs::exists(folderB + "/" + name));
    EXPECT_EQ(test::ReadFile(Out(name)), kDocument);
    Tick();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(2)));

    // A's profile (row 0) deleted: its folder is no longer taken.
    RunDialog([&](monitor::MonitorSetupDialog& dialog) {
      dialog.SelectRows({0});
      dialog.OnDelete();
      dialog.saveButton->click();
    });
    EXPECT_EQ(d.m_MonitorSetup.lastProfile, 0);
    test::WriteFile(In("left.ps"), kDocument);
    Tick();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(3)));
    EXPECT_TRUE(fs::exists(In("left.ps")));
    EXPECT_EQ(cups.Listener().Jobs().size(), 1u);
  }
};

TEST_F(MonitorDialogWiring, AFolderAddedInTheDialogPrintsAndADeletedOneIsLeft) {
  AddedFolderPrintsAndDeletedFolderIsLeft(false);
}

TEST_F(MonitorDialogWiring, AFolderAddedInTheDialogPrintsAndADeletedOneIsLeftWithMonitorWorkers) {
  AddedFolderPrintsAndDeletedFolderIsLeft(true);
}

// The dialog does not open while a monitor pass of the window runs: the
// command, run from a message the pass lets through, only says so.
TEST_F(MonitorDialogWiring, TheDialogDoesNotOpenDuringAPass) {
  WriteSetupIni("rawq");
  OpenWindow();
  bool ran = false, opened = false;
  std::string status;
  QTimer guard;  // closes a dialog that should not be there
  guard.setInterval(10);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<monitor::MonitorSetupDialog*>(w); dialog && dialog->isVisible()) {
        opened = true;
        dialog->OnCancel();
      }
  });
  guard.start();
  QTimer::singleShot(0, [&] {
    ran = true;
    window->m_Commands.Run(kCommandDirectoryMonitorSetup);
    status = window->m_strStatusText;
  });
  Tick();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(opened);
  EXPECT_NE(status.find("Directory Monitor Setup opens when the monitor pass"), std::string::npos) << status;
}

// Cancel leaves the profiles and the file as the dialog found them, and the
// tick runs again.
TEST_F(MonitorDialogWiring, CancelLeavesTheRunningProgramAsItWas) {
  WriteSetupIni("rawq");
  OpenWindow();
  const std::string before = test::ReadFile(SetupIni());
  RunDialog([&](monitor::MonitorSetupDialog& dialog) {
    dialog.SelectRows({0});
    dialog.OnDelete();
    dialog.cancelButton->click();
  });
  EXPECT_EQ(window->m_MonitorSetup.lastProfile, 0);
  EXPECT_EQ(test::ReadFile(SetupIni()), before);
  EXPECT_TRUE(window->Timers().TimerRunning(2));
}

// The join as the rest of the window sees it: the print run reads the
// profile's settings, and the close saves the profiles it loaded.
TEST_F(MonitorWiring, TheWindowReadsProfileValuesAndSavesTheSettingsItLoaded) {
  WriteSetupIni("rawq");
  OpenWindow();
  MainDialog& d = *window;
  const auto& value = d.LoopHost().hooks.monitorProfileValue;
  ASSERT_TRUE(value);
  EXPECT_EQ(value(0, "MONITORPATH"), watched);
  EXPECT_EQ(value(0, "PRINTER"), "rawq");
  EXPECT_EQ(value(0, "NO_SUCH_KEY"), "");
  EXPECT_EQ(value(7, "MONITORPATH"), "");
  // A file put back on the list for the profile gets the profile's columns.
  InsertColumns columns = d.LoopHost().MonitorProfileColumns(0);
  EXPECT_EQ(columns.moveTo, printed);
  EXPECT_EQ(columns.fromDirectory, watched);
  EXPECT_EQ(columns.printerUsed, "rawq");

  // The Service menu's monitor switch restarts the joined tick.
  ServiceMenu menu(d);
  d.m_MonitorSetup.monitor = 1;
  menu.OnToggleMonitor();
  EXPECT_FALSE(d.Timers().TimerRunning(2));
  menu.OnToggleMonitor();
  EXPECT_TRUE(d.Timers().TimerRunning(2));
  EXPECT_EQ(d.Timers().TimerPeriod(2), 30000);

  const std::string before = test::ReadFile(SetupIni());
  d.m_pMonitorServices->SaveSetupIni();
  EXPECT_EQ(test::ReadFile(SetupIni()), before);
}

// A window whose monitor services are someone else's (a test's) keeps the
// tick as it was: nothing of this program's monitor is joined to it.
TEST_F(MonitorWiring, ForeignMonitorServicesAreNotJoined) {
  test::CallLog log;
  test::RecordingSubsystems built;
  test::InstallRecordingServices(log, built);
  InstallMonitorServices();  // installed first by the test: kept
  MainDialog d;
  EXPECT_EQ(WindowMonitorScripts(d), nullptr);
  EXPECT_FALSE(d.LoopHost().hooks.monitorProfileValue);
}

// Answers the next dialog of type D that shows with `answer`.
template <class D>
class AnswerNext {
 public:
  explicit AnswerNext(std::function<void(D&)> answer) : answer_(std::move(answer)) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) {
          poll_.stop();
          shown = true;
          answer_(*d);
          return;
        }
    });
    poll_.start();
  }
  bool shown = false;

 private:
  std::function<void(D&)> answer_;
  QTimer poll_;
};

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

// The four option groups that other parts of the program own, set on a new
// profile through their own dialogs from the Directory Monitoring dialog the
// window's command opens: Save && Exit writes them to setup.ini, and the
// dialog opened again shows them.
TEST_F(MonitorDialogWiring, SeparatorBalancingColourAndFileNameProfileAreSavedAndShownAgain) {
  ProfilingSetup profiles;
  profiles.SetRows({{"Invoices", "", "inv", "", "rawq", ""}});
  ASSERT_EQ(profiles.SaveProfiles(), 0);
  WriteSetupIni("rawq");
  OpenWindow();
  const std::string folder = env().Work() + "/new \"q\" $(x) -lead";
  const std::string page = env().Work() + "/sep \"page\".ps";

  RunDialog([&](monitor::MonitorSetupDialog& dialog) {
    // The file-name profiles are there from the start; every side-list entry can be chosen.
    EXPECT_EQ(Items(dialog.profiling), (std::vector<std::string>{"None", "Invoices"}));
    for (int i = 0; i < dialog.pages->count(); ++i)
      EXPECT_TRUE(dialog.pages->item(i)->flags() & Qt::ItemIsEnabled) << i;
    dialog.edits.at(ProfileKey::MONITORPATH)->setText(QString::fromStdString(folder));
    dialog.edits.at(ProfileKey::PRINTER)->setText("rawq");
    dialog.edits.at(ProfileKey::MONMOVETODIR)->setText(QString::fromStdString(printed));
    dialog.edits.at(ProfileKey::MONTRANSFERDELAY)->setText("0");

    dialog.ShowSettingsPage("Advanced Settings", true);
    {
      AnswerNext<monitor::MonitorSeparatorDialog> separator([&](monitor::MonitorSeparatorDialog& s) {
        s.separatorFile->setText(QString::fromStdString(page));
        s.OnSave();
      });
      dialog.checks.at(ProfileKey::MONPRINTSEP)->click();
      EXPECT_TRUE(separator.shown);
    }
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONPRINTSEP)->isChecked());
    EXPECT_TRUE(dialog.buttons.at(1145)->isVisible());

    dialog.ShowSettingsPage("General Settings", true);
    {
      AnswerNext<printers::LoadBalancingDialog> balancing([&](printers::LoadBalancingDialog& b) {
        EXPECT_EQ(b.PrinterEdit(0)->text(), "rawq");  // the profile's printer comes first
        b.LimitEdit(0)->setText("1");
        b.PrinterEdit(1)->setText("rawq2");
        b.LimitEdit(1)->setText("0");
        b.OnSaveExit();
      });
      dialog.checks.at(ProfileKey::MONBALANCING)->click();
      EXPECT_TRUE(balancing.shown);
    }
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONBALANCING)->isChecked());
    {
      AnswerNext<printers::PdfColorPrintersDialog> colours([&](printers::PdfColorPrintersDialog& c) {
        c.ActivateBox()->setChecked(true);
        c.PrinterEdit(false)->setText("rawq");
        c.PrinterEdit(true)->setText("rawq2");
        c.OnSaveExit();
      });
      dialog.pages->itemClicked(dialog.pages->item(9));
      EXPECT_TRUE(colours.shown);
    }
    {
      // Configure adds a profile to profilessetup.ini, and the list offers it.
      AnswerNext<ProfilingSetupDialog> configure([&](ProfilingSetupDialog& p) {
        p.m_editTitle->setText("Receipts");
        p.m_editMatch->setText("receipt");
        p.m_editPrinter->setText("rawq2");
        p.OnAddAction();
        p.OnAddProfile();
        p.OnSaveExit();
      });
      dialog.buttons.at(1149)->click();
      EXPECT_TRUE(configure.shown);
    }
    EXPECT_EQ(Items(dialog.profiling), (std::vector<std::string>{"None", "Invoices", "Receipts"}));
    dialog.profiling->setCurrentIndex(2);
    dialog.addButton->click();
    dialog.saveButton->click();
  });
  ASSERT_EQ(window->m_MonitorSetup.lastProfile, 1) << (messages.empty() ? "" : messages.back());
  std::string blank;
  for (int i = 0; i < 8; ++i) blank += " | |0 |";
  const std::string ini = test::ReadFile(SetupIni());
  for (const std::string& line :
       {"MONITORPATH;1;" + folder, std::string("MONPRINTSEP;1;1"), "PRINTSEPPARAMS;1;0 |" + page + " | | |0 ",
        std::string("MONBALANCING;1;1"), "MONBALANCEDPRINTERS;1;rawq | |1 |rawq2 | |0 |" + blank + "0",
        std::string("MONITORCOLORBWOPTIONS;1;1|rawq |rawq2 | | |0"), std::string("MONFILENAMEPROFILING;1;Receipts")})
    EXPECT_NE(ini.find(line + "\r\n"), std::string::npos) << line;
  // The window's own file-name profiles follow the file; its colour printers
  // file was not written by the profile's colour options.
  EXPECT_GE(WindowProfiles(*window).Find("Receipts"), 0);
  EXPECT_FALSE(fs::exists(SettingsFile("pdfcolorprinters.ini")));

  RunDialog([&](monitor::MonitorSetupDialog& dialog) {
    dialog.SelectRows({1});
    dialog.OnRowClicked(1);
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONPRINTSEP)->isChecked());
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONBALANCING)->isChecked());
    EXPECT_EQ(dialog.profiling->currentText(), "Receipts");
    dialog.ShowSettingsPage("Advanced Settings", true);
    {
      AnswerNext<monitor::MonitorSeparatorDialog> separator([&](monitor::MonitorSeparatorDialog& s) {
        EXPECT_EQ(s.separatorFile->text().toStdString(), page);
        s.reject();
      });
      dialog.buttons.at(1145)->click();
      EXPECT_TRUE(separator.shown);
    }
    dialog.ShowSettingsPage("General Settings", true);
    {
      AnswerNext<printers::LoadBalancingDialog> balancing([&](printers::LoadBalancingDialog& b) {
        EXPECT_EQ(b.PrinterEdit(1)->text(), "rawq2");
        EXPECT_EQ(b.LimitEdit(0)->text(), "1");
        b.reject();
      });
      dialog.buttons.at(1027)->click();
      EXPECT_TRUE(balancing.shown);
    }
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONBALANCING)->isChecked());
    {
      AnswerNext<printers::PdfColorPrintersDialog> colours([&](printers::PdfColorPrintersDialog& c) {
        EXPECT_TRUE(c.ActivateBox()->isChecked());
        EXPECT_EQ(c.PrinterEdit(true)->text(), "rawq2");
        c.OnButtonCancel();
      });
      dialog.pages->itemClicked(dialog.pages->item(9));
      EXPECT_TRUE(colours.shown);
    }
    dialog.cancelButton->click();
  });
  EXPECT_EQ(test::ReadFile(SetupIni()), ini);
}

// A separator per file set up from the Directory Monitoring dialog belongs to
// the profile: it is stored as the profile's text, keeps the separator
// option on without a page of its own, and leaves the window's own separator
// settings file as it was.
TEST_F(MonitorDialogWiring, APerFileSeparatorSetInTheDialogIsTheProfilesOwn) {
  WriteSetupIni("rawq");
  OpenWindow();
  const std::string page = env().Work() + "/before \"q\" $(x).txt";
  test::WriteFile(page, "before\n");
  const std::string windowFile = SettingsFile("separator_setup.ini");
  const bool hadFile = fs::exists(windowFile);
  const std::string windowBytes = hadFile ? test::ReadFile(windowFile) : std::string();
  RunDialog([&](monitor::MonitorSetupDialog& dialog) {
    dialog.ShowSettingsPage("Advanced Settings", true);
    AnswerNext<SeparatorSetupDialog> perFile([&](SeparatorSetupDialog& s) {
      s.Edit(1007)->setText(QString::fromStdString(page));
      s.OnSaveExit();
    });
    AnswerNext<monitor::MonitorSeparatorDialog> separator([&](monitor::MonitorSeparatorDialog& s) {
      s.perFileBox->click();
      s.OnSave();
    });
    dialog.checks.at(ProfileKey::MONPRINTSEP)->click();
    EXPECT_TRUE(separator.shown);
    EXPECT_TRUE(perFile.shown);
    EXPECT_TRUE(dialog.checks.at(ProfileKey::MONPRINTSEP)->isChecked());
    dialog.SelectRows({0});
    dialog.OnUpdate();
    dialog.saveButton->click();
  });
  const std::string ini = test::ReadFile(SetupIni());
  EXPECT_NE(ini.find("MONPRINTSEPPERFILE;0;" + page + " | |  |0 |0 | | | |0 |0 |0 | 0| 0\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PRINTSEPPARAMS;0;0 | | | |1 \r\n"), std::string::npos) << ini;
  EXPECT_EQ(fs::exists(windowFile), hadFile);
  if (hadFile) EXPECT_EQ(test::ReadFile(windowFile), windowBytes);
}

// The archive options' Cancel hands back the options as they were, with a
// combination that would extract for ever broken; the main window stores
// that as the monitor dialog does. Escape stores nothing.
TEST_F(MonitorWiring, TheArchiveOptionsCancelIsStoredAndEscapeIsNot) {
  WriteSetupIni("rawq");
  OpenWindow();
  MainDialog& d = *window;
  d.m_GeneralSetup.deleteZipFiles = 1;
  d.m_GeneralSetup.dontCreateTempZipSubfolder = 1;
  d.m_GeneralSetup.unzipFolder.clear();
  {
    AnswerNext<monitor::ArchiveOptionsDialog> cancel([](monitor::ArchiveOptionsDialog& a) {
      a.dontExtract->setChecked(true);  // not taken: Cancel keeps what the dialog opened with
      a.OnCancel();
    });
    OnZipFilesOptions(d);
    EXPECT_TRUE(cancel.shown);
  }
  EXPECT_EQ(d.m_GeneralSetup.dontCreateTempZipSubfolder, 0);
  EXPECT_EQ(d.m_GeneralSetup.extractZip, 0);
  d.m_GeneralSetup.dontCreateTempZipSubfolder = 1;
  {
    AnswerNext<monitor::ArchiveOptionsDialog> escape([](monitor::ArchiveOptionsDialog& a) { a.reject(); });
    OnZipFilesOptions(d);
    EXPECT_TRUE(escape.shown);
  }
  EXPECT_EQ(d.m_GeneralSetup.dontCreateTempZipSubfolder, 1);
}

}  // namespace
