// The e-mail and mailbox add-ons, with real modules written in C beside this
// program: the unpack folder each option gives, what the program may empty,
// the messages and attachments as rows below the mail in a real print pass,
// the mailbox results, sort and confirmation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/email_addon_step.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;
namespace fs = std::filesystem;

namespace {

// ----- the unpack folder and the folders the program may empty

TEST(MailFolders, TheFolderOptionChoosesTheUnpackFolder) {
  const std::string temp = "/run/t/mail.7/";
  struct Case {
    AddonType type;
    std::string params, outer, folder;
    bool append;
  } cases[] = {
      {AddonType::EML, "", "/run/t/mail.7", "/run/t/mail.7/Eml", true},
      {AddonType::EML, "-x |-Z   ", "/run/t/mail.7", "/run/t/mail.7/Eml", false},
      {AddonType::EML, "|-Z/data/out  ", "/data/out", "/data/out/Eml", false},
      {AddonType::EML, "|-Z/data/Eml", "/data/Eml", "/data/Eml", false},
      {AddonType::EML, "|-Z\\data\\EML\\", "/data/EML", "/data/EML", false},
      {AddonType::MSG, "|-Z/data/MSG/", "/data/MSG", "/data/MSG", false},
      {AddonType::MSG, "|-Z/data/msg", "/data/msg", "/data/msg/MSG", false},
      {AddonType::MSG, "|-Z/data/Eml", "/data/Eml", "/data/Eml/MSG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EmailAddonStep::UnpackFolder u = EmailAddonStep::ChooseUnpackFolder(c.type, c.params, temp);
    EXPECT_EQ(u.outer, c.outer);
    EXPECT_EQ(u.folder, c.folder);
    EXPECT_EQ(u.appendOption, c.append);
  }
  // "/" or "\" alone is the working folder, never the root.
  for (const char* params : {"|-Z/", "|-Z\\ "}) {
    EmailAddonStep::UnpackFolder u = EmailAddonStep::ChooseUnpackFolder(AddonType::EML, params, temp);
    EXPECT_EQ(u.outer, fs::current_path().string()) << params;
    EXPECT_EQ(u.folder, fs::current_path().string() + "/Eml") << params;
  }
}

class MailCleaning : public test::IsolatedTest {};

// Emptying and deleting stay inside the program's work folders and never
// follow a link; what lies outside is left untouched.
TEST_F(MailCleaning, OnlyInsideTheWorkFoldersAndNeverThroughALink) {
  const std::string root = env().Path("private");
  const std::string outside = env().Path("outside");
  fs::create_directories(root + "/Eml/sub");
  fs::create_directories(outside);
  test::WriteFile(root + "/Eml/a.pdf", "a");
  test::WriteFile(root + "/Eml/sub/b.pdf", "b");
  test::WriteFile(outside + "/keep.pdf", "k");
  fs::create_symlink(outside, root + "/Eml/link");
  const std::vector<std::string> roots = {root};

  EXPECT_EQ(EmptyFolder(root + "/Eml", roots), 0);
  EXPECT_FALSE(fs::exists(root + "/Eml/a.pdf"));
  EXPECT_FALSE(fs::exists(root + "/Eml/sub/b.pdf"));
  EXPECT_TRUE(fs::is_directory(root + "/Eml/sub"));  // emptied and kept
  EXPECT_FALSE(fs::is_symlink(root + "/Eml/link"));
  EXPECT_TRUE(fs::exists(outside + "/keep.pdf"));

  // Outside the roots, by name, by "..", by "/" or through a link: refused.
  fs::create_symlink(outside, root + "/away");
  for (const std::string& folder : {outside, root + "/../outside", std::string("/"), root + "/away"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(EmptyFolder(folder, roots), -1);
    EXPECT_EQ(DeleteFolderTree(folder, true, roots), -1);
    EXPECT_TRUE(fs::exists(outside + "/keep.pdf"));
  }
  EXPECT_EQ(DeleteFolderTree("/a/", true, {"/"}), -1);  // too short

  // The tree goes; a sub-folder left in place (not asked for) keeps it.
  test::WriteFile(root + "/Eml/sub/c.pdf", "c");
  EXPECT_EQ(DeleteFolderTree(root + "/Eml", false, roots), 0);
  EXPECT_TRUE(fs::exists(root + "/Eml/sub/c.pdf"));
  EXPECT_EQ(DeleteFolderTree(root + "/Eml", true, roots), 0);
  EXPECT_FALSE(fs::exists(root + "/Eml"));
  EXPECT_TRUE(fs::exists(outside + "/keep.pdf"));
}

// ----- the modules in the window and the pass

std::string ProbeRecords(const std::string& probe) {
  return fs::exists(probe) ? test::ReadFile(probe) : std::string();
}

class MailAddons : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      asked.push_back(r.caption + ": " + r.text);
      return r.caption == "Print Files in List" ? confirmAnswer : ui::Answer::Ok;
    });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    g_SettingsPath = env().Settings();
    fs::create_directories(env().Settings());
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    probe = env().Path("mail.rec");
    marker = env().Path("script-ran");
    content = test::SourceDir() + "/samples/batch/01-welcome.pdf";
    ::setenv("TKR_PROBE_OUT", probe.c_str(), 1);
    ::setenv("TKR_MAIL_MARKER", marker.c_str(), 1);
    ::setenv("TKR_MAIL_CONTENT", content.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"TKR_PROBE_OUT", "TKR_MAIL_MARKER", "TKR_MAIL_CONTENT", "TKR_MAIL_RESULT",
                             "TKR_MAIL_CONFIRM"})
      ::unsetenv(name);
    ui::SetResponder({});
    ui::SetSilent(false);
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }
  std::vector<std::string> Files(MainDialog& dlg) {
    std::vector<std::string> out;
    for (int r = 0; r < dlg.m_pFileList->GetItemCount(); ++r)
      out.push_back(dlg.m_pFileList->GetItemText(r, col::kFilename));
    return out;
  }
  std::vector<std::string> Rows(MainDialog& dlg) {
    std::vector<std::string> out;
    for (int r = 0; r < dlg.m_pFileList->GetItemCount(); ++r)
      out.push_back(dlg.m_pFileList->GetItemText(r, col::kFilename) + " | " +
                    dlg.m_pFileList->GetItemText(r, col::kStatus));
    return out;
  }
  // The mail part names of the jobs that reached the queue since `from`.
  std::vector<std::string> PrintedParts(size_t from) {
    std::vector<std::string> out;
    std::vector<std::string> jobs = cups.Listener().Jobs();
    for (size_t i = from; i < jobs.size(); ++i) {
      size_t at = jobs[i].rfind("%mail-part ");
      out.push_back(at == std::string::npos ? "?" : jobs[i].substr(at + 11, jobs[i].size() - at - 12));
    }
    return out;
  }

  test::PrivateCups cups{env()};
  std::string probe, marker, content;
  std::vector<std::string> asked;
  ui::Answer confirmAnswer = ui::Answer::Yes;
};

// An e-mail prints as its attachments, below it in the list's order, on the
// queue; awkward names print as themselves, the list is deleted, a script
// among the attachments does not run, and a listed file outside the unpack
// folder is refused. Both the single- and the multi-process modes.
TEST_F(MailAddons, AnEmailsAttachmentsPrintBelowIt) {
  const std::string longName = std::string(240, 'n') + ".pdf";
  const std::vector<std::string> parts = {"first.pdf", "a\"b.pdf", "$(touch x).pdf", "-r.pdf", longName};
  const std::string escape = env().Work() + "/escape.pdf";
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "single process" : "print workers");
    const std::string docs = env().Work() + "/docs" + std::to_string(single) + "/";
    fs::create_directories(docs);
    test::WriteFile(escape, test::ReadFile(content) + "\n%mail-part escape\n");
    std::string mail;
    for (const std::string& p : parts) mail += "A " + p + "\n";
    mail += "X run.bat\nX run.sh\nL ../escape.pdf\nL " + escape + "\n";
    const std::string eml = docs + "note \"1\".eml";
    test::WriteFile(eml, mail);
    const size_t jobsBefore = cups.Listener().Jobs().size();
    MainDialog dlg;
    ASSERT_TRUE(dlg.m_AddonEML.Loaded()) << dlg.m_AddonEML.LoadError();
    dlg.m_GeneralSetup.multiThreadingDisabled = single;
    dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
    InsertColumns columns;
    columns.addonParameters = "-attachments";  // what the module's defaults give a row
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(eml, 1, columns), 0);
    dlg.m_pPrintEngineServices->ManualPrint();
    ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + parts.size())) << ::testing::PrintToString(Rows(dlg));

    std::vector<std::string> files = Files(dlg);
    ASSERT_EQ(files.size(), 1 + parts.size() + 2) << ::testing::PrintToString(files);
    EXPECT_EQ(files[0], eml);
    const std::string folder = fs::path(files[1]).parent_path().string();
    EXPECT_EQ(fs::path(folder).filename(), "Eml");
    EXPECT_EQ(folder.rfind(paths::PrivateWorkFolder(), 0), 0u) << folder;  // this process's own
    EXPECT_NE(folder.find("mail." + std::to_string(::getpid())), std::string::npos) << folder;
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(files[1 + i], folder + "/" + parts[i]);
    EXPECT_EQ(PrintedParts(jobsBefore), parts);
    for (size_t i = 1; i <= parts.size(); ++i)
      EXPECT_EQ(dlg.m_pFileList->GetItemText(static_cast<int>(i), col::kStatus), "Done") << files[i];
    EXPECT_FALSE(fs::exists(folder + "/EmlList.job"));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(docs + "x"));
    EXPECT_FALSE(fs::exists(env().Work() + "/x"));
    EXPECT_TRUE(fs::exists(escape));
    // The module learnt its folder through the option appended to the row's.
    EXPECT_NE(ProbeRecords(probe).find("SetParams -attachments|-Z" + folder + "\x1e"), std::string::npos);
    g_multiThreadingDisable = 0;
  }
}

// A second e-mail finds the unpack folder emptied of the first one's files.
TEST_F(MailAddons, TheUnpackFolderIsEmptiedBeforeTheModuleRuns) {
  PrintEngineParts* parts = nullptr;
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonMSG.Loaded()) << dlg.m_AddonMSG.LoadError();
  parts = WindowEngineParts(dlg);
  ASSERT_NE(parts, nullptr);
  const std::string folder = paths::PrivateWorkFolder() + "own/MSG";
  fs::create_directories(folder + "/old");
  test::WriteFile(folder + "/old/stale.pdf", "x");
  const std::string msg = env().Path("m.msg");
  test::WriteFile(msg, "A fresh.pdf\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(msg, 1, InsertColumns{}), 0);
  PrintRunState& run = dlg.m_PrintRun;
  run.printFilename = msg;
  run.addonParams = "|-Z" + paths::PrivateWorkFolder() + "own/MSG/";
  parts->PrintEmailAddon(AddonType::MSG, 0);
  EXPECT_FALSE(fs::exists(folder + "/old/stale.pdf"));
  EXPECT_TRUE(fs::exists(folder + "/fresh.pdf"));
  EXPECT_EQ(run.addonParams, "|-Z" + paths::PrivateWorkFolder() + "own/MSG/");  // had its option
  EXPECT_EQ(Files(dlg), (std::vector<std::string>{msg, folder + "/fresh.pdf"}));
  EXPECT_EQ(run.g_didspool, 1);
  EXPECT_EQ(g_multiThreadingDisable, 1);
}

// A mailbox: the module's result texts, the sent-date sort keeping each
// message with its attachments, and the confirmation.
TEST_F(MailAddons, AMailboxsResultsSortAndConfirmation) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonPST.Loaded()) << dlg.m_AddonPST.LoadError();
  PrintEngineParts* parts = WindowEngineParts(dlg);
  ASSERT_NE(parts, nullptr);
  const std::string pst = env().Path("box.pst");
  test::WriteFile(pst, "M 2024-02\nA feb.pdf\nM 2024-03\nA mar.pdf\nM 2024-01\nA jan.pdf\n");
  const std::string folder = g_SettingsPath + "Temp/PST";
  PrintRunState& run = dlg.m_PrintRun;
  auto runStep = [&](const std::string& params) {
    while (dlg.m_pFileList->GetItemCount() > 0) dlg.m_pFileList->DeleteItem(0);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(pst, 1, InsertColumns{}), 0);
    run.printFilename = pst;
    run.addonParams = params;
    run.RowErrorText.clear();
    run.g_didspool = 0;
    g_bStop = false;
    parts->PrintEmailAddon(AddonType::PST, 0);
  };

  struct Result {
    const char* code;
    const char* text;
  } results[] = {{"-95", "File in-use"}, {"-97", "File error"}, {"-3", "Cancelled"}};
  for (const Result& r : results) {
    SCOPED_TRACE(r.code);
    ::setenv("TKR_MAIL_RESULT", r.code, 1);
    runStep("-ZTemp\\PST");
    EXPECT_EQ(run.RowErrorText, r.text);
    EXPECT_EQ(run.g_didspool, 0);
    EXPECT_EQ(dlg.m_pFileList->GetItemCount(), 1);
  }
  ::unsetenv("TKR_MAIL_RESULT");

  // The default relative folder is placed in the settings folder, and the
  // row shows the parameters the module got.
  runStep("Sent Date Descending -ZTemp\\PST");
  const std::string expectedParams = "Sent Date Descending -Z" + g_SettingsPath + "Temp/PST/";
  EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kAddonParameters), expectedParams);
  const std::string emails = folder + "/EMAILS/";
  auto descending = std::vector<std::string>{pst,
                                             emails + "Email2024-03_000000 message.txt", emails + "mar.pdf",
                                             emails + "Email2024-02_000000 message.txt", emails + "feb.pdf",
                                             emails + "Email2024-01_000000 message.txt", emails + "jan.pdf"};
  EXPECT_EQ(Files(dlg), descending);
  EXPECT_TRUE(fs::exists(folder + "/emaillistPST.job"));  // the mailbox list stays

  runStep("Sent Date Ascending |-Z" + folder);
  EXPECT_EQ(Files(dlg), (std::vector<std::string>{pst, emails + "Email2024-01_000000 message.txt", emails + "jan.pdf",
                                                  emails + "Email2024-02_000000 message.txt", emails + "feb.pdf",
                                                  emails + "Email2024-03_000000 message.txt", emails + "mar.pdf"}));

  // Without a sort the list's order stays.
  runStep("|-Z" + folder);
  EXPECT_EQ(Files(dlg)[1], emails + "Email2024-02_000000 message.txt");

  // Confirmation: No cancels the row and stops the pass; the rows stay.
  ::setenv("TKR_MAIL_CONFIRM", "1", 1);
  confirmAnswer = ui::Answer::No;
  asked.clear();
  runStep("|-Z" + folder);
  EXPECT_EQ(asked, (std::vector<std::string>{"Print Files in List: Do you want to continue and print?"}));
  EXPECT_TRUE(g_bStop);
  EXPECT_EQ(run.RowErrorText, "Cancelled");
  EXPECT_EQ(run.g_didspool, 0);
  EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kStatus), "Error - Cancelled");
  EXPECT_EQ(dlg.m_pFileList->GetItemCount(), 7);

  // Yes goes on.
  confirmAnswer = ui::Answer::Yes;
  runStep("|-Z" + folder);
  EXPECT_FALSE(g_bStop);
  EXPECT_EQ(run.g_didspool, 1);

  // An unattended run asks no one and prints the list.
  ui::SetSilent(true);
  asked.clear();
  runStep("|-Z" + folder);
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(g_bStop);
  EXPECT_EQ(run.g_didspool, 1);
  EXPECT_EQ(dlg.m_pFileList->GetItemCount(), 7);
}

// No to the confirmation in a real pass: the mailbox row is cancelled, the
// pass ends there, and the listed rows stay unprinted in the list.
TEST_F(MailAddons, NoToTheConfirmationStopsThePassAndKeepsTheRows) {
  const std::string folder = g_SettingsPath + "Temp/PST";
  fs::create_directories(folder);
  const std::string pst = env().Path("box.pst");
  test::WriteFile(pst, "M 2024-02\nA feb.pdf\n");
  const std::string after = env().Path("after.pdf");
  test::WriteFile(after, test::ReadFile(content));
  ::setenv("TKR_MAIL_CONFIRM", "1", 1);
  confirmAnswer = ui::Answer::No;
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "single process" : "print workers");
    MainDialog dlg;
    ASSERT_TRUE(dlg.m_AddonPST.Loaded());
    dlg.m_GeneralSetup.multiThreadingDisabled = single;
    dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
    InsertColumns columns;
    columns.addonParameters = "|-Z" + folder;
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(pst, 1, columns), 0);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(after, 1, InsertColumns{}), 0);
    asked.clear();
    dlg.m_pPrintEngineServices->ManualPrint();
    EXPECT_EQ(asked, (std::vector<std::string>{"Print Files in List: Do you want to continue and print?"}));
    std::vector<std::string> rows = Rows(dlg);
    ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
    EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kStatus), "Error - Cancelled");
    for (int r = 1; r < 4; ++r)
      EXPECT_EQ(dlg.m_pFileList->GetItemText(r, col::kStatus).rfind("Ready", 0), 0u) << rows[r];
    EXPECT_EQ(dlg.m_pFileList->GetItemText(3, col::kFilename), after);
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }
}

// Two processes unpacking e-mails at the same time, in one private work
// folder: neither empties the folder the other's module just wrote into.
class MailProcesses : public test::IsolatedTest {
 protected:
  void SetUp() override {
    test::UninstallServices();
    InstallFileListServices();
    InstallPrintEngineServices();
  }
  void TearDown() override {
    test::UninstallServices();
    g_multiThreadingDisable = 0;
  }
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 600 && !fs::exists(path); ++i) ::usleep(50 * 1000);
  return fs::exists(path);
}

// One side of the test below: run only as a child, with TKR_MAIL_SIDE set.
TEST_F(MailProcesses, OneSide) {
  const char* side = std::getenv("TKR_MAIL_SIDE");
  const char* shared = std::getenv("TKR_MAIL_SHARED");
  if (!side || !shared) GTEST_SKIP() << "runs as a child of TwoProcessesKeepTheirOwnFiles";
  ::setenv("XDG_RUNTIME_DIR", shared, 1);
  const std::string me = side, other = me == "a" ? "b" : "a";
  const std::string signals = std::string(shared) + "/signals/";
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonEML.Loaded());
  const std::string eml = env().Path(me + ".eml");
  test::WriteFile(eml, "A part-" + me + ".pdf\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(eml, 1, InsertColumns{}), 0);
  // "a" unpacks first and looks at its files once "b" has unpacked too.
  if (me == "b") ASSERT_TRUE(WaitForFile(signals + "a"));
  PrintRunState& run = dlg.m_PrintRun;
  run.printFilename = eml;
  run.addonParams = "-x";
  WindowEngineParts(dlg)->PrintEmailAddon(AddonType::EML, 0);
  ASSERT_EQ(dlg.m_pFileList->GetItemCount(), 2);
  const std::string part = dlg.m_pFileList->GetItemText(1, col::kFilename);
  test::WriteFile(signals + me, part);
  if (me == "a") ASSERT_TRUE(WaitForFile(signals + "b"));
  EXPECT_TRUE(fs::exists(part)) << part;
  EXPECT_NE(part, test::ReadFile(signals + other));
}

TEST_F(MailProcesses, TwoProcessesKeepTheirOwnFiles) {
  const std::string shared = env().Path("shared-runtime");
  fs::create_directories(shared + "/signals");
  fs::permissions(shared, fs::perms::owner_all, fs::perm_options::replace);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  test::ProgramRun runs[2];
  std::thread sides[2];
  for (int i = 0; i < 2; ++i) {
    sides[i] = std::thread([&, i] {
      test::ProgramOptions options;
      options.mergeErrors = true;
      for (char** e = environ; *e; ++e) options.environment.push_back(*e);
      options.environment.push_back(std::string("TKR_MAIL_SIDE=") + (i == 0 ? "a" : "b"));
      options.environment.push_back("TKR_MAIL_SHARED=" + shared);
      runs[i] = test::RunProgram({self, "--gtest_filter=MailProcesses.OneSide"}, options);
    });
  }
  for (std::thread& t : sides) t.join();
  for (const test::ProgramRun& run : runs) {
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  }
}

// A mailbox that lies inside the module's folder is not tidied away; another
// mailbox's run tidies the last messages first.
TEST_F(MailAddons, TheTidyKeepsTheMailboxItLiesIn) {
  MainDialog dlg;
  PrintEngineParts* parts = WindowEngineParts(dlg);
  ASSERT_TRUE(dlg.m_AddonPST.Loaded());
  const std::string folder = g_SettingsPath + "Temp/box";
  fs::create_directories(folder + "/EMAILS");
  const std::string pst = folder + "/EMAILS/in.pst";
  test::WriteFile(pst, "M 2024-05\n");
  test::WriteFile(folder + "/EMAILS/old.txt", "o");
  PrintRunState& run = dlg.m_PrintRun;
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(pst, 1, InsertColumns{}), 0);
  run.printFilename = pst;
  run.addonParams = "|-Z" + folder;
  parts->PrintEmailAddon(AddonType::PST, 0);
  EXPECT_TRUE(fs::exists(pst));
  EXPECT_TRUE(fs::exists(folder + "/EMAILS/old.txt"));

  const std::string other = env().Path("other.pst");
  test::WriteFile(other, "M 2024-06\n");
  run.printFilename = other;
  run.addonParams = "|-Z" + folder;
  parts->PrintEmailAddon(AddonType::PST, 0);
  EXPECT_FALSE(fs::exists(folder + "/EMAILS/old.txt"));  // tidied before this one
  EXPECT_FALSE(fs::exists(pst));
  EXPECT_TRUE(fs::exists(folder + "/EMAILS/Email2024-06_000000 message.txt"));
}

// A WQX job file adds the documents of its folder with its printer and is no
// row itself; a user file sets the user and is read as a job file; a plain
// ".job" stays a job file.
TEST_F(MailAddons, WqxJobAndUserFilesAtInsertion) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonWQX.Loaded()) << dlg.m_AddonWQX.LoadError();
  const std::string folder = env().Path("wqx docs");
  fs::create_directories(folder + "/sub");
  test::WriteFile(folder + "/b -x.pdf", "%PDF-1.4\n");
  test::WriteFile(folder + "/a $(y).pdf", "%PDF-1.4\n");
  const std::string job = env().Path("print.job");
  test::WriteFile(job, "WQXJOB\nPRINTER rawq\nFOLDER " + folder + "\nCOUNT 2\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(job, 1, InsertColumns{}), 0);
  EXPECT_EQ(Files(dlg), (std::vector<std::string>{folder + "/a $(y).pdf", folder + "/b -x.pdf"}));
  for (int r = 0; r < 2; ++r) EXPECT_EQ(dlg.m_pFileList->GetItemText(r, col::kPrinterUsed), "rawq");
  EXPECT_TRUE(fs::exists(job));  // no folder monitor runs

  // A job the module reads as empty adds nothing.
  dlg.m_pFileList->DeleteAllItems();
  test::WriteFile(job, "WQXJOB\nFOLDER " + folder + "\nCOUNT 0\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(job, 1, InsertColumns{}), 0);
  EXPECT_EQ(dlg.m_pFileList->GetItemCount(), 0);

  // A user file: the user is set, and its rows are read as a job file's.
  const std::string doc = env().Path("user doc.pdf");
  test::WriteFile(doc, "%PDF-1.4\n");
  const std::string user = env().Path("user.job");
  test::WriteFile(user, "WQXUSER\nUSER u7\n" + doc + "\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(user, 1, InsertColumns{}), 0);
  EXPECT_NE(dlg.m_strStatusText.find("Set to WQX userid: u7"), std::string::npos) << dlg.m_strStatusText;
  std::vector<std::string> files = Files(dlg);
  EXPECT_NE(std::find(files.begin(), files.end(), doc), files.end()) << ::testing::PrintToString(files);
  EXPECT_EQ(std::find(files.begin(), files.end(), user), files.end());

  // A plain job file is not the module's.
  dlg.m_pFileList->DeleteAllItems();
  const std::string plain = env().Path("plain.job");
  test::WriteFile(plain, doc + "\n");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(plain, 1, InsertColumns{}), 0);
  EXPECT_EQ(Files(dlg), (std::vector<std::string>{doc}));
  EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kPrinterUsed), "");
}

}  // namespace
