// RAR archives through the UnRAR layer, and RarArchiveLister's texts. The
// archives are written here byte by byte (stored entries, correct CRCs).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/archive/rar_archive_lister.h"
#include "platform/rar/unrar.h"
#include "tests/documents_archive/rar_fixtures.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using namespace tkr::test;
using tkr::test::rar::Entry;

namespace {

// The order of this list matters to the tests. The damage test expects the folder "docs" to be
// read before the header of docs/a.txt breaks, and it finds that entry by searching the archive
// for "hello rar", so no earlier name or data may contain those words. b.pdf holds 70022 bytes (a
// 22-byte start and 70000 letters), more than a 16-bit size could count.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"docs", "", true},
      {"docs/a.txt", "hello rar\r\n"},
      {"b.pdf", "%PDF-1.4 stored entry " + std::string(70000, 'p')},
      {"empty.txt", ""},
      {"Ünïcødé.txt", "utf-8 name"},
  };
  // A function-local static, so the references the tests take into it stay valid and every call
  // sees the same entries.
  return entries;
}

// One signature for both fixture writers, so a test can loop over the formats. The tests also
// compare `make` with &Make4 or &Make5 to tell the formats apart, so the pointers must stay those
// of the two functions below.
struct Format {
  const char* label;
  std::string (*make)(const std::vector<Entry>&, unsigned, const std::string&);
};
// The RAR 4 main header has two bytes for its flags, so bits above 0xFFFF are dropped here.
std::string Make4(const std::vector<Entry>& e, unsigned flags, const std::string& c) {
  return rar::MakeRar4(e, static_cast<uint16_t>(flags), c);
}
std::string Make5(const std::vector<Entry>& e, unsigned flags, const std::string& c) {
  return rar::MakeRar5(e, flags, c);
}
// FlagsAndCommentAreReported picks its formats by index, 0 for RAR 4 and 1 for RAR 5, so this
// order has to stay.
const std::vector<Format> kFormats = {{"RAR4", &Make4}, {"RAR5", &Make5}};

// What the list's RAR extraction does: open, read a header, process it, until
// the headers end or a step fails. Returns the first failure (0 when none).
struct RarRun {
  // Set even when the open fails. `failure` then stays 0, so a test has to look at openResult
  // before it trusts a zero there.
  int openResult = 0;
  unsigned flags = 0;
  std::string comment;
  // A name is added before its entry is processed. An entry that fails in step 2 is therefore in
  // the list, while one whose header cannot be read is not.
  std::vector<std::string> names;
  int failure = 0;
  int failedStep = 0;  // 1 header, 2 process
};
// Walks the whole archive with one operation and gathers what happened instead of asserting it, so
// the same walk serves good and damaged archives. A `limit` of 0 sets no unpack limit.
RarRun Extract(const std::string& archive, const std::string& dest, int operation = RAR_EXTRACT,
            uint64_t limit = 0) {
  RarRun run;
  std::vector<char> comment(16384);
  RAROpenArchiveDataEx open;
  open.ArcName = archive.c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  open.CmtBuf = comment.data();
  open.CmtBufSize = static_cast<unsigned>(comment.size());
  RarHandle h = RAROpenArchiveEx(&open);
  run.openResult = static_cast<int>(open.OpenResult);
  // Without a handle there is nothing to read or close, and the caller finds the reason in
  // openResult.
  if (!h) return run;
  run.flags = open.Flags;
  // State 1 is a comment read whole. CmtSize counts the closing zero byte, which must not get into
  // the string: for the 27 characters of "Printed by the batch\nline 2" it is 28.
  if (open.CmtState == 1) run.comment.assign(comment.data(), open.CmtSize - 1);
  if (limit) RARSetUnpackLimit(h, limit);
  RARHeaderData header;
  header.CmtBuf = nullptr;
  header.CmtBufSize = 0;
  int rc;
  // After the loop `rc` is either the header result that ended it or the process result that broke
  // out of it. The check below depends on that.
  while ((rc = RARReadHeader(h, &header)) == ERAR_SUCCESS) {
    run.names.push_back(header.FileName);
    rc = RARProcessFile(h, operation, dest.c_str(), nullptr);
    if (rc != ERAR_SUCCESS) {
      // Stop at the first failure. A test that wants to go on to the next entry makes the calls
      // itself, as the one with the encrypted entry does.
      run.failure = rc;
      run.failedStep = 2;
      break;
    }
  }
  // ERAR_END_ARCHIVE is the ordinary end. The test of run.failure comes first because after a
  // process failure `rc` still holds that code and would be recorded again as a header failure.
  if (!run.failure && rc != ERAR_END_ARCHIVE) {
    run.failure = rc;
    run.failedStep = 1;
  }
  // Closing has to succeed after a failed step too, so this is checked for damaged archives as
  // well.
  EXPECT_EQ(RARCloseArchive(h), ERAR_SUCCESS);
  return run;
}

class RarArchive : public IsolatedTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = env().Path(name);
    WriteFile(path, bytes);
    return path;
  }
  // Does not mind a folder that is already there, so both rounds of a format loop can ask for the
  // same one.
  std::string Dir(const std::string& rel) {
    std::string d = env().Path(rel);
    fs::create_directories(d);
    return d;
  }
};

// The two formats store the same clock reading in different ways, so the expected time on disk
// differs with the time zone of the machine unless that is UTC.
int64_t ExpectedMtime(const Format& f) {
  if (f.make == &Make5) return rar::kUnixTime;  // RAR 5 keeps Unix time
  std::tm t{};                                  // RAR 4 keeps local DOS time
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 16;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  // Lets the C library decide whether daylight saving time applies on that date, as a DOS time
  // does not record it.
  t.tm_isdst = -1;
  return mktime(&t);
}

TEST_F(RarArchive, StoredEntriesListAndExtract) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.label);
    std::string archive = Write(std::string(f.label) + ".rar", f.make(Entries(), 0, ""));
    std::string out = Dir(std::string("out-") + f.label);
    RarRun run = Extract(archive, out);
    ASSERT_EQ(run.openResult, ERAR_SUCCESS);
    EXPECT_EQ(run.failure, 0) << "step " << run.failedStep;
    // Folders count as entries too and the names must come in archive order, so the list is
    // compared whole.
    std::vector<std::string> expected;
    for (const Entry& e : Entries()) expected.push_back(e.name);
    EXPECT_EQ(run.names, expected);
    EXPECT_TRUE(fs::is_directory(out + "/docs"));
    for (const Entry& e : Entries()) {
      // The folder has no bytes to compare, it was checked above.
      if (!e.folder) {
        EXPECT_EQ(ReadFile(out + "/" + e.name), e.data) << e.name;
      }
    }
    struct stat st {};
    ASSERT_EQ(stat((out + "/b.pdf").c_str(), &st), 0);
    // The stored mode is 0644, so no execute, set-user-ID, set-group-ID or sticky bit may turn up
    // on the file.
    EXPECT_EQ(st.st_mode & 07111, 0u);
    EXPECT_EQ(st.st_mtime, ExpectedMtime(f));
    // The five entries give five paths, "docs" and "docs/a.txt" among them. A leftover working
    // file would be a sixth.
    EXPECT_TRUE(TreeBelow(out).size() == Entries().size());  // no temporary files left

    // Extracting again replaces the files in place.
    WriteFile(out + "/docs/a.txt", "changed");
    // The destination is now full of files with the same names, which must not count as a failure.
    EXPECT_EQ(Extract(archive, out).failure, 0);
    EXPECT_EQ(ReadFile(out + "/docs/a.txt"), "hello rar\r\n");
  }
}

TEST_F(RarArchive, HeadersCarryTheRecordedFields) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.label);
    std::string archive = Write("h.rar", f.make(Entries(), 0, ""));
    RAROpenArchiveDataEx open;
    open.ArcName = archive.c_str();
    open.OpenMode = RAR_OM_LIST;
    RarHandle h = RAROpenArchiveEx(&open);
    ASSERT_NE(h, nullptr);
    RARHeaderDataEx hd;
    hd.CmtBuf = nullptr;
    hd.CmtBufSize = 0;
    size_t i = 0;
    int rc;
    while ((rc = RARReadHeaderEx(h, &hd)) == ERAR_SUCCESS) {
      // at() throws if the reader reports more headers than were written, and the count after the
      // loop catches too few.
      const Entry& e = Entries().at(i++);
      EXPECT_STREQ(hd.FileName, e.name.c_str());
      EXPECT_STREQ(hd.ArcName, archive.c_str());
      EXPECT_EQ(hd.UnpSize, e.data.size());
      EXPECT_EQ(hd.UnpSizeHigh, 0u);
      EXPECT_EQ(hd.HostOS, 3u);
      // The RAR 5 fixture writes 0 for its compression field and the RAR 4 fixture 0x30, yet both
      // must be reported as 0x30 for stored data.
      EXPECT_EQ(hd.Method, 0x30u);
      EXPECT_EQ(hd.Flags & RHDF_DIRECTORY, e.folder ? RHDF_DIRECTORY : 0u);
      // The fixtures record no data CRC for a folder: RAR 4 gets a zero there and RAR 5 leaves the
      // field out.
      if (!e.folder) {
        EXPECT_EQ(hd.FileCRC, rar::Crc(e.data));
      }
      // Headers only: the data is passed over without a process call.
    }
    EXPECT_EQ(rc, ERAR_END_ARCHIVE);
    EXPECT_EQ(i, Entries().size());
    EXPECT_EQ(RARCloseArchive(h), ERAR_SUCCESS);

    // Testing hands every byte to the callback and writes nothing.
    open.OpenMode = RAR_OM_EXTRACT;
    // The archive is opened anew because the list pass has used up the first handle. `open` is
    // used again with only its mode changed.
    h = RAROpenArchiveEx(&open);
    ASSERT_NE(h, nullptr);
    size_t seen = 0;
    // The lambda captures nothing, since it has to convert to a plain function pointer. The
    // counter's address therefore travels as the user value and is cast back inside. Returning 1
    // lets the work go on.
    RARSetCallback(h, [](unsigned msg, intptr_t user, intptr_t, intptr_t size) {
      if (msg == UCM_PROCESSDATA) *reinterpret_cast<size_t*>(user) += static_cast<size_t>(size);
      return 1;
    }, reinterpret_cast<intptr_t>(&seen));
    std::string here = Dir("test-only");
    while (RARReadHeaderEx(h, &hd) == ERAR_SUCCESS) EXPECT_EQ(RARProcessFile(h, RAR_TEST, here.c_str(), nullptr), 0);
    RARCloseArchive(h);
    size_t total = 0;
    for (const Entry& e : Entries()) total += e.data.size();
    // 11 + 70022 + 0 + 10 bytes, 70043 in all. A callback skipped for one piece of b.pdf would
    // show here.
    EXPECT_EQ(seen, total);
    EXPECT_TRUE(TreeBelow(here).empty());
  }
}

TEST_F(RarArchive, FlagsAndCommentAreReported) {
  // `rawFlags` goes into the archive's main header and `expected` is what the reader must report
  // in UnRAR's own bits.
  struct Case {
    const Format* format;
    unsigned rawFlags;
    unsigned expected;
  };
  // RAR 4 keeps UnRAR's flag bits as they are; RAR 5 has its own (0x10 locked).
  for (const Case& c : std::vector<Case>{{&kFormats[0], 0x0004 | 0x0002, ROADF_LOCK | ROADF_COMMENT},
                                         {&kFormats[1], 0x0010, ROADF_LOCK | ROADF_COMMENT}}) {
    // The RAR 4 case sets the comment bit by hand, because the fixture adds the comment block
    // without touching the flags. The RAR 5 case sets just the lock bit, so its comment flag must
    // come from the comment entry itself.
    SCOPED_TRACE(c.format->label);
    std::string archive = Write("c.rar", c.format->make(Entries(), c.rawFlags, "Printed by the batch\nline 2"));
    RarRun run = Extract(archive, Dir("c"));
    ASSERT_EQ(run.openResult, 0);
    EXPECT_EQ(run.failure, 0);
    EXPECT_EQ(run.flags, c.expected);
    EXPECT_EQ(run.comment, "Printed by the batch\nline 2");

    RarArchiveLister lister;
    testing::internal::CaptureStdout();
    // The printer gets the flags the reader returned, so the text below checks reading and
    // printing together.
    lister.PrintArchiveInfo(run.flags, "c.rar");
    lister.PrintComment(run.comment);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nArchive c.rar\n\nVolume:\t\tno\nComment:\tyes\nLocked:\t\tyes\nSolid:\t\tno"
              "\nNew naming:\tno\nAuthenticity:\tno\nRecovery:\tno\nEncr.headers:\tno"
              "\nFirst volume:\tno or older than 3.0\n---------------------------\n"
              "\nComment:\nPrinted by the batch\nline 2\n");
  }
  // A comment larger than the buffer is cut, and says so.
  std::string archive = Write("long.rar", rar::MakeRar5(Entries(), 0, std::string(100, 'x')));
  // Room for nine characters and the closing zero. Of the 100 written, nine arrive, and CmtSize is
  // 10 because it counts that zero.
  char small[10];
  RAROpenArchiveDataEx open;
  open.ArcName = archive.c_str();
  open.CmtBuf = small;
  open.CmtBufSize = sizeof small;
  RarHandle h = RAROpenArchiveEx(&open);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(open.CmtState, static_cast<unsigned>(ERAR_SMALL_BUF));
  EXPECT_EQ(open.CmtSize, 10u);
  EXPECT_STREQ(small, "xxxxxxxxx");
  RARCloseArchive(h);
}

TEST_F(RarArchive, DamagedArchivesGiveUnrarCodesAndTexts) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.label);
    const std::string good = f.make(Entries(), 0, "");
    // In both formats the name is the last field of a file header and the data follows directly.
    // So `data` is the first byte of a.txt's contents and the bytes just before it are the end of
    // "docs/a.txt".
    const size_t data = good.find("hello rar");
    RarArchiveLister lister;

    // Damaged data: the CRC error is found when the entry is processed, and
    // no file is left.
    std::string bad = good;
    // Turns the "h" of "hello" into "H". The sizes and the header stay right, so the data CRC
    // alone can show it.
    bad[data] ^= 0x20;
    std::string out = Dir(std::string("d-") + f.label);
    RarRun run = Extract(Write("d.rar", bad), out);
    EXPECT_EQ(run.failure, ERAR_BAD_DATA);
    EXPECT_EQ(run.failedStep, 2);
    EXPECT_FALSE(fs::exists(out + "/docs/a.txt"));
    testing::internal::CaptureStdout();
    // The same code means different things at each step. ERAR_BAD_DATA prints as a CRC error here,
    // and as a broken archive header when it comes from the open, as below.
    lister.PrintProcessError(run.failure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CRC error");

    // A broken file header ends the walk with 12 (broken header).
    std::string header = good;
    // The third byte from the end of the name, the first "t" of "txt", becomes "u" and the header
    // CRC no longer fits. "docs" was read before it, so it is the one name in the run.
    header[data - 3] ^= 0x01;  // inside the name of docs/a.txt
    run = Extract(Write("h.rar", header), Dir(std::string("h-") + f.label));
    EXPECT_EQ(run.openResult, 0);
    EXPECT_EQ(run.failure, ERAR_BAD_DATA);
    EXPECT_EQ(run.failedStep, 1);
    EXPECT_EQ(run.names, std::vector<std::string>{"docs"});

    // Cut short inside the data.
    run = Extract(Write("t.rar", good.substr(0, data + 4)), Dir(std::string("t-") + f.label));
    // Four of the eleven bytes are left. The test asks for a failure of whatever code, and for no
    // partial file.
    EXPECT_NE(run.failure, 0);
    EXPECT_FALSE(fs::exists(env().Path(std::string("t-") + f.label + "/docs/a.txt")));

    // A broken main header fails the open.
    std::string main = good;
    // Both offsets hit the header type byte. RAR 4 has 7 marker bytes and a 2-byte CRC before it,
    // which gives 9. RAR 5 has 8 signature bytes, a 4-byte CRC and one size byte, which gives 13.
    main[f.make == &Make4 ? 9 : 13] ^= 0x01;
    std::string path = Write("m.rar", main);
    run = Extract(path, Dir("m"));
    EXPECT_EQ(run.openResult, ERAR_BAD_DATA);
    testing::internal::CaptureStdout();
    lister.PrintOpenError(run.openResult, path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + path + ": archive header broken");
  }
  RarArchiveLister lister;
  // An encrypted entry cannot be unpacked without its password; the entries
  // after it still can.
  std::string encrypted = Write("e.rar", rar::MakeRar4({{"secret.txt", "xxxx", false, 0, true}, {"open.txt", "plain"}}));
  RAROpenArchiveDataEx open;
  open.ArcName = encrypted.c_str();
  // These calls are made by hand because Extract would stop at the encrypted entry, and the point
  // is that the handle can still go on to the next one.
  open.OpenMode = RAR_OM_EXTRACT;
  RarHandle h = RAROpenArchiveEx(&open);
  ASSERT_NE(h, nullptr);
  RARHeaderData hd;
  hd.CmtBuf = nullptr;
  hd.CmtBufSize = 0;
  std::string out = Dir("enc");
  ASSERT_EQ(RARReadHeader(h, &hd), ERAR_SUCCESS);
  // The flag comes from the header alone: the fixture marks the entry as encrypted but stores its
  // data as it is.
  EXPECT_EQ(hd.Flags & RHDF_ENCRYPTED, RHDF_ENCRYPTED);
  EXPECT_EQ(RARProcessFile(h, RAR_EXTRACT, out.c_str(), nullptr), ERAR_MISSING_PASSWORD);
  ASSERT_EQ(RARReadHeader(h, &hd), ERAR_SUCCESS);
  EXPECT_EQ(RARProcessFile(h, RAR_EXTRACT, out.c_str(), nullptr), ERAR_SUCCESS);
  EXPECT_EQ(RARReadHeader(h, &hd), ERAR_END_ARCHIVE);
  RARCloseArchive(h);
  // The refused entry must not leave an empty file either.
  EXPECT_EQ(TreeBelow(out), std::set<std::string>{"open.txt"});

  // A file that opens but is not RAR and a file that is not there must give different codes, as
  // their texts differ.
  std::string notRar = Write("n.rar", "PK\x03\x04 not a rar archive");
  EXPECT_EQ(Extract(notRar, env().Root()).openResult, ERAR_BAD_ARCHIVE);
  std::string missing = env().Path("missing.rar");
  EXPECT_EQ(Extract(missing, env().Root()).openResult, ERAR_EOPEN);
  testing::internal::CaptureStdout();
  lister.PrintOpenError(ERAR_BAD_ARCHIVE, notRar);
  lister.PrintOpenError(ERAR_EOPEN, missing);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n" + notRar + " is not RAR archive" + "\nCannot open " + missing);
}

TEST_F(RarArchive, HostileEntriesAreRefused) {
  // `target` lies inside `box`, so a file that climbs out of the target by one level lands where
  // the test can see it.
  std::string box = Dir("box");
  std::string target = Dir("box/target");
  WriteFile(box + "/outside.txt", "keep me");
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    uint64_t limit;
  };
  // In the link case the mode 0120777 makes the entry a symbolic link and its data is where it
  // points, the box. Followed, "ln/y" would be written beside the target. In the limit case both
  // files are 600 bytes, under the limit of 1000 alone but 1200 together, so the limit has to
  // count across entries.
  std::vector<Case> cases = {
      {"parent reference", {{"fine.txt", "ok"}, {"../x", "evil"}}, 0},
      {"absolute name", {{"/tmp/tkr-rar-hostile-y", "evil"}}, 0},
      {"drive letter", {{"C:\\x", "evil"}}, 0},
      {"link then a file through it", {{"ln", box, false, 0120777}, {"ln/y", "evil"}}, 0},
      {"larger than the limit", {{"small.txt", std::string(600, 's')}, {"big.bin", std::string(600, 'b')}}, 1000},
  };
  for (const Format& f : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.label) + ": " + c.label);
      // Taken afresh for each case, as the target folder is shared and may keep files from earlier
      // cases.
      auto before = TreeBelow(box);
      RarRun run = Extract(Write("x.rar", f.make(c.entries, 0, "")), target, RAR_EXTRACT, c.limit);
      EXPECT_EQ(run.failure, ERAR_ECREATE);
      EXPECT_EQ(run.failedStep, 2);
      for (const std::string& p : TreeBelow(box)) {
        // Paths that start with "target" are where files may appear. Whatever else is found must
        // have been there before this case ran.
        if (p.rfind("target", 0) != 0) {
          EXPECT_TRUE(before.count(p)) << "appeared outside: " << p;
        }
      }
      EXPECT_FALSE(fs::exists("/tmp/tkr-rar-hostile-y"));
      EXPECT_FALSE(fs::exists(target + "/big.bin"));
      // Refusing the file behind the link is not enough, the link itself must not be left for a
      // later extraction to follow.
      EXPECT_FALSE(fs::is_symlink(target + "/ln"));
      EXPECT_EQ(ReadFile(box + "/outside.txt"), "keep me");
    }
  }
}

TEST_F(RarArchive, ListerTexts) {
  RarArchiveLister lister;
  struct Text {
    int code;
    std::string text;
  };
  // Codes 14 and 0 print nothing, and 21 prints its text without the leading line break that the
  // others have.
  for (const Text& t : std::vector<Text>{{11, "\nNot enough memory"},
                                         {12, "\na.rar: archive header broken"},
                                         {13, "\na.rar is not RAR archive"},
                                         {15, "\nCannot open a.rar"},
                                         {21, "Unknown error"},
                                         {14, ""},
                                         {0, ""}}) {
    testing::internal::CaptureStdout();
    lister.PrintOpenError(t.code, "a.rar");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), t.text) << t.code;
  }
  // 12 to 15 mean something else here than in the table above: 15 is an archive that cannot be
  // opened there and a volume that cannot be opened here.
  for (const Text& t : std::vector<Text>{{12, "CRC error"},
                                         {13, "Bad volume"},
                                         {14, "Unknown archive format"},
                                         {15, "Volume open error"},
                                         {16, "File create error"},
                                         {17, "File close error"},
                                         {18, "Read error"},
                                         {19, "Write error"},
                                         {21, "Unknown error"},
                                         {22, "Password for encrypted file is not specified"},
                                         {20, ""},
                                         {10, ""}}) {
    testing::internal::CaptureStdout();
    lister.PrintProcessError(t.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), t.text) << t.code;
  }
  testing::internal::CaptureStdout();
  // 0x0009 is 0x0001 and 0x0008, volume and solid. 0x01F6 below sets the other seven bits up to
  // 0x0100 and leaves those two out, so the two calls show each line of the text with both
  // answers.
  lister.PrintArchiveInfo(0x0009, "v.rar");
  lister.PrintArchiveInfo(0x01F6, "w.rar");
  // Control characters must not reach the terminal as they are. The bell and the escape character
  // each become "?", and the "[2J" after the escape stays as plain text. The line break in the
  // earlier comment test is kept.
  lister.PrintComment("bell\x07 and \x1b[2J escape");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nArchive v.rar\n\nVolume:\t\tyes\nComment:\tno\nLocked:\t\tno\nSolid:\t\tyes"
            "\nNew naming:\tno\nAuthenticity:\tno\nRecovery:\tno\nEncr.headers:\tno"
            "\nFirst volume:\tno or older than 3.0\n---------------------------\n"
            "\nArchive w.rar\n\nVolume:\t\tno\nComment:\tyes\nLocked:\t\tyes\nSolid:\t\tno"
            "\nNew naming:\tyes\nAuthenticity:\tyes\nRecovery:\tyes\nEncr.headers:\tyes"
            "\nFirst volume:\tyes\n---------------------------\n"
            "\nComment:\nbell? and ?[2J escape\n");
}

}  // namespace
