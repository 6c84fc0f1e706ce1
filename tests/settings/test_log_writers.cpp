// The log writers, their layouts, locks and look-ups.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "core/mode_flags.h"
#include "logs/log_writers.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "platform/locks/busy_flag.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/message_box.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;
using test::IsolatedTest;
using test::ReadFile;
using test::WriteFile;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Padded(const std::string& s, std::size_t n) { return s + Blanks(n > s.size() ? n - s.size() : 0); }

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(start));
      break;
    }
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

class Logs : public IsolatedTest {
 protected:
  void SetUp() override {
    folder_ = env().Settings();
    SetSupportTrace([this](const std::string& l) { trace_ += l; });
  }
  void TearDown() override {
    SetSupportTrace({});
    ui::SetResponder({});
    g_NoLogs = g_NoMoveLog = g_PrintWorkerMode = g_MonitorWorkerMode = 0;
    ForgetLostLogLines();
  }
  std::string Log(const char* name) { return ReadFile(folder_ + name); }
  std::string folder_;
  std::string trace_;
};

TEST_F(Logs, GoldenLinePerLog) {
  LogWriters logs(folder_);
  const std::string stamp = "2026-12-16 07:05:09";
  ASSERT_EQ(logs.DoLog0(stamp, 1234, "/data/in/a.pdf", "2026-12-01 10:00:00", "2026-12-02 11:00:00", 3,
                        std::string(130, 'P')),
            0);
  EXPECT_EQ(Log("print.log"), Padded(stamp, 22) + "\t" + Padded("1234", 8) + "\t" + Padded("/data/in/a.pdf", 160) +
                                  "\t" + Padded("2026-12-01 10:00:00", 22) + "\t" +
                                  Padded("2026-12-02 11:00:00", 22) + Padded("3", 8) + "\t" +
                                  std::string(120, 'P') + "\r\n");
  EXPECT_EQ(Log("print.log").size(), 369u);

  ASSERT_EQ(logs.OnErrorLog0("/in/b.doc", "/out/b.doc", "Error - 5", "Laser", "12/16/26", "07:05:09"), 0);
  EXPECT_EQ(Log("error.log"), Padded("12/16/26", 20) + Padded("07:05:09", 20) + Padded("/in/b.doc", 200) +
                                  Padded("/out/b.doc", 200) + Padded("Error - 5", 200) + Padded("Laser", 100) +
                                  "\r\n");

  ASSERT_EQ(logs.OnMoveLog0("/in/c.txt", "/done/c.txt", "x", "y", "12/16/26", "07:05:09", 2, "2026-12-01 10:00:00",
                            "2026-12-02 11:00:00", 99),
            0);
  std::string move = Log("move.log");
  EXPECT_EQ(move, Padded("12/16/26", 20) + Padded("07:05:09", 20) + Padded("99", 12) + Padded("/in/c.txt", 260) +
                      Padded("/done/c.txt", 260) + Padded("2026-12-01 10:00:00", 22) +
                      Padded("2026-12-02 11:00:00", 22) + Padded("2", 8) + "\r\n");
  EXPECT_EQ(move.size(), 626u);

  ASSERT_EQ(logs.OnEmailLog0(stamp, 10, "/mail/att.pdf", "", "", std::string(150, 's'), "to@example.org", "Subj"),
            0);
  EXPECT_EQ(Log("email.log"), Padded(stamp, 22) + "\t" + Padded("10", 8) + "\t" + Padded("/mail/att.pdf", 255) +
                                  "\t" + Blanks(22) + "\t" + Blanks(22) + std::string(100, 's') + "\t" +
                                  Padded("to@example.org", 100) + Padded("Subj", 100) + "\r\n");

  ASSERT_EQ(logs.OnAppLog0("12/16/26", "07:05:09", "Started Tarnwick Rovadididi 9.07 32bit "), 0);
  EXPECT_EQ(Log("tkv.log"),
            Padded("12/16/26", 20) + Padded("07:05:09", 20) + "Started Tarnwick Rovadididi 9.07 32bit \r\n");

  EXPECT_EQ(LogStamp(0).size(), 19u);
  EXPECT_EQ(LogDate(0).size(), 8u);
  EXPECT_EQ(LogTime(0).size(), 8u);
}

// Sets the time zone for one test and puts the old one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    hadOld_ = std::getenv("TZ") != nullptr;
    Set(zone);
  }
  ~ZoneScope() {
    if (hadOld_) {
      Set(old_.c_str());
    } else {
      unsetenv("TZ");
      tzset();
    }
  }
  void Set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(LogTimeTexts, LocalTimeInEveryZone) {
  // 2005-01-02 03:04:05 UTC; 2026-12-31 23:59:59 UTC; 2100-01-01 00:00:00 UTC.
  constexpr std::time_t kEarlyMorning = 1104635045;
  constexpr std::time_t kNewYearsEve = 1798761599;
  constexpr std::time_t kCentury = 4102444800;
  struct {
    const char* zone;
    std::time_t t;
    const char* stamp;
    const char* date;
    const char* time;
  } cases[] = {
      // Every number zero-padded; a two-digit year.
      {"UTC0", kEarlyMorning, "2005-01-02 03:04:05", "01/02/05", "03:04:05"},
      // An afternoon hour stays on the 24-hour clock.
      {"ZZZ-13", kEarlyMorning, "2005-01-02 16:04:05", "01/02/05", "16:04:05"},
      // A zone ahead of UTC is already in the next year.
      {"UTC0", kNewYearsEve, "2026-12-31 23:59:59", "12/31/26", "23:59:59"},
      {"ZZZ-13", kNewYearsEve, "2027-01-01 12:59:59", "01/01/27", "12:59:59"},
      // Half-hour zone behind UTC.
      {"ZZZ3:30", kNewYearsEve, "2026-12-31 20:29:59", "12/31/26", "20:29:59"},
      {"UTC0", kCentury, "2100-01-01 00:00:00", "01/01/00", "00:00:00"},
      {"ZZZ3:30", kCentury, "2099-12-31 20:30:00", "12/31/99", "20:30:00"},
  };
  ZoneScope zone("UTC0");
  for (const auto& c : cases) {
    zone.Set(c.zone);
    EXPECT_EQ(LogStamp(c.t), c.stamp) << c.zone << " " << c.t;
    EXPECT_EQ(LogDate(c.t), c.date) << c.zone << " " << c.t;
    EXPECT_EQ(LogTime(c.t), c.time) << c.zone << " " << c.t;
  }
}

TEST_F(Logs, WritersKeepTheirOwnCopyOfTheFolder) {
  // The folder text is gone once the writers are built.
  LogWriters logs{std::string(folder_)};
  ASSERT_EQ(logs.OnAppLog0("12/16/26", "07:05:09", "Started"), 0);
  EXPECT_EQ(Log("tkv.log"), Padded("12/16/26", 20) + Padded("07:05:09", 20) + "Started\r\n");
  EXPECT_EQ(logs.LogPath("print.log"), folder_ + "print.log");

  // Writers of the process's settings folder follow it when a reload moves it.
  std::string moved = env().Path("moved/");
  fs::create_directories(moved);
  g_SettingsPath = folder_;
  LogWriters current;
  ASSERT_EQ(current.OnErrorLog0("/a", "", "e", "p", "d", "t"), 0);
  g_SettingsPath = moved;
  ASSERT_EQ(current.OnErrorLog0("/b", "", "e", "p", "d", "t"), 0);
  g_SettingsPath.clear();
  EXPECT_EQ(LinesOf(Log("error.log")).size(), 1u);
  EXPECT_EQ(LinesOf(ReadFile(moved + "error.log")).size(), 1u);
}

TEST_F(Logs, ComposersTakeSizeAndTimesOfTheFile) {
  LogWriters logs(folder_);
  std::string doc = env().Path("docs/report.pdf");
  WriteFile(doc, std::string(321, 'x'));
  std::string longPath = env().Path("docs/" + std::string(200, 'L') + ".pdf");
  WriteFile(longPath, "abc");
  logs.LogPrintedFile(doc, 4, "Office Laser");
  logs.LogPrintedFile(longPath, 1, std::string(200, 'Q'));
  logs.LogPrintedFile(env().Path("docs/gone.pdf"), 1, "Laser");
  auto lines = LinesOf(Log("print.log"));
  ASSERT_EQ(lines.size(), 3u);
  PrintLogEntry e;
  ASSERT_TRUE(ParsePrintLogLine(lines[0], e));
  EXPECT_EQ(e.size, 321);
  EXPECT_EQ(e.created.size(), 22u);
  EXPECT_EQ(e.modified.substr(0, 4).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(e.pages, 4);
  // A long path widens its field and shifts the later ones; the printer
  // stays exactly 120 characters.
  ASSERT_TRUE(ParsePrintLogLine(lines[1], e));
  EXPECT_EQ(e.path, longPath);
  EXPECT_EQ(lines[1].size(), 367 + longPath.size() - 160);
  EXPECT_EQ(e.printer, std::string(120, 'Q'));
  // A missing file: size 0 and empty times.
  ASSERT_TRUE(ParsePrintLogLine(lines[2], e));
  EXPECT_EQ(e.size, 0);
  EXPECT_EQ(e.created, Blanks(22));
  EXPECT_EQ(e.modified, Blanks(22));

  logs.LogMovedFile("/in/x", env().Path("docs/report.pdf") + "   ", "", "", 1);
  EXPECT_NE(Log("move.log").find(Padded(env().Path("docs/report.pdf"), 260) + "2026"), std::string::npos);
}

TEST_F(Logs, LogsHoldNoSecretAndNoLineBreakFromAName) {
  LogWriters logs(folder_);
  ASSERT_TRUE(secrets::UnprotectSecret(secrets::ProtectSecret("s3cr3tPW").value));
  logs.LogPrintError("DL;ftp://bob:hunter2@127.0.0.1/in/a.pdf", "", "login s3cr3tPW refused", "Laser");
  logs.WriteAppLog("Started with s3cr3tPW");
  for (const char* name : {"error.log", "tkv.log"}) {
    EXPECT_EQ(Log(name).find("hunter2"), std::string::npos) << name;
    EXPECT_EQ(Log(name).find("s3cr3tPW"), std::string::npos) << name;
  }
  EXPECT_NE(Log("error.log").find("ftp://bob:********@127.0.0.1/in/a.pdf"), std::string::npos);
  // A secret that merely occurs in a file name leaves the name as it is, so
  // that the look-ups of processes that never learnt the secret find it.
  secrets::RememberSecret("Quarterly7");
  std::string named = env().Path("docs/Quarterly7.pdf");
  WriteFile(named, "x");
  logs.LogPrintedFile(named, 1, "Laser");
  logs.LogPrintError(named, "", "password Quarterly7 refused", "Laser");
  logs.LogMovedFile(named, named + ".done", "", "", 1);
  EXPECT_NE(Log("print.log").find("\t" + Padded(named, 160) + "\t"), std::string::npos);
  EXPECT_NE(Log("move.log").find(Padded(named, 260) + Padded(named + ".done", 260)), std::string::npos);
  std::string errors = Log("error.log");
  EXPECT_NE(errors.find(Padded(named, 200)), std::string::npos);
  EXPECT_NE(errors.find("password ******** refused"), std::string::npos);
  EXPECT_EQ(errors.find("Quarterly7 refused"), std::string::npos);
  for (const char* log : {"print.log", "error.log", "move.log"}) fs::remove(folder_ + log);

  // A file name with a line break stays on its one line, escaped, and is
  // still found; a name with "?" where the break is is another file.
  std::string odd = env().Path("docs/two\nlines.pdf");
  WriteFile(odd, "x");
  logs.LogPrintedFile(odd, 1, "Laser");
  logs.LogPrintError(odd, "", "failed", "Laser");
  logs.LogMovedFile(odd, odd + "\r.done", "", "", 1);
  EXPECT_EQ(LinesOf(Log("print.log")).size(), 1u);
  EXPECT_EQ(LinesOf(Log("error.log")).size(), 1u);
  EXPECT_EQ(LinesOf(Log("move.log")).size(), 1u);
  const std::string field = env().Path("docs/two%0Alines.pdf");
  EXPECT_NE(Log("print.log").find("\t" + Padded(field, 160) + "\t"), std::string::npos) << Log("print.log");
  EXPECT_NE(Log("move.log").find(Padded(field, 260) + Padded(field + "%0D.done", 260)), std::string::npos);
  EXPECT_TRUE(logs.CheckLog(odd, -1));
  EXPECT_TRUE(logs.CheckErrorLog(odd));
  EXPECT_FALSE(logs.CheckLog(env().Path("docs/two?lines.pdf"), -1));
  EXPECT_FALSE(logs.CheckErrorLog(env().Path("docs/two?lines.pdf")));
}

TEST_F(Logs, SwitchesDecideWhichLogsAreWritten) {
  LogWriters logs(folder_);
  // A print worker: no logs, but the move log still writes; no app log.
  g_PrintWorkerMode = 1;
  g_NoLogs = 1;
  logs.LogPrintedFile("/a", 1, "p");
  logs.LogPrintError("/a", "", "e", "p");
  logs.LogEmail("/a", "s", "r", "t");
  logs.WriteAppLog("Started");
  EXPECT_EQ(logs.OnAppLog0("d", "t", "x"), -1);
  logs.LogMovedFile("/a", "/b", "", "", 1);
  for (const char* name : {"print.log", "error.log", "email.log", "tkv.log"})
    EXPECT_FALSE(fs::exists(folder_ + name)) << name;
  EXPECT_TRUE(fs::exists(folder_ + "move.log"));
  // A monitor worker keeps its logs but writes no application log.
  g_PrintWorkerMode = 0;
  g_NoLogs = 0;
  g_MonitorWorkerMode = 1;
  logs.WriteAppLog("Started");
  logs.LogPrintError("/a", "", "e", "p");
  EXPECT_FALSE(fs::exists(folder_ + "tkv.log"));
  EXPECT_TRUE(fs::exists(folder_ + "error.log"));
  // ... except for what its remote sources and mails failed at.
  logs.WriteAppLogInAnyProcess("part could not be saved");
  EXPECT_NE(test::ReadFile(folder_ + "tkv.log").find("part could not be saved"), std::string::npos);
  fs::remove(folder_ + "tkv.log");
  // The "nologs" file stops the move log too.
  g_MonitorWorkerMode = 0;
  g_NoMoveLog = 1;
  fs::remove(folder_ + "move.log");
  logs.LogMovedFile("/a", "/b", "", "", 1);
  EXPECT_FALSE(fs::exists(folder_ + "move.log"));
}

TEST_F(Logs, BusyLogIsRetriedThenDropped) {
  BusyFlag other("Tarnwick Error Logging");
  ASSERT_TRUE(other.TryAcquire());
  LogWriters logs(folder_);
  logs.maxTries = 4;
  int pumps = 0;
  logs.pump = [&] { ++pumps; };
  EXPECT_EQ(logs.OnErrorLog0("/f", "", "e", "p", "d", "t"), -1);
  // Four tries, and one for the tkv.log line that says a line was lost.
  EXPECT_EQ(pumps, 5);
  EXPECT_FALSE(fs::exists(folder_ + "error.log"));
  EXPECT_NE(Log("tkv.log").find("A log line could not be written to \"" + folder_ +
                                "error.log\" (another process kept the log busy)"),
            std::string::npos);
  EXPECT_NE(trace_.find("OnErrorLog0: /f, ret: -1"), std::string::npos);
  other.Release();
  EXPECT_EQ(logs.OnErrorLog0("/f", "", "e", "p", "d", "t"), 0);
}

// A log that cannot be written (here one whose bytes go to a full device) is
// not waited for: its line is given up at once, and the loss is said once, in
// tkv.log, for every line lost after it too. When tkv.log cannot be written
// either, it is said on standard error.
TEST_F(Logs, ALineThatCannotBeWrittenIsGivenUpAtOnceAndSaidOnce) {
  ForgetLostLogLines();
  ASSERT_EQ(::symlink("/dev/full", (folder_ + "print.log").c_str()), 0);
  LogWriters logs(folder_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(logs.DoLog0("2026-12-16 07:05:09", 1, "/in/a.pdf", "", "", 1, "q"), -1);
  EXPECT_EQ(logs.DoLog0("2026-12-16 07:05:10", 1, "/in/b.pdf", "", "", 1, "q"), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(LostLogLines(), 2);
  const std::string said =
      "A log line could not be written to \"" + folder_ + "print.log\" (No space left on device); the logs of this "
      "run are not complete.";
  const std::string app = Log("tkv.log");
  EXPECT_EQ(LinesOf(app).size(), 1u) << app;
  EXPECT_NE(app.find(said), std::string::npos) << app;

  ForgetLostLogLines();
  fs::remove(folder_ + "tkv.log");
  ASSERT_EQ(::symlink("/dev/full", (folder_ + "tkv.log").c_str()), 0);
  testing::internal::CaptureStderr();
  logs.WriteAppLog("Started");
  EXPECT_EQ(logs.DoLog0("2026-12-16 07:05:11", 1, "/in/c.pdf", "", "", 1, "q"), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(LostLogLines(), 2);
  EXPECT_EQ(err, "Tarnwick Rovadididi: A log line could not be written to \"" + folder_ +
                     "tkv.log\" (No space left on device); the logs of this run are not complete.\n");
  ForgetLostLogLines();
}

// A worker says nothing of a lost line itself: it keeps the first one and
// sends it, with how many were lost, ahead of its own words in its exit-code
// report. The process that started it counts them as its own and says the
// first once, however many workers report; a text that is not such a report
// is left as it is.
TEST_F(Logs, AWorkersLostLinesTravelInItsReportAndAreSaidOnceByItsParent) {
  ForgetLostLogLines();
  ASSERT_EQ(::symlink("/dev/full", (folder_ + "move.log").c_str()), 0);
  g_PrintWorkerMode = 1;
  testing::internal::CaptureStderr();
  LogWriters worker(folder_);
  EXPECT_EQ(worker.OnMoveLog0("/a", "/b", "", "", "d", "t", 1, "", "", 1), -1);
  EXPECT_EQ(worker.OnMoveLog0("/c", "/d", "", "", "d", "t", 1, "", "", 1), -1);
  g_PrintWorkerMode = 0;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(folder_ + "tkv.log"));
  const LostLines lost = LostLogLinesSoFar();
  EXPECT_EQ(lost.count, 2);
  EXPECT_EQ(lost.path, folder_ + "move.log");
  EXPECT_EQ(lost.why, "No space left on device");
  const std::string words = "Cannot open \"/in/x\ny\": Permission denied";
  const std::string report = WorkerReportWithLostLines(lost, words);
  EXPECT_EQ(WorkerReportWithLostLines(LostLines(), words), words);

  ForgetLostLogLines();  // the parent
  for (int worker = 0; worker < 2; ++worker) {
    std::string text = report;
    TakeLostLinesFromWorkerReport(text);
    EXPECT_EQ(text, words);
  }
  EXPECT_EQ(LostLogLines(), 4);
  const std::string app = Log("tkv.log");
  EXPECT_EQ(LinesOf(app).size(), 1u) << app;
  EXPECT_NE(app.find("A log line could not be written to \"" + folder_ + "move.log\" (No space left on device)"),
            std::string::npos)
      << app;

  const std::vector<std::string> notReports = {words, "", report.substr(0, 25), "\x1bTKR lost log lines x 1 1\nab",
                                               "\x1bTKR lost log lines 1 900 1\nab"};
  for (const std::string& original : notReports) {
    std::string text = original;
    TakeLostLinesFromWorkerReport(text);
    EXPECT_EQ(text, original);
  }
  EXPECT_EQ(LostLogLines(), 4);
  ForgetLostLogLines();
}

TEST_F(Logs, WebLogAddonGetsTheValuesOfThreeLogs) {
  LogWriters logs(folder_);
  std::vector<std::string> seen;
  logs.webLog.logFile = [&](const std::string& t, long size, const std::string& path, const std::string&,
                            const std::string&, int pages, const std::string& printer) {
    seen.push_back("P " + path + " " + std::to_string(size) + " " + std::to_string(pages) + " " + printer);
  };
  logs.webLog.logErrorFile = [&](const std::string&, const std::string&, const std::string& file,
                                 const std::string&, const std::string& err) { seen.push_back("E " + file + " " + err); };
  logs.webLog.logApp = [&](const std::string&, const std::string&, const std::string& text) {
    seen.push_back("A " + text);
  };
  logs.DoLog0("s", 5, "/p", "", "", 2, "Laser");
  logs.OnErrorLog0("/e", "", "bad", "Laser", "d", "t");
  logs.OnAppLog0("d", "t", "Options Setup");
  logs.OnMoveLog0("/m", "/n", "", "", "d", "t", 1, "", "", 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"P /p 5 2 Laser", "E /e bad", "A Options Setup"}));
}

TEST_F(Logs, TwoProcessesAppendingLeaveWholeLines) {
  constexpr int kEach = 1000;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      SetSupportTrace({});
      LogWriters logs(folder_);
      logs.maxTries = 100000;
      int failed = 0;
      for (int i = 0; i < kEach; ++i)
        if (logs.DoLog0("2026-12-16 07:05:09", i, "/proc" + std::to_string(k) + "/file" + std::to_string(i), "", "",
                        k, "Printer " + std::to_string(k)) != 0)
          ++failed;
      _exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string bytes = Log("print.log");
  auto lines = LinesOf(bytes);
  ASSERT_EQ(lines.size(), 2u * kEach);
  std::map<int, int> perProcess;
  for (const auto& line : lines) {
    PrintLogEntry e;
    ASSERT_TRUE(ParsePrintLogLine(line, e)) << line;
    ASSERT_EQ(line.size(), 367u);
    ++perProcess[e.pages];
  }
  EXPECT_EQ(perProcess[0], kEach);
  EXPECT_EQ(perProcess[1], kEach);
}

// The look-up against the logs as they are now, and against the logs read
// once for a whole pass: both must give the same answer.
bool Checked(LogWriters& logs, const std::string& path, int profile) {
  const bool streamed = logs.CheckLog(path, profile);
  EXPECT_EQ(logs.CheckLog(path, profile, logs.ReadLoggedFiles()), streamed) << "read once: " << path;
  return streamed;
}

TEST_F(Logs, PrintLogCheckFindsWhatWasLogged) {
  LogWriters logs(folder_);
  std::string docs = env().Path("docs/");
  WriteFile(docs + "logged.pdf", "12345");
  WriteFile(docs + "unlogged.pdf", "12345");
  WriteFile(docs + "changed.pdf", "12345");
  std::string longName = docs + std::string(220, 'n') + ".pdf";
  WriteFile(longName, "long");
  // A path far longer than a 1023-byte line buffer: its line must still be
  // read whole, or the file is printed again at every pass.
  std::string deepName = docs;
  for (int i = 0; i < 6; ++i) deepName += std::string(200, static_cast<char>('a' + i)) + "/";
  deepName += "deep.pdf";
  WriteFile(deepName, "deep");
  std::string big = docs + "big.prn";
  {
    WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), 123456789LL), 0);  // 9 digits widen the size field
  }
  WriteFile(docs + "errored.pdf", "e");
  // Damaged lines are passed over: a size too long for any number, a cut line.
  std::string damaged = FormatPrintLogLine("2026-12-16 07:05:09", 1, docs + "unlogged.pdf", "", "", 1, "p");
  damaged.replace(23, 8, std::string(40, '9'));
  WriteFile(folder_ + "print.log", damaged + damaged.substr(0, 100) + "\r\n");
  for (const std::string& f : {docs + "logged.pdf", docs + "changed.pdf", longName, big, deepName})
    logs.LogPrintedFile(f, 1, "Laser");
  logs.LogPrintError(docs + "errored.pdf", "", "Error - 5", "Laser");
  WriteFile(docs + "changed.pdf", "1234567");  // other size since it was logged

  struct {
    std::string path;
    bool found;
  } cases[] = {
      {docs + "logged.pdf", true},   {docs + "unlogged.pdf", false}, {docs + "changed.pdf", false},
      {longName, true},              {big, true},                    {docs + "errored.pdf", true},
      {deepName, true},              {deepName + "x", false},
      {docs + "never.pdf", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Checked(logs, c.path, -1), c.found) << c.path;

  // With the file-name check off, a file of any name with the same size and
  // times matches.
  std::string twin = docs + "twin.pdf";
  fs::copy_file(docs + "logged.pdf", twin);
  struct stat st {};
  stat((docs + "logged.pdf").c_str(), &st);
  PrintLogCheckOptions options;
  logs.checkOptions = &options;
  options.checkCreatedDate = false;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, twin.c_str(), times, 0);
  EXPECT_FALSE(Checked(logs, twin, -1));
  options.checkFileName = false;
  EXPECT_TRUE(Checked(logs, twin, -1));
  options = {};
  // Switching a date check off still reads a widened line by its layout.
  options.checkCreatedDate = false;
  EXPECT_TRUE(Checked(logs, longName, -1));
  EXPECT_TRUE(Checked(logs, deepName, -1));
  options = {};
  // A changed size is found when the size check is off.
  options.checkFileSize = false;
  options.checkModifiedDate = false;
  options.checkCreatedDate = false;
  EXPECT_TRUE(Checked(logs, docs + "changed.pdf", -1));
  // With every check off, any logged line matches.
  options.checkFileName = false;
  EXPECT_TRUE(Checked(logs, docs + "twin.pdf", -1));
  options = {};

  // A profile whose MONCHECK_LOG is not "1" never finds anything.
  logs.profileChecksLog = [](int profile) { return profile == 0; };
  EXPECT_TRUE(Checked(logs, docs + "logged.pdf", 0));
  EXPECT_FALSE(Checked(logs, docs + "logged.pdf", 1));
  // DONT_CHECK_LOG switches the error-log look-up off.
  logs.globalCheckLog = false;
  EXPECT_FALSE(Checked(logs, docs + "errored.pdf", -1));

  std::vector<std::string> rows = {docs + "logged.pdf", docs + "unlogged.pdf", longName};
  std::vector<std::string> selected = {"Yes", "Yes", "Yes"};
  logs.CheckAgainstLogs(3, [&](int r) { return rows[static_cast<std::size_t>(r)]; },
                        [&](int r) { selected[static_cast<std::size_t>(r)] = "No"; });
  EXPECT_EQ(selected, (std::vector<std::string>{"No", "Yes", "No"}));
  EXPECT_NE(trace_.find("Set to not print because of CheckAgainstLogs"), std::string::npos);

  fs::remove(folder_ + "print.log");
  fs::remove(folder_ + "error.log");
  EXPECT_FALSE(Checked(logs, docs + "logged.pdf", -1));
}

// A path of exactly `length` characters under `folder`.
std::string PathOfLength(const std::string& folder, std::size_t length) {
  EXPECT_LT(folder.size() + 10, length);
  return folder + std::string(length - folder.size() - 4, 'p') + ".pdf";
}

TEST_F(Logs, ErrorLogFindsOnlyTheWholeLoggedPath) {
  // A file that failed is skipped later; a file whose path merely begins
  // another failed file's path must still print. The file field is 200 wide
  // and a longer path widens it, with the next field right behind it.
  const std::string longTarget = "/done/" + std::string(250, 't') + ".pdf";
  struct {
    std::size_t length;
    std::string secondFile;
  } cases[] = {
      {199, "N/A"}, {199, ""}, {200, "N/A"}, {200, ""}, {200, "/done/x.pdf"},
      {234, "N/A"}, {234, ""}, {234, "/done/x.pdf"}, {234, longTarget},
  };
  LogWriters logs(folder_);
  for (const auto& c : cases) {
    const std::string path = PathOfLength("/in/", c.length);
    ASSERT_EQ(path.size(), c.length);
    SCOPED_TRACE(std::to_string(c.length) + " chars, second file \"" + c.secondFile.substr(0, 12) + "\"");

    fs::remove(folder_ + "error.log");
    ASSERT_EQ(logs.OnErrorLog0(path + "X", c.secondFile, "Can't Print Error", "Laser", "12/16/26", "07:05:09"), 0);
    EXPECT_FALSE(logs.CheckErrorLog(path));
    EXPECT_FALSE(Checked(logs, path, -1));
    EXPECT_TRUE(logs.CheckErrorLog(path + "X"));

    fs::remove(folder_ + "error.log");
    ASSERT_EQ(logs.OnErrorLog0(path, c.secondFile, "Can't Print Error", "Laser", "12/16/26", "07:05:09"), 0);
    EXPECT_EQ(Log("error.log").substr(40, c.length + 1), path + " ");
    EXPECT_TRUE(logs.CheckErrorLog(path));
    EXPECT_TRUE(Checked(logs, path, -1));
    EXPECT_FALSE(logs.CheckErrorLog(path + "X"));
  }
  // A long path with a blank in its 200th column.
  std::string spaced = PathOfLength("/in/", 234);
  spaced[199] = ' ';
  fs::remove(folder_ + "error.log");
  ASSERT_EQ(logs.OnErrorLog0(spaced, "N/A", "Can't Print Error", "Laser", "12/16/26", "07:05:09"), 0);
  EXPECT_TRUE(Checked(logs, spaced, -1));
  EXPECT_FALSE(Checked(logs, spaced.substr(0, 200), -1));
  EXPECT_FALSE(Checked(logs, spaced + "X", -1));
}

TEST_F(Logs, PrintLogFindsOnlyTheWholeLoggedPath) {
  // The same at the print log's 160-character path field: a logged path
  // with one more character, same size and times, is another file.
  std::string docs = env().Path("d/");
  LogWriters logs(folder_);
  for (std::size_t length : {159u, 160u, 200u, 234u}) {
    const std::string path = PathOfLength(docs, length);
    ASSERT_EQ(path.size(), length);
    SCOPED_TRACE(std::to_string(length) + " chars");
    WriteFile(path, "printed");
    LoggedFileFacts facts = ReadLoggedFileFacts(path);

    fs::remove(folder_ + "print.log");
    ASSERT_EQ(logs.DoLog0("2026-12-16 07:05:09", facts.size, path + "X", facts.created, facts.modified, 1, "Laser"), 0);
    EXPECT_FALSE(Checked(logs, path, -1));

    fs::remove(folder_ + "print.log");
    ASSERT_EQ(logs.DoLog0("2026-12-16 07:05:09", facts.size, path, facts.created, facts.modified, 1, "Laser"), 0);
    EXPECT_TRUE(Checked(logs, path, -1));
    fs::remove(path);
  }
  EXPECT_FALSE(fs::exists(folder_ + "error.log"));
}

std::string OldLine(int i) {
  // The older layout: an 80-character path field; 165 characters and CR LF.
  std::string line = Padded("2010-01-02 03:04:05", 22) + "\t" + Padded(std::to_string(100 + i), 8) + "\t" +
                     Padded("C:\\old\\file" + std::to_string(i) + ".pdf", 80) + "\t" +
                     Padded("2010-01-01 00:00:00", 22) + "\t" + Padded("2010-01-01 00:00:00", 22) + Padded("1", 7);
  return line + "\r\n";
}

TEST_F(Logs, OldPrintLogIsConvertedOnceKeepingTheBackup) {
  std::string old = OldLine(1) + OldLine(2);
  ASSERT_EQ(OldLine(1).size(), 167u);
  WriteFile(folder_ + "print.log", old);
  LogWriters logs(folder_);
  logs.UpgradePrintLogFormat();
  EXPECT_EQ(Log("print.log.bak"), old);
  auto lines = LinesOf(Log("print.log"));
  ASSERT_EQ(lines.size(), 2u);
  std::string first = OldLine(1).substr(0, 165);
  EXPECT_EQ(lines[0], first.substr(0, 111) + Blanks(80) + first.substr(111));
  EXPECT_EQ(lines[0].size(), 245u);
  EXPECT_EQ(lines[0][192], '\t');  // the path field is now 160 wide
  std::string converted = Log("print.log");
  logs.UpgradePrintLogFormat();  // the current layout is never converted
  EXPECT_EQ(Log("print.log"), converted);
  EXPECT_EQ(Log("print.log.bak"), old);

  // A current-layout file is left alone from the start.
  fs::remove(folder_ + "print.log.bak");
  logs.DoLog0("s", 1, "/x", "", "", 1, "p");
  std::string current = Log("print.log");
  logs.UpgradePrintLogFormat();
  EXPECT_EQ(Log("print.log"), current);
  EXPECT_FALSE(fs::exists(folder_ + "print.log.bak"));
}

TEST_F(Logs, UpgradeReadsOnlyTheFirstLineOfACurrentLog) {
  // print.log grows without end; at every start only its first line decides.
  // A log that is never finished (a pipe held open) shows whether the check
  // reads further.
  std::string path = folder_ + "print.log";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::promise<void> returned;
  std::future<void> done = returned.get_future();
  bool inTime = false;
  std::thread writer([&] {
    int fd = ::open(path.c_str(), O_WRONLY);
    std::string line = FormatPrintLogLine("2026-12-16 07:05:09", 1, "/x", "", "", 1, "p");
    bool wrote = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    inTime = wrote && done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (fd >= 0) ::close(fd);
  });
  LogWriters logs(folder_);
  logs.UpgradePrintLogFormat();
  returned.set_value();
  writer.join();
  EXPECT_TRUE(inTime);
  EXPECT_FALSE(fs::exists(folder_ + "print.log.bak"));
}

TEST_F(Logs, FolderMadeReadOnlyMidwayLeavesPrintLogIntact) {
  std::string old = OldLine(1) + OldLine(2) + OldLine(3);
  WriteFile(folder_ + "print.log", old);
  chmod(env().Root().c_str(), 0755);
  test::ChownTree(env().Settings());
  test::ChownTree(env().Runtime());
  std::string folder = folder_;
  int rc = test::RunAsOtherUser([&] {
    int shown = 0;
    ui::SetResponder([&](const ui::MessageRequest& r) {
      if (r.text == "Can't open print.log" && r.caption == "Log File Convert Error") ++shown;
      return ui::Answer::Ok;
    });
    LogWriters logs(folder);
    logs.afterUpgradeBackup = [&] { chmod(folder.c_str(), 0555); };
    logs.UpgradePrintLogFormat();
    return shown == 1 ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Log("print.log"), old);
  EXPECT_EQ(Log("print.log.bak"), old);
}

TEST_F(Logs, UnwritableBackupRefusesTheUpgrade) {
  // Something that is not a file stands where the backup goes: the old log
  // is never converted without its backup.
  std::string old = OldLine(1) + OldLine(2);
  WriteFile(folder_ + "print.log", old);
  fs::create_directory(folder_ + "print.log.bak");
  std::vector<ui::MessageRequest> shown;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    shown.push_back(r);
    return ui::Answer::Ok;
  });
  LogWriters logs(folder_);
  bool reachedReplacement = false;
  logs.afterUpgradeBackup = [&] { reachedReplacement = true; };
  logs.UpgradePrintLogFormat();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Can't open print.log.bak");
  EXPECT_EQ(shown[0].caption, "Log File Convert Error");
  EXPECT_EQ(shown[0].buttons, ui::Buttons::Ok);
  EXPECT_FALSE(reachedReplacement);
  EXPECT_EQ(Log("print.log"), old);
  EXPECT_TRUE(fs::is_directory(folder_ + "print.log.bak"));
  EXPECT_TRUE(fs::is_empty(folder_ + "print.log.bak"));
  // No temporary file is left behind in the settings folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"print.log", "print.log.bak"}));
}

TEST_F(Logs, PrepareLogFileAppendsOrEmpties) {
  LogWriters logs(folder_);
  WriteFile(folder_ + "tkv.log", "old line\r\n");
  EXPECT_TRUE(logs.PrepareLogFile("tkv.log", false));
  EXPECT_EQ(Log("tkv.log"), "old line\r\n");
  EXPECT_TRUE(logs.PrepareLogFile("tkv.log", true));
  EXPECT_EQ(Log("tkv.log"), "");
  EXPECT_TRUE(logs.PrepareLogFile("ftp.log", false));
  EXPECT_TRUE(fs::exists(folder_ + "ftp.log"));
  // A log is never emptied while its writer is inside, the FTP logs of the
  // monitor's transfers included.
  WriteFile(folder_ + "ftp.log", "busy line\r\n");
  BusyFlag ftpWriter("Tarnwick FTP Logging");
  ASSERT_TRUE(ftpWriter.TryAcquire());
  logs.maxTries = 3;
  EXPECT_FALSE(logs.PrepareLogFile("ftp.log", true));
  EXPECT_EQ(Log("ftp.log"), "busy line\r\n");
  ftpWriter.Release();
  EXPECT_TRUE(logs.PrepareLogFile("ftp.log", true));
  EXPECT_EQ(Log("ftp.log"), "");
  std::string missing = env().Path("nofolder/");
  LogWriters nowhere(missing);
  EXPECT_FALSE(nowhere.PrepareLogFile("print.log", false));
}

}  // namespace
}  // namespace tkr
