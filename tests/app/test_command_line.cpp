// The command-line interpreter on a real window, with recording subsystems:
// what each option does, the per-file values of the rows added after it,
// patterns, bad numbers, long texts, moves and the closes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTableWidgetItem>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/commandline/command_line.h"
#include "app/commandline/install.h"
#include "app/commandline/registry_handover.h"
#include "app/shell/main_dialog_loop.h"
#include "platform/registry/registry_store.h"
#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "monitor/remote/email_options.h"
#include "tests/app/recording_services.h"
#include "settings/default_setups.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

using namespace tkr;
namespace fs = std::filesystem;

namespace {

// Fixture that feeds argument tokens to RunCommandLine on a real MainDialog while recording
// subsystems stand behind it. Tests read the effects from the window's members, from the call log
// and from the rows inserted. Several tests call TearDown and SetUp themselves between cases, so
// both must leave the process-wide state ready for another round.
class CommandLine : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // The recording services must be in place before the window is built below, so that the window
    // works with them and not with real printers.
    test::InstallRecordingServices(calls_, built_);
    g_SettingsPath = env().Settings();
    fs::create_directories(env().Settings());
    // Waits are added up in slept_ and return at once, so a test can check long waits without
    // spending the time.
    TheCommandLineClock().sleep = [this](std::chrono::milliseconds ms) { slept_ += ms; };
    dlg_ = std::make_unique<MainDialog>();
    // "goodq" is the one printer that "-P" finds; another name takes the path for an unknown
    // printer.
    built_.printers->knownPrinters = {"goodq"};
  }
  void TearDown() override {
    // The window goes first, while the services it was built with are still installed.
    dlg_.reset();
    test::UninstallServices();
    FreeArgumentTable();
    g_SettingsPath.clear();
    // The worker modes, the handover flag and the stop flag are globals, so a value set by one
    // test or case would otherwise reach the next.
    g_PrintWorkerMode = g_MonitorWorkerMode = 0;
    g_RegistryFileHandover = 0;
    g_bStop = false;
    ui::SetResponder({});
    // The stub from SetUp captures this fixture and would dangle after it, so a real sleep takes
    // its place.
    TheCommandLineClock().sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  }
  // Runs the command line with `args` after the program path; every token
  // ends in a blank, as the process entry stores it.
  void Run(const std::vector<std::string>& args) {
    AllocateArgumentTable();
    // The first token takes the place of the program path; the options and names start after it.
    AppendArgument("TarnwickRovadididi ");
    for (const auto& a : args) AppendArgument(a + " ");
    RunCommandLine(*dlg_);
  }
  // The same with the elements of an argument vector, as the process entry
  // stores them: every byte as given.
  void RunAsGiven(const std::vector<std::string>& args) {
    AllocateArgumentTable();
    AppendArgvArgument("TarnwickRovadididi");
    for (const auto& a : args) AppendArgvArgument(a);
    RunCommandLine(*dlg_);
  }
  const std::vector<test::RecordingFileList::Inserted>& Rows() { return built_.fileList->inserted; }
  // The whole logged text is compared, arguments included: "SetCopies 2" is not found by
  // "SetCopies".
  bool Called(const std::string& call) { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); }
  int CountCalls(const std::string& call) { return static_cast<int>(std::count(calls_.begin(), calls_.end(), call)); }

  test::CallLog calls_;
  test::RecordingSubsystems built_;
  std::unique_ptr<MainDialog> dlg_;
  // Sum of the waits asked for since SetUp or the last reset by a test. SetUp does not clear it,
  // so a test that checks it twice sets it back itself.
  std::chrono::milliseconds slept_{0};
};

// ---------------------------------------------------------------- per-file values

struct RowCase {
  // The options come first in the vector because a value reaches only the rows named after it.
  std::vector<std::string> args;  // "a.pdf" is appended
  std::function<std::string(const test::RecordingFileList::Inserted&)> field;
  std::string expected;
};

TEST_F(CommandLine, PerFileValuesReachTheRowsNamedAfterThem) {
  using Row = test::RecordingFileList::Inserted;
  // Longer than the 254 characters that the balanced printers keep: of these 300 the first 254 are
  // expected in the row.
  const std::string longPrinters(300, 'p');
  // A worker gets its row's move-to folder through "-M": a path of any
  // length arrives whole.
  const std::string longFolder = "/srv/" + std::string(4000, 'd') + "/done";
  const std::vector<RowCase> cases = {
      // nothing given: selected, priority and print direct 0
      {{}, [](const Row& r) { return std::to_string(r.selected); }, "1"},
      {{}, [](const Row& r) { return r.columns.priority + "/" + r.columns.printDirect; }, "0/0"},
      {{"-~"}, [](const Row& r) { return std::to_string(r.selected); }, "0"},
      {{"-$7"}, [](const Row& r) { return r.columns.priority; }, "7"},
      {{"-J2"}, [](const Row& r) { return r.columns.printDirect; }, "2"},
      {{"-0\"/err dir\""}, [](const Row& r) { return r.columns.moveToOnError; }, "/err dir"},
      {{"-kfit=1"}, [](const Row& r) { return r.columns.extraOptions; }, "fit=1"},
      {{"-zpw"}, [](const Row& r) { return r.columns.zipOptions; }, "pw"},
      {{"-@BW"}, [](const Row& r) { return r.columns.colorOptions; }, "BW"},
      {{"-*\"scale 90\""}, [](const Row& r) { return r.columns.pdfPrintOptions; }, "scale 90"},
      {{"-yInvoices"}, [](const Row& r) { return r.columns.profiling; }, "Invoices"},
      {{"-b\" p1,p2 \""}, [](const Row& r) { return r.columns.balancedPrinters; }, "p1,p2"},
      {{"-b" + longPrinters}, [](const Row& r) { return r.columns.balancedPrinters; }, std::string(254, 'p')},
      {{"-M\" /done \""}, [](const Row& r) { return r.columns.moveTo; }, "/done"},
      {{"-Mtkrdelete"}, [](const Row& r) { return r.columns.moveTo; }, "tkrdelete"},
      {{"-M\"" + longFolder + "\""}, [](const Row& r) { return r.columns.moveTo; }, longFolder},
      {{"-Apdf:INT fit"}, [](const Row& r) { return r.columns.addonParameters; }, "pdf:INT fit"},
      {{"-Apdf:fit"}, [](const Row& r) { return r.columns.addonParameters; }, ""},
      // a bad number reads as 0, leading digits count, a huge one is clamped
      {{"-$abc"}, [](const Row& r) { return r.columns.priority; }, "0"},
      {{"-$12abc"}, [](const Row& r) { return r.columns.priority; }, "12"},
      {{"-$"}, [](const Row& r) { return r.columns.priority; }, "0"},
      {{"-J99999999999999999999"}, [](const Row& r) { return r.columns.printDirect; }, std::to_string(INT_MAX)},
      // unknown letters and the entry's own options change nothing
      {{"-F", "-Vsome", "-iwork", "-Y9"}, [](const Row& r) { return r.path + "|" + r.columns.priority; }, "a.pdf|0"},
  };
  // A fresh window per case keeps one case's options out of the next row. Without it the rows of
  // earlier cases could also break the check for exactly one row.
  for (const RowCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TearDown();
    SetUp();
    std::vector<std::string> args = c.args;
    args.push_back("a.pdf");
    Run(args);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(c.field(Rows()[0]), c.expected);
  }
}

TEST_F(CommandLine, ValuesApplyOnlyFromWhereTheyStandAndNamesArriveWhole) {
  const std::string longName = env().Work() + "/" + std::string(600, 'n') + ".pdf";
  // "first.pdf" stands before "-$5" and "-~", so it keeps priority 0 and stays selected, while the
  // two names after them get priority 5 and are not selected. The quoted name loses its outer
  // blanks, and the unknown "-F" does not disturb the names around it.
  Run({"first.pdf", "-$5", "-~", "\"  spaced name.pdf \"", longName, "-F", "\"\""});
  ASSERT_EQ(Rows().size(), 3u);  // the empty name adds nothing
  EXPECT_EQ(Rows()[0].path, "first.pdf");
  EXPECT_EQ(Rows()[0].columns.priority, "0");
  EXPECT_EQ(Rows()[0].selected, 1);
  EXPECT_EQ(Rows()[1].path, "spaced name.pdf");
  EXPECT_EQ(Rows()[1].columns.priority, "5");
  EXPECT_EQ(Rows()[1].selected, 0);
  EXPECT_EQ(Rows()[2].path, longName);  // not cut
}

// An argument of the program's own argument vector is one value, every byte
// of it: quotes, commas, ";", "$(...)", backslashes, line breaks and blanks
// at its ends are part of a file name and of an option's value. The same
// quotes in a token of a split text group the value and are taken off.
TEST_F(CommandLine, ArgumentsAsGivenKeepEveryByteOfNamesAndValues) {
  using Row = test::RecordingFileList::Inserted;
  const std::vector<std::string> names = {
      "/in/q\"uote.ps", "/in/a, \"b\".ps", "/in/semi;colon.ps", "/in/$(touch x).ps", "./-r.ps",
      "/in/back\\slash.ps", "/in/new\nline.ps", " /in/blank at both ends.ps ", "\"/in/quoted.ps\""};
  // The dash file is written as "./-r.ps" because a bare "-r" at the start would be read as the
  // option that empties the list.
  RunAsGiven(names);
  std::vector<std::string> paths;
  for (const Row& r : Rows()) {
    paths.push_back(r.path);
    // Each of these rows must carry the mark of a file given by name, besides its unchanged path.
    EXPECT_TRUE(r.columns.namedFile) << r.path;
  }
  EXPECT_EQ(paths, names);

  struct Case {
    std::string option;
    std::function<std::string(const Row&)> field;
    std::string expected;
  };
  // One value that holds a blank at both ends, quotes, a comma, a semicolon, "$(...)", a backslash
  // and a line break, so trimming, unquoting or splitting of any kind shows up as a difference.
  const std::string value = " /out/\"done\", x;$(id)\\\n ";
  const std::vector<Case> cases = {
      {"-M" + value, [](const Row& r) { return r.columns.moveTo; }, value},
      {"-0" + value, [](const Row& r) { return r.columns.moveToOnError; }, value},
      {"-b\"p1\",p2 ", [](const Row& r) { return r.columns.balancedPrinters; }, "\"p1\",p2 "},
      {"-k" + value, [](const Row& r) { return r.columns.extraOptions; }, value},
      {"-z" + value, [](const Row& r) { return r.columns.zipOptions; }, value},
      {"-@" + value, [](const Row& r) { return r.columns.colorOptions; }, value},
      {"-*" + value, [](const Row& r) { return r.columns.pdfPrintOptions; }, value},
      {"-y" + value, [](const Row& r) { return r.columns.profiling; }, value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TearDown();
    SetUp();
    // The same option in a split text would lose its quotes; here the vector element goes in
    // unchanged and the expected text equals what follows the option letter.
    RunAsGiven({c.option, "a.pdf"});
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(c.field(Rows()[0]), c.expected);
  }
  // The printer is named by the value whole.
  TearDown();
  SetUp();
  // Only the printer name is checked here: this printer is not among the known ones, so the
  // command line ends at "-P" and no row can be expected for "a.pdf".
  RunAsGiven({"-Pq\"ueue", "a.pdf"});
  EXPECT_EQ(dlg_->m_strCommandLinePrinter, "q\"ueue");
  // The same tokens from a split text lose the quotes that group them.
  TearDown();
  SetUp();
  // The counterpart through Run: the outer quotes are taken off the name.
  Run({"\"/in/quoted.ps\"", "-M\" /done \""});
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].path, "/in/quoted.ps");
}

// A print worker's argument vector carries its row's values as given, as the
// print engine builds it.
TEST_F(CommandLine, APrintWorkerReadsItsRowsValuesAsGiven) {
  // The mode must be set before the run because it changes how options are read, such as
  // "-A\"none\"" below. TearDown sets it back to 0.
  g_PrintWorkerMode = 1;
  RunAsGiven({"-s", "-S", "-W2", "-u-1", "-Prawq", "-M/out/\"done\"", "-A\"none\"", "-Rpdf\"\"", "-b", "-$7",
              "-J1", "-0/err", "-k", "-y", "-z", "-@", "/in/a, \"b\"\n.ps", "-p"});
  // Of all these elements just one is a file name, though it contains a comma, quotes and a line
  // break; a split at any of them would give more rows.
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].path, "/in/a, \"b\"\n.ps");
  EXPECT_EQ(Rows()[0].columns.moveTo, "/out/\"done\"");
  EXPECT_EQ(Rows()[0].columns.printerUsed, "rawq");
  EXPECT_EQ(Rows()[0].columns.moveToOnError, "/err");
  EXPECT_EQ(Rows()[0].columns.priority, "7");
  // In a print worker "-A\"none\"" means no add-on parameters, so the column is empty and does not
  // hold the word.
  EXPECT_EQ(Rows()[0].columns.addonParameters, "");
  EXPECT_TRUE(Called("ManualPrint"));
}

TEST_F(CommandLine, JobFilesGoToTheJobLoader) {
  // "-Mtkrjobdelete" asks for the job file to be deleted, and "-j" makes the job file's folder the
  // source folder. The extension is matched in both spellings, ".JOB" and ".Job".
  Run({"-Mtkrjobdelete", "-j", "/jobs/in/batch.JOB", "other.Job"});
  EXPECT_TRUE(dlg_->m_bDeleteJobFile);
  // The third part is the folder taken from the job file's path, "/jobs/in" here; "other.Job" has
  // no folder, so that part is empty in the next call.
  EXPECT_TRUE(Called("LoadJobFileOther /jobs/in/batch.JOB | tkrjobdelete | /jobs/in"));
  EXPECT_TRUE(Called("LoadJobFileOther other.Job | tkrjobdelete | "));
  // A job file is handed to the loader and is not itself added as a row.
  EXPECT_TRUE(Rows().empty());
}

// ---------------------------------------------------------------- patterns

TEST_F(CommandLine, PatternAddsMatchingFilesWhateverTheirCaseAndNoFoldersOrDotFiles) {
  const std::string dir = env().Work() + "/dir";
  for (const char* name : {"A.pdf", "b.PDF", "c.Pdf", "d.txt", ".hidden.pdf", "e.pdf.txt"})
    test::WriteFile(dir + "/" + name, "x");
  // A folder whose name matches the pattern, and a link to it, must both be left out; matching on
  // the name alone would add them.
  fs::create_directories(dir + "/sub.pdf");
  fs::create_symlink(dir + "/sub.pdf", dir + "/link.pdf");
  // The pattern is relative to the working folder, and the rows found keep its "dir/" prefix. Its
  // upper-case extension must match the three spellings on disk.
  Run({"-$5", "-M/done", "-yProf", "-~", "dir/*.PDF"});
  std::vector<std::string> paths;
  for (const auto& r : Rows()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"dir/A.pdf", "dir/b.PDF", "dir/c.Pdf"}));
  ASSERT_FALSE(Rows().empty());
  // Rows of a pattern take the move-to folder, balanced printers and profile only.
  EXPECT_EQ(Rows()[0].selected, 0);
  EXPECT_EQ(Rows()[0].columns.moveTo, "/done");
  EXPECT_EQ(Rows()[0].columns.profiling, "Prof");
  // "-$5" does not reach rows found by a pattern: the column stays empty, unlike the "0" or "5" a
  // row added by name would show.
  EXPECT_EQ(Rows()[0].columns.priority, "");
}

TEST_F(CommandLine, PatternWithoutAMatchOrFolderAddsNothing) {
  // Three ways to find nothing: a folder that does not exist, an existing folder with no match,
  // and a pattern with a single-character wildcard.
  Run({"nowhere/*.pdf", "*.none", "missing?.pdf"});
  EXPECT_TRUE(Rows().empty());
}

// ---------------------------------------------------------------- options that act

TEST_F(CommandLine, OptionsSetTheirMembersAndCallTheirSubsystems) {
  // Each entry pairs the arguments with a check on the window after the run. The entries with no
  // arguments check the starting values, which also shows that a flag from the entry before was
  // reset.
  const std::vector<std::pair<std::vector<std::string>, std::function<void(MainDialog&)>>> cases = {
      {{"-T4"}, [](MainDialog& d) { EXPECT_EQ(d.m_nWorkerThreads, 4); }},
      {{"-U3"}, [](MainDialog& d) { EXPECT_TRUE(d.m_bQueueLimit); EXPECT_EQ(d.m_nQueueLimit, 3); }},
      {{"-S"}, [](MainDialog& d) { EXPECT_EQ(d.m_GeneralSetup.quietMode, 1); }},
      {{"-s"}, [](MainDialog& d) { EXPECT_EQ(d.m_StartupOptionValues.noSplash, 1); }},
      {{"-w"}, [](MainDialog& d) { EXPECT_EQ(d.m_GeneralSetup.waitForPrinter, 1); }},
      {{"-n"}, [](MainDialog& d) { EXPECT_TRUE(d.m_bNotifyPrinted); }},
      {{"-j"}, [](MainDialog& d) { EXPECT_TRUE(d.m_bJobFolderAsSource); }},
      {{"-f"}, [](MainDialog&) { EXPECT_EQ(g_RegistryFileHandover, 1); }},
      {{}, [](MainDialog&) { EXPECT_EQ(g_RegistryFileHandover, 0); }},
      {{"-N"}, [](MainDialog& d) { EXPECT_TRUE(d.m_PrinterSettings.noDefaultPrinter); EXPECT_TRUE(d.m_bDashN); }},
      {{"-u2"}, [](MainDialog& d) { EXPECT_EQ(d.m_nMonitorWorkerProfile, 2); }},
      {{}, [](MainDialog& d) { EXPECT_EQ(d.m_nMonitorWorkerProfile, -1); }},
      {{"-vMERGED"}, [](MainDialog& d) { EXPECT_EQ(d.m_strMergedSuffix.rfind("MERGED", 0), 0u); }},
      {{"-yProf", "a.pdf"}, [](MainDialog& d) { EXPECT_EQ(d.m_strCommandLineProfiling, ""); }},  // emptied at the end
      {{"-W9"}, [](MainDialog& d) { EXPECT_TRUE(d.m_bStartPause); EXPECT_FALSE(d.isVisible()); }},
      {{"-Tx"}, [](MainDialog& d) { EXPECT_EQ(d.m_nWorkerThreads, 0); }},
  };
  for (const auto& [args, check] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The window is rebuilt for each entry, so a member set by an earlier option cannot make a
    // later check pass.
    TearDown();
    SetUp();
    Run(args);
    check(*dlg_);
  }
}

TEST_F(CommandLine, PrinterSettingsOptionsGoThroughThePrinterSettings) {
  // "-O2" changes the orientation and keeps the earlier one; "-O9" puts that back, which is why a
  // call with 1 follows the call with 2.
  Run({"-C2", "-X3", "-Z9", "-t\"Tray 2\"", "-O2", "-O9", "-o3", "-o9"});
  for (const char* call : {"SetCopies 2", "SetDuplex 3", "SetPaperSize 9", "SetTrayByName Tray 2",
                           "SetPaperOrientation 2", "SetPaperOrientation 1", "OnSortOnFilename"})
    EXPECT_TRUE(Called(call)) << call;
  EXPECT_EQ(built_.printers->orientation, 1);  // back to what it was before the first "-O"
}

TEST_F(CommandLine, OrientationNineWithoutAnEarlierChangeDoesNothing) {
  Run({"-O9"});
  // 9 asks for a restore and is no orientation itself. With nothing kept to restore, neither a 9
  // nor the starting 1 may be sent.
  EXPECT_EQ(CountCalls("SetPaperOrientation 9") + CountCalls("SetPaperOrientation 1"), 0);
}

TEST_F(CommandLine, WaitPumpsForTheGivenSeconds) {
  Run({"-h2"});
  EXPECT_EQ(slept_, std::chrono::milliseconds(2000));
  // The first wait is cleared so that the second total stands for "-W9" alone: its wait is 2000 ms
  // and does not follow the number 9.
  slept_ = {};
  Run({"-W9"});
  EXPECT_EQ(slept_, std::chrono::milliseconds(2000));
}

// ---------------------------------------------------------------- print and close

TEST_F(CommandLine, PrintRunsTheListAsManyTimesAsAsked) {
  // Each "-p" starts one print of the list, so two are logged. The 3 of "-c3" is stored in
  // printCopies and does not multiply the logged calls.
  Run({"-c3", "a.pdf", "-p", "-p"});
  EXPECT_EQ(CountCalls("ManualPrint"), 2);
  EXPECT_EQ(dlg_->m_GeneralSetup.printCopies, 3);
  Run({"-cjunk", "-p"});
  // An unreadable count becomes 0; it does not leave the 3 of the run before in place.
  EXPECT_EQ(dlg_->m_GeneralSetup.printCopies, 0);
}

TEST_F(CommandLine, NotifySaysWhatWasSentOnlyAfterAPrint) {
  std::vector<std::string> boxes;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    boxes.push_back("[" + r.caption + "] " + r.text);
    return ui::Answer::Ok;
  });
  built_.printers->printerName = "goodq";
  Run({"-n", "a.pdf"});
  // "-n" alone shows nothing, since no print took place to report on.
  EXPECT_TRUE(boxes.empty());
  Run({"-n", "a.pdf", "-p"});
  EXPECT_EQ(boxes, std::vector<std::string>{"[Tarnwick Rovadididi] Sent: 0 files to printer: goodq"});

  // "-q" closes the window: the report comes first, and only once.
  boxes.clear();
  // Starts as true so that the check below also fails when the report box never appears.
  bool endedAtReport = true;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    boxes.push_back(r.text);
    // Read while the box is up, which tells whether the report came before the window ended; after
    // the run it would be too late to know.
    endedAtReport = dlg_->Ended();
    return ui::Answer::Ok;
  });
  Run({"-n", "a.pdf", "-p", "-q"});
  EXPECT_EQ(boxes, std::vector<std::string>{"Sent: 0 files to printer: goodq"});
  EXPECT_FALSE(endedAtReport);
  EXPECT_TRUE(dlg_->Ended());
}

// "-E" sends the command-line mail to every recipient of the e-mail options,
// through a real SMTP server.
TEST_F(CommandLine, MailOptionSendsItsTextToTheRecipients) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup mail;
  mail.smtpServer = smtp.HostText();
  mail.userName = "smtpuser";
  mail.password = "secret";
  mail.fromAddress = "tarnwick@example.com";
  mail.recipients = {"ops@example.com", "desk@example.com"};
  // The recipients and the server come from the stored e-mail options, so they must be saved
  // before "-E" runs.
  ASSERT_TRUE(monitor::SaveEmailSetupIni(mail));

  Run({"-E\"Batch 7 printed\""});
  auto mails = smtp.Messages();
  // Two recipients give two separate messages, each with the full text.
  ASSERT_EQ(mails.size(), 2u);
  for (const auto& m : mails) {
    EXPECT_NE(m.data.find("Batch 7 printed"), std::string::npos) << m.data;
    // The quotes only group the words of the token, so they must not appear in the mail.
    EXPECT_EQ(m.data.find("\"Batch"), std::string::npos) << m.data;
  }
  EXPECT_EQ(dlg_->m_strStatusText, "");
}

TEST_F(CommandLine, KnownPrinterIsChosenBeforeThePrint) {
  Run({"-Pgoodq", "a.pdf", "-p"});
  // Both positions in the call log are looked up because the order matters: a print logged before
  // the printer was set would have gone to the wrong one.
  auto set = std::find(calls_.begin(), calls_.end(), "SetDefaultPrinter goodq");
  auto print = std::find(calls_.begin(), calls_.end(), "ManualPrint");
  ASSERT_NE(set, calls_.end());
  ASSERT_NE(print, calls_.end());
  EXPECT_LT(set, print);
  EXPECT_EQ(dlg_->m_strCommandLinePrinter, "goodq");
  EXPECT_NE(dlg_->m_strStatusText.find("Printer set to: goodq"), std::string::npos);
  EXPECT_FALSE(dlg_->Ended());
}

TEST_F(CommandLine, UnknownPrinterClosesInOrderAndPrintsNothing) {
  Run({"-Pnosuchq", "a.pdf", "-p"});
  // -1 marks the printer as not found. The window then waits for the print workers and ends,
  // before "a.pdf" or "-p" is read.
  EXPECT_EQ(dlg_->m_nPrinterStatus, -1);
  EXPECT_FALSE(Called("ManualPrint"));
  EXPECT_TRUE(Rows().empty());  // nothing after "-P" ran
  EXPECT_TRUE(Called("WaitUntilPrintWorkersDone"));
  EXPECT_TRUE(dlg_->Ended());
}

TEST_F(CommandLine, CloseWaitsForWorkersAndRestoresTheSavedDefaultPrinter) {
  // "-d" saves the printer settings to a temporary file. "-q" loads them back, deletes the file
  // and ends the window, so "b.pdf" after it is not added.
  Run({"-d", "a.pdf", "-q", "b.pdf"});
  const std::string prs = env().Settings() + "tmp_default.prs";
  EXPECT_TRUE(Called("SavePrinterSettings " + prs));
  EXPECT_TRUE(Called("LoadPrinterSettings " + prs));
  EXPECT_FALSE(fs::exists(prs));
  EXPECT_TRUE(dlg_->Ended());
  ASSERT_EQ(Rows().size(), 1u);  // a closed window's command line stops
}

TEST_F(CommandLine, QuitInAMonitorWorkerWaitsForItsPass) {
  // "-u0" makes this a monitor worker. "-q" then sets a flag for closing after the pass and leaves
  // the window open for now.
  Run({"-u0", "-q"});
  EXPECT_EQ(dlg_->m_bCloseAfterMonitorPass, 1);
  EXPECT_FALSE(dlg_->Ended());
}

TEST_F(CommandLine, RemoveEmptiesTheList) {
  // "-r" drops the two rows before it, while "c.pdf" after it is added as usual.
  Run({"a.pdf", "b.pdf", "-r", "c.pdf"});
  ASSERT_EQ(dlg_->m_pFileList->rowCount(), 1);
  EXPECT_EQ(dlg_->m_pFileList->item(0, col::kFilename)->text().toStdString(), "c.pdf");
}

// ---------------------------------------------------------------- moving a file

TEST_F(CommandLine, MoveReplacesAnExistingTargetAcrossFileSystemsWithoutAGap) {
  // A source in shared memory usually lies on another file system than the work folder. A plain
  // rename fails across that border, so the bytes have to be copied, which is the case under test.
  struct stat shm {};
  if (::stat("/dev/shm", &shm) != 0) GTEST_SKIP() << "no /dev/shm";
  // The process id keeps test runs at the same time from sharing one source file.
  const std::string source = "/dev/shm/tkr-move-" + std::to_string(::getpid()) + ".pdf";
  const std::string target = env().Work() + "/out/deep/target.pdf";
  // 8 << 20 is 8388608 bytes, big enough for a copy straight into the target to be seen half done.
  const std::string bytes(8 << 20, 'N');
  test::WriteFile(source, bytes);
  test::WriteFile(target, "old");
  // Watches the target during the move: it must never be missing or partial.
  std::atomic<bool> done{false};
  std::atomic<int> gaps{0};
  std::thread watcher([&] {
    while (!done) {
      struct stat st {};
      // Two sizes are allowed: 3, the old content "old", and 8388608, the full new file. Anything
      // else, or no file at all, counts as a gap.
      if (::stat(target.c_str(), &st) != 0 || (st.st_size != 3 && st.st_size != static_cast<off_t>(bytes.size())))
        ++gaps;
    }
  });
  Run({source, "-m\"" + target + "\""});
  // The watcher runs until the move has returned, and it is joined before gaps is read so that the
  // count is final.
  done = true;
  watcher.join();
  EXPECT_EQ(gaps, 0);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not 8 MB of text
  // twice.
  EXPECT_TRUE(test::ReadFile(target) == bytes) << "the target does not hold the moved file";
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(dlg_->m_PrintRun.MovedToPath, target);
  // Does nothing after a good move; after a failed one it keeps the big file from staying in
  // shared memory.
  fs::remove(source);
}

TEST_F(CommandLine, MoveCreatesTheFoldersAndCopyKeepsTheSource) {
  test::WriteFile(env().Work() + "/a.pdf", "A");
  // The copy stands first and must leave the source in place, or the move after it would have
  // nothing to take. Neither target folder exists beforehand.
  Run({"a.pdf", "-mcopy:" + env().Work() + "/copies/x/a.pdf", "-m" + env().Work() + "/moved/y/a.pdf"});
  EXPECT_EQ(test::ReadFile(env().Work() + "/copies/x/a.pdf"), "A");
  EXPECT_EQ(test::ReadFile(env().Work() + "/moved/y/a.pdf"), "A");
  EXPECT_FALSE(fs::exists(env().Work() + "/a.pdf"));
}

TEST_F(CommandLine, MoveOfAMissingFileGivesUpAndLeavesNothing) {
  Run({"missing.pdf", "-m" + env().Work() + "/t/missing.pdf"});
  EXPECT_FALSE(fs::exists(env().Work() + "/t/missing.pdf"));
  // 200 tries with 250 ms each come to 50000 ms, which the replaced sleep only adds up.
  EXPECT_EQ(slept_, std::chrono::milliseconds(250 * 200));  // every try made
  EXPECT_EQ(dlg_->m_PrintRun.MovedToPath, "");
}

// ---------------------------------------------------------------- the print list

TEST_F(CommandLine, PreparePrintListReadiesRowsAndDropsMergedFiles) {
  // The second name is that of a merged file and must be dropped. The other three rows stay, so
  // "b.pdf" moves from row 2 to row 1.
  Run({"a.pdf", "/tmp/x/TKRMerged_1.pdf", "b.pdf", "/jobs/appendallpdfs.control"});
  ColorListCtrl& list = *dlg_->m_pFileList;
  list.SetItemText(0, col::kStatus, "Done");
  list.SetItemText(2, col::kStatus, "Portfolio");
  PreparePrintList(*dlg_);
  ASSERT_EQ(list.GetItemCount(), 3);
  // "Done" goes back to "Ready" so that the row can print again, while the "Portfolio" status of
  // "b.pdf" is kept.
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready");
  EXPECT_EQ(list.GetItemText(1, col::kFilename), "b.pdf");
  EXPECT_EQ(list.GetItemText(1, col::kStatus), "Portfolio");
  EXPECT_TRUE(dlg_->m_pPrintAsOne->isChecked());
}

// ---------------------------------------------------------------- the window's row count

class TotalItems : public test::IsolatedTest {
 protected:
  // This fixture uses the real file list services and sets no mode or clock, so it has less to put
  // back than the one above.
  void TearDown() override {
    test::UninstallServices();
    FreeArgumentTable();
    g_SettingsPath.clear();
  }
};

// "Total Items" shows the list's row count as soon as rows arrive, whoever
// added them: the command line, a drop, a path handed over by another start.
TEST_F(TotalItems, FollowsTheRowsWhoeverAddedThem) {
  test::UninstallServices();
  // Both installs come before the window is built: one brings the real file list, the other the
  // command line that RunCommandLine and the handover use.
  InstallFileListServices();
  InstallCommandLine();
  g_SettingsPath = env().Settings();
  fs::create_directories(env().Settings());
  const std::string docs = env().Work() + "/docs/";
  fs::create_directories(docs);
  for (const char* name : {"a.txt", "b c.txt", "d.txt", "e.txt"}) test::WriteFile(docs + name, "text\n");
  MainDialog dlg;
  // Reads the edit field anew at each call, so the checks see what the window shows and not a
  // stored count.
  auto shown = [&] { return dlg.m_pTotalItemsEdit->text().toStdString(); };

  AllocateArgumentTable();
  AppendArgument("TarnwickRovadididi ");
  AppendArgument(docs + "a.txt ");
  // The quotes hold the name with the blank together as one token; the two tokens give two rows.
  AppendArgument("\"" + docs + "b c.txt\" ");
  RunCommandLine(dlg);
  EXPECT_EQ(dlg.m_pFileList->rowCount(), 2);
  EXPECT_EQ(shown(), "2");

  // A drop does not pass through the command line, yet the shown count must go from 2 to 3.
  dlg.OnDropFiles({docs + "d.txt"});
  EXPECT_EQ(shown(), "3");

  // Another start hands its file over ("-f"); the main loop's poll takes it.
  {
    // The sender has its own store, closed at the end of this block before the window polls, much
    // as a second start would have ended by then.
    registry::RegistryStore store;
    ASSERT_TRUE(handover::SendFiles(store, {"TarnwickRovadididi ", "-f ", docs + "e.txt "}, docs).ok);
  }
  // The poll returns the number of files taken over, 1 here, and the fourth row follows from it.
  EXPECT_EQ(dlg.LoopHost().ReadRegistryFiles(), 1);
  EXPECT_EQ(dlg.m_pFileList->rowCount(), 4);
  EXPECT_EQ(shown(), "4");
}

}  // namespace

// "-A" sets the defaults of the types it names and the command-line add-on
// parameters; "-R" the forms or PDF processing default and the command-line
// processing parameters. A print worker's "-Anone" empties the latter.
TEST_F(CommandLine, AddonAndProcessingOptionsSetTheDefaultSetups) {
  // The token's own trailing blank stays with the type's text, as it stood.
  Run({"-Apdf;INT;2-5", "-Rforms-stamp", "-Rpdf\"-x\""});
  ASSERT_TRUE(dlg_->m_pDefaultAddonSetup);
  ASSERT_TRUE(dlg_->m_pDefaultProcessingSetup);
  EXPECT_EQ(dlg_->m_pDefaultAddonSetup->Text(DefaultAddonSetup::PDF), "INT;2-5 ");
  EXPECT_EQ(dlg_->m_pDefaultAddonSetup->commandLineParameters, "INT;2-5 ");
  // A type that the option does not name keeps its empty default.
  EXPECT_EQ(dlg_->m_pDefaultAddonSetup->Text(DefaultAddonSetup::DOC), "");
  EXPECT_EQ(dlg_->m_pDefaultProcessingSetup->forms, "-stamp");
  EXPECT_EQ(dlg_->m_pDefaultProcessingSetup->pdf, "-x");
  // The PDF value is also the command-line one; "-stamp" from the forms option does not appear
  // here.
  EXPECT_EQ(dlg_->m_pDefaultProcessingSetup->commandLineParameters, "-x");
  EXPECT_FALSE(fs::exists(env().Settings() + "default_addon_setup.ini")) << "the command line saves nothing";
  FreeArgumentTable();

  g_PrintWorkerMode = 1;
  // "-Adoc;-d1" fills both the DOC default and the command-line parameters; "-Anone" after it
  // empties just the latter, so DOC still reads "-d1 ".
  Run({"-Adoc;-d1", "-Anone"});
  EXPECT_EQ(dlg_->m_pDefaultAddonSetup->Text(DefaultAddonSetup::DOC), "-d1 ");
  EXPECT_EQ(dlg_->m_pDefaultAddonSetup->commandLineParameters, "");
}
