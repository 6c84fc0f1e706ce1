// The main window object, built in this process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTimer>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

#include "core/mode_flags.h"
#include "app/shell/about_dialog.h"
#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "platform/ipc/instance_channel.h"
#include "platform/core/paths.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

// The worker flags and g_bStop are process-wide globals, so the fixture puts them back around each
// test. Otherwise a worker or close test would change how the next window behaves.
class Window : public test::IsolatedTest {
 protected:
  void SetUp() override { SetWorker(false); }
  void TearDown() override {
    SetWorker(false);
    // The SIGTERM test leaves this true; a later test in the same process would otherwise begin
    // with the stop already requested.
    g_bStop = false;
  }
  static void SetWorker(bool worker) {
    g_PrintWorkerMode = worker ? 1 : 0;
    g_MonitorWorkerMode = 0;
  }
};

// Runs the window modally, sends it the instance message from another thread
// once it is up, and ends it when the answer is in.
struct MessageRun {
  // Becomes the window's reply, or -2 when SendTo returned no value, so a missing reply can't be
  // mistaken for a real message id.
  std::int64_t answer = -1;
  bool visibleWhileRunning = false;
  int result = 0;
};

MessageRun RunAndSendInstanceMessage(MainDialog& dlg, std::int64_t wParam) {
  MessageRun run;
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> answer{-1};
  std::thread sender;
  // A zero-delay timer runs once RunModal's event loop turns, so the message is sent to a running
  // window. The send waits on a thread of its own because this thread has to stay free to answer
  // it.
  QTimer::singleShot(0, &dlg, [&] {
    std::string socket = ipc::SocketPathFor(::getpid());
    // The socket path is copied because it is a local of the timer callback, which returns while
    // the thread still runs. The other captures outlive the thread through the join below.
    sender = std::thread([&, socket] {
      ipc::Message m;
      m.id = ipc::InstanceMessageId();
      m.wParam = wParam;
      auto a = ipc::SendTo(socket, m, 5000);
      answer = a ? *a : -2;
      // Set last: the poll timer ends the window on this flag, and a window ended earlier could
      // not reply.
      done = true;
    });
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
    // Once true it stays true, since the window is hidden again by the time the caller looks.
    // Sampling before the EndDialog check gives at least one sample per run.
    run.visibleWhileRunning = run.visibleWhileRunning || dlg.isVisible();
    if (done) dlg.EndDialog(5);
  });
  poll.start(10);
  run.result = dlg.RunModal();
  poll.stop();
  // The join must come before the locals the thread writes to go out of scope, and destroying a
  // joinable std::thread would terminate the program.
  sender.join();
  run.answer = answer;
  return run;
}

}  // namespace

TEST_F(Window, BuiltWithEveryMember) {
  // The add-on bridges in the order the window builds them (and so loads
  // their modules), with each module's file name.
  const std::pair<const char*, const char*> kAddons[] = {
      {"HTML", "TKVAddonHTML.plg"},
      {"XML", "TKVAddonXML.plg"},
      {"TIFF", "TKVAddonTIFF.plg"},
      {"PDF", "TKVAddonPDF.plg"},
      {"DOC", "TKVAddonDOC.plg"},
      {"PUB", "TKVAddonPUB.plg"},
      {"EXCEL", "TKVAddonEXCEL.plg"},
      {"FAX", "TKVAddonFAX.plg"},
      {"MSG", "TKVAddonMSG.plg"},
      {"IMG", "TKVAddonIMG.plg"},
      {"Custom", "TKVAddonCustom.plg"},
      {"SolidEdge", "TKVAddonSolidEdge.plg"},
      {"EML", "TKVAddonEML.plg"},
      {"eDrawings", "TKVAddoneDrawings.plg"},
      {"DWGTrueView", "TKVAddonDWGTrueView.plg"},
      {"DWF", "TKVAddonDWF.plg"},
      {"PPT", "TKVAddonPPT.plg"},
      {"INDD", "TKVAddonINDD.plg"},
      {"PST", "TKVAddonPST.plg"},
      {"WQX", "TKVAddonWQX.plg"},
      {"WebLog", "TKVAddonWebLog.plg"},
      {"ProcessingForms", "TKVAddonProcessingForms.plg"},
      {"ProcessingPDF", "TKVAddonProcessingPDF.plg"},
      {"CloseApp", "TKVAddonCloseApp.plg"},
  };
  MainDialog dlg;
  auto addons = dlg.Addons();
  // The sizes are asserted, not just expected, because the loop below uses one index for all three
  // lists.
  ASSERT_EQ(addons.size(), std::size(kAddons));
  ASSERT_EQ(std::size(kAddonTypes), std::size(kAddons));
  for (std::size_t i = 0; i < addons.size(); ++i) {
    const auto& [type, file] = kAddons[i];
    EXPECT_EQ(addons[i]->Type(), type) << "bridge " << i + 1;
    EXPECT_STREQ(kAddonTypes[i], type) << "bridge " << i + 1;
    EXPECT_FALSE(addons[i]->Loaded());  // no Addons folder beside the test program
    // A module file that is absent is not an error: the bridge stays unloaded and its error text
    // stays empty.
    EXPECT_EQ(addons[i]->LoadError(), "");
    EXPECT_EQ(addons[i]->Path(), paths::InstallFolder() + "Addons/" + file) << "bridge " << i + 1;
  }
  EXPECT_NE(AddonModule::ModulePath("TIFF").find("/Addons/TKVAddonTIFF.plg"), std::string::npos);
  EXPECT_EQ(dlg.m_RemoteListing.size(), 65025u);
  EXPECT_EQ(dlg.m_LocalAddresses.Room(), 10u);
  EXPECT_EQ(dlg.m_ConnectedPeers.Room(), 64u);
  EXPECT_EQ(dlg.m_BalancedPrinterTable.entries.size(), 11u);
  EXPECT_EQ(dlg.m_nExitResult, 1);
  EXPECT_EQ(dlg.m_nTotalItems, 0);
  EXPECT_EQ(dlg.m_nPrintAsOne, 0);
  EXPECT_EQ(dlg.m_bHideToTray, 0);
  EXPECT_EQ(dlg.m_pTray, nullptr);
  EXPECT_EQ(dlg.m_nTrayMessage, ipc::RegisteredMessageId("TBHide tray notification"));
  EXPECT_FALSE(dlg.m_hIconTray.isNull());
  EXPECT_FALSE(dlg.m_hIconWindow.isNull());
  EXPECT_EQ(dlg.m_pCloseButton->text(), "&Close");
  EXPECT_EQ(dlg.m_pPrintButton->text(), "&Print");
  EXPECT_EQ(dlg.m_pTotalItemsLabel->text(), "Total Items:");
  EXPECT_EQ(dlg.m_pPrintAsOne->text(), "Print pdf's as one file");
  // isVisibleTo asks whether the link would show if the dialog did; plain isVisible would be false
  // for every control of a window not yet shown.
  EXPECT_FALSE(dlg.m_pHyperLink1009->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.m_PrinterSettings.printerStatus, 0);
  EXPECT_EQ(dlg.m_MonitorSetup.lastProfile, -1);
  EXPECT_FALSE(dlg.m_GeneralSetup.Loaded());  // read by the start-up, never saved unread
  EXPECT_FALSE(dlg.m_RegistryKey.IsOpen());
  EXPECT_EQ(dlg.m_pFileListServices, nullptr);  // no list subsystem installed here
}

TEST_F(Window, DataExchangeBothWays) {
  MainDialog dlg;
  dlg.m_nTotalItems = 12;
  dlg.m_nPrintAsOne = 1;
  dlg.m_strStatusText = "Ready";
  // False copies the members into the controls and true copies the controls back. All three values
  // change in between (12 to 3, 1 to 0, "Ready" to "Printing"), so a direction that did nothing
  // would be caught.
  dlg.UpdateData(false);
  EXPECT_EQ(dlg.m_pTotalItemsEdit->text(), "12");
  EXPECT_TRUE(dlg.m_pPrintAsOne->isChecked());
  EXPECT_EQ(dlg.m_pStatusLine->text(), "Ready");
  dlg.m_pPrintAsOne->setChecked(false);
  dlg.m_pTotalItemsEdit->setText("3");
  dlg.m_pStatusLine->setText("Printing");
  dlg.UpdateData(true);
  EXPECT_EQ(dlg.m_nTotalItems, 3);
  EXPECT_EQ(dlg.m_nPrintAsOne, 0);
  EXPECT_EQ(dlg.m_strStatusText, "Printing");
}

TEST_F(Window, InteractiveWindowAnswersAndComesToTheFront) {
  MainDialog dlg;
  auto run = RunAndSendInstanceMessage(dlg, 0);
  EXPECT_EQ(run.result, 5);
  EXPECT_EQ(run.answer, std::int64_t(ipc::InstanceMessageId()));
  EXPECT_TRUE(run.visibleWhileRunning);
  EXPECT_EQ(g_MainDialog, &dlg);  // set by the window's start
  // The window object still exists here, so hiding it and ending the listener are the work of the
  // finished modal run, not of the destructor.
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.ListeningForInstances());
}

TEST_F(Window, TheProcessPointerGoesWithTheWindow) {
  {
    // The inner block destroys the window before the second check. OnInitDialog is called
    // directly, which sets the pointer without a modal run.
    MainDialog dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(g_MainDialog, &dlg);
  }
  EXPECT_EQ(g_MainDialog, nullptr);
}

TEST_F(Window, WorkerWindowIsNeverShownButAnswers) {
  // Set before the window is built, so that construction, show() and the modal run all see worker
  // mode.
  SetWorker(true);
  MainDialog dlg;
  dlg.show();  // even when shown by code
  EXPECT_FALSE(dlg.isVisible());
  auto run = RunAndSendInstanceMessage(dlg, 0);
  EXPECT_EQ(run.answer, std::int64_t(ipc::InstanceMessageId()));
  EXPECT_FALSE(run.visibleWhileRunning);
  EXPECT_EQ(dlg.m_pTray, nullptr);
  EXPECT_EQ(dlg.windowTitle(), "TKV Print Thread");
}

TEST_F(Window, SigtermTakesTheClosePath) {
  MainDialog dlg;
  dlg.m_nExitResult = 1;
  // Raised from a timer so that the signal arrives during the modal run. Without the window's
  // handling, SIGTERM's default action would end the whole test program.
  QTimer::singleShot(50, [] { ::raise(SIGTERM); });
  EXPECT_EQ(dlg.RunModal(), 1);
  EXPECT_EQ(dlg.g_closing, 1);
  EXPECT_TRUE(g_bStop);
  EXPECT_TRUE(dlg.m_PrintPDFThreaded.RefuseNewPrints);
}

TEST_F(Window, CloseButtonEndsWithTheExitResult) {
  MainDialog dlg;
  // The start sets the exit result to 1; a failed default-printer switch
  // later sets -1.
  QTimer::singleShot(20, &dlg, [&] {
    // Changed once the run is under way; set before RunModal, it would be replaced by the start's
    // 1 and the close button would return that.
    dlg.m_nExitResult = -1;
    dlg.m_pCloseButton->click();
  });
  EXPECT_EQ(dlg.RunModal(), -1);
}

TEST(AboutBox, CaptionFollowsTheVersionText) {
  struct Case {
    std::string version;
    std::string caption;
  };
  // An empty text and the default version text both give the default caption; another text is put
  // after "About ", as in "About Acme Batch Printer".
  for (const Case& c : {Case{"", AboutDialog::kDefaultCaption},
                        Case{"Tarnwick Rovadididi Version 9.07", AboutDialog::kDefaultCaption},
                        Case{"Acme Batch Printer", "About Acme Batch Printer"}}) {
    AboutDialog about;
    if (!c.version.empty() || about.m_strVersion.empty()) about.m_strVersion = c.version;
    // A new dialog already holds the default version text, so the empty case has to clear it or it
    // would repeat the second case.
    if (c.version.empty()) about.m_strVersion.clear();
    EXPECT_TRUE(about.OnInitDialog());
    EXPECT_EQ(about.windowTitle().toStdString(), c.caption) << c.version;
  }
  AboutDialog fresh;
  EXPECT_EQ(fresh.m_strVersion, "Tarnwick Rovadididi Version 9.07");
}

// ---------------------------------------------------------------- the entry, in this process

#include "app/shell/help_file.h"
#include "app/shell/services.h"
#include "app/shell/tarnwick_app.h"
#include "platform/ui/message_box.h"

namespace {

// Runs the entry in this process with `args`; `step` runs where the command
// line would, then the window ends with result 1.
int RunEntry(std::vector<std::string> args, const std::function<void(TarnwickApp&, MainDialog&)>& step) {
  TarnwickApp app;
  // The hook refers to this function's app and step, so it has to be removed again before they go
  // away.
  Services().runCommandLine = [&](MainDialog& d) {
    step(app, d);
    d.EndDialog(1);
  };
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until Run returns. For
  // {"prog", "-F", "x"} argv gets four slots with the closing null, while the count passed on is
  // 3.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = app.Run(static_cast<int>(args.size()), argv.data());
  Services().runCommandLine = nullptr;
  return code;
}

}  // namespace

TEST_F(Window, RecentFileListKeepsFiveAndSurvivesARestart) {
  std::vector<std::string> first;
  EXPECT_EQ(RunEntry({"prog", "-F", "x"},
                     [&](TarnwickApp& app, MainDialog&) {
                       EXPECT_TRUE(app.RecentFiles().empty());
                       // Newest first, without duplicates: after the second /a.job the list is a,
                       // c, b. Adding d and e makes it e, d, a, c, b, and f then pushes out b, the
                       // oldest of six.
                       for (const char* f : {"/a.job", "/b.job", "/c.job", "/a.job", "/d.job", "/e.job", "/f.job"})
                         app.AddToRecentFileList(f);
                       first = app.RecentFiles();
                     }),
            1);
  EXPECT_EQ(first, (std::vector<std::string>{"/f.job", "/e.job", "/d.job", "/a.job", "/c.job"}));
  std::vector<std::string> second;
  // This run has a TarnwickApp of its own, so the list can only match if the first run stored it.
  RunEntry({"prog", "-F", "x"}, [&](TarnwickApp& app, MainDialog&) { second = app.RecentFiles(); });
  EXPECT_EQ(second, first);
  EXPECT_EQ(g_ArgCount, 0);  // freed by the end of the run
}

TEST_F(Window, HelpFileComesFromTheWorkingFolder) {
  EXPECT_EQ(HelpFilePath(), env().Work() + "/TarnwickRovadididi.chm");
  std::vector<std::string> said;
  // The responder answers the message box in place of a user and keeps its text. It refers to a
  // local, so it is cleared right after the call.
  ui::SetResponder([&](const ui::MessageRequest& r) {
    said.push_back(r.text);
    return ui::Answer::Ok;
  });
  EXPECT_FALSE(OpenHelpFile());
  ui::SetResponder({});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Can't open the help file " + env().Work() + "/TarnwickRovadididi.chm: the file does not exist");
}

// ---------------------------------------------------------------- a path handed to the window

TEST_F(Window, OpenDocumentFileHandsThePathToTheList) {
  test::CallLog calls;
  // Installed before the run because the window already has its list services when the step is
  // called. The recording list notes the calls made to it.
  Services().fileList = [&](MainDialog&) { return std::make_unique<test::RecordingFileList>(calls, nullptr); };
  RunEntry({"prog", "-F", "x"}, [&](TarnwickApp& app, MainDialog& dlg) {
    // A failed assertion here leaves just this callback; RunEntry still ends the window, and the
    // count of loads below then fails as well.
    ASSERT_NE(dlg.m_pFileListServices, nullptr);
    EXPECT_TRUE(app.OpenDocumentFile("/jobs/night.job"));
    // With "-j" the job's folder becomes the rows' source folder; "-M" gives
    // their move-to folder.
    dlg.m_bJobFolderAsSource = true;
    dlg.m_szMoveToOption = "/done";
    EXPECT_TRUE(app.OpenDocumentFile("/jobs/day.job"));
  });
  // The factory refers to the local call log, so it must not outlive this test.
  Services().fileList = nullptr;
  // Each load is recorded as "LoadJobFileOther path | moveTo | folder".
  std::vector<std::string> loads;
  for (const auto& c : calls)
    if (c.rfind("LoadJobFileOther ", 0) == 0) loads.push_back(c);
  ASSERT_EQ(loads.size(), 2u);
  // Neither option was set for the first file, so its move-to and folder fields are empty. The
  // second has "/done" and "/jobs", the job's folder without a closing slash.
  EXPECT_EQ(loads[0], "LoadJobFileOther /jobs/night.job |  | ");
  EXPECT_EQ(loads[1], "LoadJobFileOther /jobs/day.job | /done | /jobs");
}
