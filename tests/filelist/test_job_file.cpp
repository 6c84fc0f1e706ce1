// ".job" batch files: their bytes, the line rules of the readers, and the
// load and save commands of the list service over real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>

#include <algorithm>
#include <functional>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/job_file.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using Values = std::array<std::optional<std::string>, 4>;

// The four separator values come first and keep their lines even when empty, so a list without
// separators opens with four bare CR CR LF lines. Without them the first documents would stand
// where a reader expects header values.
TEST(JobFileBytes, EveryLineEndsCrCrLfAndUnselectedRowsGetATilde) {
  EXPECT_EQ(FormatJobFile({"", "", "", ""}, {{"/d/a.pdf", true}, {"/d/b c.pdf", false}}),
            "\r\r\n\r\r\n\r\r\n\r\r\n/d/a.pdf\r\r\n~/d/b c.pdf\r\r\n");
  EXPECT_EQ(FormatJobFile({"/s/sep.pdf", "/s/sep.prs", "", "x"}, {}), "/s/sep.pdf\r\r\n/s/sep.prs\r\r\n\r\r\nx\r\r\n");
  std::string refused;
  // A line feed inside a name would turn one row into two on the next read. The formatter
  // therefore gives no bytes at all for the whole list and hands the offending name back through
  // its last argument.
  EXPECT_FALSE(FormatJobFile({"", "", "", ""}, {{"/d/a\nb.pdf", true}}, &refused));
  EXPECT_EQ(refused, "/d/a\nb.pdf");
}

TEST(JobFileLines, EachFormReadsAsTheProgramWroteIt) {
  const std::string long300(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    // The table passes true throughout; the call after the loop covers false.
    bool twoHeaderCheck;
    // An unset entry means the file carried no header, an empty string means the header line was
    // there but empty. The comparison tells the two apart, so {} and {"", "", "", ""} are not
    // interchangeable in the table.
    Values separators;
    std::vector<std::string> rows;
  };
  // The line ends decide whether a header is looked for: five lines in plain CR LF are five rows,
  // while CR CR LF lines start with a header. After two empty lines the fourth line settles its
  // length: "/d/2.pdf" leaves both documents as rows, but "/a.PRS" makes it and "/a.pdf" the last
  // two header values, whatever the case of the extension. A bare LF line or a ";" line does not
  // use up a header place; an empty CR CR LF line does.
  const Case cases[] = {
      {"program-written, empty header", "\r\r\n\r\r\n\r\r\n\r\r\n/a.pdf\r\r\n~/b.pdf\r\r\n", true,
       {"", "", "", ""}, {"/a.pdf", "~/b.pdf"}},
      {"header values", "/s.pdf\r\r\n/s.prs\r\r\n/t.pdf\r\r\n/t.prs\r\r\n/a.pdf\r\r\n", true,
       {"/s.pdf", "/s.prs", "/t.pdf", "/t.prs"}, {"/a.pdf"}},
      {"plain CR LF: rows only", "/1\r\n/2\r\n/3\r\n/4\r\n/5\r\n", true, {}, {"/1", "/2", "/3", "/4", "/5"}},
      {"plain LF, no last line end", "/1\n/2\n/3", true, {}, {"/1", "/2", "/3"}},
      {"two empty lines then documents", "\r\r\n\r\r\n/d/1.pdf\r\r\n/d/2.pdf\r\r\n", true, {"", "", "", ""},
       {"/d/1.pdf", "/d/2.pdf"}},
      {"a settings file as fourth line is a header", "\r\r\n\r\r\n/a.pdf\r\r\n/a.PRS\r\r\n/r\r\r\n", true,
       {"", "", "/a.pdf", "/a.PRS"}, {"/r"}},
      {"header only: read again as after-values", "/sep.pdf\r\r\n/sep.prs\r\r\n", true,
       {"", "", "/sep.pdf", "/sep.prs"}, {}},
      {"comments and empty lines count for nothing", ";x\r\r\n\n\r\r\n\r\r\n\r\r\n\r\r\n;~/c\r\r\n~/d\r\r\n", true,
       {"", "", "", ""}, {"~/d"}},
      {"a long line is one row", "\r\r\n\r\r\n\r\r\n\r\r\n/" + long300 + "\r\r\n", true, {"", "", "", ""},
       {"/" + long300}},
      {"a lone CR stays in the line", "\r\r\n\r\r\n\r\r\n\r\r\n/a\rb\r\r\n", true, {"", "", "", ""}, {"/a\rb"}},
      {"a row that names nothing is no row", "\r\r\n\r\r\n\r\r\n\r\r\n/a\r\r\n\r\r\n~\r\r\n/b\r\r\n", true,
       {"", "", "", ""}, {"/a", "/b"}},
      {"empty rows in plain CR LF", "/a\r\n~\r\n/b\r\n", true, {}, {"/a", "/b"}},
      {"four empty header lines, read again: no empty rows", "\r\r\n\r\r\n\r\r\n\r\r\n", true, {"", "", "", ""},
       {}},
  };
  for (const Case& c : cases) {
    ParsedJobFile parsed = ParseJobFile(c.bytes, c.twoHeaderCheck);
    EXPECT_EQ(parsed.separators, c.separators) << c.what;
    EXPECT_EQ(parsed.rows, c.rows) << c.what;
  }
  // The scheduler's reader makes no two-header check, and a file whose
  // header takes every line is read again with two header lines.
  ParsedJobFile scheduled = ParseJobFile("\r\r\n\r\r\n/d/1.pdf\r\r\n/d/2.pdf\r\r\n", false);
  // The file has exactly four lines, so a four-line header would leave no rows. Taking only the
  // two empty lines as header gives both documents back.
  EXPECT_EQ(scheduled.rows, (std::vector<std::string>{"/d/1.pdf", "/d/2.pdf"}));
}

// Runs a real list service over a real list control, with lambdas in place of the window, the
// dialogs and the log. Each lambda reads or fills a member below, so a test sets those members
// before a call and inspects them after it. GoogleTest builds a new fixture for each test, so
// nothing carries over.
class JobFiles : public test::IsolatedTest {
 protected:
  JobFiles() {
    list.setColumnCount(col::kColumnCount);
    FileListEnvironment e;
    e.list = &list;
    e.printAsOne = &box;
    e.hooks.report = [this](const std::string& t) { reports.push_back(t); };
    // The service pointer is still null when this lambda is made; it is read only when the hook
    // runs, after the constructor's last statement has set it. The scan goes back into the same
    // service, so the files it finds join the same list.
    e.hooks.scanFolder = [this](const std::string& f) { service->DoScanDir(f, "", 1, 0, 0); };
    e.hooks.logError = [this](const std::string& file, const std::string& namedIn, const std::string& text) {
      errorLog.push_back(file + " | " + namedIn + " | " + text);
    };
    // Getter and setter share one member: a load shows up there as a change, and a save writes out
    // whatever the test has put in it.
    e.jobs.separators = [this] { return separators; };
    e.jobs.setSeparators = [this](const JobSeparatorValues& v) { separators = v; };
    e.jobs.message = [this](const std::string& text, const std::string& caption) {
      messages.push_back(caption + ": " + text);
    };
    e.jobs.setWindowTitle = [this](const std::string& t) { title = t; };
    e.jobs.jobRelative = [this] { return jobRelative; };
    // The kind of dialog is ignored, so load and save get the same answer. An empty string plays
    // the part of Cancel.
    e.jobs.chooseFile = [this](JobFileDialog) { return chosen; };
    service = std::make_unique<FileListService>(std::move(e));
  }
  std::string File(const std::string& rel, const std::string& bytes = "data") {
    test::WriteFile(env().Path(rel), bytes);
    return env().Path(rel);
  }
  // Gives name and selection in one string, with the same "~" mark a job file uses, so a test can
  // compare the list with the lines it wrote. Only the cell text "No" counts as unselected.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < list.rowCount(); ++r)
      rows.push_back((list.GetItemText(r, col::kSelected) == "No" ? "~" : "") + list.GetItemText(r, col::kFilename));
    return rows;
  }

  ColorListCtrl list;
  QCheckBox box;
  // Declared after the list and the box, whose addresses it is given, so that it is destroyed
  // before them.
  std::unique_ptr<FileListService> service;
  // Starts with a value in the first place so that a load with an empty header visibly clears it,
  // and a save without a load has something to write.
  JobSeparatorValues separators{"/old/sep.pdf", "", "", ""};
  bool jobRelative = false;
  std::string chosen, title;
  std::vector<std::string> messages, reports, errorLog;
};

TEST_F(JobFiles, CommandLineJobAddsRowsWildcardsAndUnselectedRows) {
  const std::string a = File("d/a.pdf"), b = File("d/b.pdf"), c = File("d/sub/c.txt"), x = File("d/x.PDF");
  File("d/.hidden.pdf");
  const std::string job = File("d/list.job", "\r\r\n\r\r\n\r\r\n\r\r\n" + a + "\r\r\n~" + b + "\r\r\n;" + c +
                                                 "\r\r\n" + env().Path("d") + "/*.pdf\r\r\n~" + env().Path("d/sub") +
                                                 "/*\r\r\n");
  EXPECT_EQ(service->LoadJobFileOther(job, "/moved", ""), 1);
  // Rows follow the order of the lines, and a file named twice is listed twice. The ";" line adds
  // nothing. "*.pdf" gives a, b and x.PDF: it ignores case, skips the hidden file and does not go
  // down into "sub". The "~" before the last wildcard passes to the file it finds.
  EXPECT_EQ(Rows(), (std::vector<std::string>{a, "~" + b, a, b, x, "~" + c}));
  EXPECT_EQ(list.GetItemText(0, col::kMoveTo), "/moved");
  EXPECT_EQ(separators, (JobSeparatorValues{"", "", "", ""}));
  EXPECT_EQ(title, "Tarnwick Rovadididi v9.07  [" + job + "]");
}

TEST_F(JobFiles, BareRowsAreTakenInTheBaseFolderAndEveryRowWithJobRelative) {
  File("j/a.pdf");
  const std::string job = File("j/list.job", "a.pdf\r\n~b.pdf\r\n/abs/c.pdf\r\n");
  service->LoadJobFileOther(job, "", env().Path("j"));
  // A file the job names that is not there stays selected, showing "No
  // File.", so that the print run reports it.
  EXPECT_EQ(Rows(), (std::vector<std::string>{env().Path("j/a.pdf"), "~" + env().Path("j/b.pdf"), "/abs/c.pdf"}));
  EXPECT_EQ(list.GetItemText(2, col::kStatus), "No File.");
  EXPECT_EQ(list.GetItemText(0, col::kFromDirectory), env().Path("j"));
  list.DeleteAllItems();
  jobRelative = true;
  service->LoadJobFileOther(job, "", env().Path("j"));
  // With job-relative names even an absolute row is put behind the base folder and a slash, hence
  // the double slash. In the first load the same row stayed "/abs/c.pdf".
  EXPECT_EQ(list.GetItemText(2, col::kFilename), env().Path("j") + "//abs/c.pdf");
}

// Unlike the command line reader, this one also joins the folder to the header values. An empty
// value is no exception: the first header line becomes the folder with a slash after it.
TEST_F(JobFiles, ScheduledJobPutsTheBaseFolderBeforeEveryLine) {
  File("in/a.pdf");
  const std::string job = File("s.job", "\r\r\nsep.prs\r\r\n\r\r\n\r\r\na.pdf\r\r\n");
  service->LoadJobFile(job, env().Path("in"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{env().Path("in/a.pdf")}));
  EXPECT_EQ(separators[0], env().Path("in") + "/");
  EXPECT_EQ(separators[1], env().Path("in/sep.prs"));
}

TEST_F(JobFiles, HostileNamesAreRowsOfThoseNamesAndRunNothing) {
  const std::vector<std::string> names = {env().Path("q/it's \"quoted\".pdf"), env().Path("q/$(touch pwned).pdf"),
                                          env().Path("q/-rf.pdf"), env().Path("q/back\\slash.pdf"),
                                          "/q/" + std::string(5000, 'n') + ".pdf", env().Path("q/junk\x01\x7f\u00e9.pdf")};
  std::string bytes = "\r\r\n\r\r\n\r\r\n\r\r\n";
  for (const std::string& n : names) bytes += n + "\r\r\n";
  service->LoadJobFileOther(File("q.job", bytes), "", "");
  // None of them is there: each is a row of its name, selected, "No File.".
  EXPECT_EQ(Rows(), names);
  for (int row = 0; row < list.GetItemCount(); ++row) EXPECT_EQ(list.GetItemText(row, col::kStatus), "No File.");
  // Had a shell seen the "$(touch pwned)" name, the file would have appeared in the work folder or
  // in the current one, so both places are looked at.
  EXPECT_NE(::access(env().Path("work/pwned").c_str(), F_OK), 0);
  EXPECT_NE(::access("pwned", F_OK), 0);
}

TEST_F(JobFiles, AJobFromAMonitoredFolderNamesOnlyThatFolder) {
  const std::string inside = File("mon/ok.pdf");
  File("outside.pdf");
  ASSERT_EQ(::symlink(env().Path("outside.pdf").c_str(), env().Path("mon/link.pdf").c_str()), 0);
  const std::string job = File("mon/in.job", "\r\r\n\r\r\n\r\r\n\r\r\n" + inside + "\r\r\n/etc/passwd\r\r\n" +
                                                 env().Path("mon/../outside.pdf") + "\r\r\n" + env().Path("mon/link.pdf") +
                                                 "\r\r\n/etc/*\r\r\nDL;http://example.invalid/x.pdf\r\r\nok.pdf\r\r\n");
  InsertColumns c;
  // This column is what makes the job count as coming from a monitored folder; the rows are then
  // held to that folder.
  c.fromDirectory = env().Path("mon");
  service->InsertItemsIntoList(job, 1, c);
  // Seven rows go in. The full path and the bare "ok.pdf" both lead to the same file and are kept.
  // The other five are refused: a path elsewhere, a way out through "..", a link pointing outside,
  // a wildcard elsewhere and a download.
  EXPECT_EQ(Rows(), (std::vector<std::string>{inside, inside}));
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& r) { return r.starts_with("Job file row refused"); }),
            5);
}

// A list file (".job" or ".aob") whose rows lead back to itself is read
// once: the row that names it again fails with its reason on the status
// line and in error.log, and every other row is added. Lists that only nest
// are read as often as they are named.
TEST_F(JobFiles, AListThatLeadsBackToItselfFailsThatRowAndTheRestLoads) {
  const std::string a = File("docs/a.pdf"), b = File("docs/b.pdf");
  const std::string header = "\r\r\n\r\r\n\r\r\n\r\r\n";
  auto job = [&](const std::string& rel, const std::vector<std::string>& rows) {
    std::string bytes = header;
    for (const std::string& r : rows) bytes += r + "\r\r\n";
    return File(rel, bytes);
  };
  // Add-on job rows are fields split by semicolons, with the selection first and the file name
  // second.
  auto aob = [&](const std::string& rel, const std::vector<std::string>& rows) {
    std::string bytes = header;
    for (const std::string& r : rows) bytes += "Yes ;" + r + " ; ; ;\r\r\n";
    return File(rel, bytes);
  };
  const std::string selfJob = env().Path("self.job"), selfAob = env().Path("self \"q\" $(x).aob");
  job("self.job", {a, selfJob, b});
  aob("self \"q\" $(x).aob", {a, selfAob, b});
  // a.job -> b.aob -> a.job, the way back spelled through "..".
  const std::string cycleJob = env().Path("c/a.job"), cycleAob = env().Path("c/sub/b.aob");
  job("c/a.job", {a, cycleAob});
  aob("c/sub/b.aob", {b, env().Path("c/sub/../a.job")});
  // A link to an ".aob" is the same file.
  const std::string linked = env().Path("l/one.aob");
  aob("l/one.aob", {a, env().Path("l/two.aob")});
  ASSERT_EQ(::symlink(linked.c_str(), env().Path("l/two.aob").c_str()), 0);
  // A job that names another job twice is no cycle.
  job("n/inner.job", {a});
  const std::string twice = job("n/outer.job", {env().Path("n/inner.job"), b, env().Path("n/inner.job")});

  const std::string cycleText = "List file names itself, directly or through the lists it names; not read again";
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> rows, errors;
  };
  // Only lists still being read count as a cycle. In the three-step case a.job gives a, b.aob
  // gives b, and the way back to a.job is refused, logged in the spelling b.aob used. The inner
  // job named twice has been read to its end before it is named again, so its document appears
  // twice.
  const Case cases[] = {
      {"a job naming itself", selfJob, {a, b}, {selfJob + " | " + selfJob + " | " + cycleText}},
      {"an add-on job naming itself", selfAob, {a, b}, {selfAob + " | " + selfAob + " | " + cycleText}},
      {"job -> add-on job -> job", cycleJob, {a, b}, {env().Path("c/sub/../a.job") + " | " + cycleAob + " | " + cycleText}},
      {"an add-on job naming a link to itself", linked, {a}, {env().Path("l/two.aob") + " | " + linked + " | " + cycleText}},
      {"the same job named twice", twice, {a, b, a}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.DeleteAllItems();
    errorLog.clear();
    reports.clear();
    service->InsertItemsIntoList(c.list, 1, {});
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(errorLog, c.errors);
    ASSERT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const std::string& r) { return r.starts_with("Error - List file names itself"); }),
              static_cast<long>(c.errors.size()));
  }
  // Given on the command line, a job naming itself reads once too.
  list.DeleteAllItems();
  EXPECT_EQ(service->LoadJobFileOther(selfJob, "", ""), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{a, b}));
}

// A chain of lists deeper than the bound stops at the bound; what the read
// lists named is added.
TEST_F(JobFiles, ListsNestedTooDeepStopAtTheBound) {
  // Four lists lie beyond the bound. List i names document i and list i + 1, with ".job" for even
  // and ".aob" for odd numbers, so both readers must share one depth count.
  const int chain = static_cast<int>(ListNesting::kMaxDepth) + 4;
  std::vector<std::string> docs;
  for (int i = 0; i < chain; ++i) {
    docs.push_back(File("deep/doc" + std::to_string(i) + ".pdf"));
    const std::string next = env().Path("deep/" + std::to_string(i + 1) + (i % 2 ? ".job" : ".aob"));
    const std::string self = "deep/" + std::to_string(i) + (i % 2 ? ".aob" : ".job");
    if (i % 2)
      File(self, "Yes ;" + docs.back() + " ;\r\nYes ;" + next + " ;\r\n");
    else
      File(self, docs.back() + "\r\n" + next + "\r\n");
  }
  service->LoadJobFileOther(env().Path("deep/0.job"), "", "");
  const std::size_t depth = ListNesting::kMaxDepth;
  // Lists 0 to the bound minus one are read, each giving one document. With a bound of 8 that
  // would be doc0 to doc7, with 8.job refused as named in 7.aob. Nothing past the refused list is
  // opened, so there is one error.
  EXPECT_EQ(Rows(), std::vector<std::string>(docs.begin(), docs.begin() + depth));
  const std::string refused = env().Path("deep/" + std::to_string(depth) + (depth % 2 ? ".aob" : ".job"));
  const std::string namedIn = env().Path("deep/" + std::to_string(depth - 1) + (depth % 2 ? ".job" : ".aob"));
  EXPECT_EQ(errorLog, (std::vector<std::string>{refused + " | " + namedIn + " | List files nested more than " +
                                                std::to_string(depth) + " deep; not read"}));
}

// An empty row line names no file: it is never the working folder, the job's
// folder ("-j", a monitored folder) or the scheduler's base folder, whose
// other files would all print.
TEST_F(JobFiles, AnEmptyRowLineIsNoRowForAnyReader) {
  const std::string a = File("j/a \"q\" $(x).pdf"), b = File("j/-b.pdf");
  // The stray files here and in the work folder are bait: a reader that took the empty line or the
  // lone "~" for the folder itself would add them as rows.
  File("j/stray.pdf");
  File("work/stray in work.pdf");
  const std::string bytes = "\r\r\n\r\r\n\r\r\n\r\r\n" + std::string("a \"q\" $(x).pdf") + "\r\r\n\r\r\n~\r\r\n-b.pdf\r\r\n";
  const std::string job = File("j/hole.job", bytes);
  const std::vector<std::string> both = {a, b};
  struct Case {
    const char* what;
    std::function<void()> load;
    std::vector<std::string> rows;
  };
  const std::string inWork = File("work/hole.job", bytes);
  const std::string workA = File("work/a \"q\" $(x).pdf"), workB = File("work/-b.pdf");
  // The job's rows are bare names, so each reader shows its own way of completing them. Load Batch
  // File leaves them bare, which is why its expected rows have no folder. The "-j" case resets its
  // flag itself, because the later cases share the fixture.
  const Case cases[] = {
      {"command line, no base folder", [&] { service->LoadJobFileOther("hole.job", "", ""); }, {workA, workB}},
      {"\"-j\": the job's folder", [&] {
         jobRelative = true;
         service->LoadJobFileOther(job, "", env().Path("j"));
         jobRelative = false;
       }, both},
      {"a monitored folder", [&] {
         InsertColumns c;
         c.fromDirectory = env().Path("j");
         service->InsertItemsIntoList(job, 1, c);
       }, both},
      {"the scheduler's base folder", [&] { service->LoadJobFile(job, env().Path("j")); }, both},
      {"Load Batch File", [&] {
         chosen = inWork;
         service->OnLoadJobFile();
       }, {"a \"q\" $(x).pdf", "-b.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.DeleteAllItems();
    c.load();
    EXPECT_EQ(Rows(), c.rows);
  }
  // An empty line is passed over silently; it is not a failed row.
  EXPECT_TRUE(errorLog.empty());
}

TEST_F(JobFiles, AnUnreadableJobSaysSoAndKeepsTheList) {
  service->InsertItemsIntoList(File("keep.pdf"), 1, {});
  EXPECT_EQ(service->LoadJobFileOther(env().Path("none.job"), "", ""), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{env().Path("keep.pdf")}));
  EXPECT_EQ(messages.back(), "Can't read job parameters file.: " + env().Path("none.job"));
}

TEST_F(JobFiles, SaveWritesTheListAndLoadGivesItBack) {
  std::string deep = "l";
  // Six folder levels of 100 characters push the path past 600 characters while each single name
  // stays within the usual 255-byte limit, so the length of the whole path is what gets tested.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(100, 'p');
  const std::string longName = File(deep + ".pdf");
  ASSERT_GT(longName.size(), 600u);
  service->SaveJobFile();
  EXPECT_EQ(messages.back(), "Save Error!: No Files to Save");
  service->InsertItemsIntoList(longName, 1, {});
  service->InsertItemsIntoList(File("n.pdf"), 0, {});
  separators = {"/s.pdf", "/s.prs", "", ""};
  chosen = env().Path("saved.job");
  service->SaveJobFileAs();
  EXPECT_EQ(messages.back(), "Job Parameters Saved OK: " + chosen);
  EXPECT_EQ(test::ReadFile(chosen), "/s.pdf\r\r\n/s.prs\r\r\n\r\r\n\r\r\n" + longName + "\r\r\n~" + env().Path("n.pdf") + "\r\r\n");

  // Cancel, or a file that cannot be read, keeps the list.
  for (const std::string& choice : {std::string(), env().Path("gone.job")}) {
    chosen = choice;
    service->OnLoadJobFile();
    EXPECT_EQ(list.rowCount(), 2);
  }
  chosen = env().Path("saved.job");
  // Cleared so that the values checked below can only have come from the file.
  separators = {};
  service->OnLoadJobFile();
  // Two rows, not four: a successful load replaces the list instead of adding to it.
  EXPECT_EQ(Rows(), (std::vector<std::string>{longName, "~" + env().Path("n.pdf")}));
  EXPECT_EQ(separators, (JobSeparatorValues{"/s.pdf", "/s.prs", "", ""}));
}

TEST_F(JobFiles, AFailedSaveKeepsTheOldFileAndIsNotAnnouncedAsSaved) {
  const std::string job = File("ro/old.job", "old bytes");
  service->InsertItemsIntoList(File("a.pdf"), 1, {});
  chosen = job;
  // A folder without write permission lets no file be created or renamed in it, though the old job
  // in it can still be read. The permission is given back after the save.
  ASSERT_EQ(::chmod(env().Path("ro").c_str(), 0555), 0);
  ::chmod(env().Root().c_str(), 0755);
  // Root writes into read-only folders: the save runs as another user.
  const int rc = test::RunAsOtherUser([&] {
    service->SaveJobFileAs();
    if (messages.empty() || !messages.back().starts_with("Can't write to job file.: " + job)) return 1;
    return 0;
  });
  ::chmod(env().Path("ro").c_str(), 0755);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(test::ReadFile(job), "old bytes");
}

TEST_F(JobFiles, SaveWithoutANameWritesDefaultJob) {
  service->InsertItemsIntoList(File("a.pdf"), 1, {});
  service->SaveJobFile();
  // The name is relative, so the file lands in the work folder. Its first line is the separator
  // the fixture starts with; the other three header lines are empty.
  EXPECT_EQ(test::ReadFile(env().Work() + "/default.job"),
            "/old/sep.pdf\r\r\n\r\r\n\r\r\n\r\r\n" + env().Path("a.pdf") + "\r\r\n");
  EXPECT_EQ(service->CurrentJobPath(), "default.job");
}

}  // namespace
}  // namespace tkr
