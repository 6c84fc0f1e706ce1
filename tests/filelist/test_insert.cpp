// InsertItemsIntoList over fixture files, with a recording stand-in for every
// part it reaches that is not built here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include <QHeaderView>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_icons.h"
#include "filelist/file_inserter.h"
#include "filelist/file_list_service.h"
#include "filelist/file_rows.h"
#include "filelist/refresh_all.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::WriteFile;

class Insert : public test::IsolatedTest {
 protected:
  Insert() {
    list.setColumnCount(col::kColumnCount);
    hooks.monitorRunning = [this] { return monitor; };
    hooks.report = [this](const std::string& t) { calls.push_back("report: " + t); };
    hooks.extractArchive = [this](ArchiveKind, const std::string& p, int, const InsertColumns& c) {
      calls.push_back("extract " + p + " printer='" + c.printerUsed + "'");
      return archiveResult;
    };
    hooks.loadJobFile = [this](const std::string& p, const std::string& m, const std::string& f) {
      calls.push_back("job " + p + " " + m + " " + f);
      return 1;
    };
    hooks.logPrintedFile = [this](const std::string& p) { calls.push_back("logged " + p); };
    hooks.addonClaims = [this](const std::string&) { return claims; };
  }

  std::string File(const std::string& name, const std::string& bytes = "some bytes") {
    std::string path = env().Path("in/" + name);
    WriteFile(path, bytes);
    return path;
  }
  int Add(const std::string& path, int selected = 1, InsertColumns c = {}) {
    FileInserter inserter(list, &icons, settings, hooks, state);
    return inserter.InsertItemsIntoList(path, selected, c);
  }
  std::string Cell(int row, int column) const { return list.GetItemText(row, column); }
  uint32_t Back(int row) const { return list.Formats().Resolve(row, 3, false, list.Palette()).backColor; }

  ColorListCtrl list;
  FileIconList icons;
  InsertSettings settings;
  InsertHooks hooks;
  InsertState state;
  bool monitor = false;
  int archiveResult = 1;
  std::vector<AddonClaim> claims;
  std::vector<std::string> calls;
};

TEST_F(Insert, RowsOfEachKindGetTheirColumns) {
  struct Case {
    std::string name;  // "@" stands for the input folder
    std::string bytes;  // "-" writes no file
    int selected;
    const char* yes;
    const char* status;
    const char* size;
    uint32_t colour;
  };
  const Case cases[] = {
      {"@/letter.txt", "0123456789", 1, "Yes", "Ready.", "0.0", rowcolor::kPlain},
      {"@/letter2.txt", "0123456789", 0, "No", "Ready.", "0.0", rowcolor::kPlain},
      {"@/missing.pdf", "-", 1, "No", "No File.", "0", rowcolor::kMissing},
      {"@/report.txt", "", 1, "No", "No File.", "0.0", rowcolor::kMissing},
      {"@/bw.papercolor", "", 0, "Yes", "Ready.", "0.0", rowcolor::kDirective},
      {"@/gone.bat", "-", 1, "No", "No File.", "0", rowcolor::kMissing},
      {"@/thumbs.db", "x", 1, "Yes", "Ready.", "0.0", rowcolor::kPlain},
      {"http://host/page.htm", "-", 0, "Yes", "Ready.", "0", rowcolor::kPlain},
      {"DL;sftp://host/x.pdf", "-", 0, "Yes", "Ready.", "0", rowcolor::kPlain},
      {"-------Separator-------", "-", 0, "Yes", "Separator", "0", rowcolor::kSeparator},
  };
  for (const Case& c : cases) {
    list.DeleteAllItems();
    std::string path = c.name;
    if (path.starts_with("@")) path = env().Path("in") + path.substr(1);
    if (c.bytes != "-") WriteFile(path, c.bytes);
    Add(path, c.selected);
    ASSERT_EQ(list.rowCount(), 1) << c.name;
    EXPECT_EQ(Cell(0, col::kSelected), c.yes) << c.name;
    EXPECT_EQ(Cell(0, col::kFilename), path) << c.name;
    EXPECT_EQ(Cell(0, col::kStatus), c.status) << c.name;
    EXPECT_EQ(Cell(0, col::kSizeKB), c.size) << c.name;
    EXPECT_EQ(Back(0), c.colour) << c.name;
  }
}

// A file someone named (the command line, a job file, a hand-over) that
// cannot be read shows "No File." like any other, but stays selected: the
// print run then reports it as failed instead of passing over it. An empty
// file, a web address and a row not asked for keep their usual forms.
TEST_F(Insert, ANamedFileThatIsMissingStaysSelectedAsNoFile) {
  struct Case {
    std::string name;   // "@" stands for the input folder
    std::string bytes;  // "-" writes no file
    int selected;
    const char* yes;
    const char* status;
  };
  const Case cases[] = {
      {"@/missing.pdf", "-", 1, "Yes", "No File."},
      {"@/gone.ps", "-", 1, "Yes", "No File."},
      {"@/no-such-folder/x.ps", "-", 1, "Yes", "No File."},
      {"@/asked-not.ps", "-", 0, "No", "No File."},
      // An empty file the user named stays selected too: its row fails when printed.
      {"@/empty.ps", "", 1, "Yes", "No File."},
      {"@/there.ps", "%!PS\nshowpage\n", 1, "Yes", "Ready."},
      {"http://host/page.htm", "-", 1, "Yes", "Ready."},
  };
  InsertColumns named;
  named.namedFile = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.DeleteAllItems();
    std::string path = c.name;
    if (path.starts_with("@")) path = env().Path("in") + path.substr(1);
    if (c.bytes != "-") WriteFile(path, c.bytes);
    Add(path, c.selected, named);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(Cell(0, col::kSelected), c.yes);
    EXPECT_EQ(Cell(0, col::kStatus), c.status);
    if (std::string(c.status) == "No File.") EXPECT_EQ(Back(0), rowcolor::kMissing);
  }
}

TEST_F(Insert, DocumentRowCarriesTheCallersColumnsDatesAndTitle) {
  std::string path = File("deep/report.txt", std::string(2048, 'r'));
  InsertColumns c;
  c.moveTo = "/done";
  c.fromDirectory = "/watched";
  c.processingParameters = "ignored for non-PDF";
  c.balancedPrinters = "P1;P2";
  c.printDirect = "1";
  c.moveToOnError = "/failed";
  c.extraOptions = "1";
  c.profiling = "";
  c.zipOptions = "1|1";
  c.colorOptions = "1|BW";
  c.separatorOptions = "sep.pdf";
  c.pdfPrintOptions = "/p.pfs";
  c.printerUsed = "Laser";
  Add(path, 1, c);
  EXPECT_EQ(Cell(0, col::kPages), "Unknown");
  EXPECT_EQ(Cell(0, col::kMoveTo), "/done");
  EXPECT_EQ(Cell(0, col::kFromDirectory), "/watched");
  EXPECT_EQ(Cell(0, col::kSizeKB), "2.0");
  EXPECT_EQ(Cell(0, col::kProcessingParameters), "");
  EXPECT_EQ(Cell(0, col::kPrinterUsed), "Laser");
  EXPECT_EQ(Cell(0, col::kBalancedPrinters), "P1;P2");
  EXPECT_EQ(Cell(0, col::kPrintDirect), "1");
  EXPECT_EQ(Cell(0, col::kMoveToOnError), "/failed");
  EXPECT_EQ(Cell(0, col::kFileTitle), "report.txt");
  EXPECT_EQ(Cell(0, col::kExtraOptions), "1");
  EXPECT_EQ(Cell(0, col::kZipOptions), "1|1");
  EXPECT_EQ(Cell(0, col::kColorOptions), "1|BW");
  EXPECT_EQ(Cell(0, col::kSeparatorOptions), "sep.pdf");
  EXPECT_EQ(Cell(0, col::kPdfPrintOptions), "/p.pfs");
  EXPECT_EQ(Cell(0, col::kCreatedDate).size(), 19u);
  EXPECT_EQ(Cell(0, col::kModifiedDate).size(), 19u);
  EXPECT_EQ(state.loadedJobFile.printerUsed, "Laser");
  EXPECT_EQ(state.loadedJobFile.moveToOnError, "/failed");
}

TEST_F(Insert, PageCountsAndPageRangesByName) {
  test::PdfShape shape;
  shape.pages = 3;
  std::string pdf = File("three.pdf", test::MakePdf(shape));
  Add(pdf);
  EXPECT_EQ(Cell(0, col::kPages), "3");
  settings.pageMask = true;
  Add(pdf);
  EXPECT_EQ(Cell(1, col::kPages), "00003");
  settings.noPdfPages = true;
  Add(pdf);
  EXPECT_EQ(Cell(2, col::kPages), "Unknown");
  settings = {};
  Add(File("a.ps", "%!PS-Adobe-3.0\n%%Pages: 4\n"));
  EXPECT_EQ(Cell(3, col::kPages), "4");
  Add(File("b.pcl", "xxxxPAGE 2 of 9\x1b"));
  EXPECT_EQ(Cell(4, col::kPages), "9");

  std::string ranged = File("report PAGERANGE3-4.pdf", test::MakePdf(shape));
  struct RangeCase {
    const char* given;
    const char* expected;
  } ranges[] = {{"", "-s3|-e4"}, {"INT;x", "-s3|-e4"}, {"abc", "abc"}};
  for (const RangeCase& r : ranges) {
    list.DeleteAllItems();
    InsertColumns c;
    c.addonParameters = r.given;
    Add(ranged, 1, c);
    EXPECT_EQ(Cell(0, col::kAddonParameters), r.expected) << r.given;
  }
  int first = 0, last = 0;
  ASSERT_TRUE(ParsePageRange("C:\\scans\\report PAGERANGE2-5.pdf", first, last));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  EXPECT_FALSE(ParsePageRange("plain.pdf", first, last));
}

TEST_F(Insert, SpecialCases) {
  std::string thumbs = File("Thumbs.db");
  Add(thumbs);
  EXPECT_EQ(list.rowCount(), 0);

  // Priority: the caller's unless empty or "0", else the general setting.
  struct P {
    const char* given;
    int setting;
    const char* expected;
  } prio[] = {{"0", 3, "3"}, {"0", 0, ""}, {"7", 3, "7"}, {"", 2, "2"}};
  std::string doc = File("doc.txt");
  for (const P& p : prio) {
    list.DeleteAllItems();
    settings.printPriority = p.setting;
    InsertColumns c;
    c.priority = p.given;
    Add(doc, 1, c);
    EXPECT_EQ(Cell(0, col::kPriority), p.expected) << p.given << "/" << p.setting;
  }
  settings = {};

  // The replace form changes only the Filename of the row named beforehand.
  list.DeleteAllItems();
  Add(doc);
  Add(doc);
  std::string before = Cell(1, col::kStatus);
  state.replaceRowIndex = 1;
  Add("/replacement.pdf", 9999);
  EXPECT_EQ(list.rowCount(), 2);
  EXPECT_EQ(Cell(1, col::kFilename), "/replacement.pdf");
  EXPECT_EQ(Cell(1, col::kStatus), before);
  EXPECT_EQ(Cell(0, col::kFilename), doc);
  EXPECT_EQ(state.lastReplacedFileName, "/replacement.pdf");

  // The one-shot position is used once.
  state.nextInsertPosition = 0;
  Add(File("first.txt"));
  Add(File("last.txt"));
  EXPECT_EQ(Cell(0, col::kFilename), env().Path("in/first.txt"));
  EXPECT_EQ(Cell(3, col::kFilename), env().Path("in/last.txt"));
  EXPECT_EQ(state.nextInsertPosition, -1);
  EXPECT_EQ(state.lastReplacedFileName, "");

  // Add-on claims: the last claimer with a default wins; "-A" over all.
  list.DeleteAllItems();
  claims = {{"-first", nullptr, false}, {"-second", [] { return 6; }, true}, {"", nullptr, false}};
  Add(doc);
  EXPECT_EQ(Cell(0, col::kAddonParameters), "-second");
  EXPECT_EQ(Cell(0, col::kPages), "6");
  settings.commandLineAddonParameters = "-fromcommandline";
  Add(doc);
  EXPECT_EQ(Cell(1, col::kAddonParameters), "-fromcommandline");
  claims.clear();
  settings = {};

  // Default Move To: only for rows added by hand.
  list.DeleteAllItems();
  settings.alwaysMoveTo = true;
  settings.moveToDlg = "/done";
  Add(doc);
  monitor = true;
  Add(doc);
  monitor = false;
  EXPECT_EQ(Cell(0, col::kMoveTo), "/done");
  EXPECT_EQ(Cell(1, col::kMoveTo), "");
  settings = {};

  // An e-mail list: messages keep their files, the rest are deleted copies.
  list.DeleteAllItems();
  state.emlListMode = true;
  Add(File("a.msg"));
  Add(File("a.pdf"));
  state.emlListMode = false;
  EXPECT_EQ(Cell(0, col::kMoveTo), "");
  EXPECT_EQ(Cell(1, col::kMoveTo), "tkrdelete");

  // A ".processing" item shows its bare name.
  list.DeleteAllItems();
  Add("/x/wait.processing");
  EXPECT_EQ(Cell(0, col::kFilename), "wait.processing");
  EXPECT_EQ(Cell(0, col::kSelected), "Yes");
  EXPECT_EQ(Back(0), rowcolor::kProcessing);
}

// A plug-in that opens the document in an Office program counts under the
// password watcher, which is running for exactly the count and no longer.
TEST_F(Insert, OfficePasswordWatcherRunsExactlyWhileAPluginCounts) {
  bool watching = false;
  hooks.startOfficePasswordWatcher = [&] {
    calls.push_back("watch");
    watching = true;
  };
  hooks.stopOfficePasswordWatcher = [&] {
    calls.push_back("unwatch");
    watching = false;
  };
  auto counter = [&](int pages) {
    return [&, pages] {
      calls.push_back(std::string("count ") + (watching ? "watched" : "unwatched"));
      return pages;
    };
  };
  std::string doc = File("letter.doc");
  struct Case {
    const char* what;
    std::vector<AddonClaim> claims;
    bool noPages;
    std::vector<std::string> calls;
    const char* pages;
  };
  const Case cases[] = {
      {"office count", {{"", counter(3), true, true}}, false, {"watch", "count watched", "unwatch"}, "3"},
      {"image count", {{"", counter(4), false, false}}, false, {"count unwatched"}, "4"},
      {"two claimers", {{"", counter(2), true, true}, {"", counter(5), false, true}}, false,
       {"watch", "count watched", "unwatch", "watch", "count watched", "unwatch"}, "5"},
      {"no page counts", {{"", counter(3), true, true}}, true, {}, "Unknown"},
      {"claim without count", {{"-p", nullptr, false, true}}, false, {}, "Unknown"},
  };
  for (const Case& c : cases) {
    list.DeleteAllItems();
    calls.clear();
    claims = c.claims;
    settings.noPdfPages = c.noPages;
    Add(doc);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(Cell(0, col::kPages), c.pages) << c.what;
    EXPECT_FALSE(watching) << c.what;
  }
}

TEST_F(Insert, ContainersGoToTheirLoaders) {
  std::string zip = File("x.ZIP", "PK");
  InsertColumns c;
  c.printerUsed = "Laser";
  Add(zip, 1, c);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(calls.back(), "extract " + zip + " printer=''");
  EXPECT_NE(::access(zip.c_str(), F_OK), 0);  // extracted, then deleted

  std::string kept = File("y.zip", "PK");
  archiveResult = -1;  // the extraction failed: the archive stays
  Add(kept);
  EXPECT_EQ(::access(kept.c_str(), F_OK), 0);
  settings.zip.dontDelete = 1;
  archiveResult = 1;
  Add(kept);
  EXPECT_EQ(::access(kept.c_str(), F_OK), 0);
  settings = {};

  calls.clear();
  Add("DL;http://h/x.zip");  // extracted by the print pass, not here
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(list.rowCount(), 1);

  std::string job = File("list.JOB", "x");
  InsertColumns fromMonitor;
  fromMonitor.fromDirectory = env().Path("in");
  Add(job, 1, fromMonitor);
  EXPECT_EQ(calls.at(0), "job " + job + "  " + env().Path("in"));
  EXPECT_EQ(calls.at(1), "logged " + job);
  EXPECT_TRUE(state.wqxJobLoaded);
  EXPECT_EQ(list.rowCount(), 1);

  // Without a loader the user is told and nothing is added.
  hooks.loadAobFile = nullptr;
  Add(File("a.aob"));
  EXPECT_EQ(list.rowCount(), 1);
  EXPECT_NE(calls.back().find("report: "), std::string::npos);

  // A shortcut that arrived unattended is not followed out of its folder.
  hooks.resolveShortcut = [](const std::string&) { return std::optional<std::string>("/etc/hostname"); };
  Add(File("out.lnk"), 1, fromMonitor);
  EXPECT_EQ(list.rowCount(), 1);
  std::string inside = File("inside.txt");
  hooks.resolveShortcut = [inside](const std::string&) { return std::optional<std::string>(inside); };
  Add(File("in.lnk"), 1, fromMonitor);
  EXPECT_EQ(list.rowCount(), 2);
  EXPECT_EQ(Cell(1, col::kFilename), inside);
}

// A WQX job whose folder holds the job itself: the folder's documents are
// added once and the job, met again in its own folder, is refused.
TEST_F(Insert, AWqxJobInItsOwnFolderIsNotReadAgain) {
  const std::string job = File("wqx/run.job"), doc = File("wqx/doc.txt");
  int loads = 0;
  hooks.wqx.isJob = [&](const std::string& p) { return p == job ? 1 : 0; };
  hooks.wqx.load = [&](const std::string&) { return ++loads; };
  hooks.wqx.monitorFolder = [&] { return env().Path("in/wqx"); };
  std::vector<std::string> errors;
  ListNesting nesting({[&](const std::string& t) { calls.push_back("report: " + t); }, nullptr,
                       [&](const std::string& f, const std::string& in, const std::string&) {
                         errors.push_back(f + " | " + in);
                       }});
  FileInserter inserter(list, &icons, settings, hooks, state, &nesting);
  inserter.InsertItemsIntoList(job, 1, {});
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(Cell(0, col::kFilename), doc);
  EXPECT_EQ(errors, (std::vector<std::string>{job + " | " + job}));
  EXPECT_EQ(nesting.Depth(), 0u);
}

// "Refresh ALL" over rows whose cells are stale: every row is counted and
// checked on disk again.
TEST_F(Insert, RefreshAllCountsAgainAndResetsEveryRowsState) {
  test::PdfShape shape;
  shape.pages = 3;
  const std::string pdf = File("three.pdf", test::MakePdf(shape));
  const std::string text = File("letter.txt");
  const std::string gone = File("gone.txt");
  const std::string empty = File("empty.txt", "");
  const std::string folder = env().Path("in/folder.txt");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string junk = File("junk.pdf", "%PDF-1.4 nothing else");
  const std::string absentPdf = env().Path("in/absent.pdf");
  const std::string separator(rowtext::kSeparatorName);

  struct Case {
    std::string name;
    const char* selected;
    const char* status;
    const char* pages;
    const char* pagesMasked;
    uint32_t colour;
  };
  const Case cases[] = {
      {pdf, "Yes", "Ready", "3", "00003", rowcolor::kPlain},
      {text, "Yes", "Ready", "Unknown", "Unknown", rowcolor::kPlain},
      {gone, "No", "No File.", "Unknown", "Unknown", rowcolor::kMissing},
      {empty, "Yes", "No File.", "Unknown", "Unknown", rowcolor::kMissing},
      {folder, "No", "No File.", "Unknown", "Unknown", rowcolor::kMissing},
      {junk, "Yes", "Ready", "0", "00000", rowcolor::kPlain},  // no reader counts it; it can be read
      {absentPdf, "Yes", "No File.", "0", "00000", rowcolor::kMissing},
      {separator, "No", "No File.", "Unknown", "Unknown", rowcolor::kPlain},
  };
  auto fill = [&] {
    list.DeleteAllItems();
    for (const Case& c : cases) {
      int row = list.InsertItem(list.rowCount(), "Yes");
      list.SetItemText(row, col::kFilename, c.name);
      list.SetItemText(row, col::kPages, "42");
      list.SetItemText(row, col::kStatus, "Error printing");
    }
  };
  std::vector<std::string> traces;
  hooks.trace = [&traces](const std::string& line) { traces.push_back(line); };
  ASSERT_EQ(::unlink(gone.c_str()), 0);

  for (bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "PAGEMASK" : "plain");
    settings.pageMask = masked;
    fill();
    traces.clear();
    RefreshAll(list, settings, hooks);
    EXPECT_TRUE(list.updatesEnabled());
    ASSERT_EQ(list.rowCount(), static_cast<int>(std::size(cases)));
    for (int r = 0; r < list.rowCount(); ++r) {
      const Case& c = cases[r];
      EXPECT_EQ(Cell(r, col::kSelected), c.selected) << c.name;
      EXPECT_EQ(Cell(r, col::kStatus), c.status) << c.name;
      EXPECT_EQ(Cell(r, col::kPages), masked ? c.pagesMasked : c.pages) << c.name;
      EXPECT_EQ(Back(r), c.colour) << c.name;
    }
    // The three rows that cannot be opened, each with the system's reason.
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0], "Set to not print because of checkForFile, err: " + std::to_string(ENOENT) + "\r\n");
    EXPECT_EQ(traces[1], "Set to not print because of checkForFile, err: " + std::to_string(EISDIR) + "\r\n");
  }

  // Without PDF page counts the PDF rows show "Unknown" like every other row.
  settings.pageMask = false;
  settings.noPdfPages = true;
  fill();
  RefreshAll(list, settings, hooks);
  EXPECT_EQ(Cell(0, col::kPages), "Unknown");
  EXPECT_EQ(Cell(0, col::kStatus), "Ready");
  settings.noPdfPages = false;

  // While the monitor runs, a row it set to "No" keeps its status; a selected
  // row is reset.
  monitor = true;
  list.DeleteAllItems();
  for (const char* selected : {"No", "Yes"}) {
    int row = list.InsertItem(list.rowCount(), selected);
    list.SetItemText(row, col::kFilename, text);
    list.SetItemText(row, col::kStatus, "Printed.");
  }
  RefreshAll(list, settings, hooks);
  EXPECT_EQ(Cell(0, col::kStatus), "Printed.");
  EXPECT_EQ(Cell(1, col::kStatus), "Ready");
}

// The "Processing..." window names each PDF while it is counted, on every
// path that counts; QUIETMODE or a folder scan's own window keeps it away.
TEST_F(Insert, ProcessingWindowShowsWhileAPdfIsCountedUnlessQuiet) {
  test::PdfShape shape;
  shape.pages = 2;
  const std::string pdf = File("two.pdf", test::MakePdf(shape));
  const std::string text = File("notes.txt");
  bool scanWindow = false;
  hooks.processingWindow.open = [this](const std::string& p) { calls.push_back("open " + p); };
  hooks.processingWindow.close = [this] { calls.push_back("close"); };
  hooks.processingWindow.folderScanShowing = [&scanWindow] { return scanWindow; };
  hooks.processingWindow.pumpMessages = [this] { calls.push_back("pump"); };

  struct Case {
    const char* what;
    bool quiet;
    bool scan;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"shown", false, false, {"open " + pdf, "pump", "close"}},
      {"QUIETMODE", true, false, {}},
      {"folder scan window", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.quietMode = c.quiet;
    scanWindow = c.scan;
    list.DeleteAllItems();

    calls.clear();
    Add(pdf);
    Add(text);  // only PDF counting shows the window
    EXPECT_EQ(calls, c.want);
    EXPECT_EQ(Cell(0, col::kPages), "2");

    calls.clear();
    RefreshAll(list, settings, hooks);
    EXPECT_EQ(calls, c.want);
    EXPECT_EQ(Cell(0, col::kPages), "2");
  }
}

TEST_F(Insert, HostileNamesAreAddedWhole) {
  std::string longName = "/" + std::string(5000, 'n') + ".pdf";
  const std::string names[] = {env().Path("in/quo\"te's.txt"), env().Path("in/new\nline.txt"),
                               env().Path("in/-leading.txt"), longName};
  for (size_t i = 0; i < 3; ++i) WriteFile(names[i], "x");
  for (const std::string& n : names) Add(n);
  ASSERT_EQ(list.rowCount(), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(r, col::kFilename), names[r]);
  EXPECT_EQ(Cell(0, col::kStatus), "Ready.");
  EXPECT_EQ(Cell(3, col::kStatus), "No File.");
}

TEST_F(Insert, PrintAsOneIsOfferedForTwoPdfRowsOnly) {
  test::PdfShape shape;
  std::string a = File("a.pdf", test::MakePdf(shape)), b = File("b.pdf", test::MakePdf(shape));
  std::function<bool(const std::string&, const std::string&)> converts = [](const std::string& ext,
                                                                             const std::string&) {
    return ext == ".doc" || ext == "docx";
  };
  Add(a);
  EXPECT_FALSE(PrintAsOneQualifies(list, converts));  // one row
  Add("http://x/y.pdf");
  EXPECT_FALSE(PrintAsOneQualifies(list, converts));
  Add(b);
  // Pairs are neighbours among the chosen rows: the web PDF sits between.
  EXPECT_FALSE(PrintAsOneQualifies(list, converts));
  list.SetItemText(1, col::kSelected, "No");
  EXPECT_TRUE(PrintAsOneQualifies(list, converts));
  list.SetItemText(2, col::kSelected, "No");
  EXPECT_FALSE(PrintAsOneQualifies(list, converts));
  Add(File("c.txt"));
  EXPECT_FALSE(PrintAsOneQualifies(list, converts));  // not converted to PDF
  list.SetItemText(3, col::kSelected, "No");
  Add(File("d.doc"));
  EXPECT_TRUE(PrintAsOneQualifies(list, converts));  // a converted file beside it pairs
  // The decision is given the name's last four characters, as the row builder gives them.
  list.SetItemText(4, col::kSelected, "No");
  Add(File("E.DOCX"));
  EXPECT_TRUE(PrintAsOneQualifies(list, converts));
}

}  // namespace
}  // namespace tkr

namespace tkr {
namespace {

// The list operations as the main window gets them: a header click sorts, a
// double click toggles, and the "Print pdf's as one file" box follows.
class ListService : public test::IsolatedTest {
 protected:
  ListService() {
    list.setColumnCount(col::kColumnCount);
    FileListEnvironment env;
    env.list = &list;
    env.printAsOne = &box;
    env.nextInsertPosition = [this]() -> int& { return position; };
    env.setItemCount = [this](int n) { items = n; };
    service = std::make_unique<FileListService>(std::move(env));
  }
  std::string Pdf(const std::string& name) {
    std::string path = env().Path("in/" + name);
    test::WriteFile(path, test::MakePdf(test::PdfShape{}));
    return path;
  }
  ColorListCtrl list;
  QCheckBox box;
  int position = -1;
  int items = 0;
  std::unique_ptr<FileListService> service;
};

TEST_F(ListService, HeaderClicksSortDoubleClicksToggleAndTheBoxFollows) {
  std::string b = Pdf("b.pdf"), a = Pdf("a.pdf");
  position = 0;  // the plug-in's one-shot position
  service->InsertItemsIntoList(b, 1, {});
  EXPECT_EQ(position, -1);
  service->InsertItemsIntoList(a, 1, {});
  EXPECT_EQ(items, 2);
  EXPECT_FALSE(box.isHidden());
  EXPECT_EQ(service->GetPageCount(a), 1);

  Q_EMIT list.horizontalHeader()->sectionClicked(col::kFilename);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), a);
  Q_EMIT list.horizontalHeader()->sectionClicked(col::kFilename);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), b);

  list.selectRow(0);
  Q_EMIT list.cellDoubleClicked(0, 1);
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "No");
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "");
  EXPECT_TRUE(box.isHidden());  // one chosen row left
  Q_EMIT list.cellDoubleClicked(0, 1);
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready.");
  EXPECT_FALSE(box.isHidden());
}

}  // namespace
}  // namespace tkr
