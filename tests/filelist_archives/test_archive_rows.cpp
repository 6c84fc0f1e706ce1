// Archives and PDF portfolios put on the list through InsertItemsIntoList,
// with the real helper libraries, over archives written at test time.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "filelist/archive_rows.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_inserter.h"
#include "filelist/file_rows.h"
#include "tests/documents_archive/rar_fixtures.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

// One member to be written by Write7z. The constructor's defaults let a plain file be given as
// {"a.txt", "A"}, a directory as {"d", "", AE_IFDIR} and a symbolic link with a fourth value, its
// target. An empty linkTarget means the entry gets no link target.
struct SevenZipEntry {
  SevenZipEntry(std::string n, std::string d, mode_t t = AE_IFREG, std::string link = {})
      : name(std::move(n)), data(std::move(d)), type(t), linkTarget(std::move(link)) {}
  std::string name;
  std::string data;
  mode_t type;
  std::string linkTarget;
};

// Writes the entries in the order given through libarchive's 7-Zip writer. It returns void because
// ASSERT_EQ needs that, and a failed assertion leaves this function without stopping the calling
// test. Names go in unaltered, so a test can store "../x".
void Write7z(const std::string& path, const std::vector<SevenZipEntry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_7zip(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    // Both branches give 0755, so regular files are stored with execute bits.
    // RarAndSevenZipArchivesBecomeRows needs this: its check that the extracted file has no such
    // bits would otherwise prove nothing.
    archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0755);
    if (!e.linkTarget.empty()) archive_entry_set_symlink(entry, e.linkTarget.c_str());
    // The size has to be set before the header is written. Directories and links carry no data, so
    // theirs is 0.
    archive_entry_set_size(entry, e.type == AE_IFREG ? static_cast<la_int64_t>(e.data.size()) : 0);
    archive_write_header(a, entry);
    if (e.type == AE_IFREG && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A one-page PDF; with `portfolio` its catalog has a /Collection and the
// files are embedded, otherwise they hang on page annotations. With
// `objectStreams` its dictionaries are kept in compressed object streams,
// where no key can be seen in the file's bytes.
void WritePdfWithFiles(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                       bool portfolio, bool objectStreams = false) {
  // The base PDF is a scratch file beside the target. QPDF reads objects from it on demand, so it
  // may be removed only after w.write().
  const std::string plain = path + ".plain";
  WriteFile(plain, test::MakePdf({}));
  QPDF pdf;
  pdf.processFile(plain.c_str());
  QPDFEmbeddedFileDocumentHelper embedded(pdf);
  QPDFObjectHandle annots = QPDFObjectHandle::newArray();
  int n = 0;
  for (const auto& [name, data] : files) {
    auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, data);
    auto attachment = QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream);
    if (portfolio) {
      // The name tree keys are "item0", "item1" and so on, independent of the file names. Odd or
      // equal names therefore can't disturb the tree, and for up to ten files the key order equals
      // the order given.
      embedded.replaceEmbeddedFile("item" + std::to_string(n++), attachment);
    } else {
      // The annotation is made an indirect object first, so the array holds a reference and the
      // /FS key set on the next line lands in the shared object. The file specification is an
      // object handle and can't be written into the parsed text.
      annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] >>")));
      annots.getArrayItem(annots.getArrayNItems() - 1).replaceKey("/FS", attachment.getObjectHandle());
    }
  }
  if (portfolio) {
    pdf.getRoot().replaceKey("/Collection", QPDFObjectHandle::parse("<< /Type /Collection >>"));
  } else {
    // With an empty file list this still sets an empty /Annots array, which gives the plain PDF
    // used by the last test.
    QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().replaceKey("/Annots", annots);
  }
  QPDFWriter w(pdf, path.c_str());
  // Left alone, the writer keeps the source's own object stream layout. The generate mode packs
  // the eligible objects into compressed streams.
  if (objectStreams) w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  fs::remove(plain);
}

// Joins FileInserter and ArchiveRows in a circle. Add runs an inserter, whose hooks call Rows()
// for archives and PDFs, and the hooks of ArchiveRows call Add again for what was unpacked. Nested
// archives come back through the same path. The list, the state and the settings are shared by all
// these calls.
class ArchiveIntoList : public test::IsolatedTest {
 protected:
  ArchiveIntoList() {
    list.setColumnCount(col::kColumnCount);
    rowSettings.zephlockPath = test::BinaryDir() + "/bin/Zephlock.so";
    rowSettings.satchelryPath = test::BinaryDir() + "/bin/Satchelry.so";
    hooks.report = [this](const std::string& t) { reports.push_back(t); };
    hooks.logPrintedFile = [this](const std::string& p) { logged.push_back(p); };
    // The three hooks below call Rows() when they fire, not now, so a test can still change
    // rowSettings after construction and before its first Add.
    hooks.extractArchive = [this](ArchiveKind kind, const std::string& p, int selected, const InsertColumns& c) {
      return Rows().ExtractForList(kind, p, selected, c);
    };
    hooks.insertPortfolioFolder = [this](const std::string& p, int row, const InsertColumns& c) {
      return Rows().InsertPortfolioFolder(p, row, c);
    };
    hooks.extractPdfAttachments = [this](const std::string& p, int row, const InsertColumns& c) {
      return Rows().ExtractPdfPortfolio(p, row, c);
    };
    fs::create_directories(In());
  }

  // ArchiveRows is built on first use and then kept, so whatever it remembers carries over between
  // the Adds of one test. It must not be rebuilt per call: Rows() is also reached from nested
  // Adds, while a method of the same object is still running.
  ArchiveRows& Rows() {
    if (!rows) {
      ArchiveRowHooks h;
      h.insert = [this](const std::string& p, int s, const InsertColumns& c) { return Add(p, s, c); };
      // The files of the folder as temporary rows, in name order.
      h.scanTemporary = [this](const std::string& folder, int selected) {
        // The paths are collected before the first Add because adding a nested archive can create
        // new folders in the tree being walked. Sorting is needed as directory iteration has no
        // defined order.
        std::vector<std::string> files;
        for (auto& e : fs::recursive_directory_iterator(folder))
          if (e.is_regular_file()) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        InsertColumns c;
        // This marker in the move-to column distinguishes rows added by this scan. The 7z test
        // looks for it.
        c.moveTo = "tkrdelete";
        for (auto& f : files) Add(f, selected, c);
      };
      h.setRowStatus = [this](int row, const std::string& s) { list.SetItemText(row, col::kStatus, s); };
      h.setFileStatus = [this](const std::string& path, const std::string& s) {
        // The search runs from the bottom, so if a path is listed twice the row added last gets
        // the status. An unknown path changes nothing.
        for (int row = list.rowCount() - 1; row >= 0; --row)
          if (list.GetItemText(row, col::kFilename) == path) {
            list.SetItemText(row, col::kStatus, s);
            return;
          }
      };
      h.logPrintedFile = [this](const std::string& p) { logged.push_back(p); };
      h.status = [this](const std::string& t) {
        if (!t.empty()) reports.push_back(t);
      };
      rows = std::make_unique<ArchiveRows>(rowSettings, std::move(h));
    }
    // Passed again on every call, so options a test changes between two Adds take effect although
    // the object is kept.
    rows->SetSettings(rowSettings);
    return *rows;
  }

  // Each call uses a fresh FileInserter, so whatever must last between calls, nested ones
  // included, lives in the fixture's list and state. The default of 1 for `selected` yields rows
  // marked "Yes".
  int Add(const std::string& path, int selected = 1, InsertColumns c = {}) {
    // The zip options exist in both settings structures. Tests set them in rowSettings alone, and
    // this copy keeps the inserter in step.
    settings.zip = rowSettings.zip;
    FileInserter inserter(list, nullptr, settings, hooks, state);
    return inserter.InsertItemsIntoList(path, selected, c);
  }
  std::string In() { return env().Path("in"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.GetItemText(r, col::kFilename));
    return out;
  }
  // The rows' paths below `root`, "/" separated.
  std::vector<std::string> Relative(const std::string& root) const {
    // A row outside `root` comes out with leading ".." parts, so comparing the result with plain
    // names also checks that the files lie inside the folder.
    std::vector<std::string> out;
    for (auto& n : Names()) out.push_back(fs::relative(n, root).string());
    return out;
  }
  // The one folder made beside the archive.
  std::string MadeFolder(const std::string& prefix) {
    // The folder name starts with the archive's full file name and " - ", as in "a.zip - ...", so
    // just that start is compared. The result is empty if there is none, which tests use to show
    // that nothing was unpacked. Archives in one test need different names, since the first match
    // wins.
    for (auto& e : fs::directory_iterator(In()))
      if (e.is_directory() && e.path().filename().string().rfind(prefix + " - ", 0) == 0) return e.path().string();
    return {};
  }
  // `entriesPython` is inserted as whole statements on `z`, each ending in a newline, because
  // z.close() follows directly. The path sits in single quotes and so must hold no quote or
  // backslash. Python's zipfile accepts duplicate names and "../", which the tests below need.
  void Zip(const std::string& path, const std::string& entriesPython) {
    auto r = test::RunPython(env().Path("."), "import zipfile\nz = zipfile.ZipFile('" + path +
                                                  "', 'w', zipfile.ZIP_DEFLATED)\n" + entriesPython + "z.close()\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }

  ColorListCtrl list;
  InsertSettings settings;
  InsertHooks hooks;
  // Outlives the single inserters, which all work on this one object.
  InsertState state;
  ArchiveRowSettings rowSettings;
  std::unique_ptr<ArchiveRows> rows;
  // `reports` takes messages from the inserter and non-empty status texts from ArchiveRows.
  // `logged` takes paths from the logging hooks of both.
  std::vector<std::string> reports, logged;
};

TEST_F(ArchiveIntoList, ZipEntriesBecomeRowsInArchiveOrderWithTheirFolders) {
  const std::string zip = In() + "/a.zip";
  Zip(zip, "z.writestr('docs/', '')\nz.writestr('docs/a.txt', 'A')\nz.writestr('b.txt', 'B')\n"
           "z.writestr('docs/sub/c.txt', 'C')\n");
  InsertColumns c;
  c.moveTo = "/out";
  c.printerUsed = "P1";
  Add(zip, 1, c);
  const std::string folder = MadeFolder("a.zip");
  ASSERT_FALSE(folder.empty());
  // Name order would put b.txt first, so this sequence shows that zip rows follow the archive. The
  // entry "docs/" creates a folder but no row: four entries, three rows.
  EXPECT_EQ(Relative(folder), (std::vector<std::string>{"docs/a.txt", "b.txt", "docs/sub/c.txt"}));
  EXPECT_EQ(test::ReadFile(folder + "/docs/sub/c.txt"), "C");
  for (int r = 0; r < list.rowCount(); ++r) {
    EXPECT_EQ(list.GetItemText(r, col::kSelected), "Yes");
    EXPECT_EQ(list.GetItemText(r, col::kMoveTo), "/out");
    // The move-to value is handed down to the entries' rows, but the printer "P1" given for the
    // archive is not.
    EXPECT_EQ(list.GetItemText(r, col::kPrinterUsed), "");
  }
  EXPECT_FALSE(fs::exists(zip));  // extracted archives go
}

// Each case sets the options, adds a zip with a single file and checks where x.txt landed, how
// many rows came and whether the zip is still there. Extract only unpacks the file and deletes the
// zip, yet adds no row.
TEST_F(ArchiveIntoList, ExtractionFolderFollowsTheOptions) {
  struct Case {
    const char* name;
    bool folderOption, noSubfolder, extractOnly, keep;
    bool straightIntoFolder;  // files directly in the extraction folder
    size_t rows;
  } cases[] = {
      {"beside the archive", false, false, false, false, false, 1},
      {"no-subfolder without a folder still makes one", false, true, false, false, false, 1},
      {"straight into the extraction folder", true, true, false, false, true, 1},
      {"subfolder of the extraction folder", true, false, false, true, false, 1},
      {"extract only", false, false, true, false, false, 0},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    list.setRowCount(0);
    const std::string zip = In() + "/z" + std::to_string(n) + ".zip";
    // The counter advances here, after the zip's name was built, so both names carry the same
    // number and no case meets another's files.
    const std::string unz = env().Path("unz" + std::to_string(n++));
    Zip(zip, "z.writestr('x.txt', 'X')\n");
    // Resets every zip option, so that the folder of one case doesn't carry over to the next.
    rowSettings.zip = {};
    if (k.folderOption) rowSettings.zip.folder = unz;
    rowSettings.zip.noSubfolder = k.noSubfolder;
    rowSettings.zip.extractOnly = k.extractOnly;
    rowSettings.zip.dontDelete = k.keep;
    Add(zip);
    ASSERT_EQ(static_cast<size_t>(list.rowCount()), k.rows);
    const std::string base = k.folderOption ? unz : In();
    if (k.straightIntoFolder) {
      EXPECT_TRUE(fs::exists(unz + "/x.txt"));
      EXPECT_EQ(Names().at(0), unz + "/x.txt");
    } else {
      std::string made;
      for (auto& e : fs::directory_iterator(base))
        if (e.is_directory() && e.path().filename().string().rfind(fs::path(zip).filename().string() + " - ", 0) == 0)
          made = e.path().string();
      ASSERT_FALSE(made.empty());
      EXPECT_TRUE(fs::exists(made + "/x.txt"));
    }
    EXPECT_EQ(fs::exists(zip), k.keep);
  }
}

TEST_F(ArchiveIntoList, ArchivesInsideArchivesAreUnpackedToABoundedDepth) {
  // level6.zip holds l6.txt and level5.zip ... level1.zip holds l1.txt.
  std::string inner;
  // Built from the inside out, because each zip must exist before the next one can contain it.
  // `inner` is empty in the first round, so level1.zip holds just its text file. The work is done
  // outside In(), and only the outermost zip is copied there.
  for (int level = 1; level <= kMaxArchiveDepth + 2; ++level) {
    const std::string zip = env().Path("build/level" + std::to_string(level) + ".zip");
    fs::create_directories(env().Path("build"));
    std::string entries = "z.writestr('l" + std::to_string(level) + ".txt', 'x')\n";
    if (!inner.empty()) entries += "z.write('" + inner + "', 'level" + std::to_string(level - 1) + ".zip')\n";
    Zip(zip, entries);
    inner = zip;
  }
  fs::copy_file(inner, In() + "/top.zip");
  Add(In() + "/top.zip");
  std::vector<std::string> leaves;
  for (auto& n : Names()) leaves.push_back(fs::path(n).filename().string());
  // The deepest archive reached is added as a file, not unpacked.
  std::vector<std::string> expected;
  // With a limit of 4, top.zip is level 6. Unpacking levels 6, 5, 4 and 3 yields l6.txt to l3.txt,
  // and level 3 also yields level2.zip, which stays packed. The name below works out to level 4 +
  // 2 - 4 = 2.
  for (int level = kMaxArchiveDepth + 2, depth = 1; depth <= kMaxArchiveDepth; --level, ++depth)
    expected.push_back("l" + std::to_string(level) + ".txt");
  expected.push_back("level" + std::to_string(kMaxArchiveDepth + 2 - kMaxArchiveDepth) + ".zip");
  std::sort(leaves.begin(), leaves.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(leaves, expected);
}

TEST_F(ArchiveIntoList, RarAndSevenZipArchivesBecomeRows) {
  const std::string rar = In() + "/r.rar";
  WriteFile(rar, test::rar::MakeRar5({{"sub", "", true}, {"sub/one.txt", "1"}, {"two.txt", "2"}}));
  Add(rar);
  const std::string rarFolder = MadeFolder("r.rar");
  // On failure the last report is printed, which may tell why nothing was unpacked.
  ASSERT_FALSE(rarFolder.empty()) << (reports.empty() ? "" : reports.back());
  EXPECT_EQ(Relative(rarFolder), (std::vector<std::string>{"sub/one.txt", "two.txt"}));
  EXPECT_FALSE(fs::exists(rar));

  list.setRowCount(0);
  const std::string seven = In() + "/s.7z";
  Write7z(seven, {{"d", "", AE_IFDIR}, {"d/x.txt", "X"}, {"a.txt", "A"}});
  Add(seven);
  const std::string sevenFolder = MadeFolder("s.7z");
  ASSERT_FALSE(sevenFolder.empty());
  // The archive stores d/x.txt before a.txt, so the rows follow the name order of the scan hook,
  // unlike those of a zip.
  EXPECT_EQ(Relative(sevenFolder), (std::vector<std::string>{"a.txt", "d/x.txt"}));
  for (int r = 0; r < list.rowCount(); ++r) EXPECT_EQ(list.GetItemText(r, col::kMoveTo), "tkrdelete");
  struct stat st {};
  ASSERT_EQ(::stat((sevenFolder + "/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);  // no execute bits from the archive
  EXPECT_FALSE(fs::exists(seven));
}

// When the library for 7z can't be loaded, the archive itself becomes the single row, it is not
// deleted and no extraction folder is left behind.
TEST_F(ArchiveIntoList, SevenZipWithoutItsLibraryStaysAFileRow) {
  rowSettings.zephlockPath = env().Path("missing/Zephlock.so");
  const std::string seven = In() + "/s.7z";
  Write7z(seven, {{"a.txt", "A"}});
  Add(seven);
  EXPECT_EQ(Names(), (std::vector<std::string>{seven}));
  EXPECT_TRUE(fs::exists(seven));
  EXPECT_TRUE(MadeFolder("s.7z").empty());
}

// Hostile archives: an earlier good entry becomes a row, the bad one stops
// the archive, nothing lands outside the extraction folder, the archive stays.
TEST_F(ArchiveIntoList, HostileArchivesWriteNothingOutsideTheirFolder) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* ext;
  } cases[] = {
      {"zip ../x", [this](const std::string& p) { Zip(p, "z.writestr('ok.txt', 'ok')\nz.writestr('../x', 'bad')\n"); }, ".zip"},
      {"zip absolute", [this](const std::string& p) { Zip(p, "z.writestr('ok.txt', 'ok')\nz.writestr('/tmp/abs_x', 'bad')\n"); }, ".zip"},
      {"zip link",
       [this](const std::string& p) {
         // The upper 16 bits of the external attributes hold the Unix mode, and 0o120777 is a
         // symbolic link; create_system 3 marks them as Unix. The entry's data, "/etc", is the
         // link's target, so the later "link/passwd" would be written through it if the link were
         // made.
         Zip(p, "z.writestr('ok.txt', 'ok')\ni = zipfile.ZipInfo('link')\ni.create_system = 3\n"
                "i.external_attr = (0o120777 << 16)\nz.writestr(i, '/etc')\nz.writestr('link/passwd', 'bad')\n");
       }, ".zip"},
      {"rar ../x", [](const std::string& p) { WriteFile(p, test::rar::MakeRar5({{"ok.txt", "ok"}, {"../x", "bad"}})); }, ".rar"},
      {"7z ../x", [](const std::string& p) { Write7z(p, {{"ok.txt", "ok"}, {"../x", "bad"}}); }, ".7z"},
      {"7z link", [](const std::string& p) { Write7z(p, {{"ok.txt", "ok"}, {"l", "", AE_IFLNK, "/etc"}}); }, ".7z"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    list.setRowCount(0);
    const std::string box = env().Path("box" + std::to_string(n));
    fs::create_directories(box + "/in");
    const std::string path = box + "/in/h" + std::to_string(n++) + k.ext;
    k.make(path);
    // Taken after the archive is made, so the comparison below sees just what Add created.
    const auto before = test::TreeBelow(box);
    Add(path);
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(fs::path(Names()[0]).filename(), "ok.txt");
    // Every new path must contain " - ", the mark of the extraction folder's name. The folder lies
    // in box/in, so "../x" would land at box/in/x, which is also checked by name.
    for (const auto& p : test::TreeBelow(box))
      if (!before.count(p)) {
        EXPECT_NE(p.find(" - "), std::string::npos) << p << " lies outside the folder";
      }
    EXPECT_FALSE(fs::exists(box + "/in/x"));
    // The absolute path lies outside the box, so the tree comparison can't see it.
    EXPECT_FALSE(fs::exists("/tmp/abs_x"));
  }
}

TEST_F(ArchiveIntoList, BombsStopAtTheCapAndTenThousandEntriesGetUniqueNames) {
  // The cap is 1 MiB, while zeros.bin unpacks to 16 MiB. ok.txt fits and keeps its row, no partial
  // zeros.bin may remain, and the archive is kept because it was not fully unpacked.
  rowSettings.maxTotalBytes = 1 << 20;
  const std::string bomb = In() + "/bomb.zip";
  Zip(bomb, "z.writestr('ok.txt', 'ok')\nz.writestr('zeros.bin', b'\\0' * (16 << 20))\n");
  Add(bomb);
  EXPECT_EQ(list.rowCount(), 1);
  const std::string folder = MadeFolder("bomb.zip");
  EXPECT_FALSE(fs::exists(folder + "/zeros.bin"));
  EXPECT_TRUE(fs::exists(bomb));

  list.setRowCount(0);
  // The ull suffix makes the shift 64 bits wide: 4 << 30 is 4294967296, too large for a 32-bit
  // int.
  rowSettings.maxTotalBytes = 4ull << 30;
  // Keeps ten thousand rows out of the list, as this half is about file names.
  rowSettings.zip.extractOnly = 1;
  const std::string many = In() + "/many.zip";
  Zip(many, "for i in range(10000): z.writestr('same.txt', str(i))\n");
  Add(many);
  const std::string manyFolder = MadeFolder("many.zip");
  EXPECT_EQ(std::distance(fs::directory_iterator(manyFolder), fs::directory_iterator()), 10000);
  // The entry with index 9999 must hold its own text, so the numbering follows the entries and
  // none overwrites another.
  EXPECT_EQ(test::ReadFile(manyFolder + "/same-9999.txt"), "9999");
  EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(ArchiveIntoList, PortfolioItemsBecomeRowsAndItsOwnRowIsNotPrinted) {
  const std::string pdf = In() + "/folio.pdf";
  WritePdfWithFiles(pdf, {{"a.txt", "A"}, {"../../evil.txt", "E"}, {"b.txt", "B"}}, true);
  Add(pdf, 1);
  // One row for the PDF itself and one for each of its three files.
  ASSERT_EQ(list.rowCount(), 4);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), pdf);
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "No");
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Portfolio");
  EXPECT_EQ(list.GetItemText(0, col::kPages), "0");
  const std::string folder = pdf + " (PORTFOLIO)";
  std::vector<std::string> items;
  for (int r = 1; r < 4; ++r) {
    EXPECT_EQ(list.GetItemText(r, col::kSelected), "Yes");
    items.push_back(fs::relative(list.GetItemText(r, col::kFilename), folder).string());
  }
  std::vector<std::string> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.txt", "b.txt", "evil.txt"}));
  // From the "(PORTFOLIO)" folder, "../../evil.txt" would lead to the parent of In(). The item
  // keeps its last name part alone and stays in the folder.
  EXPECT_FALSE(fs::exists(In() + "/../evil.txt"));
  EXPECT_EQ(logged, (std::vector<std::string>{pdf}));

  // A lone print-settings item is no portfolio: the PDF is an ordinary row.
  list.setRowCount(0);
  logged.clear();
  const std::string job = In() + "/job.pdf";
  WritePdfWithFiles(job, {{"print settings.joboptions", "x"}}, true);
  Add(job, 1);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready.");
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  EXPECT_FALSE(fs::exists(job + " (PORTFOLIO)"));
  EXPECT_TRUE(logged.empty());
}

TEST_F(ArchiveIntoList, RenamedPortfolioItemsTakeRunningNumbersAcrossPortfolios) {
  rowSettings.renamePortfolio = true;
  const std::string one = In() + "/one.pdf", two = In() + "/two.pdf";
  WritePdfWithFiles(one, {{"a.txt", "A"}, {"b.txt", "B"}}, true);
  WritePdfWithFiles(two, {{"a.txt", "A2"}}, true);
  Add(one, 1);
  Add(two, 1);
  // The count doesn't restart at the second PDF, since both Adds share one ArchiveRows and one
  // state. The first uses 1 and 2, so the second PDF's a.txt becomes 3_a.txt.
  EXPECT_EQ(Names(), (std::vector<std::string>{one, one + " (PORTFOLIO)/1_a.txt", one + " (PORTFOLIO)/2_b.txt", two,
                                               two + " (PORTFOLIO)/3_a.txt"}));
  EXPECT_EQ(test::ReadFile(two + " (PORTFOLIO)/3_a.txt"), "A2");
}

TEST_F(ArchiveIntoList, AttachmentsBecomeRowsWhenAskedAndThePdfStillPrints) {
  const std::string pdf = In() + "/att.pdf";
  WritePdfWithFiles(pdf, {{"one.txt", "1"}, {"two.txt", "2"}}, false);
  Add(pdf, 1);
  EXPECT_EQ(list.rowCount(), 1);  // off by default

  list.setRowCount(0);
  rowSettings.extractAttachments = true;
  Add(pdf, 1);
  ASSERT_EQ(list.rowCount(), 3);
  // Unlike a portfolio, a PDF with attachments stays selected and ready to print, though its files
  // go to a folder with the same "(PORTFOLIO)" suffix.
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready.");
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  EXPECT_EQ(list.GetItemText(1, col::kFilename), pdf + " (PORTFOLIO)/one.txt");
  EXPECT_EQ(list.GetItemText(2, col::kFilename), pdf + " (PORTFOLIO)/two.txt");
  EXPECT_EQ(list.GetItemText(1, col::kStatus), "PDF Attachment");
  EXPECT_EQ(list.GetItemText(1, col::kSelected), "Yes");
}

// Whether a PDF may hold a portfolio or attachments is first judged from its
// bytes: files whose dictionaries sit in compressed object streams must
// still reach the library.
TEST_F(ArchiveIntoList, PortfoliosAndAttachmentsInObjectStreamsAreFound) {
  rowSettings.extractAttachments = true;
  const std::string folio = In() + "/packed folio.pdf";
  WritePdfWithFiles(folio, {{"a.txt", "A"}, {"b.txt", "B"}}, true, true);
  // Guards the test itself: if the key were readable in the raw bytes, a plain byte search would
  // find it and the object stream case would go untested.
  ASSERT_EQ(test::ReadFile(folio).find("Collection"), std::string::npos);
  Add(folio, 1);
  // Attachment extraction is on as well, yet the two items appear once each.
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Portfolio");

  list.setRowCount(0);
  const std::string attached = In() + "/packed att.pdf";
  WritePdfWithFiles(attached, {{"one.txt", "1"}}, false, true);
  ASSERT_EQ(test::ReadFile(attached).find("FileAttachment"), std::string::npos);
  Add(attached, 1);
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.GetItemText(1, col::kFilename), attached + " (PORTFOLIO)/one.txt");

  // A plain PDF, whose bytes show neither, stays one row.
  list.setRowCount(0);
  const std::string plain = In() + "/plain.pdf";
  // No files and no portfolio, with extraction still switched on: the PDF must pass as an ordinary
  // row.
  WritePdfWithFiles(plain, {}, false);
  Add(plain, 1);
  EXPECT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready.");
}

}  // namespace
}  // namespace tkr
