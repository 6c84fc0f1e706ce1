// The worker command line, built from a row's values, split into the
// argument vector a worker is started with and read back by the worker's own
// command-line reading: every value arrives whole.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/commandline/command_line_text.h"
#include "app/shell/argument_table.h"
#include "printengine/workers/worker_command_line.h"

using namespace tkr;

namespace {

// What the worker reads from its command line.
struct WorkerReading {
  std::string mode;
  std::map<char, std::string> options;
  std::string processing;
  std::vector<std::string> files;
  std::vector<std::string> argv;
};

WorkerReading ReadAsWorker(const std::string& commandLine) {
  WorkerReading r;
  r.argv = ArgvFromCommandLine(commandLine);
  std::vector<const char*> argv;
  for (const std::string& a : r.argv) argv.push_back(a.c_str());
  std::vector<std::string> tokens = TokensFromArgv(static_cast<int>(argv.size()), argv.data());
  r.mode = tokens.at(0);
  for (size_t i = 1; i < tokens.size(); ++i) {
    cmdline::Token t = cmdline::ClassifyToken(tokens[i]);
    if (!t.option) {
      std::string name = cmdline::FileTokenName(tokens[i]);
      if (!name.empty()) r.files.push_back(name);
      continue;
    }
    if (t.letter == 'R') r.processing = cmdline::ParseProcessingOption(tokens[i], true).parameters;
    r.options[t.letter] = t.letter == 'P' || t.letter == 'M' || t.letter == 'b' ? cmdline::TrimText(t.value)
                                                                                 : cmdline::CleanText(t.value);
  }
  return r;
}

WorkerRowValues Row(std::string file) {
  WorkerRowValues v;
  v.printerUsed = "rawq";
  v.moveTo = "/srv/printed";
  v.file = std::move(file);
  return v;
}

}  // namespace

TEST(WorkerCommandLine, EveryValueReachesTheWorkerWhole) {
  struct Case {
    const char* what;
    WorkerCommandKind kind;
    WorkerRowValues row;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", WorkerCommandKind::DirectPrint, Row("/in/a.ps")});
  cases.push_back({"blanks and dollar", WorkerCommandKind::DirectPrint, Row("/in/my $HOME $(id) file.ps")});
  cases.push_back({"leading dash", WorkerCommandKind::ShellPrint, Row("-rf.ps")});
  cases.push_back({"non-ASCII", WorkerCommandKind::AddonRow, Row("/in/Grüße – 報告.tif")});
  cases.push_back({"4000-character path", WorkerCommandKind::DirectPrint,
                   Row("/in/" + std::string(3990, 'x') + "/z.ps")});
  WorkerRowValues full = Row("/in/full.pdf");
  full.printerUsed = "Printer With Blanks";
  full.moveTo = "/out/été done";
  full.addonKind = "tiff";
  full.addonParameters = "-Q2";
  full.processingParameters = "-x \"quoted value\" it's";
  full.balancedPrinters = "rawq,rawq2";
  full.priority = 7;
  full.printDirect = 1;
  full.moveToOnError = "/out/errors";
  full.extraOptions = "extra $1";
  full.profiling = "prof";
  full.zipOptions = "zip -a";
  full.colorOptions = "bw";
  cases.push_back({"every column", WorkerCommandKind::AddonRow, full});
  WorkerRowValues forms = Row("/in/form.pdf");
  forms.processingParameters = "-h \"x\"";
  cases.push_back({"forms", WorkerCommandKind::DirectPrint, forms});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerProcessValues process;
    process.profile = 3;
    const std::string line = BuildWorkerCommandLine(c.kind, process, c.row);
    WorkerReading r = ReadAsWorker(line);
    EXPECT_EQ(r.argv.front(), "-THREAD");
    EXPECT_EQ(r.mode, "-THREAD ");
    ASSERT_EQ(r.files.size(), 1u) << line.substr(0, 300);
    EXPECT_EQ(r.files[0], c.row.file);
    EXPECT_EQ(r.options['P'], c.row.printerUsed);
    EXPECT_EQ(r.options['M'], c.row.moveTo);
    EXPECT_EQ(r.options['b'], c.row.balancedPrinters);
    EXPECT_EQ(r.options['u'], "3");
    EXPECT_EQ(cmdline::ParseNumber(r.options['$']), c.row.priority);
    EXPECT_EQ(cmdline::ParseNumber(r.options['J']), c.row.printDirect);
    EXPECT_EQ(r.options['0'], c.row.moveToOnError);
    EXPECT_EQ(r.options['k'], c.row.extraOptions);
    EXPECT_EQ(r.options['y'], c.row.profiling);
    EXPECT_EQ(r.options['z'], c.row.zipOptions);
    EXPECT_EQ(r.options['@'], c.row.colorOptions);
    // Double quotes travel as single quotes and come back; a single quote
    // that was there comes back as a double quote.
    EXPECT_EQ(r.processing, SingleToDoubleQuotes(c.row.processingParameters));
    EXPECT_EQ(r.options['R'].rfind(c.row.processingParameters.rfind("-h", 0) == 0 ? "forms" : "pdf", 0), 0u);
    // The add-on value: the kind word only on add-on rows; an empty value of
    // a raw row is sent as "none".
    std::string addon = c.kind == WorkerCommandKind::AddonRow ? c.row.addonKind + c.row.addonParameters
                                                             : c.row.addonParameters;
    if (c.kind == WorkerCommandKind::DirectPrint && addon.empty()) addon = "none";
    EXPECT_EQ(r.options['A'], addon);
    EXPECT_TRUE(r.options.count('p') && r.options.count('q'));
  }
}

TEST(WorkerCommandLine, ModeSwitchAndTraceFollowTheStartingProcess) {
  WorkerProcessValues service;
  service.serviceMode = true;
  service.debugTrace = true;
  EXPECT_EQ(BuildWorkerCommandLine(WorkerCommandKind::DirectPrint, service, Row("a")).rfind("-THREADS -D -s ", 0), 0u);
  const std::string plain = BuildWorkerCommandLine(WorkerCommandKind::AddonRow, {}, Row("a"));
  EXPECT_EQ(plain.rfind("-THREAD  -s -S -W2 -u-1 ", 0), 0u) << plain;
  EXPECT_NE(plain.find(" -A\"\" "), std::string::npos) << plain;
  EXPECT_NE(BuildWorkerCommandLine(WorkerCommandKind::DirectPrint, {}, Row("a")).find(" -A\"none\" "),
            std::string::npos);
}
