/*
 * Builds small folder trees on disk, runs a folder scan over them and checks what comes back: the
 * returned file count, the rows handed to a recording host, and the lines, sources and files
 * touched on the way. A fixture holds the profile table, the host and the folder; tests first set
 * profile fields and create files, then scan, then read the host. Profile and host outlive a
 * single scan, so whatever one scan leaves in them is still there for the next. A table covers the
 * filters that need only files and fields, while separate tests cover timing, links, rights and
 * external state. The last tests call two free helper functions directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/mode_flags.h"
#include "monitor/scan/folder_scan.h"
#include "tests/monitor_scan/recording_scan_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;
using tkr::monitor::FolderScan;
using tkr::monitor::kNoFileLimit;
using tkr::monitor::ProfileKey;
using tkr::test::WriteFile;

using Fields = std::vector<std::pair<ProfileKey, std::string>>;

// Rows pile up in the host over repeated scans, so a test that scans twice must clear them or
// reckon with the earlier ones.
class FolderScanTest : public tkr::test::IsolatedTest {
 protected:
  void SetUp() override {
    // The stop flag is global to the process; resetting it keeps a value left by an earlier test
    // from ending the scan.
    tkr::g_bStop = false;
    profiles.Alloc();
    folder = env().Path("in");
    fs::create_directories(folder);
    // One copy gives one row per accepted file, which is what lets the expected lists name each
    // file once.
    Set({{ProfileKey::MONITORPATH, folder}, {ProfileKey::REPEATCOPIES, "1"}});
  }
  // Writes into profile 0, the one the scans here are told to use. Keys not named keep their
  // value, so a second call adds to the first or overrides it.
  void Set(const Fields& fields) {
    for (const auto& [key, value] : fields) profiles.Set(0, key, value);
  }
  // The content is nothing but 'x', so a test that filters on content writes its files with
  // WriteFile instead. The path may name sub folders that do not exist yet.
  void File(const std::string& rel, size_t bytes = 1) { WriteFile(folder + "/" + rel, std::string(bytes, 'x')); }
  // Makes a new FolderScan for each call, so nothing the object itself remembers passes from one
  // call to the next. A test that depends on such memory builds its own object.
  int Scan(int limit = kNoFileLimit, bool addRows = true, bool firstFile = true) {
    FolderScan scan(profiles, host);
    // The 0 after the folder is the count to start from: the scan adds its files to it and returns
    // the sum.
    return scan.DoScanMonitorDirectory(0, firstFile, limit, folder, 0, addRows, false);
  }
  // The rows' paths, relative to the monitored folder (directive rows as given).
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    // The slash belongs to the compared prefix, so a sibling folder whose name merely begins like
    // the monitored one is not shortened.
    for (const auto& r : host.rows)
      out.push_back(r.path.starts_with(folder + "/") ? r.path.substr(folder.size() + 1) : r.path);
    return out;
  }
  // Compares whole lines; a recorded line with more text before or after does not match.
  bool Sent(const std::string& line) const {
    return std::find(host.network.begin(), host.network.end(), line) != host.network.end();
  }

  tkr::monitor::MonitorProfiles profiles;
  tkr::test::RecordingScanHost host;
  std::string folder;
};

// ---------------------------------------------------------------------------
// The filters and rules of the scan, one folder each: which files become
// rows, in which order, and what the scan returns.

struct ScanCase {
  // Cases are filled by position, so the order of these members matters: a row ending in "4, 4"
  // means count 4, then limit 4.
  const char* name;
  std::vector<std::pair<std::string, size_t>> files;  // relative path, size in bytes
  Fields fields;
  std::vector<std::string> rows;  // expected, in order
  // Counts files, not rows: a settings directive adds a row but leaves the count alone, so two
  // files with two directives give four rows and count 2.
  int count;
  int limit = kNoFileLimit;
  bool addRows = true;
  std::vector<std::pair<std::string, std::string>> texts = {};  // files with these bytes
};

// The size cases sit on the boundary: 10 * 1024 bytes is exactly 10 KB, refused by "10" and taken
// by "-10", while 11 KB goes the other way. In the limit case a1 and a2 leave room for two of the
// three files in s, so s/b3 is dropped. Files and folders share one name order, which is why s/b
// comes before t.
const std::vector<ScanCase>& Cases() {
  static const std::vector<ScanCase> cases = {
      {"type filter and Thumbs.db", {{"b.txt", 1}, {"a.pdf", 1}, {"Thumbs.db", 1}},
       {{ProfileKey::MONFILETYPE, ".pdf"}}, {"a.pdf"}, 1},
      {"a type is the name's ending, not a part of the path",
       {{"invoice.ps.bat", 1}, {"invoice.ps", 1}, {"a.ps/moveme.txt", 1}, {"ps/x.psd", 1}},
       {{ProfileKey::MONFILETYPE, ".ps"}, {ProfileKey::INCLUDESUBDIRS, "1"}}, {"invoice.ps"}, 1},
      {"name order, letters without case", {{"c.pdf", 1}, {"B.pdf", 1}, {"a.pdf", 1}}, {}, {"a.pdf", "B.pdf", "c.pdf"}, 3},
      {"a pattern type never takes a .TRG file", {{"a.pdf", 1}, {"a.pdf.TRG", 1}},
       {{ProfileKey::MONFILETYPE, "*"}}, {"a.pdf"}, 1},
      {"an empty type lets a .TRG file through", {{"a.pdf", 1}, {"a.pdf.TRG", 1}}, {}, {"a.pdf", "a.pdf.TRG"}, 2},
      {"word owner file ignored, its document passed over", {{"report.docx", 1}, {"~$port.docx", 1}}, {}, {}, 0},
      {"LibreOffice lock file holds its document", {{"memo.doc", 1}, {".~lock.memo.doc#", 1}}, {}, {}, 0},
      {"a word document without owner file", {{"report.docx", 1}}, {}, {"report.docx"}, 1},
      {"hidden files and folders", {{".hidden.pdf", 1}, {".sub/x.pdf", 1}, {"v.pdf", 1}},
       {{ProfileKey::INCLUDESUBDIRS, "1"}}, {"v.pdf"}, 1},
      {"PROCESSKB 10 takes only files above 10 KB", {{"k10.pdf", 10 * 1024}, {"k11.pdf", 11 * 1024}},
       {{ProfileKey::PROCESSKB, "10"}}, {"k11.pdf"}, 1},
      {"PROCESSKB -10 takes only files up to 10 KB", {{"k10.pdf", 10 * 1024}, {"k11.pdf", 11 * 1024}},
       {{ProfileKey::PROCESSKB, "-10"}}, {"k10.pdf"}, 1},
      {"PROCESSKB 0 refuses only empty files", {{"empty.pdf", 0}, {"one.pdf", 1}}, {{ProfileKey::PROCESSKB, "0"}},
       {"one.pdf"}, 1},
      {"sub folders count toward the file limit", {{"a1", 1}, {"a2", 1}, {"s/b1", 1}, {"s/b2", 1}, {"s/b3", 1}},
       {{ProfileKey::INCLUDESUBDIRS, "1"}}, {"a1", "a2", "s/b1", "s/b2"}, 4, 4},
      {"sub folders only when asked", {{"a1", 1}, {"s/b1", 1}}, {}, {"a1"}, 1},
      {"merged batch takes the first sub folder met", {{"s1/a", 1}, {"s1/b", 1}, {"s2/c", 1}},
       {{ProfileKey::INCLUDESUBDIRS, "1"}, {ProfileKey::MONQUIREBIND, "2"}}, {"s1/a", "s1/b"}, 2},
      {"printer settings directive before the first file of each level",
       {{"s/b", 1}, {"t", 1}},
       {{ProfileKey::INCLUDESUBDIRS, "1"}, {ProfileKey::PRSFILENAME, "/cfg/office.prs"}},
       {"/cfg/office.prs", "s/b", "/cfg/office.prs", "t"}, 2},
      {"a one-character PRSFILENAME adds no directive", {{"a", 1}}, {{ProfileKey::PRSFILENAME, "x"}}, {"a"}, 1},
      {"counting only adds no rows", {{"a", 1}, {"b", 1}}, {{ProfileKey::PRSFILENAME, "/cfg/office.prs"}}, {}, 2,
       kNoFileLimit, false},
      {"content texts", {}, {{ProfileKey::MONFILECONTENT, "INVOICE"}}, {"yes.txt"}, 1, kNoFileLimit, true,
       {{"yes.txt", "page 1 INVOICE 42"}, {"no.txt", "page 1 invoice 42"}}},
  };
  return cases;
}

TEST_F(FolderScanTest, FixtureTable) {
  // The cases share one fixture, so the folder, the profile and the rows are started over each
  // time. The checks are EXPECTs, so a failing case does not keep the later ones from running.
  for (const ScanCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Drops the filters of the case before; the path and copy count go with them and are set again
    // below.
    profiles.Alloc();
    host.rows.clear();
    Set({{ProfileKey::MONITORPATH, folder}, {ProfileKey::REPEATCOPIES, "1"}});
    Set(c.fields);
    for (const auto& [rel, size] : c.files) File(rel, size);
    for (const auto& [rel, bytes] : c.texts) WriteFile(folder + "/" + rel, bytes);
    EXPECT_EQ(Scan(c.limit, c.addRows), c.count);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(FolderScanTest, IgnoredFilesAndChecksAreReportedOnTheNetworkLog) {
  File("Thumbs.db");
  File("a.pdf");
  File("done.pdf");
  // The print log holds full paths, while the reported line names only the file.
  host.printLog.insert(folder + "/done.pdf");
  EXPECT_EQ(Scan(), 1);
  EXPECT_TRUE(Sent("*** Ignoring this type of file."));
  EXPECT_TRUE(Sent("Found file: a.pdf"));
  EXPECT_TRUE(Sent("Check For Sharing Violation check OK"));
  EXPECT_TRUE(Sent("File: done.pdf matched print log!, so won't print as it has printed before!"));
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.pdf"});
}

// Every column of a file row carries its profile field; only the last copy
// moves the file, and the count grows once per file.
TEST_F(FolderScanTest, RowColumnsAndRepeatCopies) {
  // One move-to folder ends in a slash and the other does not; both must come out joined to the
  // folder name by a single slash.
  Set({{ProfileKey::MONITORPATH, folder},
       {ProfileKey::MONMOVETODIR, "/out/done"},
       {ProfileKey::MONMOVETODIRERROR, "/out/bad/"},
       {ProfileKey::MONKEEPFOLDERSTRUCTURE, "1"},
       {ProfileKey::ADDONSETTINGS, "addon"},
       {ProfileKey::PROCESSINGSETTINGS, "proc"},
       {ProfileKey::MONBALANCEDPRINTERS, "bal"},
       {ProfileKey::PRIORITY, "7"},
       {ProfileKey::MONPRINTERDIRECT, "direct"},
       {ProfileKey::MONNOSEPARATOR, "extra"},
       {ProfileKey::MONFILENAMEPROFILING, "prof"},
       {ProfileKey::MONITORZIPOPTIONS, "zip"},
       {ProfileKey::MONITORCOLORBWOPTIONS, "color"},
       {ProfileKey::PRINTER, "Office"},
       {ProfileKey::MONPRINTSEPPERFILE, "sep"},
       {ProfileKey::PDFPRINTSETTINGS, "pdf"},
       {ProfileKey::MONITOREXTRAOPTIONSREPLICATIONFILEMON, "/cfg/r.repl"},
       {ProfileKey::REPEATCOPIES, "3"}});
  File("a.pdf");
  EXPECT_EQ(Scan(), 1);
  // Stops here on a wrong number, since the loop below indexes three rows.
  ASSERT_EQ(host.rows.size(), 3u);
  const std::string tail = fs::path(folder).filename().string();
  for (size_t i = 0; i < 3; ++i) {
    const auto& r = host.rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.path, folder + "/a.pdf");
    EXPECT_EQ(r.selected, 1);
    const auto& c = r.columns;
    // With the kept structure the monitored folder's own name is appended: "/out/done" and "in"
    // give "/out/done/in". Copies 0 and 1 carry no target, because moving the file then would take
    // it from the copies still to come.
    EXPECT_EQ(c.moveTo, i == 2 ? "/out/done/" + tail : "");
    EXPECT_EQ(c.moveToOnError, i == 2 ? "/out/bad/" + tail : "");
    const std::vector<std::pair<std::string, std::string>> columns = {
        {c.fromDirectory, folder}, {c.addonParameters, "addon"}, {c.processingParameters, "proc"},
        {c.balancedPrinters, "bal"}, {c.priority, "7"}, {c.printDirect, "direct"}, {c.extraOptions, "extra"},
        {c.profiling, "prof"}, {c.zipOptions, "zip"}, {c.colorOptions, "color"}, {c.printerUsed, "Office"},
        {c.separatorOptions, "sep"}, {c.pdfPrintOptions, "pdf"}};
    for (const auto& [got, want] : columns) EXPECT_EQ(got, want);
  }
  // The replication file is cleared at the start of the folder and set for the accepted file.
  EXPECT_EQ(host.replication, (std::vector<std::string>{"", "/cfg/r.repl"}));
}

// A count of 0 still yields one row, and as that copy is also the last it carries the move-to
// folder. The corrected value is written back to the profile, not just used for this scan.
TEST_F(FolderScanTest, RepeatCopiesBelowOneBecomesOneInTheProfile) {
  Set({{ProfileKey::REPEATCOPIES, "0"}, {ProfileKey::MONMOVETODIR, "/out"}});
  File("a.pdf");
  EXPECT_EQ(Scan(), 1);
  ASSERT_EQ(host.rows.size(), 1u);
  EXPECT_EQ(host.rows[0].columns.moveTo, "/out");
  EXPECT_EQ(profiles.Get(0, ProfileKey::REPEATCOPIES), "1");
}

// Appending the folder name to an empty target would turn "no move" into a move to "/in".
TEST_F(FolderScanTest, KeepFolderStructureLeavesAnEmptyMoveToEmpty) {
  Set({{ProfileKey::MONKEEPFOLDERSTRUCTURE, "1"}, {ProfileKey::MONMOVETODIR, ""}});
  File("a.pdf");
  EXPECT_EQ(Scan(), 1);
  ASSERT_EQ(host.rows.size(), 1u);
  EXPECT_EQ(host.rows[0].columns.moveTo, "");
}

// A per-file trigger releases its file and is used up only when the file is
// taken: a file refused by a later test keeps its trigger.
TEST_F(FolderScanTest, PerFileTriggerIsConsumedOnlyByAnAcceptedFile) {
  host.perFileTriggers = true;
  Set({{ProfileKey::MONFILECONTENT, "OK"}, {ProfileKey::MONTRIGGERPARAMS, "0|print |0|0|copy |0|1"}});
  WriteFile(folder + "/waiting.pdf", "OK");
  WriteFile(folder + "/ready.pdf", "OK");
  File("ready.pdf.TRG");
  WriteFile(folder + "/refused.pdf", "no");
  File("refused.pdf.TRG");
  // Both calls use the same object. The first removes ready.pdf.TRG, so the second finds no
  // trigger on disk and must rely on what was remembered.
  FolderScan scan(profiles, host);
  EXPECT_EQ(scan.DoScanMonitorDirectory(0, true, kNoFileLimit, folder, 0, true, false), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"ready.pdf"});
  EXPECT_FALSE(fs::exists(folder + "/ready.pdf.TRG"));
  EXPECT_TRUE(fs::exists(folder + "/refused.pdf.TRG"));
  // The pass's count-only second scan still counts the file whose trigger it used.
  EXPECT_EQ(scan.DoScanMonitorDirectory(0, true, kNoFileLimit, folder, 0, false, false), 1);
}

// A file replaced by another of the same size during its transfer delay is
// taken as the file now there: the print step opens that one, not a file the
// scan no longer sees.
TEST_F(FolderScanTest, FileRenamedIntoPlaceDuringTheDelayIsTheOneListed) {
  // Old and new file are both 700 bytes, so comparing sizes before and after the delay cannot
  // reveal the swap.
  File("a.pdf", 700);
  const std::string path = folder + "/a.pdf";
  const std::string fresh = env().Path("fresh.pdf");
  WriteFile(fresh, std::string(700, 'y'));
  struct stat now {};
  // A rename keeps the inode number, so the one read here identifies the new file after it has
  // moved to the old path.
  ASSERT_EQ(::stat(fresh.c_str(), &now), 0);
  // The delay is one second and the swap comes after 300 ms, which places it inside the wait.
  host.transferDelay = 1;
  std::thread swap([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::rename(fresh, path);
  });
  const int count = Scan();
  // Joined before any ASSERT can return, since destroying a thread that is still joinable ends the
  // process.
  swap.join();
  ASSERT_EQ(count, 1);
  ASSERT_EQ(Rows(), std::vector<std::string>{"a.pdf"});
  std::string why;
  struct stat opened {};
  int fd = tkr::OpenDocumentFile(path, &opened, &why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(opened.st_ino, now.st_ino);
  tkr::ForgetScannedFile(path);
}

TEST_F(FolderScanTest, SourcesRunBeforeTheTopFolderOnly) {
  Set({{ProfileKey::INCLUDESUBDIRS, "1"},
       {ProfileKey::MONITORPOP3ACTIVATE, "1"},
       {ProfileKey::MONITORPOP3SERVER, "pop"},
       {ProfileKey::MONITORPOP3LOGIN, "me"},
       {ProfileKey::MONITORPOP3PASSWORD, "pw"},
       {ProfileKey::MONITORFTPACTIVATE, "1"},
       {ProfileKey::MONITORFTPIP, "ftp"}});
  // A file in a sub folder makes the scan descend; a source run again for s would show as a
  // repeated entry.
  File("s/a");
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(host.sources, (std::vector<std::string>{"pop3 0", "ftp 0"}));

  // A mailbox without a password is not asked.
  host.sources.clear();
  // FTP has no password set here either, yet it is still expected to run.
  Set({{ProfileKey::MONITORPOP3PASSWORD, ""}});
  Scan();
  EXPECT_EQ(host.sources, std::vector<std::string>{"ftp 0"});
}

TEST_F(FolderScanTest, StopAndMonitoringOffEndTheListing) {
  for (const char* n : {"a", "b", "c"}) File(n);
  host.stop = true;
  EXPECT_EQ(Scan(), 0);
  EXPECT_TRUE(host.rows.empty());

  host.stop = false;
  // Switched off while the first file is handled: the listing ends after it.
  host.onPump = [this] {
    // Waits for the first row, so that switching off cannot end the listing before "a" is in it.
    if (!host.rows.empty()) host.monitoring = false;
  };
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"a"});
}

// Entries that are not plain files are passed over without being opened and
// without hanging; a link is followed only to a plain file inside the folder.
TEST_F(FolderScanTest, SpecialEntriesArePassedOver) {
  Set({{ProfileKey::INCLUDESUBDIRS, "1"}});
  File("real.pdf");
  fs::create_directories(folder + "/sub");
  WriteFile(env().Path("outside/secret.pdf"), "x");
  // Opening a FIFO for reading blocks until a writer appears, so a scan that opened it would hang
  // the test.
  ASSERT_EQ(::mkfifo((folder + "/fifo.pdf").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = folder + "/sock.pdf";
  // Strictly less leaves room for the terminating zero that strcpy writes into the fixed array.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink(folder + "/missing.pdf", folder + "/dangling.pdf");
  fs::create_symlink(folder + "/loop2.pdf", folder + "/loop1.pdf");
  fs::create_symlink(folder + "/loop1.pdf", folder + "/loop2.pdf");
  fs::create_symlink(env().Path("outside/secret.pdf"), folder + "/out.pdf");
  // A relative target is resolved from the link's own folder, so this climbs from in/sub to the
  // folder beside "in".
  fs::create_symlink("../../outside/secret.pdf", folder + "/sub/rel-out.pdf");
  fs::create_symlink(env().Path("outside"), folder + "/outdir");
  fs::create_symlink("..", folder + "/sub/up");  // a folder loop
  fs::create_symlink("../real.pdf", folder + "/sub/inside.pdf");

  // The accepted link counts as a file of its own under its own path, although it leads to the
  // same real.pdf.
  EXPECT_EQ(Scan(), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"real.pdf", "sub/inside.pdf"}));
  EXPECT_TRUE(host.Traced("Not a plain file, passed over: " + folder + "/fifo.pdf"));
  EXPECT_TRUE(host.Traced("Not a plain file, passed over: " + folder + "/sock.pdf"));
  EXPECT_TRUE(host.Traced("leads nowhere or in a loop: " + folder + "/dangling.pdf"));
  EXPECT_TRUE(host.Traced("leads nowhere or in a loop: " + folder + "/loop1.pdf"));
  EXPECT_TRUE(host.Traced("leads out of the monitored folder: " + folder + "/out.pdf"));
  EXPECT_TRUE(host.Traced("leads out of the monitored folder: " + folder + "/sub/rel-out.pdf"));
  // This link also leads out of the folder, but being a folder is what gets reported.
  EXPECT_TRUE(host.Traced("does not lead to a plain file: " + folder + "/outdir"));
  EXPECT_TRUE(host.Traced("does not lead to a plain file: " + folder + "/sub/up"));
  ::close(sock);
}

// What a download or unpack cut off by a kill left in the folder (its hidden
// name holds the pid of a process that has ended) goes at the next scan;
// the same name of a process that still runs, and every other hidden file,
// stay.
TEST_F(FolderScanTest, WhatAKilledUnpackLeftGoesAtTheNextScan) {
  Set({{ProfileKey::INCLUDESUBDIRS, "1"}});
  pid_t ended = ::fork();
  // _exit skips the exit handlers and buffered output the child inherited from the test program.
  if (ended == 0) ::_exit(0);
  // The wait that follows reaps the child; until then its pid would still exist as a zombie and
  // the file would not count as left behind.
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string left = ".tkr-unpack-" + std::to_string(ended) + "-7";
  // The parent of the test process serves as a pid that is still running.
  const std::string running = ".tkr-unpack-" + std::to_string(::getppid()) + "-0";
  File("real.pdf");
  File(left);
  File("sub/" + left);
  File(running);
  // Has the prefix but no number where the pid belongs, so it must stay.
  File(".tkr-unpack-x-1");
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"real.pdf"}));
  EXPECT_FALSE(fs::exists(folder + "/" + left));
  EXPECT_FALSE(fs::exists(folder + "/sub/" + left));
  EXPECT_TRUE(fs::exists(folder + "/" + running));
  EXPECT_TRUE(fs::exists(folder + "/.tkr-unpack-x-1"));
}

// A folder the scan may not read ends that folder's listing only; the run
// is as another user, since root reads every folder.
TEST_F(FolderScanTest, UnreadableFoldersArePassedOver) {
  Set({{ProfileKey::INCLUDESUBDIRS, "1"}});
  File("a.pdf");
  File("locked/b.pdf");
  File("open/c.pdf");
  tkr::test::ChownTree(env().Root());
  // Done last, once b.pdf has been written and the tree has changed owner.
  ASSERT_EQ(::chmod((folder + "/locked").c_str(), 0), 0);
  int status = tkr::test::RunAsOtherUser([&] {
    // Expected 2: a.pdf and open/c.pdf, with locked passed over.
    int top = Scan();
    FolderScan scan(profiles, host);
    ::chmod(folder.c_str(), 0);
    // Starts from 5 with the top folder itself unreadable; getting 5 back shows that the failure
    // neither adds to nor resets the count.
    int none = scan.DoScanMonitorDirectory(0, true, kNoFileLimit, folder, 5, true, false);
    // Packs both results into the single number handed back: 2 * 10 + 1 = 21.
    return top * 10 + (none == 5 ? 1 : 0);
  });
  EXPECT_EQ(status, 21);
}

// Whole kilobytes rounded down, but never below 1 for a file with content: 1023 bytes gives 1, not
// 0, and 2047 still gives 1. A missing file and a FIFO give 0, the same as an empty file.
TEST(FolderScanHelpers, FileSizeInKb) {
  tkr::test::IsolatedEnv env;
  const std::vector<std::pair<size_t, int>> cases = {{0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {2047, 1}, {2048, 2}};
  for (const auto& [bytes, kb] : cases) {
    WriteFile(env.Path("f"), std::string(bytes, 'x'));
    EXPECT_EQ(tkr::monitor::GetFileSizeLong(env.Path("f")), kb) << bytes;
  }
  EXPECT_EQ(tkr::monitor::GetFileSizeLong(env.Path("missing")), 0);
  ASSERT_EQ(::mkfifo(env.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(tkr::monitor::GetFileSizeLong(env.Path("fifo")), 0);
}

// The owner file's name is the document's with its first two letters replaced by "~$", so
// report.doc looks for ~$port.doc and other.doc for ~$her.doc. A bare name and a name directly
// under the root both give false.
TEST(FolderScanHelpers, WordOwnerFile) {
  tkr::test::IsolatedEnv env;
  WriteFile(env.Path("d/~$port.doc"), "o");
  EXPECT_TRUE(tkr::monitor::IsWordOwnerFile(env.Path("d/report.doc")));
  EXPECT_FALSE(tkr::monitor::IsWordOwnerFile(env.Path("d/other.doc")));
  EXPECT_FALSE(tkr::monitor::IsWordOwnerFile("report.doc"));
  EXPECT_FALSE(tkr::monitor::IsWordOwnerFile("/report.doc"));
}

}  // namespace
