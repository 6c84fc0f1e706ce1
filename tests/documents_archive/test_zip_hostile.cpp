// Hostile zip archives: every one is refused with a clear error, and nothing
// appears outside the unpack folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/archive/zip_archive.h"
#include "documents/archive/zip_unpack.h"
#include "platform/rar/confined_output.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using namespace tkr::test;

namespace {

class HostileZip : public IsolatedTest {
 protected:
  void SetUp() override {
    box_ = env().Path("box");  // everything a case may touch lives here
    target_ = box_ + "/target";
    fs::create_directories(target_);
    WriteFile(box_ + "/outside.txt", "keep me");
    outsideTmp_ = "/tmp/tkr-hostile-" + std::to_string(getpid()) + "-y";
  }
  void TearDown() override { fs::remove(outsideTmp_); }

  // Python builds the archive from `entries`, a Python expression of
  // (ZipInfo or name, data) pairs.
  std::string Make(const std::string& entries, const std::string& name = "h.zip") {
    std::string path = env().Path(name);
    CommandResult r = RunPython(env().Root(), R"(
import zipfile
def link(name, target):
    i = zipfile.ZipInfo(name)
    i.create_system = 3
    i.external_attr = (0o120777 << 16)
    return (i, target)
def mode(name, m, data):
    i = zipfile.ZipInfo(name)
    i.create_system = 3
    i.external_attr = (m << 16)
    return (i, data)
with zipfile.ZipFile(')" + path + R"(', 'w', zipfile.ZIP_DEFLATED) as z:
    for n, d in )" + entries + R"(:
        z.writestr(n, d)
)");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return path;
  }

  // Unpacks and checks that it failed with `expected` in its text, and that
  // the box outside the target is as it was.
  void ExpectRefused(const std::string& zip, const std::string& expected, uint64_t cap = kDefaultUnpackLimit) {
    std::set<std::string> before = TreeBelow(box_);
    ZipUnpackOptions options;
    options.maxTotalBytes = cap;
    ZipUnpackResult r = UnpackZipArchive(zip, target_, options);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
    std::set<std::string> after = TreeBelow(box_);
    for (const std::string& p : after) {
      if (p.rfind("target", 0) != 0) {
        EXPECT_TRUE(before.count(p)) << "appeared outside: " << p;
      }
      EXPECT_EQ(p.find(".tkr-unpack-"), std::string::npos) << "left behind: " << p;
    }
    EXPECT_EQ(ReadFile(box_ + "/outside.txt"), "keep me");
    EXPECT_FALSE(fs::exists(outsideTmp_));
  }

  std::string box_, target_, outsideTmp_;
};

TEST_F(HostileZip, NamesThatLeaveTheFolderAreRefused) {
  const std::string refused = "its name would leave the unpack folder";
  std::vector<std::string> names = {
      "../outside.txt", "../x", "a/../../x", "..\\\\x", outsideTmp_, "\\\\tmp\\\\y",
      "C:/x", "c:x", "ok/\\x01name", "..",
  };
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    ExpectRefused(Make("[('first.txt', b'fine'), ('" + n + "', b'evil')]"), refused);
  }
}

TEST_F(HostileZip, LinksAreNeitherMadeNorFollowed) {
  // A link entry pointing out, then a file through it.
  ExpectRefused(Make("[link('ln', '" + box_ + "'), ('ln/y', b'evil')]"), "links and special files");
  EXPECT_FALSE(fs::exists(target_ + "/ln"));
  // Special files are refused the same way.
  ExpectRefused(Make("[mode('fifo', 0o010644, b'')]"), "links and special files");

  // A link already in the unpack folder is not followed either.
  fs::create_directory_symlink(box_, target_ + "/ln");
  ExpectRefused(Make("[('ln/y', b'evil')]"), "a link or file stands where its folder belongs");
  fs::create_symlink(box_ + "/outside.txt", target_ + "/file-link");
  ZipUnpackOptions replace;
  replace.existing = archive::ExistingFile::kReplace;
  ZipUnpackResult r = UnpackZipArchive(Make("[('file-link', b'new')]"), target_, replace);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(fs::is_symlink(target_ + "/file-link"));  // the link was replaced, not written through
  EXPECT_EQ(ReadFile(target_ + "/file-link"), "new");
  EXPECT_EQ(ReadFile(box_ + "/outside.txt"), "keep me");
}

TEST_F(HostileZip, NoExecuteOrSetIdBits) {
  ZipUnpackResult r = UnpackZipArchive(Make("[mode('tool.sh', 0o106777, b'#!/bin/sh')]"), target_);
  ASSERT_TRUE(r.ok) << r.error;
  struct stat st {};
  ASSERT_EQ(lstat((target_ + "/tool.sh").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07111, 0u);
}

TEST_F(HostileZip, BombsAreStoppedAtTheCap) {
  const uint64_t cap = 1 << 20;
  // One entry that says it is larger than the cap.
  ExpectRefused(Make("[('big.bin', b'\\0' * (2 << 20))]"), "larger than the unpack limit", cap);
  // Entries that are each below it but add up past it.
  ExpectRefused(Make("[('p%d.bin' % i, b'\\0' * (600 << 10)) for i in range(3)]"), "larger than the unpack limit",
                cap);
  EXPECT_TRUE(fs::exists(target_ + "/p0.bin"));  // the one that fitted stays
  fs::remove(target_ + "/p0.bin");

  // An entry whose data expands past the small size it records.
  std::string zip = ReadFile(Make("[('liar.bin', b'\\0' * (8 << 20))]"));
  Set32(zip, 22, 1000);
  Set32(zip, CentralHeader(zip) + 24, 1000);
  WriteFile(env().Path("liar.zip"), zip);
  ExpectRefused(env().Path("liar.zip"), "Not a zip archive, or a damaged one", cap);
}

TEST_F(HostileZip, OffsetsAndSizesAreCheckedIn64Bits) {
  std::string good = ReadFile(Make("[('a.txt', b'hello'), ('b.txt', b'world')]"));
  size_t end = EndRecord(good);
  std::vector<std::pair<const char*, std::string>> cases;

  // Central directory offset plus size passes 4 GiB. Taken modulo 2^32 it
  // describes a consistent archive behind a prefix of `prefix` bytes, with
  // every local header offset shifted to match: a reader computing in 32 bits
  // would unpack it.
  std::string wrap = good;
  const uint32_t cdOffset = Get32(good, end + 16);
  const uint32_t prefix = cdOffset + 1;
  Set32(wrap, end + 16, cdOffset - prefix);
  for (size_t at = CentralHeader(wrap); at < end; at = CentralHeader(wrap, at + 4))
    Set32(wrap, at + 42, Get32(wrap, at + 42) - prefix);
  cases.push_back({"central directory offset overflows", wrap});
  std::string bigSize = good;
  Set32(bigSize, end + 12, 0xFFFFFFF0u);
  cases.push_back({"central directory size overflows", bigSize});
  std::string local = good;
  Set32(local, CentralHeader(local) + 42, 0xFFFFFFF0u);
  cases.push_back({"local header offset far outside", local});
  std::string sizes = good;
  Set32(sizes, CentralHeader(sizes) + 20, 0xFFFFFFFFu);
  Set32(sizes, 18, 0xFFFFFFFFu);
  cases.push_back({"compressed size past the file", sizes});
  std::string nameLen = good;
  Set16(nameLen, CentralHeader(nameLen) + 28, 0xFFFF);
  cases.push_back({"name length past the end record", nameLen});
  // A truncated central directory: cut in the middle, end record kept, and
  // cut with the end record lost.
  size_t second = CentralHeader(good, CentralHeader(good) + 4);
  cases.push_back({"central directory cut, end record kept", good.substr(0, second + 10) + good.substr(end)});
  cases.push_back({"central directory cut, end record lost", good.substr(0, second + 10)});
  std::string count = good;
  Set16(count, end + 8, 3);
  Set16(count, end + 10, 3);
  cases.push_back({"more entries claimed than present", count});

  for (auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    WriteFile(env().Path("o.zip"), bytes);
    ExpectRefused(env().Path("o.zip"), "Not a zip archive, or a damaged one");
  }
}

// Thousands of entries of one name each get the next free number, in entry
// order. (Not timed here: a wall-clock bound fails on a busy machine.)
TEST_F(HostileZip, ManyEntriesOfOneNameGetNumberedInOrder) {
  std::string zip = Make("[('a.txt', b'%d' % i) for i in range(4000)]");
  ZipUnpackResult r = UnpackZipArchive(zip, target_);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.files.size(), 4000u);
  EXPECT_EQ(r.files.back(), target_ + "/a-3999.txt");
  EXPECT_EQ(ReadFile(target_ + "/a-3999.txt"), "3999");
  EXPECT_EQ(ReadFile(target_ + "/a.txt"), "0");
  EXPECT_EQ(ReadFile(target_ + "/a-1234.txt"), "1234");
}

TEST_F(HostileZip, EntryNamesAreConfined) {
  struct Case {
    const char* raw;
    archive::NameProblem problem;
    const char* relative;
  };
  using P = archive::NameProblem;
  for (const Case& c : std::vector<Case>{
           {"docs/a.pdf", P::kNone, "docs/a.pdf"},
           {"docs\\a.pdf", P::kNone, "docs/a.pdf"},
           {"./a//b/./c.txt", P::kNone, "a/b/c.txt"},
           {".hidden/.profile", P::kNone, "_hidden/_profile"},
           {"..", P::kParentReference, ""},
           {"x/..", P::kParentReference, ""},
           {"/etc/passwd", P::kAbsolute, ""},
           {"D:\\x", P::kDriveLetter, ""},
           {"a\x1b[1m", P::kControlCharacter, ""},
           {"./", P::kEmpty, ""},
           {"", P::kEmpty, ""},
       }) {
    archive::ConfinedName n = archive::ConfineEntryName(c.raw);
    EXPECT_EQ(n.problem, c.problem) << c.raw;
    if (n.ok()) {
      EXPECT_EQ(n.Relative(), c.relative);
    }
  }
  EXPECT_EQ(archive::ConfineEntryName(std::string(256, 'n')).problem, P::kTooLong);
  EXPECT_TRUE(archive::ConfineEntryName("docs/").folder);
}

}  // namespace

namespace {

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class UnpackedFileTest : public IsolatedTest {};

// While a file is written nothing of it is in its folder, so a process
// killed meanwhile leaves nothing there; a replaced file changes in one step.
TEST_F(UnpackedFileTest, AFileBeingWrittenHasNoNameInItsFolder) {
  const std::string folder = env().Path("drop");
  fs::create_directories(folder);
  WriteFile(folder + "/same.txt", "old");
  for (archive::ExistingFile existing : {archive::ExistingFile::kUnique, archive::ExistingFile::kReplace}) {
    const std::vector<std::string> before = Listing(folder);
    archive::ConfinedFile file;
    ASSERT_EQ(file.Open(folder, archive::ConfineEntryName("same.txt"), existing), archive::OutputProblem::kNone);
    ASSERT_TRUE(file.Write("new bytes", 9));
    EXPECT_EQ(Listing(folder), before);
    ASSERT_EQ(file.Commit(), archive::OutputProblem::kNone);
    EXPECT_EQ(ReadFile(file.FinalPath()), "new bytes");
  }
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"same-1.txt", "same.txt"}));
  EXPECT_EQ(ReadFile(folder + "/same.txt"), "new bytes");
  // One given up leaves nothing.
  {
    archive::ConfinedFile file;
    ASSERT_EQ(file.Open(folder, archive::ConfineEntryName("gone.txt"), archive::ExistingFile::kUnique),
              archive::OutputProblem::kNone);
    ASSERT_TRUE(file.Write("x", 1));
  }
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"same-1.txt", "same.txt"}));
}

// What a killed process left under the hidden name goes when the next file
// is written into that folder; a running process's stays.
TEST_F(UnpackedFileTest, WhatAKilledProcessLeftGoesWithTheNextFile) {
  const std::string folder = env().Path("drop");
  fs::create_directories(folder);
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string left = ".tkr-unpack-" + std::to_string(ended) + "-3";
  const std::string running = ".tkr-unpack-" + std::to_string(::getppid()) + "-4";
  WriteFile(folder + "/" + left, "half");
  WriteFile(folder + "/" + running, "busy");
  archive::ConfinedFile file;
  ASSERT_EQ(file.Open(folder, archive::ConfineEntryName("a.pdf"), archive::ExistingFile::kUnique),
            archive::OutputProblem::kNone);
  ASSERT_TRUE(file.Write("pdf", 3));
  ASSERT_EQ(file.Commit(), archive::OutputProblem::kNone);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{running, "a.pdf"}));
}

}  // namespace
