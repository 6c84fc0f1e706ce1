// Rows printed through the print methods to a private print server whose
// queue ends in a socket listener: what arrives, under which job name, and
// how a refused or vanished queue fails the row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/core/regular_file.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/print_method_chooser.h"
#include "printengine/methods/raw_print.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/shell_printer.h"
#include "settings/general_setup.h"
#include "tests/printengine_methods/method_fakes.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/private_cups.h"
#include "tests/support/wait_until.h"

namespace tkr::test {
namespace {

// Builds 16 header bytes, 300 rounds of all 256 byte values (76,800 bytes) and 8 closing bytes,
// 76,824 in all. That is longer than 65,536 and holds NULs, line ends and control bytes, so a text
// conversion, a stop at a NUL or a lost chunk would show in a plain comparison.
std::string EveryByte() {
  std::string s = "%!PS-Adobe-3.0\r\n";
  for (int round = 0; round < 300; ++round)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s + "\r\n%%EOF\x04";
}

// Drives the real chooser and shell stage against a real print server. The members are built in
// the order they are declared and the later ones are handed the earlier ones, so state, list and
// the two launch parts must stay above chooser and shell.
class MethodsCupsTest : public IsolatedTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so no row is printed without a server,
  // a queue and a default destination. g_multiThreadingDisable is 1 so that rows print in this
  // process instead of being handed to a worker.
  void SetUp() override {
    g_multiThreadingDisable = 1;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    ASSERT_TRUE(spooler.SetDefaultDestination("rawq"));
    list.setColumnCount(col::kColumnCount);
    // Makes raw jobs carry the file's title, which lets one list of names cover raw rows and rows
    // submitted by the shell stage.
    setup.useRawFileTitle = 1;
  }
  void TearDown() override {
    // These are globals that outlive the fixture, so they are put back for whatever test runs
    // next.
    g_multiThreadingDisable = 0;
    g_bError = 0;
  }

  // One row through the method choice and, when it goes on, the shell stage.
  void PrintRow(const std::string& path) {
    // Rows pile up in the list during a test, so each print works on the index InsertItem returned
    // and not on row 0.
    int row = list.InsertItem(list.GetItemCount(), "Yes");
    list.SetItemText(row, col::kFilename, path);
    // Assigned in place because chooser and shell were built on this same object. After a loop of
    // rows, state therefore describes the last row alone, and checks on a single row belong inside
    // the loop.
    state = PrintRunState{};
    g_bError = 0;
    state.printFilename = path;
    // A raw send also answers ShellStage, so the shell stage runs after it too and has to leave
    // the already spooled row alone. The exact job counts in the tests would show a second print.
    if (chooser.ChoosePrintMethod(row) == MethodOutcome::ShellStage) shell.RunShellStage(row);
  }
  std::vector<std::string> JobNames() {
    std::vector<std::string> names;
    for (const spooler::JobInfo& job : spooler.ListJobs("rawq", true)) names.push_back(job.name);
    // Sorted so that a test can compare against a fixed list without relying on the order in which
    // the server lists its jobs.
    std::sort(names.begin(), names.end());
    return names;
  }

  PrivateCups cups{env()};
  spooler::Spooler& spooler = spooler::CupsSpooler();
  ColorListCtrl list;
  GeneralSetup setup;
  PrintRunState state;
  RecordingMethodSteps steps;
  RecordingMethodHost host;
  RawPrinter raw{spooler, {}};
  ShellAssociations associations;
  ShellLauncher launcher{associations, spooler};
  PrintMethodChooser chooser{state, setup, list, steps, host, raw, launcher};
  ShellPrinter shell{state, setup, list, steps, host, launcher, nullptr};
};

TEST_F(MethodsCupsTest, EachTypeGivesOneJobNamedByItsTitleAndPostScriptArrivesUnchanged) {
  const std::string ps = EveryByte();
  // The PNG bytes contain three NULs, so their length of 16 is passed explicitly; built from the
  // bare literal, the string would stop after 8 bytes.
  struct Doc {
    std::string name, bytes;
  } docs[] = {
      {"report.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"},
      {"page.ps", ps},
      {"notes.txt", "first line\nsecond line\n"},
      {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
  for (const Doc& d : docs) {
    WriteFile(env().Path("docs/" + d.name), d.bytes);
    PrintRow(env().Path("docs/" + d.name));
    EXPECT_EQ(g_bError, 0) << d.name << ": " << state.RowErrorText;
    // Results follow the ShellExecute convention: above 32 is success, 32 and below is an error
    // code.
    EXPECT_GT(state.printResult, 32) << d.name << ": " << state.RowErrorText;
  }
  // Printing returns before the jobs have gone through the queue, so the names and the arrived
  // bytes are read after all four have reached the listener.
  ASSERT_TRUE(cups.Listener().WaitForJobs(4, std::chrono::seconds(120)));
  EXPECT_EQ(JobNames(), (std::vector<std::string>{"notes.txt", "page.ps", "picture.png", "report.pdf"}));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  // Exactly four arrivals for four rows shows that no row was printed by both the raw send and the
  // shell stage.
  EXPECT_EQ(arrived.size(), 4u);
  EXPECT_EQ(std::count(arrived.begin(), arrived.end(), ps), 1) << "the PostScript file changed on its way";
  // Only the PostScript row was sent by this program itself.
  EXPECT_EQ(state.SpooledByProgram, 0);
}

TEST_F(MethodsCupsTest, RawJobNameIsThePathUnlessTitlesAreAsked) {
  // Overrides the fixture's setting before the row is printed; the expected job name is then the
  // full path and not page.ps.
  setup.useRawFileTitle = 0;
  std::string path = env().Path("docs/page.ps");
  WriteFile(path, "%!PS\nshowpage\n");
  PrintRow(path);
  // Confirms that the raw send handled the row. Had the shell stage submitted it, the job name
  // checked below would say nothing about useRawFileTitle.
  ASSERT_EQ(state.SpooledByProgram, 1);
  ASSERT_TRUE(cups.Listener().WaitForJobs(1, std::chrono::seconds(120)));
  EXPECT_EQ(JobNames(), (std::vector<std::string>{path}));
}

// The lengths are 65,535, 65,536 and 196,612 bytes (3 * 65,535 + 7): just under and exactly 64
// KiB, and several chunks with a short rest. Each file has its own fill letter, so one file's data
// cannot pass for another's.
TEST_F(MethodsCupsTest, ChunkSizedFilesArriveWholeAndAnEmptyFileFailsTheRow) {
  // Around the sizes where a copy loop would split or drop a chunk.
  const std::string sizes[] = {std::string(65535, 'a'), std::string(65536, 'b'), std::string(3 * 65535 + 7, 'c')};
  host.commandLinePrinter = "rawq";  // "-P" wins over the current printer
  // No queue of this name is added to the server, so a row that followed the current printer
  // instead of the command line one would fail here.
  host.printer = "other";
  for (const std::string& bytes : sizes) {
    std::string path = env().Path("docs/size" + std::to_string(bytes.size()) + ".prn");
    WriteFile(path, bytes);
    PrintRow(path);
    EXPECT_EQ(g_bError, 0) << bytes.size() << ": " << state.RowErrorText;
    EXPECT_EQ(state.printerToUse, "rawq");
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(3, std::chrono::seconds(120)));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  // Compares whole contents, so a split, shortened or repeated file gives a count other than 1.
  for (const std::string& bytes : sizes) EXPECT_EQ(std::count(arrived.begin(), arrived.end(), bytes), 1) << bytes.size();

  // Nothing to send is not a print.
  std::string empty = env().Path("docs/empty.prn");
  // Printed after the arrivals were checked, so this failing row has no part in the count of three
  // jobs.
  WriteFile(empty, "");
  PrintRow(empty);
  EXPECT_EQ(g_bError, 1);
  EXPECT_NE(state.RowErrorText.find("is empty"), std::string::npos) << state.RowErrorText;
  EXPECT_EQ(state.g_didspool, 0);
}

// The two queues fail in different ways: refq exists but rejects jobs, which gives kRawNotStarted,
// while gone is added and then deleted, which gives kRawNoPrinter. The row's error text must name
// the queue in both cases.
TEST_F(MethodsCupsTest, RefusedOrVanishedQueueFailsTheRowAndTheNextRowStillPrints) {
  ASSERT_TRUE(cups.AddRawQueue("refq"));
  ASSERT_EQ(cups.RunTool({"cupsreject", "refq"}).exitCode, 0);
  ASSERT_TRUE(cups.AddRawQueue("gone"));
  ASSERT_EQ(cups.RunTool({"lpadmin", "-x", "gone"}).exitCode, 0);

  std::string path = env().Path("docs/page.ps");
  WriteFile(path, "%!PS\nshowpage\n");
  struct Case {
    const char* printer;
    int code;
  } cases[] = {{"refq", kRawNotStarted}, {"gone", kRawNoPrinter}};
  for (const Case& c : cases) {
    host.printer = c.printer;
    PrintRow(path);
    EXPECT_EQ(g_bError, 1) << c.printer;
    // PrintRow clears g_bError but not g_bErrorCode, so the code means something only after a row
    // that has just failed.
    EXPECT_EQ(g_bErrorCode, c.code) << c.printer;
    EXPECT_NE(state.RowErrorText.find(c.printer), std::string::npos) << state.RowErrorText;
    EXPECT_LE(state.printResult, 32);
    EXPECT_EQ(state.g_didspool, 0);
  }
  // Same file and same objects, now with a working queue: what the two failures left behind must
  // not spoil this row.
  host.printer = "rawq";
  PrintRow(path);
  EXPECT_EQ(g_bError, 0) << state.RowErrorText;
  ASSERT_TRUE(cups.Listener().WaitForJobs(1, std::chrono::seconds(120)));
  // One arrival for three rows shows that neither failed row got a job through.
  EXPECT_EQ(cups.Listener().Jobs().size(), 1u);
}

// The names hold quotes, a command substitution, a leading dash and a line break. Each would
// change meaning if the name were pasted into a shell command or read as an option.
TEST_F(MethodsCupsTest, OddFileNamesPrintAsThemselves) {
  const std::string names[] = {"it's \"quoted\".txt", "$(touch ran).txt", "-n.txt", "two\nlines.txt"};
  // Each body contains its file's name, so the bodies differ and can be compared as a set,
  // whatever order the jobs arrive in.
  std::set<std::string> sent;
  for (const std::string& name : names) {
    std::string body = "body of " + name + "\n";
    WriteFile(env().Path("docs/" + name), body);
    sent.insert(body);
    PrintRow(env().Path("docs/" + name));
    EXPECT_GT(state.printResult, 32) << name << ": " << state.RowErrorText;
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(4, std::chrono::seconds(120)));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  EXPECT_EQ(std::set<std::string>(arrived.begin(), arrived.end()), sent);
  std::vector<std::string> jobNames = JobNames();
  // The name with the line break is left out of this check; its body is still required among the
  // arrivals above.
  for (const char* name : {"it's \"quoted\".txt", "$(touch ran).txt", "-n.txt"})
    EXPECT_NE(std::find(jobNames.begin(), jobNames.end(), name), jobNames.end()) << name;
  // The file "ran" would exist in the working folder if a shell had expanded the name with the
  // command substitution.
  EXPECT_NE(access((env().Work() + "/ran").c_str(), F_OK), 0);
}

// Another user's folder: a file is found there (and, in the process that
// scanned it, remembered), then that user swaps it for a link to a file only
// root may read, or for another file, before the row prints. The row prints
// the file found or fails; the link's target never reaches the printer. The
// PostScript rows are sent by the program itself, the text rows through the
// print server's own submission.
TEST_F(MethodsCupsTest, AFileSwappedAfterItWasFoundNeverPrintsWhatTookItsPlace) {
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folder
  // The secret begins like a PostScript file, so if a swapped link were followed, its contents
  // could be sent like any other row and would show up at the listener.
  const std::string drop = env().Path("drop"), secret = env().Path("secret.ps");
  std::filesystem::create_directories(drop);
  // Hands the folder to the other user, who can then create, unlink and rename entries in it
  // without this process's help.
  ChownTree(drop);
  WriteFile(secret, "%!PS\n% ROOT ONLY SECRET\nshowpage\n");
  ::chmod(secret.c_str(), 0600);
  enum class Swap { kNone, kLink, kOtherFile };
  struct Case {
    const char* name;
    bool scanned;  // the scan of this process saw it (else: a print worker)
    Swap swap;
  } cases[] = {
      {"untouched.ps", true, Swap::kNone},        {"untouched.txt", false, Swap::kNone},
      {"link-scanned.ps", true, Swap::kLink},     {"link-scanned.txt", true, Swap::kLink},
      {"link-worker.ps", false, Swap::kLink},     {"link-worker.txt", false, Swap::kLink},
      {"other-scanned.ps", true, Swap::kOtherFile}, {"other-scanned.txt", true, Swap::kOtherFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = drop + "/" + c.name;
    // O_EXCL makes the open fail if the name already exists, so a leftover file or link is never
    // written through. The result is 0 on success, which is what the calls below compare with.
    auto write = [](const std::string& to, const std::string& bytes) {
      int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
      return ::close(fd);
    };
    // The case's name goes into the contents, so the final comparison tells which file each
    // arrived job came from.
    ASSERT_EQ(RunAsOtherUser([&] { return write(path, "%!PS\n% found " + std::string(c.name) + "\nshowpage\n"); }), 0);
    // Must come after the file is created and before it is swapped, because what is remembered has
    // to be the file that was found. Cases without this step stand for a process that did not
    // scan.
    if (c.scanned) RememberScannedFile(path);
    // A link needs the old name removed first, since symlink fails on an existing path. The other
    // file is written beside it and renamed over it, so the path is never missing and the newcomer
    // has the same owner as the file it replaces.
    ASSERT_EQ(RunAsOtherUser([&] {
                if (c.swap == Swap::kLink) return ::unlink(path.c_str()) == 0 && ::symlink(secret.c_str(), path.c_str()) == 0 ? 0 : 1;
                if (c.swap == Swap::kOtherFile)
                  return write(path + ".new", "%!PS\n% swapped\nshowpage\n") == 0 &&
                                 ::rename((path + ".new").c_str(), path.c_str()) == 0
                             ? 0
                             : 1;
                return 0;
              }),
              0);
    PrintRow(path);
    // Drops the remembered entry so that nothing carries over into the next case.
    ForgetScannedFile(path);
    // Either sign counts as failure: the row may set g_bError or leave a result of 32 or less.
    const bool failed = g_bError != 0 || state.printResult <= 32;
    EXPECT_EQ(failed, c.swap != Swap::kNone) << state.RowErrorText;
  }
  // Just the two untouched rows should arrive. The wait can end as soon as they do, so on its own
  // it would miss a later third job.
  ASSERT_TRUE(cups.Listener().WaitForJobs(2, std::chrono::seconds(120)));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
  std::vector<std::string> arrived = cups.Listener().Jobs();
  std::sort(arrived.begin(), arrived.end());
  // An exact match covers both sides: the untouched files arrive complete, and neither the secret
  // nor the swapped contents are among the jobs.
  EXPECT_EQ(arrived, (std::vector<std::string>{"%!PS\n% found untouched.ps\nshowpage\n",
                                               "%!PS\n% found untouched.txt\nshowpage\n"}));
}

}  // namespace
}  // namespace tkr::test
