/*
 * Drives FileMover over real files in a per-test folder and checks three things: what is left on
 * disk, what the run state says, and what the recording host was told. The fixture's Move builds a
 * new mover for each call over the shared run state, settings and host, so log lines and flags
 * pile up from one call to the next; tests that loop clear or replace them first. One table covers
 * the forms of the Move To text, and separate tests cover replacing, versioning, retries,
 * ownership of a row, the trash and the check for a complete file. The process-wide flags outlive
 * a test, so each one changed must be put back. Tests that need a tmpfs or a mount skip or fall
 * back where the machine offers none.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "platform/core/paths.h"
#include "printengine/moves/file_mover.h"
#include "settings/general_setup.h"
#include "tests/printengine_moves/recording_mover_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;
using tkr::test::ReadFile;
using tkr::test::WriteFile;

// The file system type is asked for, not just the path: a plain /dev/shm folder could share a file
// system with the test folder, and a move would then be a rename. A failed statfs counts as no
// tmpfs.
bool DevShmIsTmpfs() {
  struct statfs sf {};
  return statfs("/dev/shm", &sf) == 0 && sf.f_type == TMPFS_MAGIC;
}

// The search goes on behind the inserted value, so a value that contains the token is not replaced
// again. The token must not be empty, since find would match it at every position and the loop
// would not end.
void Replace(std::string& text, const std::string& token, const std::string& value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

class FileMoverTest : public tkr::test::IsolatedTest {
 protected:
  void SetUp() override {
    // Single-process mode is the starting point; the test about which process moves a row sets
    // this to 0 itself.
    tkr::g_multiThreadingDisable = 1;
    tkr::g_bStop = false;
    settings.errorLog = 1;  // failures go to error.log and a mail, not a box
    // Answers each box at once so that no test waits for a user, and keeps its text. The lambda
    // holds this, so TearDown has to take it out before the fixture is gone.
    tkr::ui::SetResponder([this](const tkr::ui::MessageRequest& r) {
      boxes.push_back(r.caption + "|" + r.text);
      return tkr::ui::Answer::Ok;
    });
  }
  void TearDown() override {
    tkr::ui::SetResponder({});
    tkr::g_multiThreadingDisable = 0;
  }

  // Writing the same name again brings back a source that an earlier Move took away, which the
  // versioning test relies on.
  std::string Source(const std::string& name, const std::string& bytes) {
    std::string path = env().Path("in/" + name);
    WriteFile(path, bytes);
    return path;
  }

  // The defaults stand for a move without a list row or copy counts. Failing moves are tried more
  // than once, so the pause between tries is cut to a millisecond to keep those tests short.
  void Move(const std::string& source, const std::string& moveTo, int row = -1, int batchCopy = 0,
            int rowCopy = -1) {
    tkr::FileMover mover(run, settings, host, host);
    mover.tryPause = std::chrono::milliseconds(1);
    mover.CheckForFileOnMove(source, moveTo, tkr::paths::FileNamePart(source), env().Path("in/"), row, batchCopy,
                             rowCopy);
  }

  tkr::PrintRunState run;
  tkr::GeneralSetup settings;
  tkr::test::RecordingMoverHost host;
  std::vector<std::string> boxes;
};

// ---------------------------------------------------------------------------
// Every Move To form, each on a fresh folder: what happens to the source, where
// the file lands, and what the logs get.

struct MoveToCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique.
  // The test body also compares it with "Recycle".
  const char* name;
  const char* sourceName;
  const char* moveTo;      // {root}: the test's folder
  bool sourceStays;
  const char* landsAt;     // below {root}; "" when nothing is written
  bool refused;            // reported as an error, nothing moved
};

// Three rows need care. "cOpy:" is none of the three accepted spellings, so the text is a relative
// folder name and the file lands below work/. [FILETITLEFIRST3] takes "Inv" from Invoice.pdf.
// [FILETITLEFIRST2] takes ".." from ..Invoice.pdf, so the check for a parent folder has to see the
// text after the placeholders are filled in; the Move To text alone looks harmless there.
const MoveToCase kMoveToCases[] = {
    {"Delete", "Invoice.pdf", "tkrdelete/", false, "", false},
    {"DeleteWithJob", "Invoice.pdf", "tkrdelete+job/", false, "", false},
    {"Recycle", "Invoice.pdf", "tkrdelete recycle/", false, "data/Trash/files/Invoice.pdf", false},
    {"JobDeleteLeavesFile", "Invoice.pdf", "tkrjobdelete/", true, "", false},
    {"CopyLower", "Invoice.pdf", "copy:{root}/out/", true, "out/Invoice.pdf", false},
    {"CopyCapital", "Invoice.pdf", "Copy:{root}/out/", true, "out/Invoice.pdf", false},
    {"CopyUpper", "Invoice.pdf", "COPY:{root}/out/", true, "out/Invoice.pdf", false},
    {"MixedCaseCopyIsAFolder", "Invoice.pdf", "cOpy:out/", false, "work/cOpy:out/Invoice.pdf", false},
    {"Move", "Invoice.pdf", "{root}/out/", false, "out/Invoice.pdf", false},
    {"MoveWithoutTrailingSeparator", "Invoice.pdf", "{root}/out", false, "out/Invoice.pdf", false},
    {"FileTitleFirst", "Invoice.pdf", "{root}/out/[FILETITLEFIRST3]/", false, "out/Inv/Invoice.pdf", false},
    {"ModifiedDate", "Invoice.pdf", "{root}/out/[MODIFIED-DD-MM-YYYY]/", false, "out/05-03-2021/Invoice.pdf", false},
    {"ParentFolderRefused", "Invoice.pdf", "{root}/out/../escape/", true, "", true},
    {"ParentFromPlaceholderRefused", "..Invoice.pdf", "{root}/out/[FILETITLEFIRST2]/", true, "", true},
    {"ParentInCopyRefused", "Invoice.pdf", "copy:{root}/out/../../escape/", true, "", true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoveToCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const MoveToCase& c, std::ostream* os) { *os << c.name; }

// Adds GetParam to the common fixture, so each table row runs with its own SetUp, host and run
// state.
class MoveToForms : public FileMoverTest, public ::testing::WithParamInterface<MoveToCase> {};

TEST_P(MoveToForms, DoWhatTheTextSays) {
  const MoveToCase& c = GetParam();
  std::string source = Source(c.sourceName, "invoice bytes");
  // Noon of 5 March 2021, local time: the date placeholders see that day.
  struct tm noon {};
  // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 mean March 2021, which the
  // ModifiedDate row expects as 05-03-2021. The -1 lets mktime work out daylight saving time.
  noon.tm_year = 121, noon.tm_mon = 2, noon.tm_mday = 5, noon.tm_hour = 12, noon.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&noon), 0}, {mktime(&noon), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  std::string moveTo = c.moveTo;
  Replace(moveTo, "{root}", env().Root());
  Move(source, moveTo);

  EXPECT_EQ(fs::exists(source), c.sourceStays);
  if (c.sourceStays) {
    EXPECT_EQ(ReadFile(source), "invoice bytes");
  }
  std::string landed = env().Path(c.landsAt);
  if (*c.landsAt) {
    ASSERT_TRUE(fs::exists(landed)) << landed;
    EXPECT_EQ(ReadFile(landed), "invoice bytes");
  }
  // A recycled file does land somewhere, but it counts as a deletion: like the other delete forms
  // it gets no move.log line.
  const bool movedOrCopied = *c.landsAt && std::string(c.name) != "Recycle";
  if (movedOrCopied) {
    ASSERT_EQ(host.moveLog.size(), 1u);
    EXPECT_EQ(host.moveLog[0].source, source);
    EXPECT_EQ(host.moveLog[0].target, fs::path(landed).lexically_normal().string());
    EXPECT_EQ(run.MovedToPath, host.moveLog[0].target);
  } else {
    EXPECT_TRUE(host.moveLog.empty());
  }
  if (c.refused) {
    ASSERT_EQ(host.errorLog.size(), 1u);
    EXPECT_EQ(host.errorLog[0].file, source);
    EXPECT_NE(host.errorLog[0].errorText.find("(\"..\")"), std::string::npos) << host.errorLog[0].errorText;
    // A refusal must come before any folder is made. "{root}/out/../escape/" would create escape
    // in the test folder, and "{root}/out/../../escape/" would create it one level above, so both
    // places are looked at.
    EXPECT_FALSE(fs::exists(env().Path("escape")));
    EXPECT_FALSE(fs::exists(env().Path("../escape")));
    ASSERT_EQ(host.mails.size(), 1u);
    // The recording host stores a mail as its event number, a colon and the text, so the leading 2
    // is the event.
    EXPECT_NE(host.mails[0].find("2:Date/Time: "), std::string::npos);
    EXPECT_NE(host.mails[0].find("\r\nStatus: Move Error\r\nFilename: " + source), std::string::npos);
  } else {
    // The streamed message is evaluated only when the check fails, so errorLog[0] is not read
    // while the list is empty.
    EXPECT_TRUE(host.errorLog.empty()) << host.errorLog[0].errorText;
  }
  if (std::string(c.name) == "Recycle") {
    std::string info = ReadFile(env().Path("data/Trash/info/Invoice.pdf.trashinfo"));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + source + "\nDeletionDate=", 0), 0u) << info;
    // The deletion date is the time of the run and cannot be compared, so the whole length is
    // checked instead: the fixed text, a sample date of the same 19 characters and the length of
    // the source path.
    EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2026-12-16T07:05:09\n").size() +
                               source.size());
  }
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MoveToForms, ::testing::ValuesIn(kMoveToCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(FileMoverTest, ExistingTargetIsReplacedOnlyOnceTheNewFileIsWhole) {
  // From a tmpfs the bytes are copied, which takes long enough to watch.
  const bool acrossFileSystems = DevShmIsTmpfs();
  // /dev/shm is shared by all processes, so the process id keeps parallel runs from using each
  // other's file.
  std::string source = acrossFileSystems ? "/dev/shm/tkr_replace_" + std::to_string(getpid()) + ".pdf"
                                         : env().Path("in/big.pdf");
  const std::string newBytes(48 << 20, 'n');
  WriteFile(source, newBytes);
  std::string target = env().Path("out/") + tkr::paths::FileNamePart(source);
  // The old file has 1000 bytes and the new one 48 MiB, so the watcher can tell old, new and
  // partial apart by size alone, without reading.
  WriteFile(target, std::string(1000, 'o'));

  std::atomic<bool> finished{false};
  std::atomic<int> badLooks{0}, looks{0};
  // Looks at the target without pause during the move. A failed lstat counts as a bad look too, so
  // deleting the old file before the new one is in place would be noticed as well as a partial
  // copy.
  std::thread watcher([&] {
    while (!finished) {
      struct stat st {};
      if (lstat(target.c_str(), &st) != 0 || (st.st_size != 1000 && st.st_size != off_t(newBytes.size())))
        ++badLooks;
      ++looks;
    }
  });
  Move(source, env().Path("out/"));
  finished = true;
  watcher.join();

  EXPECT_EQ(badLooks, 0) << "the target was missing or partial in " << badLooks << " of " << looks << " looks";
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(ReadFile(target), newBytes);
  ASSERT_EQ(host.moveLog.size(), 1u);
  if (!acrossFileSystems) std::cout << "/dev/shm is no tmpfs here: the move was a rename on one file system\n";
}

TEST_F(FileMoverTest, KeepOldVersionsNamesThemInTurnForMovesAndCopies) {
  // Keeping old versions takes both the monitor run and the host's answer here; with the answer
  // false, the same monitor run overwrites, as BothMovePathsWriteTheirMoveLogLine shows.
  run.m_monitor = 1;
  host.monitorRenameOld = true;
  const std::string out = env().Path("out/");
  WriteFile(out + "Invoice.pdf", "v0");

  Move(Source("Invoice.pdf", "v1"), out);
  EXPECT_EQ(ReadFile(out + "Invoice.pdf"), "v1");
  EXPECT_EQ(ReadFile(out + "Invoice_v1.pdf"), "v0");

  // The numbers rise with age turned round: _v1 stays the oldest. After this move and the copy
  // below, the plain name holds v3, while _v1, _v2 and _v3 hold v0, v1 and v2. A copy uses the
  // same numbering as a move and differs only in leaving its source.
  Move(Source("Invoice.pdf", "v2"), out);
  std::string copied = Source("Invoice.pdf", "v3");
  Move(copied, "copy:" + out);
  EXPECT_EQ(ReadFile(copied), "v3");
  EXPECT_EQ(ReadFile(out + "Invoice.pdf"), "v3");
  EXPECT_EQ(ReadFile(out + "Invoice_v1.pdf"), "v0");
  EXPECT_EQ(ReadFile(out + "Invoice_v2.pdf"), "v1");
  EXPECT_EQ(ReadFile(out + "Invoice_v3.pdf"), "v2");
  EXPECT_FALSE(fs::exists(out + "Invoice_v4.pdf"));

  // A name without an extension gets the number at its end.
  WriteFile(out + "README", "old");
  Move(Source("README", "new"), out);
  EXPECT_EQ(ReadFile(out + "README"), "new");
  EXPECT_EQ(ReadFile(out + "README_v1"), "old");
  // Two moves and one copy of the invoice, and one move of README.
  EXPECT_EQ(host.moveLog.size(), 4u);
  EXPECT_TRUE(host.errorLog.empty());
}

// Another user's folder "a.ps" and file "a.ps\..\..\victim\moveme.txt": on
// Linux the "\" are bytes of one name, so the file that moves is the dropped
// one, under its own name, and the victim outside the folder keeps its bytes,
// owner and mode, whichever way the file leaves.
TEST_F(FileMoverTest, BackslashesInADroppedNameNeverReachOutsideTheFolder) {
  struct Way {
    const char* name;
    bool keepOldVersions;
    const char* prefix;
  };
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folder
  for (const Way& way : {Way{"move", false, ""}, Way{"copy", false, "copy:"}, Way{"move, keep old", true, ""},
                         Way{"copy, keep old", true, "copy:"}}) {
    SCOPED_TRACE(way.name);
    fs::remove_all(env().Path("in"));
    fs::remove_all(env().Path("out"));
    fs::remove_all(env().Path("victim"));
    fs::create_directories(env().Path("in"));
    // The other user must be able to create entries in this folder; the victim folder stays with
    // the user running the test.
    tkr::test::ChownTree(env().Path("in"));
    const std::string victim = env().Path("victim/moveme.txt");
    WriteFile(victim, "victim bytes");
    ::chmod(victim.c_str(), 0640);
    // Were the backslashes taken as separators, in/a.ps/../../victim/moveme.txt would lead to
    // exactly the victim file. The a.ps folder is created below so that such a path would really
    // resolve and a wrong reading could not go unnoticed.
    const std::string name = "a.ps\\..\\..\\victim\\moveme.txt";
    const std::string source = env().Path("in/") + name;
    // Each step has its own result, so a failed assertion tells whether the folder, the write or
    // the close went wrong; only 0 means the file is in place.
    ASSERT_EQ(tkr::test::RunAsOtherUser([&] {
                if (::mkdir(env().Path("in/a.ps").c_str(), 0755) != 0) return 1;
                int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0 || ::write(fd, "attacker", 8) != 8) return 2;
                return ::close(fd);
              }),
              0);

    run.m_monitor = way.keepOldVersions ? 1 : 0;
    host.monitorRenameOld = way.keepOldVersions;
    host.moveLog.clear();
    Move(source, way.prefix + env().Path("out/"));

    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(ReadFile(victim), "victim bytes");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadFile(env().Path("out/") + name), "attacker");
    // Only the copying ways have a prefix, so a non-empty one means that the source stays.
    EXPECT_EQ(fs::exists(source), *way.prefix != 0);
    // These would appear if the name were split at its backslashes and its parts taken as folders.
    EXPECT_FALSE(fs::exists(env().Path("out/victim")));
    EXPECT_FALSE(fs::exists(env().Path("out/a.ps")));
    ASSERT_EQ(host.moveLog.size(), 1u);
    EXPECT_EQ(host.moveLog[0].source, source);
  }
  EXPECT_TRUE(host.errorLog.empty());
}

TEST_F(FileMoverTest, BothMovePathsWriteTheirMoveLogLine) {
  struct PathCase {
    const char* name;
    bool keepOldVersions;
  };
  for (const PathCase& c : {PathCase{"overwrite", false}, PathCase{"keep old versions", true}}) {
    SCOPED_TRACE(c.name);
    // Replacing the host also resets the answers set on it, so monitorRenameOld must be set after
    // this line.
    host = {};
    run.m_monitor = 1;
    host.monitorRenameOld = c.keepOldVersions;
    std::string folder = env().Path(std::string(c.keepOldVersions ? "kept" : "over") + "/");
    WriteFile(folder + "a.ps", "old");
    std::string source = Source("a.ps", "new");
    Move(source, folder);
    ASSERT_EQ(host.moveLog.size(), 1u);
    const tkr::test::MoveLogCall& line = host.moveLog[0];
    EXPECT_EQ(line.source, source);
    EXPECT_EQ(line.target, folder + "a.ps");
    EXPECT_EQ(line.third, "");
    EXPECT_EQ(line.fourth, "");
    // The first attempt counts as 1, so this says the move worked without a retry.
    EXPECT_EQ(line.tries, 1);
    EXPECT_EQ(ReadFile(folder + "a.ps"), "new");
    EXPECT_EQ(fs::exists(folder + "a_v1.ps"), c.keepOldVersions);
  }
}

TEST_F(FileMoverTest, MovesFromTmpfsToDisk) {
  if (!DevShmIsTmpfs()) GTEST_SKIP() << "no tmpfs at /dev/shm on this machine";
  std::string source = "/dev/shm/tkr_from_tmpfs_" + std::to_string(getpid()) + ".pdf";
  std::string bytes(3 << 20, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats. Zero bytes and
  // line ends are thus included, and content shifted by anything but a multiple of 256 would
  // differ.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(source, bytes);
  // A copy across file systems gets a new modification time unless it is set afterwards; a date
  // far in the past makes a lost one obvious.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, source.c_str(), old, 0);

  Move(source, env().Path("out/"));
  std::string target = env().Path("out/") + tkr::paths::FileNamePart(source);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(ReadFile(target), bytes);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(host.moveLog.size(), 1u);
  EXPECT_EQ(host.moveLog[0].target, target);
}

TEST_F(FileMoverTest, MergedFileIsDeletedOnlyAfterTheLastCopyAndItsRowGoes) {
  settings.printCopies = 2;
  run.RowCopies = 2;
  std::string merged = Source("TKRMerged_41.pdf", "merged");
  // Copies count from 0, so with two batch copies and two row copies the last one is batch 1, row
  // 1. Here the batch is not at its end, in the next call only the batch is, and in the third both
  // are. Deleting earlier would take the file away from copies still to be printed.
  Move(merged, "tkrdelete/", 3, /*batchCopy=*/0, /*rowCopy=*/-1);
  Move(merged, "tkrdelete/", 3, /*batchCopy=*/1, /*rowCopy=*/0);
  EXPECT_TRUE(fs::exists(merged));
  EXPECT_TRUE(host.removedRows.empty());
  Move(merged, "tkrdelete/", 3, /*batchCopy=*/1, /*rowCopy=*/1);
  EXPECT_FALSE(fs::exists(merged));
  EXPECT_EQ(host.removedRows, std::vector<int>{3});
}

TEST_F(FileMoverTest, FailuresAreReportedAndMissingFilesCountAsDeleted) {
  std::string missing = env().Path("in/gone.pdf");
  // The aim of a deletion is already reached when the file is gone, so nothing is reported; moving
  // the same path is an error.
  Move(missing, "tkrdelete/");
  EXPECT_TRUE(host.errorLog.empty());

  Move(missing, env().Path("out/"));
  ASSERT_EQ(host.errorLog.size(), 1u);
  EXPECT_EQ(host.errorLog[0].secondFile, env().Path("out/") + "gone.pdf");
  // rfind with position 0 tests only the beginning of the text, so whatever follows the quoted
  // name is left open.
  EXPECT_EQ(host.errorLog[0].errorText.rfind("Move Error Cannot move \"" + missing + "\"", 0), 0u)
      << host.errorLog[0].errorText;
  EXPECT_EQ(host.errorLog[0].printer, "rawq");
  EXPECT_TRUE(host.moveLog.empty());
  EXPECT_TRUE(run.MovedToPath.empty());

  // Without the error log the user gets a box; a service run, which shows
  // none, writes its error.log line all the same.
  settings.errorLog = 0;
  Move(missing, env().Path("out/"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Move Error Cannot move", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("File didn't move\n\nFROM: " + missing + "\nto " + env().Path("out/gone.pdf")),
            std::string::npos);
  tkr::g_ServiceMode = 1;
  Move(missing, env().Path("out/"));
  // Reset at once, because TearDown does not touch this flag and later tests would run as a
  // service.
  tkr::g_ServiceMode = 0;
  EXPECT_EQ(boxes.size(), 1u);
  // One line came from the first failed move and one from the service run; the run that showed a
  // box added none.
  ASSERT_EQ(host.errorLog.size(), 2u);
  EXPECT_EQ(host.errorLog[1].errorText.rfind("Move Error Cannot move \"" + missing + "\"", 0), 0u)
      << host.errorLog[1].errorText;
}

// A word-processor document that the word processor still holds cannot be
// moved: here a mount over the file keeps it busy, as only an open file on
// Windows does. The CloseApp add-on is asked to end the word processor; when
// it answers that it did (999, and the file comes free) the move is tried
// again and logged; any other answer, another kind of file or no add-on
// leaves the file where it is, reported once.
TEST_F(FileMoverTest, ADocumentStillHeldIsMovedOnceTheWordProcessorIsEnded) {
  struct Case {
    const char* extension;
    std::optional<int> answer;  // none: no CloseApp add-on
    bool asked, moved;
  };
  // The answer decides only for doc and docx. For a pdf the add-on is not even asked, although it
  // would answer 999.
  const Case cases[] = {
      {"doc", 999, true, true},  {"docx", 999, true, true}, {"doc", 0, true, false},
      {"doc", std::nullopt, true, false}, {"pdf", 999, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " answer " + (c.answer ? std::to_string(*c.answer) : "none"));
    const std::string source = Source("Letter " + std::to_string(++n) + "." + c.extension, "the letter");
    const std::string holder = env().Path("holder" + std::to_string(n));
    WriteFile(holder, "held");
    // A file that is a mount point cannot be renamed or deleted. Mounting needs rights that an
    // ordinary user lacks, hence the skip.
    if (::mount(holder.c_str(), source.c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot hold a file busy here (mount: " << std::strerror(errno) << ")";
    bool held = true;
    auto release = [&] {
      if (held) ::umount2(source.c_str(), MNT_DETACH);
      held = false;
    };
    host = tkr::test::RecordingMoverHost();
    host.endWordProcessor = [&]() -> std::optional<int> {
      if (c.answer == 999) release();
      return c.answer;
    };
    // The fixture's Move does not derive the row's extension from the path, so it is set here for
    // each case.
    run.RowExtension = c.extension;
    Move(source, env().Path("out/"));
    // Must come before the checks: while the mount is in place, reading the source gives "held"
    // and not the letter.
    release();
    const std::string target = env().Path("out/") + tkr::paths::FileNamePart(source);
    // Asked once at the most, however many tries the move takes.
    EXPECT_EQ(host.endWordProcessorCalls, c.asked ? 1 : 0);
    EXPECT_EQ(fs::exists(target), c.moved);
    EXPECT_EQ(fs::exists(source), !c.moved);
    if (c.moved) {
      EXPECT_EQ(ReadFile(target), "the letter");
      ASSERT_EQ(host.moveLog.size(), 1u);
      // The first try fails on the busy file, so a logged success needs at least a second one.
      EXPECT_GT(host.moveLog[0].tries, 1);
      EXPECT_TRUE(host.errorLog.empty());
    } else {
      EXPECT_EQ(ReadFile(source), "the letter");
      EXPECT_TRUE(host.moveLog.empty());
      ASSERT_EQ(host.errorLog.size(), 1u);
      EXPECT_EQ(host.errorLog[0].errorText.rfind("Move Error ", 0), 0u) << host.errorLog[0].errorText;
    }
  }
}

TEST_F(FileMoverTest, OnlyTheProcessThatPrintedTheRowMovesIt) {
  tkr::g_multiThreadingDisable = 0;
  run.RowHandedToWorker = 1;  // a print worker took the row: it moves the file
  std::string source = Source("a.pdf", "x");
  Move(source, env().Path("out/"));
  EXPECT_TRUE(fs::exists(source));
  EXPECT_EQ(host.traces.back(),
            "CheckForFileOnMove returning not right type of exe, must be monitor or main to move.\r\n");
  // The row is still marked as handed to a worker; this flag outweighs the mark.
  run.g_multiThreadingDisableTemporary = 1;  // this row forced into this process
  Move(source, env().Path("out/"));
  EXPECT_FALSE(fs::exists(source));

  // Multi-process mode, a row no worker took (a PDF this process printed
  // through the shell), whatever the monitor worker settings: moved here,
  // with its move.log line.
  run.g_multiThreadingDisableTemporary = 0;
  run.RowHandedToWorker = 0;
  run.g_multiUseMonThreads = 4;
  // The forced move above has already logged its line.
  host.moveLog.clear();
  std::string own = Source("own.pdf", "y");
  Move(own, env().Path("out/"));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(env().Path("out/own.pdf")));
  EXPECT_EQ(host.moveLog.size(), 1u);
}

TEST_F(FileMoverTest, SkipEndsTheTriesAndLeavesTheFile) {
  // Nothing blocks this move, so the file can stay only if the mover asks about a skip before its
  // first try.
  host.skipPressedOnCall = 1;
  std::string source = Source("a.pdf", "x");
  Move(source, env().Path("out/"));
  EXPECT_TRUE(fs::exists(source));
  EXPECT_EQ(run.RowSkipped, 1);
}

TEST(MovePathText, CollapseAndPlaceholdersWithoutAFile) {
  // The number is where collapsing starts: 2 keeps the leading pair of a share name, 0 treats the
  // whole path. Despite the method's name, runs of slashes are collapsed too, and a run of
  // backslashes becomes one slash.
  EXPECT_EQ(tkr::FileMover::CollapseDoubleBackslashes("//srv//share///a\\\\b.pdf", 2), "//srv/share/a/b.pdf");
  EXPECT_EQ(tkr::FileMover::CollapseDoubleBackslashes("/out//a.pdf", 0), "/out/a.pdf");
  EXPECT_EQ(tkr::FileMover::ExpandMoveToPlaceholders("/out/no/brackets/", "/none.pdf"), "/out/no/brackets/");
  // A file that cannot be opened gives empty dates; the title still counts.
  EXPECT_EQ(tkr::FileMover::ExpandMoveToPlaceholders("/o/[CREATED-DD-MM-YYYY]x[FILETITLEFIRST99]/", "/no/Ab.pdf"),
            "/o/xAb.pdf/");
}

}  // namespace

namespace {

// A file on another file system than the user's data folder goes to the
// trash at the top of its own file system, never copied across.
TEST_F(FileMoverTest, RecycledFileOnAnotherFileSystemGoesToThatVolumesTrash) {
  if (!DevShmIsTmpfs()) GTEST_SKIP() << "no tmpfs at /dev/shm on this machine";
  const std::string name = "tkr_recycled_" + std::to_string(getpid()) + ".pdf";
  const std::string source = "/dev/shm/" + name;
  const std::string trash = "/dev/shm/.Trash-" + std::to_string(geteuid());
  // This is the user's real trash folder and not part of the test folder, so the cleanup has to
  // know whether it was there before.
  const bool trashWasThere = fs::exists(trash);
  WriteFile(source, "recycled");
  Move(source, "tkrdelete recycle/");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(ReadFile(trash + "/files/" + name), "recycled");
  std::string info = ReadFile(trash + "/info/" + name + ".trashinfo");
  // In a volume's own trash the path is relative to the top of that volume; the Recycle row above,
  // in the user's data folder, gets the full path.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + name + "\nDeletionDate=", 0), 0u) << info;
  struct stat st {};
  ASSERT_EQ(stat(trash.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove(trash + "/files/" + name);
  fs::remove(trash + "/info/" + name + ".trashinfo");
  if (!trashWasThere) {  // folders only, and only when empty
    std::error_code ec;
    // Removing a folder that still holds something fails, and the error code overload keeps that
    // from throwing.
    fs::remove(trash + "/files", ec);
    fs::remove(trash + "/info", ec);
    fs::remove(trash, ec);
  }
  EXPECT_TRUE(host.errorLog.empty());
}

}  // namespace

namespace {

// A file in a monitored folder counts as complete only when its size stays
// the same over the profile's transfer delay.
TEST_F(FileMoverTest, FileStillBeingWrittenIsNotComplete) {
  tkr::FileMover mover(run, settings, host, host);
  // The result reads the other way round from the method's name: 1 means the file is complete and
  // free, 0 means leave it for now. A file that does not exist gives 0 as well.
  EXPECT_EQ(mover.CheckForSharingViolation(env().Path("in/none.pdf"), 0), 0);
  EXPECT_EQ(host.traces.back(), "CheckForSharingViolation no file exists\r\n");

  std::string file = Source("a.pdf", "part");
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 1);

  host.transferDelay = 1;
  std::thread writer([&] {
    // The write falls well inside the delay of one second, so the size is 4 bytes at the first
    // look and 13 at the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WriteFile(file, "part and more");
  });
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 0);
  writer.join();
  EXPECT_EQ(host.traces.back(), "File is still been written to: " + file + "\r\n");

  tkr::g_bStop = true;
  // Nobody writes to the file any more, so only the stop flag can give 0 here.
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 0);
  tkr::g_bStop = false;

  // A writer that still holds the file open, even one that writes nothing
  // during the delay; the switched-off sharing test does not ask.
  host.transferDelay = 0;
  // The size does not change and the delay is 0, so only the open handle can give the file away.
  int held = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 0);
  EXPECT_EQ(host.traces.back(), "Sharing Violation: " + file + "\r\n");
  settings.noShareViolationCheck = 1;
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 1);
  settings.noShareViolationCheck = 0;
  ::close(held);
  // With the handle closed and the test switched on again, the same file passes, so the handle was
  // the only obstacle.
  EXPECT_EQ(mover.CheckForSharingViolation(file, 0), 1);
}

}  // namespace
