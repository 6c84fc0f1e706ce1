// Settings changed in a running window are in force for the next row, with
// no restart, and again after one: the window is the real one (offscreen),
// started as the program starts it, its dialogs answered as a person would,
// and the rows print through a private CUPS scheduler, in one process and
// with print workers.
//
// - General Setup: "Use open password" lets an encrypted PDF print, "Don't
//   use internal printing of pdf's" sends PDF files through the shell, the
//   spooler-check types exempt a type at once, the printer change delay is
//   the next switch's wait, and the monitor worker count is brought down and
//   saved.
// - ".pfs" directive rows and File > PDF Print Settings > Load change what
//   the rows after them print with.
// - The scheduler's activation and Directory Monitoring switch the colour
//   split off; Log File Options holds the monitor tick while it is open.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "settings/dialogs/general_setup_dialog.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_dialog_wiring.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "monitor/dialogs/scheduler_dialog.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "monitor/setup_dialogs/monitor_setup_dialog.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/shell_launcher.h"
#include "printers/main_printer_services.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "open sesame";

void WritePdf(const std::string& path, int pages, const std::string& userPassword = "") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "% page " + std::to_string(i) + "\n"));
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  if (!userPassword.empty())
    w.setR6EncryptionParameters(userPassword.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                true);
  w.write();
}

// The pages of a job and the turn of its first page; -1 pages when it does
// not open without a password.
struct JobPdf {
  int pages = -1;
  int rotate = 0;
};
JobPdf ReadJob(const std::string& bytes, const std::string& password = "") {
  JobPdf r;
  try {
    QPDF pdf;
    pdf.processMemoryFile("job", bytes.data(), bytes.size(), password.empty() ? nullptr : password.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    r.pages = static_cast<int>(pages.size());
    QPDFObjectHandle rotate = pages.at(0).getAttribute("/Rotate", false);
    if (rotate.isInteger()) r.rotate = static_cast<int>(rotate.getIntValue());
  } catch (std::exception&) {
    r.pages = -1;
  }
  return r;
}

// The newest job of a queue (finished ones too): one keyword attribute of
// it, "" when it has none.
std::string NewestJobKeyword(const std::string& queue, const char* name) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int id = 0;
  for (int i = 0; i < n; ++i) id = std::max(id, jobs[i].id);
  cupsFreeJobs(n, jobs);
  if (id == 0) return "(no job)";
  char uri[256];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
  std::string value = a ? ippGetString(a, 0, nullptr) : "";
  ippDelete(response);
  return value;
}

// Dialog helpers: the clicks and keys a person gives.
void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
}
void Press(QDialog& d, const char* name) { Click(d.findChild<QPushButton*>(name)); }
void TypeInto(QLineEdit* e, const QString& text) {
  ASSERT_NE(e, nullptr);
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}
void ClickPage(GeneralSetupDialog& d, const char* name) {
  QList<QListWidgetItem*> items = d.m_pages->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  QTest::mouseClick(d.m_pages->viewport(), Qt::LeftButton, {}, d.m_pages->visualItemRect(items[0]).center());
}

class SettingsInForce : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    InstallMonitorServices();
    // The folder the window chooses, and every worker it starts.
    settings = env().Root() + "/config/TarnwickRovadididi/";
    fs::create_directories(settings);
    docs = env().Work() + "/docs/";
    fs::create_directories(docs);
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }

  // general_setup.ini as a run starts: in one process, or with two print workers.
  void GeneralFile(bool workers, const std::string& more = "") {
    test::WriteFile(settings + "general_setup.ini",
                    (workers ? std::string("ROVADIDIDITHREADS;2\r\n") : "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n") + more);
  }
  // The window, started as the program starts it; a restart is a new one.
  void Start() {
    window.reset();
    window = std::make_unique<MainDialog>();
    ASSERT_EQ(window->OnInitDialog(), 1);
    ASSERT_EQ(g_SettingsPath, settings);
    // No first-start question and no splash window in the middle of a test.
    window->KillTimer(timer_id::kMigrationQuestion);
    window->KillTimer(timer_id::kSplash);
  }
  // Runs a menu command; `answer` gets its dialog.
  void Command(int id, std::function<void(QDialog&)> answer) {
    test::ModalAnswers answers;
    answers.Then(std::move(answer));
    ASSERT_TRUE(window->m_Commands.Run(id));
    EXPECT_EQ(answers.Unexpected(), 0);
  }
  void GeneralSetupDialogAnswer(std::function<void(GeneralSetupDialog&)> drive) {
    Command(32813, [drive](QDialog& d) {
      auto& g = dynamic_cast<GeneralSetupDialog&>(d);
      drive(g);
      if (g.isVisible()) Press(g, "button1061");
    });
  }
  // Prints these files as the list, to the end of every worker; the status of each row.
  std::vector<std::string> Print(const std::vector<std::string>& files) {
    ColorListCtrl& list = *window->m_pFileList;
    list.DeleteAllItems();
    window->m_nTotalItems = 0;
    for (const std::string& f : files)
      EXPECT_GE(window->m_pFileListServices->InsertItemsIntoList(f, 1, InsertColumns{}), 0) << f;
    window->m_pPrintEngineServices->ManualPrint();
    window->m_pPrintEngineServices->WaitUntilPrintWorkersDone();
    std::vector<std::string> statuses;
    for (int row = 0; row < list.GetItemCount(); ++row) statuses.push_back(list.GetItemText(row, col::kStatus));
    return statuses;
  }
  // The jobs that arrived since the last call, once `count` are there and a
  // moment has passed for any too many.
  std::vector<std::string> NewJobs(test::JobListener& listener, size_t& seen, size_t count) {
    EXPECT_TRUE(listener.WaitForJobs(seen + count, 60s)) << listener.JobCount() - seen << " of " << count;
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> all = listener.Jobs();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
  }
  std::vector<std::string> NewJobs(size_t count) { return NewJobs(cups.Listener(), seen_, count); }
  std::string SettingsText(const std::string& name) {
    return fs::exists(settings + name) ? test::ReadFile(settings + name) : std::string();
  }

  test::PrivateCups cups{env()};
  std::unique_ptr<MainDialog> window;
  std::string settings, docs;
  std::vector<std::string> messages;
  size_t seen_ = 0;
};

// Printing runs in one process and with print workers.
class SettingsInForcePrinting : public SettingsInForce, public ::testing::WithParamInterface<bool> {
 protected:
  bool Workers() const { return GetParam(); }
};

// "Use open password" and "Don't use internal printing of pdf's", saved in
// General Setup, are what the next PDF prints with, and the next start's.
TEST_P(SettingsInForcePrinting, GeneralSetupPdfValuesPrintAtOnceAndAfterARestart) {
  GeneralFile(Workers());
  const std::string locked = docs + "-q \"locked\" $(touch x) \\ \n.pdf";
  WritePdf(locked, 2, kPassword);
  const std::string lockedBytes = test::ReadFile(locked);
  ASSERT_NO_FATAL_FAILURE(Start());

  // No password yet: the PDF cannot be opened, nothing is printed.
  EXPECT_EQ(Print({locked}), std::vector<std::string>{"Error - PDF - Invalid password"});

  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "PDF");
    TypeInto(g.Edit(1265), kPassword);
  });
  auto printsInternally = [&] {
    EXPECT_EQ(Print({locked}), std::vector<std::string>{"Done"});
    std::vector<std::string> jobs = NewJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ReadJob(jobs[0], kPassword).pages, 2);
    // The internal printing asks the spooler for its scaling; the shell does not.
    EXPECT_NE(NewestJobKeyword("rawq", "print-scaling"), "");
  };
  printsInternally();
  ASSERT_NO_FATAL_FAILURE(Start());
  printsInternally();
  EXPECT_EQ(SettingsText("pdfprintsettings.ini").find(kPassword), std::string::npos) << "stored protected";

  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "PDF");
    Click(g.Check(1260));
  });
  auto printsThroughTheShell = [&] {
    EXPECT_EQ(Print({locked}), std::vector<std::string>{"Done"});
    std::vector<std::string> jobs = NewJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], lockedBytes) << "the file as it is, no password needed";
    EXPECT_EQ(NewestJobKeyword("rawq", "print-scaling"), "");
  };
  printsThroughTheShell();
  ASSERT_NO_FATAL_FAILURE(Start());
  printsThroughTheShell();
  EXPECT_FALSE(fs::exists(env().Work() + "/x"));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// A ".pfs" row changes what the rows after it print with, never the rows
// before it: a password lets the next locked PDF print, a rotation turns
// the pages of the PDF after it.
TEST_P(SettingsInForcePrinting, PfsRowsChangeTheRowsAfterThem) {
  GeneralFile(Workers());
  const std::string before = docs + "-before $(x).pdf", locked = docs + "locked \"2\" \\.pdf",
                    turned = docs + "-turned\nfour.pdf";
  WritePdf(before, 2, "row secret");
  WritePdf(locked, 3, "row secret");
  WritePdf(turned, 4);
  const std::string pass = docs + "-pass $(y) \\ word.pfs", turn = docs + "-turn $(z).pfs";
  test::WriteFile(pass, "USEOPENPASSWORD;row secret\r\n");
  test::WriteFile(turn, "ENABLEROTATION;1\r\nROTATEALLPAGES;1\r\nROTATEALLPAGESVAL;90\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());

  EXPECT_EQ(Print({before, pass, locked, turn, turned}),
            (std::vector<std::string>{"Error - PDF - Invalid password", "Set", "Done", "Set", "Done"}));
  std::vector<std::string> jobs = NewJobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  std::sort(jobs.begin(), jobs.end(), [](const std::string& a, const std::string& b) {
    return ReadJob(a, "row secret").pages < ReadJob(b, "row secret").pages;
  });
  const JobPdf three = ReadJob(jobs[0], "row secret");
  EXPECT_EQ(three.pages, 3) << "printed with the row's password";
  EXPECT_EQ(three.rotate, 0) << "a row before the rotation";
  const JobPdf four = ReadJob(jobs[1]);
  EXPECT_EQ(four.pages, 4);
  EXPECT_EQ(four.rotate, 90);
  // The saved settings are untouched, also by a General Setup saved after
  // the rows: the next start prints as before.
  GeneralSetupDialogAnswer([](GeneralSetupDialog&) {});
  EXPECT_NE(SettingsText("pdfprintsettings.ini").find("ROTATEALLPAGES;0\r\n"), std::string::npos)
      << SettingsText("pdfprintsettings.ini");
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Print({turned}), std::vector<std::string>{"Done"});
  jobs = NewJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], test::ReadFile(turned));
  EXPECT_FALSE(fs::exists(env().Work() + "/x"));
}

// File > PDF Print Settings > Load: the loaded settings print from the next
// PDF on, in every print worker, and after a restart.
TEST_P(SettingsInForcePrinting, LoadedPdfPrintSettingsPrintAtOnceAndAfterARestart) {
  GeneralFile(Workers());
  const std::string doc = docs + "-\"doc\" $(x).pdf";
  WritePdf(doc, 3);
  const std::string turn = env().Work() + "/turn.pfs";
  test::WriteFile(turn, "ENABLEROTATION;1\r\nROTATEALLPAGES;1\r\nROTATEALLPAGESVAL;270\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());
  Command(33129, [turn](QDialog& d) {
    auto& files = dynamic_cast<QFileDialog&>(d);
    files.selectFile(QString::fromStdString(turn));
    d.accept();
  });
  EXPECT_NE(window->m_strStatusText.find("PDF Print settings loaded."), std::string::npos);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start ? "after a restart" : "at once");
    if (start) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    EXPECT_EQ(Print({doc}), std::vector<std::string>{"Done"});
    std::vector<std::string> jobs = NewJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ReadJob(jobs[0]).rotate, 270);
  }
}

// The spooler-check types chosen in General Setup exempt a type from the
// next row on: a document whose print program makes no spooler job is done
// (and logged) once its type is listed.
TEST_P(SettingsInForcePrinting, SpoolerCheckTypesCountAtOnceAndAfterARestart) {
  GeneralFile(Workers());
  const std::string out = env().Work() + "/out/";
  fs::create_directories(out);
  {
    registry::RegistryStore store;
    ASSERT_TRUE(ShellAssociations(&store).SetCommand(".xyz", "print", "/bin/cp %1 \"" + out + "\""));
  }
  const std::string name = "-n \"x\" $(y).xyz";
  test::WriteFile(docs + name, "a document no spooler sees\n");
  ASSERT_NO_FATAL_FAILURE(Start());

  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "General");
    test::ModalAnswers types;
    types.Then([](QDialog& d) {
      auto& list = dynamic_cast<SpoolerCheckTypesDialog&>(d);
      Click(list.m_checkOnly);
      TypeInto(list.m_editType, ".xyz");
      Press(d, "button1023");
      EXPECT_EQ(list.m_list->topLevelItemCount(), 1);
      Press(d, "button1");
    });
    Click(g.Check(1145));
    EXPECT_EQ(types.Seen().size(), 1u);
  });
  EXPECT_EQ(window->m_GeneralSetup.dontCheckTypesList, "0|1|XYZ|");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start ? "after a restart" : "at once");
    if (start) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    fs::remove(out + name);
    EXPECT_EQ(Print({docs + name}), std::vector<std::string>{"Done"});
    for (int i = 0; i < 200 && !fs::exists(out + name); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(test::ReadFile(out + name), "a document no spooler sees\n");
    EXPECT_NE(SettingsText("print.log").find(docs + name), std::string::npos);
  }
  EXPECT_EQ(cups.Listener().JobCount(), 0u);
}

// The colour split cannot run beside the scheduler or the directory
// monitor: activating either switches it off, and a PDF prints whole on the
// row's printer, at once and after a restart.
TEST_P(SettingsInForcePrinting, ColourSplitGoesOffWhenTheSchedulerOrTheMonitorIsSwitchedOn) {
  // Printed rows stay listed while the monitor runs, to be looked at.
  GeneralFile(Workers(), "DONTREMOVEMONITOREDLIST\r\n");
  test::JobListener bw, colour;
  ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "bwq", "-E", "-v", bw.DeviceUri()}).exitCode, 0);
  ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "colq", "-E", "-v", colour.DeviceUri()}).exitCode, 0);
  const std::string doc = docs + "-c \"d\" $(x).pdf";
  WritePdf(doc, 2);
  auto printsWhole = [&] {
    EXPECT_EQ(Print({doc}), std::vector<std::string>{"Done"});
    std::vector<std::string> jobs = NewJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], test::ReadFile(doc));
    EXPECT_EQ(bw.JobCount() + colour.JobCount(), 0u) << "split";
  };
  const std::string split = "PDC_ACTIVATE;1\r\nPDC_PRINTERBW;bwq\r\nPDC_PRINTERCOLOR;colq\r\n";

  // The scheduler switched on in its editor.
  test::WriteFile(settings + "pdfcolorprinters.ini", split);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(window->m_PdfColorPrinterSetup2.activate, 1);
  Command(32803, [](QDialog& d) {
    Click(d.findChild<QCheckBox*>("check1043"));
    Press(d, "button1022");
  });
  EXPECT_EQ(messages, std::vector<std::string>{"You can't activate PDF Color Split when scheduler is running!, "
                                               "color split has now been deactivated."});
  printsWhole();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(window->m_bSchedulerActive, 1);
  printsWhole();

  // The directory monitor on when its dialog closes.
  messages.clear();
  test::WriteFile(settings + "setup.ini", "MONITOR;1\r\nMONITORSECS;600\r\n");
  test::WriteFile(settings + "pdfcolorprinters.ini", split);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(window->m_PdfColorPrinterSetup2.activate, 1);
  bool driven = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<monitor::MonitorSetupDialog*>(w); dialog && dialog->isVisible() && !driven) {
        driven = true;
        dialog->saveButton->click();
      }
  });
  poll.start();
  ASSERT_TRUE(window->m_Commands.Run(kCommandDirectoryMonitorSetup));
  poll.stop();
  ASSERT_TRUE(driven);
  // (The dialog asks first whether its empty profile is to be added.)
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "You can't activate PDF Color Split when monitoring is running!, color split has now "
                             "been deactivated - use pdf color split options in monitor instead.");
  printsWhole();
  ASSERT_NO_FATAL_FAILURE(Start());
  printsWhole();
  EXPECT_NE(SettingsText("pdfcolorprinters.ini").find("PDC_ACTIVATE;0\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsInForcePrinting, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

// The printer change delay saved in General Setup is the wait after the
// next default printer switch, and after a restart.
TEST_F(SettingsInForce, ThePrinterChangeDelayIsTheNextSwitchsWait) {
  test::JobListener other;
  ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "B", "-E", "-v", other.DeviceUri()}).exitCode, 0);
  GeneralFile(false);
  ASSERT_NO_FATAL_FAILURE(Start());
  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "Advanced");
    TypeInto(g.Edit(1104), "3");
  });
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start ? "after a restart" : "at once");
    if (start) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    auto* printer = dynamic_cast<printers::MainPrinterServices*>(window->m_pPrinterServices.get());
    ASSERT_NE(printer, nullptr);
    int pauses = 0;
    printer->Object().pause = [&pauses](std::chrono::milliseconds ms) { pauses += static_cast<int>(ms.count()); };
    EXPECT_EQ(printer->SetDefaultPrinter("B"), 0);
    EXPECT_EQ(pauses, 300);
    EXPECT_EQ(printer->SetDefaultPrinter("rawq"), 0);
    EXPECT_EQ(pauses, 600);
  }
}

// General Setup leaves one monitor worker while PDF files print through the
// shell, and a count above the limit at the limit; setup.ini and
// general_setup.ini both say so.
TEST_F(SettingsInForce, TheMonitorWorkerCountIsClampedAndSaved) {
  GeneralFile(false, "ROVADIDIDITHREADSMON;4\r\n");
  test::WriteFile(settings + "setup.ini", "MONITOR;0\r\nMONITORTHREADS;4\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(window->m_MonitorSetup.monitorThreads, 4);
  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "PDF");
    Click(g.Check(1260));
  });
  EXPECT_EQ(window->m_MonitorSetup.monitorThreads, 1);
  EXPECT_EQ(window->m_GeneralSetup.rovadididiThreadsMon, 1);
  EXPECT_NE(SettingsText("setup.ini").find("MONITORTHREADS;1\r\n"), std::string::npos) << SettingsText("setup.ini");
  EXPECT_NE(SettingsText("general_setup.ini").find("ROVADIDIDITHREADSMON;1\r\n"), std::string::npos);

  GeneralSetupDialogAnswer([](GeneralSetupDialog& g) {
    ClickPage(g, "PDF");
    Click(g.Check(1260));
    ClickPage(g, "Rovadididi");
    TypeInto(g.Edit(1100), "40");
  });
  EXPECT_EQ(window->m_MonitorSetup.monitorThreads, 32);
  EXPECT_NE(SettingsText("setup.ini").find("MONITORTHREADS;32\r\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(window->m_MonitorSetup.monitorThreads, 32);
  EXPECT_EQ(window->m_GeneralSetup.rovadididiThreadsMon, 32);
}

// Log File Options holds the monitor tick while its dialog is open and
// starts it again with the monitor interval when it closes.
TEST_F(SettingsInForce, LogFileOptionsHoldsTheMonitorTickWhileOpen) {
  GeneralFile(false);
  test::WriteFile(settings + "setup.ini", "MONITOR;1\r\nMONITORSECS;600\r\n");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(window->Timers().TimerRunning(timer_id::kMonitorTick));
  bool runningInside = true;
  Command(33019, [&](QDialog& d) {
    runningInside = window->Timers().TimerRunning(timer_id::kMonitorTick);
    d.reject();
  });
  EXPECT_FALSE(runningInside);
  EXPECT_TRUE(window->Timers().TimerRunning(timer_id::kMonitorTick));
  EXPECT_EQ(window->Timers().TimerPeriod(timer_id::kMonitorTick), 600000);

  // Without monitoring no tick is started.
  window->m_MonitorSetup.monitor = 0;
  window->KillTimer(timer_id::kMonitorTick);
  Command(33019, [](QDialog& d) { d.reject(); });
  EXPECT_FALSE(window->Timers().TimerRunning(timer_id::kMonitorTick));
}

}  // namespace
