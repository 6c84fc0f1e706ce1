// The zip reader and writer against the outside tools (Info-ZIP's zip and
// unzip, Python's zipfile) and the archive error results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/archive/zip_archive.h"
#include "documents/archive/zip_unpack.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using namespace tkr::test;

namespace {

// Bytes that exercise both deflate and long reads (several 16 KiB pieces).
std::string Sample(size_t size, unsigned seed) {
  // The same size and seed give the same bytes in each run, so expected contents can be built
  // again instead of being kept in a file.
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // The product wraps at 32 bits, which unsigned arithmetic defines, so this step needs no care
    // about overflow.
    x = x * 1103515245u + 12345u;
    // Each third byte is taken from the top of the generator and is hard to compress. The others
    // are letters that change every seven positions and compress well: position 1 gives "a" and
    // position 7 gives "b".
    s[i] = (i % 3 == 0) ? static_cast<char>(x >> 24) : static_cast<char>('a' + (i / 7) % 26);
  }
  return s;
}

struct NamedData {
  std::string name;
  std::string data;
};

// Covers an entry without data, a name with folders, a name outside ASCII and one file longer than
// a read buffer. The order counts, because the Python check numbers its output files by position
// in the archive.
const std::vector<NamedData>& Contents() {
  static const std::vector<NamedData> files = {
      {"a.txt", "first file\r\n"},
      {"empty.txt", ""},
      {"sub/dir/settings.ini", "[General]\r\nKEY=1\r\n"},
      {"large.bin", Sample(70000, 7)},
      {"Ünïcødé ✓.pdf", "%PDF-1.4 unicode name"},
  };
  return files;
}

// Writes the contents into `folder` (for the outside tools to pack).
void WriteContents(const std::string& folder) {
  for (const auto& f : Contents()) WriteFile(folder + "/" + f.name, f.data);
  // No file lies in this folder, so it comes back after unpacking only if the archive has an entry
  // for the folder itself.
  fs::create_directories(folder + "/emptyfolder");
}

class ZipArchive : public IsolatedTest {
 protected:
  std::string Dir(const std::string& rel) {
    std::string d = env().Path(rel);
    fs::create_directories(d);
    return d;
  }

  // Unpacks and checks every content file byte for byte.
  void ExpectUnpacksToContents(const std::string& zip, const std::string& folder) {
    // `folder` should be new for each call. With the default options a name that exists gets a
    // number, so in a used folder the comparison below would read the old file.
    ZipUnpackResult r = UnpackZipArchive(zip, Dir(folder));
    ASSERT_TRUE(r.ok) << r.error;
    for (const auto& f : Contents()) {
      EXPECT_EQ(ReadFile(env().Path(folder + "/" + f.name)), f.data) << f.name;
    }
  }
};

TEST_F(ZipArchive, WrittenArchivePassesUnzipAndReadsBackInPython) {
  std::string zip = env().Path("out.zip");
  {
    // The writer lives in a block of its own so that it is closed and destroyed before other
    // programs read the file.
    ZipArchiveWriter w(zip);
    for (const auto& f : Contents()) {
      ZipFileInfo info;
      // Opening the next entry also finishes the one before, there is no separate close call. For
      // empty.txt the loop below does not run at all, and the entry must still be valid. large.bin
      // goes in as four pieces of 16384 bytes and one of 4464.
      w.OpenNewFile(f.name, info, 9);
      // In pieces, as the settings backup feeds it.
      for (size_t at = 0; at < f.data.size(); at += 16384)
        w.WriteInFile(f.data.data() + at, std::min<size_t>(16384, f.data.size() - at));
    }
    w.Close("backup comment");
  }
  // Has unzip decompress the entries and compare their CRCs, so a fault shared by our own writer
  // and reader would still show.
  CommandResult t = RunCommand("unzip -t '" + zip + "'");
  EXPECT_EQ(t.exitCode, 0) << t.output;

  std::string out = Dir("py");
  // The script reads the 26 bytes from the start of each local header up to the sizes and compares
  // CRC and sizes with the central directory. As the data descriptor flag must be clear, the
  // writer has to put the real values into the local header although they are known only after the
  // data. Method 8, deflate, is expected for the empty file too.
  CommandResult py = RunPython(out, R"(
import zipfile, struct
z = zipfile.ZipFile(')" + zip + R"(')
assert z.comment == b'backup comment', z.comment
with open(')" + out + R"(/names.txt', 'wb') as n:
    for i, info in enumerate(z.infolist()):
        assert info.flag_bits & 8 == 0, 'data descriptor flag set'
        raw = open(')" + zip + R"(', 'rb').read()
        sig, ver, flag, meth, dos, crc, csize, usize = struct.unpack('<IHHHIIII', raw[info.header_offset:info.header_offset + 26])
        assert (crc, csize, usize) == (info.CRC, info.compress_size, info.file_size), info.filename
        assert meth == 8
        n.write(info.orig_filename.encode('cp437' if not info.flag_bits & 0x800 else 'utf-8', 'surrogateescape') + b'\n')
        open(')" + out + R"(/%d.bin' % i, 'wb').write(z.read(info))
print('OK')
)");
  ASSERT_EQ(py.exitCode, 0) << py.output;
  std::string names = ReadFile(out + "/names.txt");
  std::string expected;
  // One name per line in archive order, the same form as the file the script writes.
  for (const auto& f : Contents()) expected += f.name + "\n";
  // Names without the UTF-8 flag are read by Python as code page 437; the
  // bytes written back through it are the bytes we stored.
  EXPECT_EQ(names, expected);
  for (size_t i = 0; i < Contents().size(); ++i)
    EXPECT_EQ(ReadFile(out + "/" + std::to_string(i) + ".bin"), Contents()[i].data) << Contents()[i].name;

  // And through our own reader.
  ExpectUnpacksToContents(zip, "own");
}

TEST_F(ZipArchive, ReadsArchivesMadeByOtherTools) {
  std::string src = Dir("src");
  WriteContents(src);
  std::string cd = "cd '" + src + "' && ";
  // The length is given because the text holds a zero byte at which a plain C string would end.
  // With the 3000 letters the loader is 3024 bytes long.
  std::string loader = std::string("MZ\x90\x00 self-extractor code", 24) + std::string(3000, 'S');
  WriteFile(env().Path("loader.bin"), loader);

  struct Case {
    const char* label;
    std::string command;
  };
  // The opening part of a shell command. The double quote after -c is left open here, and each
  // Python case adds its mk call and the closing quote.
  std::string py = "/usr/bin/python3 -c \"import zipfile,os\n"
                   "def mk(path, comp, comment=b''):\n"
                   "  z = zipfile.ZipFile(path, 'w', comp)\n"
                   "  for root, dirs, files in sorted(os.walk('.')):\n"
                   "    for d in sorted(dirs): z.write(os.path.join(root, d))\n"
                   "    for f in sorted(files): z.write(os.path.join(root, f))\n"
                   "  z.comment = comment\n"
                   "  z.close()\n";
  // Each command starts in the source folder and leaves its result as t.zip one level up. The
  // streamed case matters because zip cannot go back in a pipe, so CRC and sizes follow the data.
  // In the first self-extractor case the stored offsets still count from the start of p.zip, in
  // the second `zip -A` has corrected them for the loader.
  std::vector<Case> cases = {
      {"zip deflated", cd + "zip -q -r ../t.zip ."},
      {"zip stored", cd + "zip -q -r -0 ../t.zip ."},
      {"zip streamed (data descriptors)", cd + "zip -q -r - . > ../t.zip"},
      {"zip with comment", cd + "zip -q -r ../t.zip . && echo 'a comment' | zip -q -z ../t.zip"},
      {"python deflated", cd + py + "mk('../t.zip', zipfile.ZIP_DEFLATED, b'python comment')\""},
      {"python stored", cd + py + "mk('../t.zip', zipfile.ZIP_STORED)\""},
      {"self-extractor prefix", cd + "zip -q -r ../p.zip . && cat ../loader.bin ../p.zip > ../t.zip"},
      {"self-extractor, offsets adjusted",
       cd + "zip -q -r ../p.zip . && cat ../loader.bin ../p.zip > ../t.zip && zip -q -A ../t.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // zip adds to an archive that is already there, so the one from the case before has to go
    // first.
    fs::remove(env().Path("t.zip"));
    fs::remove(env().Path("p.zip"));
    CommandResult made = RunCommand(c.command);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The position in the table names the folder. It works because `c` is a reference into
    // `cases`; a copy would make the subtraction meaningless.
    std::string folder = std::string("out-") + std::to_string(&c - cases.data());
    ExpectUnpacksToContents(env().Path("t.zip"), folder);
    EXPECT_TRUE(fs::is_directory(env().Path(folder + "/emptyfolder")));
    // Listing: every entry's name comes back whole.
    ZipArchiveReader reader(env().Path("t.zip"));
    std::set<std::string> names;
    // A new reader already stands on its first entry, and an archive without entries cannot be
    // opened, so the body may run before the first move.
    do {
      std::string name;
      reader.CurrentFileInfo(&name);
      names.insert(name);
    } while (reader.GoToNextFile());
    // Accepts the name with or without the leading "./", as the tools are run on the folder ".".
    EXPECT_TRUE(names.count("Ünïcødé ✓.pdf") || names.count("./Ünïcødé ✓.pdf"));
    const std::string label = c.label;
    if (label == "python deflated") {
      EXPECT_EQ(reader.GlobalComment(), "python comment");
    }
    if (label == "zip with comment") {
      EXPECT_EQ(reader.GlobalComment(), "a comment");
    }
    // The offset is the length of what was put before the archive, 3024 bytes here. The reader has
    // to add it to each stored position.
    if (label == "self-extractor prefix") {
      EXPECT_EQ(reader.ArchiveOffset(), loader.size());
    }
    reader.Close();
  }
}

TEST_F(ZipArchive, ReaderSequenceAndInfoBuffers) {
  std::string zip = env().Path("r.zip");
  {
    // Both entries use the same `info`. They differ in level, which shows up again in the flag
    // bits read below.
    ZipArchiveWriter w(zip);
    ZipFileInfo info;
    w.OpenNewFile("first.txt", info, 6, "entry comment");
    w.WriteInFile("one", 3);
    w.OpenNewFile("", info, 1);  // an empty name is written as "-"
    w.WriteInFile("two", 3);
    w.Close();
  }
  ZipArchiveReader r(zip);
  EXPECT_EQ(r.EntryCount(), 2u);
  ZipEntryInfo info;
  // A null buffer of size 0 means that part is not wanted, so the lengths can be asked for first.
  r.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(info.nameLength, 9u);
  EXPECT_EQ(info.flag, 0u);  // level 6
  // Exactly the nine characters of "first.txt", to test the case with no room for a closing zero.
  char exact[9];
  r.GetCurrentFileInfo(nullptr, exact, sizeof exact, nullptr, 0, nullptr, 0);
  EXPECT_EQ(std::string(exact, 9), "first.txt");  // fills the buffer, no terminator
  char roomy[16];
  // Filled with a visible letter so that a missing closing zero would make the comparison fail.
  std::memset(roomy, 'x', sizeof roomy);
  char comment[32];
  r.GetCurrentFileInfo(nullptr, roomy, sizeof roomy, nullptr, 0, comment, sizeof comment);
  EXPECT_STREQ(roomy, "first.txt");
  EXPECT_STREQ(comment, "entry comment");
  char out[16];
  EXPECT_THROW(r.ReadCurrentFile(out, sizeof out), CZipException);  // nothing open
  r.OpenCurrentFile();
  // Asking for no bytes gives 0 without ending the entry: the next read still returns all three.
  EXPECT_EQ(r.ReadCurrentFile(out, 0), 0u);
  EXPECT_EQ(r.ReadCurrentFile(out, sizeof out), 3u);
  EXPECT_EQ(r.ReadCurrentFile(out, sizeof out), 0u);
  ASSERT_TRUE(r.GoToNextFile());
  std::string name;
  info = r.CurrentFileInfo(&name);
  EXPECT_EQ(name, "-");
  // Bits 1 and 2 of the flag tell how hard deflate tried. Both are set for the fastest level,
  // which gives 6.
  EXPECT_EQ(info.flag, 6u);  // level 1
  // At the end the position does not move, so the reader can still be asked about the last entry
  // and sent back to the first.
  EXPECT_FALSE(r.GoToNextFile());
  EXPECT_EQ(r.CurrentFileInfo(&name).nameLength, 1u);  // still the last entry
  r.GoToFirstFile();
  EXPECT_EQ(r.CurrentFileInfo(&name).nameLength, 9u);
  r.Close();
  r.Close();  // closing twice does nothing
}

TEST_F(ZipArchive, ErrorResultsAndCauses) {
  struct Code {
    int code;
    int cause;
  };
  // The codes from -104 on in this table have no cause of their own and fall to 1.
  for (Code c : std::vector<Code>{{1, 2}, {2, 3}, {-1, 4}, {-2, 5}, {-3, 6}, {-4, 7}, {-5, 8}, {-6, 9},
                                   {-102, 10}, {-103, 11}, {-105, 12}, {-104, 1}, {0, 1}, {7, 1}})
    EXPECT_EQ(CZipException::CauseFromCode(c.code), c.cause) << c.code;

  // Returns 0 when nothing is thrown, which is none of the causes expected here. An exception of
  // another type is not caught and fails the test.
  auto causeOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const CZipException& e) {
      return e.Cause();
    }
    return 0;
  };
  std::string zip = env().Path("w.zip");
  ZipArchiveWriter w(zip);
  ZipFileInfo info;
  // Level 0 is refused before an entry is opened. The next call has a good level and fails for its
  // last argument. With both refused, the write after them finds no open entry.
  EXPECT_EQ(causeOf([&] { w.OpenNewFile("a", info, 0); }), 10);
  EXPECT_EQ(causeOf([&] { w.OpenNewFile("a", info, 9, "", nullptr, 0, nullptr, 0, 0); }), 10);
  EXPECT_EQ(causeOf([&] { w.WriteInFile("x", 1); }), 10);
  // A writer destroyed without Close leaves no central directory behind.
  {
    ZipArchiveWriter unfinished(env().Path("unfinished.zip"));
    unfinished.OpenNewFile("a.txt", info, 9);
    unfinished.WriteInFile("data", 4);
  }
  // The data is on disk, but without the central directory the reader does not take the file for a
  // zip archive.
  EXPECT_EQ(causeOf([&] { ZipArchiveReader r(env().Path("unfinished.zip")); }), 11);
  // Trouble with the file itself, such as a missing file, a missing folder or a folder in place of
  // a file, has its own exception type. CZipException is for what is wrong inside the archive or
  // in the order of calls.
  EXPECT_THROW(ZipArchiveReader(env().Path("missing.zip")), ArchiveFileException);
  EXPECT_THROW(ZipArchiveWriter(env().Path("no-such-folder/new.zip")), ArchiveFileException);
  EXPECT_THROW(ZipArchiveReader(env().Root()), ArchiveFileException);
  WriteFile(env().Path("text.zip"), "this is not an archive");
  try {
    ZipArchiveReader r(env().Path("text.zip"));
    // FAIL leaves the test at once, which is fine here because nothing follows the try block.
    FAIL();
  } catch (const CZipException& e) {
    EXPECT_EQ(e.Cause(), 11);
    EXPECT_EQ(e.ArchivePath(), env().Path("text.zip"));
    EXPECT_NE(std::string(e.what()).find("Not a zip archive"), std::string::npos);
  }
}

// The documented failures: each archive is made by Python, then patched.
TEST_F(ZipArchive, DocumentedArchiveFailures) {
  std::string dir = Dir("cases");
  CommandResult made = RunPython(dir, R"(
import zipfile
def mk(name, comment=b'', entries=(('a.txt', b'hello'),), comp=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(')" + dir + R"(/' + name, 'w', comp) as z:
        for n, d in entries: z.writestr(n, d)
        z.comment = comment
mk('base.zip')
mk('comment-max-ok.zip', b'c' * 65513)
mk('comment-too-long.zip', b'c' * 65514)
mk('empty.zip', entries=())
)");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::string base = ReadFile(dir + "/base.zip");
  // Position of the end-of-central-directory record. The fields patched below are counted from it.
  size_t end = EndRecord(base);

  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string multiDisk = base;
  // Offset 4 holds the number of this disk, offset 6 the disk where the central directory starts,
  // and offset 8 the entries on this disk. The total at offset 10 stays 1, so a 2 at offset 8
  // contradicts it.
  Set16(multiDisk, end + 4, 1);
  std::string centralDisk = base;
  Set16(centralDisk, end + 6, 1);
  std::string countsDiffer = base;
  Set16(countsDiffer, end + 8, 2);
  std::vector<Case> bad = {
      {"multi-disk", multiDisk},
      {"central directory on another disk", centralDisk},
      {"entry counts differ", countsDiffer},
      {"comment pushes the end record out of reach", ReadFile(dir + "/comment-too-long.zip")},
      {"no entries", ReadFile(dir + "/empty.zip")},
      {"empty file", ""},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.label);
    // The same file is overwritten for each case, the reader of the case before is gone by then.
    WriteFile(dir + "/t.zip", c.bytes);
    try {
      ZipArchiveReader r(dir + "/t.zip");
      ADD_FAILURE() << "opened";
    } catch (const CZipException& e) {
      // The failures share one code, so a caller cannot tell from it which of these faults the
      // archive has.
      EXPECT_EQ(e.Code(), -103);
      EXPECT_EQ(e.Cause(), 11);
    }
  }
  // The end record takes 22 bytes, so with 65513 bytes of comment it starts 65535 bytes before the
  // end of the file and is still found. One byte more puts it at 65536 and out of reach, as the
  // case above shows.
  ZipArchiveReader ok(dir + "/comment-max-ok.zip");
  EXPECT_EQ(ok.GlobalComment(), std::string(65513, 'c'));
}

TEST_F(ZipArchive, BadCrcIsReportedAfterTheFullRead) {
  std::string dir = Dir("crc");
  for (const char* method : {"ZIP_STORED", "ZIP_DEFLATED"}) {
    SCOPED_TRACE(method);
    CommandResult made = RunPython(dir, std::string(R"(
import zipfile
with zipfile.ZipFile(')") + dir + R"(/c.zip', 'w', zipfile.)" + method + R"() as z:
    z.writestr('a.txt', b'x' * 40000)
    z.writestr('b.txt', b'second')
)");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string zip = ReadFile(dir + "/c.zip");
    // The same wrong CRC in the local and the central header: only the data
    // can tell.
    uint32_t crc = Get32(zip, 14) ^ 0x5A5A5A5A;
    // The first local header starts at byte 0 and keeps its CRC at offset 14, the central header
    // at offset 16. Both get the same value so that the headers still agree with each other.
    Set32(zip, 14, crc);
    Set32(zip, CentralHeader(zip) + 16, crc);
    WriteFile(dir + "/c.zip", zip);

    ZipArchiveReader r(dir + "/c.zip");
    r.OpenCurrentFile();
    std::vector<char> buf(16384);
    size_t total = 0, n = 0;
    do {
      // The reads themselves must not fail. 40000 bytes come as 16384, 16384 and 7232, and the
      // short third read ends the loop.
      EXPECT_NO_THROW(n = r.ReadCurrentFile(buf.data(), buf.size()));
      total += n;
    } while (n == buf.size());
    EXPECT_EQ(total, 40000u);
    try {
      // The CRC is compared here, once the entry has been read to its end. A caller that leaves
      // out the close, or ignores its exception, would take the damaged data as good.
      r.CloseCurrentFile();
      ADD_FAILURE() << "no CRC error";
    } catch (const CZipException& e) {
      EXPECT_EQ(e.Cause(), 12);
    }
    // Closed early: not checked.
    r.OpenCurrentFile();
    // 100 of 40000 bytes give no CRC to compare, so closing has nothing to report.
    r.ReadCurrentFile(buf.data(), 100);
    EXPECT_NO_THROW(r.CloseCurrentFile());
    // Opening the next entry closes a fully read one, with its test.
    r.OpenCurrentFile();
    while (r.ReadCurrentFile(buf.data(), buf.size()) > 0) {
    }
    // Moving on leaves a.txt open and does not test it. The exception comes with the next open,
    // and it is about a.txt, though the entry being opened is b.txt.
    ASSERT_TRUE(r.GoToNextFile());
    EXPECT_THROW(r.OpenCurrentFile(), CZipException);
    r.Close();

    // Unpacking stops there and leaves no damaged file behind.
    std::string out = Dir(std::string("out-") + method);
    ZipUnpackResult u = UnpackZipArchive(dir + "/c.zip", out);
    EXPECT_FALSE(u.ok);
    EXPECT_NE(u.error.find("CRC error"), std::string::npos) << u.error;
    // Empty means that a.txt was removed and that b.txt, though undamaged, was not unpacked after
    // the failure.
    EXPECT_TRUE(TreeBelow(out).empty());
  }
}

TEST_F(ZipArchive, DosDatesAndRestoredStatus) {
  std::tm t{};
  // tm counts years from 1900 and DOS from 1980, so 80 becomes 0. Months go from 5 to 6, because
  // tm starts at 0 and DOS at 1.
  t.tm_year = 80;  // 1980
  t.tm_mon = 5;
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  // An odd second on purpose: DOS keeps 31 / 2 = 15, which reads back as 30.
  t.tm_sec = 31;
  uint32_t dos = DosDateTimeFromTm(t);
  EXPECT_EQ(dos >> 25, 0u);  // year field 0
  EXPECT_EQ((dos >> 21) & 15, 6u);
  EXPECT_EQ((dos >> 16) & 31, 15u);
  EXPECT_EQ(dos & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
  std::tm back = TmFromDosDateTime(dos);
  EXPECT_EQ(back.tm_year, 80);
  EXPECT_EQ(back.tm_sec, 30);
  t.tm_year = 70;  // before 1980: the first DOS day
  // Month 1 shifted by 21 plus day 1 shifted by 16, with year and time zero: midnight on the first
  // of January 1980.
  EXPECT_EQ(DosDateTimeFromTm(t), 0x00210000u);

  // A file packed and unpacked keeps its modification time (to DOS's two
  // seconds) and its read-only state, and never gains an execute bit.
  std::string src = env().Path("src/ro.ini");
  WriteFile(src, "read only");
  // Read and execute but no write, so that the unpacked file can show both the kept read-only
  // state and the dropped execute bit.
  chmod(src.c_str(), 0500);
  // The first item is the access time, which is left alone. The second sets a fixed modification
  // time to compare with at the end.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  utimensat(AT_FDCWD, src.c_str(), times, 0);
  std::string zip = env().Path("s.zip");
  {
    ZipArchiveWriter w(zip);
    ZipFileInfo info;
    ASSERT_TRUE(ZipArchiveWriter::ReadFileStatus(info, src));
    // Bit 0 is the DOS read-only attribute, which carries the missing write permission through the
    // archive.
    EXPECT_EQ(info.externalAttributes & 0x01, 0x01u);
    w.OpenNewFile("ro.ini", info, 9);
    w.WriteInFile("read only", 9);
    w.Close();
  }
  std::string out = Dir("out");
  ZipUnpackResult r = UnpackZipArchive(zip, out);
  ASSERT_TRUE(r.ok) << r.error;
  struct stat st {};
  ASSERT_EQ(stat((out + "/ro.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  EXPECT_LE(std::llabs(static_cast<long long>(st.st_mtime) - 1700000000LL), 2);
}

TEST_F(ZipArchive, ExistingNamesGetNumberedOrReplaced) {
  std::string zip = env().Path("d.zip");
  {
    // Two entries with the same name in one archive, so a name can be taken by an earlier entry of
    // the same run as well as by an older file.
    ZipArchiveWriter w(zip);
    ZipFileInfo info;
    w.OpenNewFile("a.txt", info, 9);
    w.WriteInFile("first", 5);
    w.OpenNewFile("a.txt", info, 9);
    w.WriteInFile("second", 6);
    w.Close();
  }
  std::string out = Dir("unique");
  ZipUnpackResult r = UnpackZipArchive(zip, out);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.files.size(), 2u);
  // The result lists the paths really used, so a caller learns the numbered name from here. The
  // number goes before the extension.
  EXPECT_EQ(r.files[1], out + "/a-1.txt");
  EXPECT_EQ(ReadFile(out + "/a.txt"), "first");
  EXPECT_EQ(ReadFile(out + "/a-1.txt"), "second");

  std::string restore = Dir("restore");
  WriteFile(restore + "/a.txt", "old settings");
  ZipUnpackOptions replace;
  // With this option both entries land on a.txt. The first replaces the old settings and the
  // second replaces the first, so "second" is left, and neither a numbered copy nor a working file
  // may stay beside it.
  replace.existing = archive::ExistingFile::kReplace;
  r = UnpackZipArchive(zip, restore, replace);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ReadFile(restore + "/a.txt"), "second");
  EXPECT_EQ(TreeBelow(restore), std::set<std::string>{"a.txt"});
}

}  // namespace
