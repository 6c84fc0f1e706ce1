// The log files as the viewers, exports, reports and the clean-up read and
// rewrite them: real files in an isolated settings folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "logs/log_writers.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "logs/log_cleanup.h"
#include "logs/log_export.h"
#include "logs/log_layout.h"
#include "logs/log_lines.h"
#include "logs/log_locate.h"
#include "logs/log_options.h"
#include "logs/log_reports.h"
#include "logs/log_viewer_document.h"
#include "settings/misc_settings.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

// Builds a line with fixed file times, so a test states just what it varies. The formatter adds
// the line end, which is why results can be joined with + to make a whole log.
std::string PrintLine(const std::string& when, long long size, const std::string& path, int pages,
                      const std::string& printer = "PDF") {
  return FormatPrintLogLine(when, size, path, "2026-12-01 10:00:00", "2026-12-02 11:00:00", pages, printer);
}

// Cuts at "\n" and drops one "\r" before it, so both line ends read alike. A last line without an
// end is kept, and an end at the very end of the text adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Answers each message box in code and keeps the request for checking. The responder points at
// this object, so it must stay where it was made, and the destructor takes the responder away
// before the pointer goes bad. A test may change answer at any time.
struct Messages {
  std::vector<ui::MessageRequest> shown;
  ui::Answer answer = ui::Answer::Yes;
  Messages() {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown.push_back(r);
      return answer;
    });
  }
  ~Messages() { ui::SetResponder({}); }
};

class LogFiles : public test::IsolatedTest {
 protected:
  // Log times are local times. With the zone set to UTC they agree with At(), which builds its
  // times in UTC; tzset makes the C library take up the change.
  void SetUp() override { setenv("TZ", "UTC", 1), tzset(); }
  // Ends in a slash, so file names are appended to it directly.
  std::string S() { return env().Settings(); }
};

// --- cutting lines -------------------------------------------------------

TEST_F(LogFiles, EachLogIsCutIntoTheViewersColumns) {
  const std::string longPath = "/data/" + std::string(300, 'p') + ".pdf";
  // One log line and the cells expected from it. The Ftp case shows the strict form of cutting:
  // its size "123456789" is cut to the 8 characters of its column, whereas the Print case keeps
  // all 9 digits and finds the later fields further right.
  struct Case {
    LogKind kind;
    std::string line;
    std::vector<std::string> cells;
  } cases[] = {
      {LogKind::Print, PrintLine("2026-12-16 07:05:09", 1234, "/a/b.pdf", 3),
       {"2026-12-16 07:05:09", "1234", "/a/b.pdf", "2026-12-01 10:00:00", "2026-12-02 11:00:00", "3", "PDF"}},
      // A 9-digit size and a 300-character path widen their fields; the
      // later fields are still found.
      {LogKind::Print, PrintLine("2026-12-16 07:05:09", 123456789, longPath, 12),
       {"2026-12-16 07:05:09", "123456789", longPath, "2026-12-01 10:00:00", "2026-12-02 11:00:00", "12", "PDF"}},
      {LogKind::Error, FormatErrorLogLine("12/16/26", "07:05:09", "/in/a.pdf", "", "No File.", ""),
       {"12/16/26", "07:05:09", "/in/a.pdf", "", "No File.", ""}},
      {LogKind::Error, FormatErrorLogLine("12/16/26", "07:05:09", "/in/a.pdf", "/out", "Error - x", "Laser 1"),
       {"12/16/26", "07:05:09", "/in/a.pdf", "/out", "Error - x", "Laser 1"}},
      {LogKind::Error, FormatErrorLogLine("12/16/26", "07:05:09", longPath, "/out", "Error - x", "Laser 1"),
       {"12/16/26", "07:05:09", longPath, "/out", "Error - x", "Laser 1"}},
      {LogKind::Move, FormatMoveLogLine("12/16/26", "07:05:09", 77, "/s/a.pdf", "/t/a.pdf", "c", "m", 2),
       {"12/16/26 07:05:09", "77", "/s/a.pdf", "/t/a.pdf", "c", "m", "2"}},
      {LogKind::Ftp,
       std::string("2026-12-16 07:05:09   \t") + "123456789 \t" + std::string(255, ' ') + " " +
           std::string(22, ' ') + " " + std::string(22, ' ') + " " + "ftp.example" + std::string(89, ' ') + " /in",
       {"2026-12-16 07:05:09", "12345678", "", "", "", "ftp.example", "/in"}},
      // Written and read by the same layout: a line break in a name stays
      // in its one line.
      {LogKind::FtpError,
       FormatFtpErrorLogLine("2026-12-16 07:05:09", 42, "/got/a\nb.pdf", "c", "m", "ftp.example", "/in/a.pdf",
                             "550 No such file"),
       {"2026-12-16 07:05:09", "42", "/got/a%0Ab.pdf", "c", "m", "ftp.example", "/in/a.pdf", "550 No such file"}},
      {LogKind::Email,
       FormatEmailLogLine("2026-12-16 07:05:09", 10, "/m/a.pdf", "c", "m", "from@x", "to@y", "Hello"),
       {"2026-12-16 07:05:09", "10", "/m/a.pdf", "c", "m", "from@x", "to@y", "Hello"}},
      // A damaged line is cut at the fixed columns, never refused.
      {LogKind::Print, std::string("junk\0junk", 9), {std::string("junk\0junk", 9), "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutLogLine(c.kind, c.line), c.cells) << c.line.substr(0, 60);
    // The number of cells never depends on the line: the damaged Print line gives its whole text,
    // with the zero byte, as the first cell and six empty ones after it.
    EXPECT_EQ(CutLogLine(c.kind, c.line).size(), LogColumns(c.kind).size());
  }
}

TEST_F(LogFiles, IndexKeepsOneRowPerLineWhateverItHolds) {
  std::string longLine(5000, 'x');
  // Four kinds of line: one with CR LF, one of 5000 characters, one with a zero byte and a bare
  // LF, and one with no end. The explicit length 10 is needed because a string built from the
  // literal alone would stop at the zero byte.
  std::string bytes = "first\r\n" + longLine + "\r\n" + std::string("nul\0inside", 10) + "\n" + "no end";
  WriteFile(S() + "print.log", bytes);
  LogLineIndex index;
  ASSERT_TRUE(index.Load(S() + "print.log"));
  ASSERT_EQ(index.Count(), 4u);
  EXPECT_EQ(index.Text(index.Lines()[0]), "first");
  EXPECT_EQ(index.Text(index.Lines()[1]), longLine);
  EXPECT_EQ(index.Text(index.Lines()[2]), std::string("nul\0inside", 10));
  EXPECT_EQ(index.Raw(index.Lines()[3]), "no end");
  // The walk without an index must find the same lines. They are copied out of their views for the
  // checks that follow, and the callback returns true to go on to the next line.
  std::vector<std::string> walked;
  ASSERT_TRUE(ForEachLogLine(S() + "print.log", [&](std::string_view l, std::uint64_t) {
    walked.emplace_back(l);
    return true;
  }));
  EXPECT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[1], longLine);
  EXPECT_FALSE(index.Load(S() + "missing.log"));
  // A failed Load leaves an empty index, not the rows of the file loaded before.
  EXPECT_EQ(index.Count(), 0u);
}

// --- exports -------------------------------------------------------------

TEST_F(LogFiles, PrintLogExportWithATargetWritesHeaderLinesAndTotal) {
  // Set up before the export so that a box would be caught here; the list staying empty shows that
  // a given target makes the export silent.
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 100, "/a/one.pdf", 3) +
                                   PrintLine("2026-12-16 07:06:00", 200, "/a/two, three.pdf", 4));
  const std::string out = env().Path("out.csv");
  ASSERT_TRUE(RunLogExport(LogKind::Print, S() + "print.log", out, {}));
  // The name with a comma is put in quotes, the others are left bare. The last row has the page
  // total 3 + 4 = 7 in the sixth field.
  EXPECT_EQ(ReadFile(out),
            "Print at Time,File Bytes,Filename,Created Time,Modified Time,Pages,Printer Name\r\n"
            "2026-12-16 07:05:09,100,/a/one.pdf,2026-12-01 10:00:00,2026-12-02 11:00:00,3,PDF\r\n"
            "2026-12-16 07:06:00,200,\"/a/two, three.pdf\",2026-12-01 10:00:00,2026-12-02 11:00:00,4,PDF\r\n"
            ",,,,,7,\r\n");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogFiles, ErrorLogExportGolden) {
  Messages messages;
  messages.answer = ui::Answer::Yes;
  WriteFile(S() + "error.log", FormatErrorLogLine("12/16/26", "07:05:09", "/in/a.pdf", "", "No File.", "") +
                                   FormatErrorLogLine("12/16/26", "07:06:09", "/in/b \"q\".pdf", "/o", "Error - x", "P1"));
  const std::string out = env().Path("err.csv");
  // The target "nofile" makes the export ask the first callback for a path. It checks the title it
  // is given and returns the real target.
  ASSERT_TRUE(RunLogExport(LogKind::Error, S() + "error.log", "nofile",
                           {[&](const std::string& title, const std::string&) {
                              EXPECT_EQ(title, "Export Error Log to CSV file");
                              return out;
                            },
                            {}}));
  // A quote inside a name is doubled and the whole field quoted. Unlike the print log, the error
  // log has no total row.
  EXPECT_EQ(ReadFile(out),
            "Date,Time,Filename From,Filename To,Error Message,Printer\r\n"
            "12/16/26,07:05:09,/in/a.pdf,,No File.,\r\n"
            "12/16/26,07:06:09,\"/in/b \"\"q\"\".pdf\",/o,Error - x,P1\r\n");
  ASSERT_GE(messages.shown.size(), 3u);
  // The Yes set above answers this question, which is why the output begins with the header line.
  EXPECT_EQ(messages.shown[0].text, "Do you want to include a description header ?");
  EXPECT_EQ(messages.shown[1].caption, "Error Log File Saved");
}

TEST_F(LogFiles, ExportFailuresSayWhyAndWriteNothing) {
  Messages messages;
  // No print.log.
  EXPECT_FALSE(RunLogExport(LogKind::Print, S() + "print.log", env().Path("x.csv"), {}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Can't open print.log for reading");
  EXPECT_EQ(messages.shown[0].caption, "Log File Export Error");
  // The source is found to be missing before the target is created, so no empty CSV is left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(env().Path("x.csv")));
  // A target in a folder that does not exist.
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 1, "/a", 1));
  EXPECT_FALSE(RunLogExport(LogKind::Print, S() + "print.log", env().Path("no/such/x.csv"), {}));
  ASSERT_EQ(messages.shown.size(), 2u);
  // Only the beginning is compared, as the text after the path is left open. The list still holds
  // the message of the first failure, hence index 1.
  EXPECT_EQ(messages.shown[1].text.rfind("Can't write to " + env().Path("no/such/x.csv"), 0), 0u);
}

// --- reports -------------------------------------------------------------

TEST_F(LogFiles, RunReportGoldenInItsThreeForms) {
  RunReport r;
  r.started = "2026-12-16 07:00:00";
  r.ended = "2026-12-16 07:05:00";
  r.printer = "PDF";
  // "12abc" is printed as it stands but counts with its leading digits, so the total is 3 + 12 =
  // 15.
  r.rows = {{"/a/one.pdf", "3", "10"}, {"/a/two.pdf", "12abc", "20"}};
  const std::string title =
      "Tarnwick Rovadididi - Print Report\r\n\r\nPrint Started at: 2026-12-16 07:00:00, Print Ended at: "
      "2026-12-16 07:05:00\r\nDefault Printer: PDF\r\n\r\n";
  auto pad = [](std::string s, std::size_t n) { return s.append(n > s.size() ? n - s.size() : 0, ' '); };
  // The first flag picks tabs over commas and the second puts the fields in quotes. In the quoted
  // form the file name loses its padding while the other fields keep their width of 8; "File Size"
  // has 9 characters and overruns it in all three forms.
  EXPECT_EQ(FormatRunReport(r, true, false),
            title + pad("Filename", 100) + "\t" + pad("Pages", 8) + "\t" + pad("File Size", 8) + "\r\n" +
                pad("/a/one.pdf", 100) + "\t" + pad("3", 8) + "\t" + pad("10", 8) + "\r\n" + pad("/a/two.pdf", 100) +
                "\t" + pad("12abc", 8) + "\t" + pad("20", 8) + "\r\n\r\n" + pad("", 100) + "\t" + pad("15", 8) +
                "\t" + pad("", 8) + "\r\n");
  EXPECT_EQ(FormatRunReport(r, false, false),
            title + pad("Filename", 100) + "," + pad("Pages", 8) + "," + pad("File Size", 8) + "\r\n" +
                pad("/a/one.pdf", 100) + "," + pad("3", 8) + "," + pad("10", 8) + "\r\n" + pad("/a/two.pdf", 100) +
                "," + pad("12abc", 8) + "," + pad("20", 8) + "\r\n\r\n" + pad("", 100) + "," + pad("15", 8) + "," +
                pad("", 8) + "\r\n");
  EXPECT_EQ(FormatRunReport(r, false, true),
            title + "\"Filename\",\"Pages   \",\"File Size\"\r\n\"/a/one.pdf\",\"3       \",\"10      \"\r\n"
                    "\"/a/two.pdf\",\"12abc   \",\"20      \"\r\n\r\n\"\",\"15      \",\"        \"\r\n");
  // A run without rows makes no report: the result is false and no file appears.
  EXPECT_FALSE(WriteRunReportFile(env().Path("empty.txt"), RunReport{}, false));
  EXPECT_FALSE(std::filesystem::exists(env().Path("empty.txt")));
}

TEST_F(LogFiles, DailyAndMonthlyReportsReadPrintLogByField) {
  const std::string longPath = "/d/" + std::string(300, 'q');
  // Two lines are of the day asked for, one is of another day in the same month, and one is
  // damaged. The length 11 keeps the zero byte and the line end of the damaged one, which must not
  // stop the reading or add a row.
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 123456789, longPath, 5, "Laser") +
                                   PrintLine("2026-12-16 08:00:00", 10, "/d/b.pdf", 2) +
                                   PrintLine("2026-12-03 08:00:00", 10, "/d/other-day.pdf", 4) +
                                   std::string("junk\0line\r\n", 11));
  auto pad = [](std::string s, std::size_t n) { return s.append(n > s.size() ? n - s.size() : 0, ' '); };
  // Rebuilds one report row at its widths of 100, 8, 8 and 20; a longer name, such as the one of
  // 303 characters, runs over without being cut.
  auto entry = [&](const std::string& f, const std::string& p, const std::string& s, const std::string& pr,
                   const char* sep) {
    return pad(f, 100) + sep + pad(p, 8) + sep + pad(s, 8) + sep + pad(pr, 20) + "\r\n";
  };
  ASSERT_TRUE(WritePeriodReport(env().Path("day.txt"), S() + "print.log", "2026-12-16", false));
  // The size of nine digits and the long path move the later fields in their log line, yet pages
  // and printer are found. The total is 5 + 2 = 7.
  EXPECT_EQ(ReadFile(env().Path("day.txt")),
            "Tarnwick Rovadididi - Print Daily Report for 2026-12-16\r\n\r\n\n" +
                entry("Filename", "Pages", "File Size", "Printer Name", "\t") +
                entry(longPath, "5", "123456789", "Laser", "\t") + entry("/d/b.pdf", "2", "10", "PDF", "\t") + "\r\n" +
                entry("", "7", "", "", "\t"));
  // The monthly report also takes the line of another day; ".Txt" is a comma report.
  ASSERT_TRUE(WritePeriodReport(env().Path("month.Txt"), S() + "print.log", "2026-12", true));
  // The separator follows the extension, with case counting: ".txt" gives tabs, while ".Txt" and
  // ".csv" give commas.
  std::string month = ReadFile(env().Path("month.Txt"));
  EXPECT_EQ(month.rfind("Tarnwick Rovadididi - Print Montly Report for 2026-12\r\n\r\n\n" +
                            entry("Filename", "Pages", "File Size", "Printer Name", ","),
                        0),
            0u);
  EXPECT_NE(month.find(entry("/d/other-day.pdf", "4", "10", "PDF", ",")), std::string::npos);
  // The month adds the line of the 3rd to the two of the 16th: 5 + 2 + 4 = 11.
  EXPECT_NE(month.find("\r\n" + entry("", "11", "", "", ",")), std::string::npos);
  // A day without entries, and a missing print.log: title, heading, total 0.
  ASSERT_TRUE(WritePeriodReport(env().Path("none.csv"), S() + "nothing.log", "2026-12-17", false));
  EXPECT_EQ(ReadFile(env().Path("none.csv")), "Tarnwick Rovadididi - Print Daily Report for 2026-12-17\r\n\r\n\n" +
                                                 entry("Filename", "Pages", "File Size", "Printer Name", ",") +
                                                 "\r\n" + entry("", "0", "", "", ","));
}

// The values of one CSV line as a spreadsheet reads them (RFC 4180).
std::vector<std::string> CsvFields(const std::string& line) {
  // Starts with one field, so an empty line gives one empty value and n commas outside quotes give
  // n + 1 values.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote must be tested before a single one, or its first half would end the quoted
      // part. The second half is skipped: "a ""b""" in quotes reads as a "b".
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Takes off the padding of a report field, so that a name compares equal to the one that was
// logged.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A name with a comma (and one with a quote) keeps every comma report's
// columns in place: the daily, the monthly and the run report in both its
// comma forms.
TEST_F(LogFiles, ANameWithACommaKeepsTheColumnsOfEveryCommaReport) {
  const std::string comma = "/d/invoice 12,50 EUR.pdf";
  const std::string quote = "/d/the \"best\", final.pdf";
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 10, comma, 2, "Laser, 2nd floor") +
                                   PrintLine("2026-12-16 08:00:00", 20, quote, 3));
  struct Report {
    std::string path;
    std::size_t columns;
  } reports[] = {{env().Path("day.csv"), 4}, {env().Path("month.csv"), 4}, {env().Path("run.csv"), 3},
                 {env().Path("run-quoted.csv"), 3}};
  ASSERT_TRUE(WritePeriodReport(reports[0].path, S() + "print.log", "2026-12-16", false));
  ASSERT_TRUE(WritePeriodReport(reports[1].path, S() + "print.log", "2026-12", true));
  RunReport run;
  // The same two names and page counts as in the log, so one set of checks serves all four files.
  run.rows = {{comma, "2", "10"}, {quote, "3", "20"}};
  ASSERT_TRUE(WriteRunReportFile(reports[2].path, run, false));
  ASSERT_TRUE(WriteRunReportFile(reports[3].path, run, true));
  for (const Report& report : reports) {
    SCOPED_TRACE(report.path);
    std::vector<std::string> lines = Lines(ReadFile(report.path));
    // The heading, the two entries, the empty line and the total.
    ASSERT_GE(lines.size(), 5u);
    // Keeps the last five lines, since the title above them has commas of its own and differs in
    // length between the reports. The assertion before it matters: with fewer lines, end() - 5
    // would lie before the start.
    lines.erase(lines.begin(), lines.end() - 5);
    // Index 3 is left out because it is the empty line between the entries and the total.
    for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(CsvFields(lines[i]).size(), report.columns) << lines[i];
    EXPECT_EQ(TrimRight(CsvFields(lines[1])[0]), comma);
    EXPECT_EQ(TrimRight(CsvFields(lines[2])[0]), quote);
    // The pages of the two entries, 2 + 3.
    EXPECT_EQ(TrimRight(CsvFields(lines[4])[1]), "5");
    if (report.columns == 4) EXPECT_EQ(TrimRight(CsvFields(lines[1])[3]), "Laser, 2nd floor");
  }
}

// misc.ini has one writer: the report font repaired by the printed report
// is saved through MiscSettings, which keeps the file's other lines.
TEST_F(LogFiles, ARepairedReportFontKeepsTheOtherLinesOfMiscIni) {
  // Load and Save take no path and find misc.ini through this global, so it is set for the test
  // and cleared at its end.
  g_SettingsPath = S();
  // The height of 0 is not usable and the width is absent: Load puts in 28 and 17 and reports the
  // repair in reportFontDefaulted. Save then changes the height in place and adds the width after
  // it.
  WriteFile(S() + "misc.ini", "BULKLOADDIR;/x\r\nREPORTFONTHEIGHT;0\r\nHDR;01,02\r\nCOL;00100\r\n");
  MiscSettings misc;
  ASSERT_EQ(misc.Load(), 0);
  EXPECT_TRUE(misc.reportFontDefaulted);
  EXPECT_EQ(misc.reportFontHeight, 28);
  ASSERT_EQ(misc.Save(), 0);
  EXPECT_EQ(ReadFile(S() + "misc.ini"),
            "BULKLOADDIR;/x\r\nREPORTFONTHEIGHT;28\r\nREPORTFONTWIDTH;17\r\nHDR;01,02\r\nCOL;00100\r\n");
  g_SettingsPath.clear();
}

// --- options files -------------------------------------------------------

TEST_F(LogFiles, PrintLogCheckOptionsAndTheCleanupStampKeepEachOther) {
  PrintLogCheckOptions o;
  // -2 means that there is no file; the options keep their defaults, with all four checks on.
  EXPECT_EQ(LoadPrintLogCheckOptions(S(), o), -2);
  EXPECT_TRUE(o.checkFileName && o.checkFileSize && o.checkCreatedDate && o.checkModifiedDate);

  // Options first, then the stamp.
  o.checkFileSize = false;
  o.checkModifiedDate = false;
  ASSERT_TRUE(SavePrintLogCheckOptions(S(), o));
  // Only checks that are switched off have a line, so a check missing from the file is on.
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "NOFILESIZE\r\nNOMODIFIEDDATE\r\n");
  ASSERT_TRUE(WriteCleanupStamp(S(), "2026-12-16 07:05:09"));
  // The stamp is the first line and ends in a bare "\n", while the option lines end in "\r\n".
  // Both writers share the file, so each must put back what the other wrote.
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-16 07:05:09\nNOFILESIZE\r\nNOMODIFIEDDATE\r\n");
  // The stamp again, then the options: each keeps the other's lines.
  ASSERT_TRUE(WriteCleanupStamp(S(), "2026-12-17 00:00:00"));
  o.checkFileName = false;
  ASSERT_TRUE(SavePrintLogCheckOptions(S(), o));
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-17 00:00:00\nNOFILENAME\r\nNOFILESIZE\r\nNOMODIFIEDDATE\r\n");

  WriteFile(S() + "printlogcheck.ini", "junk\nNOFILESIZE;\r\nnomodifieddate\r\nNOCREATEDDATE\n");
  // Before this Load the name and date checks were off in o. That they come back on shows Load
  // starting from the defaults. A word with a semicolon after it and a bare "\n" are accepted, but
  // the lower-case word is not.
  ASSERT_EQ(LoadPrintLogCheckOptions(S(), o), 0);
  EXPECT_TRUE(o.checkFileName);
  EXPECT_FALSE(o.checkFileSize);
  EXPECT_TRUE(o.checkModifiedDate);
  EXPECT_FALSE(o.checkCreatedDate);
  // A first line that is not a stamp gets the stamp in front of it.
  ASSERT_TRUE(WriteCleanupStamp(S(), "2026-12-17 00:00:00"));
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-17 00:00:00\njunk\nNOFILESIZE;\r\nnomodifieddate\r\nNOCREATEDDATE\n");
}

TEST_F(LogFiles, LogSetupRoundTrip) {
  LogFileOptions o;
  EXPECT_EQ(LoadLogSetup(S(), o), -2);
  o.clearMissing = 1;
  o.clearOlder = 1;
  o.scheduleCount = 2;
  o.scheduleUnit = 1;
  o.ageCount = 3;
  o.ageUnit = 1;
  o.runMonitor = 1;
  ASSERT_TRUE(SaveLogSetup(S(), o));
  // A switch is a bare word, written when it is on; a number is its key, a semicolon and the
  // value. The two switches left off have no line.
  EXPECT_EQ(ReadFile(S() + "log_setup.ini"),
            "NOLONGER\r\nCLEAROLDER\r\nEVERY;2\r\nOLDEREVERY;3\r\nEVERYCTRL;1\r\nOLDEREVERYCTRL;1\r\nRUNMONITOR\r\n");
  // Read into a fresh object, so the values checked can't be left over from the one saved.
  LogFileOptions back;
  ASSERT_EQ(LoadLogSetup(S(), back), 0);
  EXPECT_EQ(back.scheduleCount, 2);
  EXPECT_EQ(back.ageCount, 3);
  EXPECT_EQ(back.scheduleUnit, 1);
  EXPECT_TRUE(back.clearMissing && back.clearOlder && back.runMonitor && !back.runStartup && !back.keepCleared);
}

// --- clean-up ------------------------------------------------------------

std::time_t At(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11. timegm
  // then reads the fields as UTC.
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return timegm(&tm);
}

TEST_F(LogFiles, CleanupScheduleByTheInjectedClock) {
  LogFileOptions o;
  o.clearMissing = 1;
  o.scheduleCount = 2;
  o.scheduleUnit = 1;  // hours
  std::time_t now = At(2026, 12, 16, 10, 0, 0);
  PrintLogCleanup cleanup(S(), o);
  // The clock reads the local variable by reference, so adding to now moves the time that cleanup
  // sees.
  cleanup.now = [&] { return now; };
  // No file: starts the period, not due.
  EXPECT_FALSE(cleanup.IsLogCleanupDue());
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-16 10:00:00\n");
  // Two hours are 7200 seconds and the clean-up is due only when more has passed: not at 7200, but
  // at 7201. The call at 7200 must also leave the stamp alone, or one second more would not be
  // enough.
  now += 7200;
  EXPECT_FALSE(cleanup.IsLogCleanupDue());
  now += 1;
  EXPECT_TRUE(cleanup.IsLogCleanupDue());
  // A call that returns true has already started the next period, so asking has an effect and must
  // be done once per decision.
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-16 12:00:01\n");
  // A stamp that is not a time restarts the period (the check lines stay).
  WriteFile(S() + "printlogcheck.ini", "garbage\nNOFILESIZE\r\n");
  EXPECT_FALSE(cleanup.IsLogCleanupDue());
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-16 12:00:01\ngarbage\nNOFILESIZE\r\n");
  // Settings writes off: never due, nothing written.
  cleanup.settingsWritesOff = true;
  now += 100000;
  // Although far more than two hours have passed, the answer is no: a clean-up whose stamp can't
  // be stored would be due again at each call.
  EXPECT_FALSE(cleanup.IsLogCleanupDue());
}

TEST_F(LogFiles, CleanupRemovesByFileAndByAgeIntoAnArchive) {
  const std::string present = env().Path("present.pdf");
  WriteFile(present, "x");
  const std::string shortLine = std::string(30, 'z');
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 1, present, 1) +
                                   PrintLine("2026-12-16 07:05:10", 1, env().Path("gone.pdf"), 1) +
                                   PrintLine("2020-01-01 00:00:00", 1, present, 1) +  // old
                                   PrintLine("2030-01-01 00:00:00", 1, present, 1) +  // future
                                   shortLine + "\r\n");
  LogFileOptions o;
  o.clearMissing = o.clearOlder = o.keepCleared = 1;
  o.ageCount = 1;
  o.ageUnit = 1;  // months
  PrintLogCleanup cleanup(S(), o);
  // One month before this time is the middle of November 2026, so the age clean-up takes the line
  // of 2020 and leaves the one of 2030, which lies in the future.
  cleanup.now = [] { return At(2026, 12, 16, 12, 0, 0); };
  CleanupOutcome older = cleanup.ClearOlderFromPrintLog();
  EXPECT_EQ(older.removed, 1);
  // The short line has no time: the age clean-up keeps it.
  EXPECT_NE(ReadFile(S() + "print.log").find(shortLine), std::string::npos);
  CleanupOutcome missing = cleanup.ClearMissingFromPrintLog();
  EXPECT_EQ(missing.removed, 2);  // gone.pdf and the short line
  auto kept = Lines(ReadFile(S() + "print.log"));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].substr(0, 19), "2026-12-16 07:05:09");
  EXPECT_EQ(kept[1].substr(0, 19), "2030-01-01 00:00:00");
  ASSERT_FALSE(missing.archive.empty());
  auto archived = Lines(ReadFile(missing.archive));
  // This archive holds what the second clean-up removed, in log order. The line of 2020 is not in
  // it, because each clean-up that removes something writes an archive of its own.
  ASSERT_EQ(archived.size(), 2u);
  EXPECT_EQ(archived[1], shortLine);
  // Nothing to remove: print.log untouched and no archive left behind.
  struct stat before {};
  stat((S() + "print.log").c_str(), &before);
  CleanupOutcome none = cleanup.ClearMissingFromPrintLog();
  EXPECT_EQ(none.removed, 0);
  EXPECT_TRUE(none.archive.empty());
  struct stat after {};
  stat((S() + "print.log").c_str(), &after);
  // A rewrite that puts a new file in place would change the inode number, so an equal one shows
  // that print.log was not replaced.
  EXPECT_EQ(before.st_ino, after.st_ino);
  int archives = 0;
  for (auto& e : std::filesystem::directory_iterator(S() + "Logs")) archives += e.is_regular_file();
  // One archive from the age clean-up and one from the missing files; the last run added none.
  EXPECT_EQ(archives, 2);
}

// A line break in a file name would end the log line and a tab the field:
// the path field holds them escaped, and every name reads back exactly.
TEST(LogPathField, LineBreaksAndTabsAreEscapedAndEveryNameReadsBack) {
  struct Case {
    std::string name, field;
  };
  // A percent sign is escaped only where the two characters after it would make an escape: "%0A"
  // in a name becomes "%250A", while "100% done" stays as it is. In "%%0A%" and a line break, the
  // first and third signs stay, the second becomes "%25" and the break "%0A".
  const Case cases[] = {
      {"/in/a.pdf", "/in/a.pdf"},
      {"/in/two\nlines\r\n.ps", "/in/two%0Alines%0D%0A.ps"},
      {"/in/100% done.pdf", "/in/100% done.pdf"},
      {"/in/q\"uote;$(x) back\\slash?.ps", "/in/q\"uote;$(x) back\\slash?.ps"},
      // What an escape would read as is escaped itself.
      {"/in/tab\there.ps", "/in/tab%09here.ps"},
      {"/in/a%0Ab%0D%25%09.ps", "/in/a%250Ab%250D%2525%2509.ps"},
      {"/in/%%0A%\n%", "/in/%%250A%%0A%"},
      {"%", "%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeLogPath(c.name), c.field);
    EXPECT_EQ(UnescapeLogPath(c.field), c.name);
    // No character that ends a line or a field is left, so the log can be cut without knowing
    // about the escapes.
    EXPECT_EQ(EscapeLogPath(c.name).find_first_of("\r\n\t"), std::string::npos);
  }
}

TEST_F(LogFiles, ANameWithALineBreakIsOneLineThatTheCleanupKeepsWhileItsFileIsThere) {
  const std::string odd = env().Path("two\nlines.pdf");
  // A near twin of the first name with no file behind it. It would be mistaken for the first if
  // the log wrote a line break as a question mark.
  const std::string question = env().Path("two?lines.pdf");
  WriteFile(odd, "x");
  WriteFile(S() + "print.log", PrintLine("2026-12-16 07:05:09", 1, odd, 1) +
                                   PrintLine("2026-12-16 07:05:10", 1, question, 1));
  auto lines = Lines(ReadFile(S() + "print.log"));
  ASSERT_EQ(lines.size(), 2u);
  PrintLogEntry e;
  ASSERT_TRUE(ParsePrintLogLine(lines[0], e));
  // The padding is trimmed from the field first and the escapes are undone afterwards, which gives
  // back the name as it is on disk.
  EXPECT_EQ(UnescapeLogPath(TrimBlanks(e.path)), odd);
  LogFileOptions o;
  o.clearMissing = 1;
  PrintLogCleanup cleanup(S(), o);
  CleanupOutcome missing = cleanup.ClearMissingFromPrintLog();
  EXPECT_EQ(missing.removed, 1);  // "two?lines.pdf" was never there
  lines = Lines(ReadFile(S() + "print.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 19), "2026-12-16 07:05:09");
}

TEST_F(LogFiles, LinesAppendedDuringACleanupAreKept) {
  const std::string gone = env().Path("gone.pdf");
  const std::string present = env().Path("present.pdf");
  WriteFile(present, "x");
  std::string bytes;
  // Lines whose file is missing, all to be removed, while the appender adds as many that name a
  // file that exists.
  for (int i = 0; i < 20000; ++i) bytes += PrintLine("2026-12-16 07:05:09", i, gone, 1);
  WriteFile(S() + "print.log", bytes);
  LogWriters writers(S());
  std::atomic<bool> go{true};
  std::thread appender([&] {
    // The size i is different in each appended line and serves as its number when the kept lines
    // are counted.
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(writers.DoLog0("2026-12-16 07:05:09", i, present, "c", "m", 1, "P"), 0);
    // Ends the clean-up loop below, which runs for as long as lines are being added.
    go = false;
  });
  LogFileOptions o;
  o.clearMissing = 1;
  PrintLogCleanup cleanup(S(), o);
  long removed = 0;
  while (go) removed += cleanup.ClearMissingFromPrintLog().removed;
  appender.join();
  // One more pass after the join: the appender may finish before the loop has run at all, and the
  // old lines would then still be there.
  removed += cleanup.ClearMissingFromPrintLog().removed;
  // The sum over all passes is exact, so no line was removed twice and none of the old ones was
  // missed.
  EXPECT_EQ(removed, 20000);
  std::set<std::string> kept;
  for (const std::string& line : Lines(ReadFile(S() + "print.log"))) {
    PrintLogEntry e;
    ASSERT_TRUE(ParsePrintLogLine(line, e));
    EXPECT_EQ(std::string(TrimBlanks(e.path)), present);
    kept.insert(e.sizeText);
  }
  // The set holds the numbers of the kept lines; 20000 different ones mean that no append was lost
  // between a clean-up's reading and its rewriting.
  EXPECT_EQ(kept.size(), 20000u);
}

TEST_F(LogFiles, KilledCleanupLeavesEveryLineInPrintLogOrTheArchive) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += PrintLine("2026-12-16 07:05:09", i, "/gone/" + std::to_string(i), 1);
  WriteFile(S() + "print.log", bytes);
  // The clean-up runs in a child so that SIGKILL can stop it at any point without ending the test.
  // Its _exit keeps the child from going on into the rest of the test run.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogFileOptions o;
    o.clearMissing = o.keepCleared = 1;
    PrintLogCleanup cleanup(S(), o);
    cleanup.ClearMissingFromPrintLog();
    _exit(0);
  }
  // The kill may come before, during or after the rewriting, depending on the machine; what is
  // checked below must hold in each case.
  usleep(150000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::set<std::string> seen;
  auto collect = [&](const std::string& text) {
    // The date field of 22 characters and its tab come first, so the size, here the number of the
    // line, starts at 23 and is 8 wide. A set is used because a line may be in both files after
    // the kill; what counts is that it is in one of them.
    for (const std::string& line : Lines(text)) seen.insert(line.substr(23, 8));
  };
  collect(ReadFile(S() + "print.log"));
  if (std::filesystem::exists(S() + "Logs"))
    for (auto& e : std::filesystem::directory_iterator(S() + "Logs")) collect(ReadFile(e.path()));
  EXPECT_EQ(seen.size(), 200000u);
}

TEST_F(LogFiles, AViewerSaveOfA100MbLogKeepsTheLinesAppendedMeanwhile) {
  std::string bytes;
  const std::string line = PrintLine("2026-12-16 07:05:09", 1, "/a/b.pdf", 1);
  // The number of whole lines that fit in 100 MiB; the log is this large so that the save takes
  // long enough for appends to fall into it.
  const long count = 100L * 1024 * 1024 / static_cast<long>(line.size());
  bytes.reserve(static_cast<std::size_t>(count) * line.size());
  for (long i = 0; i < count; ++i) bytes += line;
  WriteFile(S() + "print.log", bytes);
  bytes.clear();
  LogViewerDocument doc(LogKind::Print);
  ASSERT_TRUE(doc.Load(S() + "print.log"));
  // Takes the row out of the document alone; the file changes at Save.
  doc.RemoveRows({0});
  LogWriters writers(S());
  // Started after Load, so the document knows none of these lines and Save has to carry them over
  // from the file.
  std::thread appender([&] {
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(writers.DoLog0("2026-12-16 08:00:00", i, "/new", "c", "m", 1, "P"), 0);
  });
  // The result is asserted only after the join, since returning with the thread still joinable
  // would end the program.
  WriteResult saved = doc.Save();
  appender.join();
  ASSERT_TRUE(saved) << saved.error;
  long lines = 0, appended = 0;
  ASSERT_TRUE(ForEachLogLine(S() + "print.log", [&](std::string_view l, std::uint64_t) {
    ++lines;
    appended += l.substr(0, 19) == "2026-12-16 08:00:00";
    return true;
  }));
  EXPECT_EQ(appended, 20000);
  // The loaded lines less the one removed, and all 20000 appended.
  EXPECT_EQ(lines, count - 1 + 20000);
}

// --- finding moved files -------------------------------------------------

TEST_F(LogFiles, LocateMovedFileLooksInTheProfilesFolders) {
  // Named between percent signs in setup.ini below, which tests that a folder's variables are
  // expanded before the search.
  setenv("TKR_TEST_DONE", env().Path("done").c_str(), 1);
  WriteFile(env().Path("done/a.pdf"), "x");
  WriteFile(env().Path("failed/b.pdf"), "x");
  // The three lines share the number 0, which ties the watched folder to its folders for finished
  // and failed files.
  WriteFile(S() + "setup.ini", "MONITORPATH;0;" + env().Path("in") + "\r\nMONMOVETODIR;0;%TKR_TEST_DONE%\r\n"
                               "MONMOVETODIRERROR;0;" + env().Path("failed") + "\r\n");
  EXPECT_EQ(LocateMovedFile(S(), env().Path("in/a.pdf")), env().Path("done") + "/a.pdf");
  // A file below a subfolder of the watched folder is looked for by its bare name: "in/sub/b.pdf"
  // is found as "failed/b.pdf".
  EXPECT_EQ(LocateMovedFile(S(), env().Path("in/sub/b.pdf")), env().Path("failed") + "/b.pdf");
  // "in2" merely begins with "in": not that profile's folder.
  EXPECT_EQ(LocateMovedFile(S(), env().Path("in2/a.pdf")), "");
  // An empty result means not found, whether the file is in neither folder or, as in the next
  // check, there are no settings to read.
  EXPECT_EQ(LocateMovedFile(S(), env().Path("in/c.pdf")), "");
  EXPECT_EQ(LocateMovedFile(env().Path("nosettings/"), env().Path("in/a.pdf")), "");
}

}  // namespace
}  // namespace tkr
