// The worker's argument vector, built from a row's values and read back by
// the worker's own command-line reading, as given: every value arrives whole,
// and no value ever reads as an option, whatever bytes it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/commandline/command_line_text.h"
#include "core/argument_table.h"
#include "settings/settings_folder.h"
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
  std::vector<char> repeated;  // option letters that came more than once
};

WorkerReading ReadAsWorker(const WorkerCommand& command) {
  WorkerReading r;
  r.argv = command.arguments;
  std::vector<const char*> argv;
  for (const std::string& a : r.argv) argv.push_back(a.c_str());
  std::vector<std::string> tokens = TokensFromArgv(static_cast<int>(argv.size()), argv.data());
  r.mode = tokens.at(0);
  for (size_t i = 1; i < tokens.size(); ++i) {
    cmdline::Token t = cmdline::ClassifyToken(tokens[i]);
    if (!t.option) {
      std::string name = cmdline::FileTokenName(tokens[i], true);
      if (!name.empty()) r.files.push_back(name);
      continue;
    }
    if (r.options.count(t.letter)) r.repeated.push_back(t.letter);
    if (t.letter == 'R') r.processing = cmdline::ParseProcessingOption(tokens[i], true).parameters;
    r.options[t.letter] = t.letter == 'A' || t.letter == 'R' ? cmdline::CleanText(t.value) : cmdline::OptionValue(t.value, true);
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
  // Names that once became options of their own or cut the command line.
  cases.push_back({"quote", WorkerCommandKind::DirectPrint, Row("/in/q\"uote.ps")});
  cases.push_back({"quote and -m", WorkerCommandKind::DirectPrint, Row("/in/payload\" -m/etc/victim \"z.ps")});
  cases.push_back({"quote and -l", WorkerCommandKind::ShellPrint, Row("/in/x\" -l \"y.ps")});
  cases.push_back({"quote at both ends", WorkerCommandKind::DirectPrint, Row("\"/in/a.ps\"")});
  cases.push_back({"backslash", WorkerCommandKind::DirectPrint, Row("/in/a\\\" -q \\b.ps")});
  cases.push_back({"line ends", WorkerCommandKind::DirectPrint, Row("/in/a\n-l\r\n.ps")});
  cases.push_back({"command substitution", WorkerCommandKind::ShellPrint, Row("/in/$(touch x).ps")});
  cases.push_back({"blanks at the ends", WorkerCommandKind::DirectPrint, Row(" /in/a.ps ")});
  cases.push_back({"wildcards", WorkerCommandKind::DirectPrint, Row("/in/*.ps")});
  cases.push_back({"5000-character path", WorkerCommandKind::DirectPrint, Row("/in/" + std::string(4990, 'y') + "\".ps")});
  cases.push_back({"non-ASCII", WorkerCommandKind::AddonRow, Row("/in/Grüße – 報告.tif")});
  cases.push_back({"4000-character path", WorkerCommandKind::DirectPrint,
                   Row("/in/" + std::string(3990, 'x') + "/z.ps")});
  WorkerRowValues full = Row("/in/full.pdf");
  full.printerUsed = "Printer With Blanks";
  full.moveTo = "/out/été \" -l \"done";
  full.addonKind = "tiff";
  full.addonParameters = "-Q2";
  full.processingParameters = "-x \"quoted value\" it's";
  full.balancedPrinters = "rawq,rawq2";
  full.priority = 7;
  full.printDirect = 1;
  full.moveToOnError = "/out/err\"ors -m/x";
  full.extraOptions = "extra $1";
  full.profiling = "prof";
  full.zipOptions = "zip -a";
  full.colorOptions = "bw";
  full.pdfPrintOptions = "/pfs/-rotate $(id) \\ 90.pfs";
  cases.push_back({"every column", WorkerCommandKind::AddonRow, full});
  WorkerRowValues forms = Row("/in/form.pdf");
  forms.processingParameters = "-h \"x\"";
  cases.push_back({"forms", WorkerCommandKind::DirectPrint, forms});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerProcessValues process;
    process.profile = 3;
    const WorkerCommand command = BuildWorkerCommand(c.kind, process, c.row);
    const std::string line = command.Text();
    WorkerReading r = ReadAsWorker(command);
    EXPECT_EQ(r.argv.front(), "-THREAD");
    EXPECT_EQ(r.mode, "-THREAD ");
    ASSERT_EQ(r.files.size(), 1u) << line.substr(0, 300);
    // A relative name that begins with "-" is named through its folder.
    const std::string file = c.row.file.rfind('-', 0) == 0 ? "./" + c.row.file : c.row.file;
    EXPECT_EQ(r.files[0], file);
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
    EXPECT_EQ(r.options['*'], c.row.pdfPrintOptions);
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
    EXPECT_TRUE(r.repeated.empty()) << "an option came twice: " << std::string(r.repeated.begin(), r.repeated.end());
    EXPECT_EQ(r.options.count('m') + r.options.count('l') + r.options.count('r'), 0u);
    // The file is one argument of its own.
    EXPECT_EQ(std::count(r.argv.begin(), r.argv.end(), file), 1);
  }
}

// What the worker reads besides the row: the settings folder of the process
// that started it ("-V") and the row's own PDF print settings file ("-*"),
// each whole; without them the worker gets neither option.
TEST(WorkerCommandLine, TheSettingsFolderAndTheRowsPdfPrintSettingsReachTheWorkerWhole) {
  struct Case {
    std::string folder;
    std::string pfs;
  };
  const std::vector<Case> cases = {
      {"/srv/run settings $(x) -q/", "/srv/pfs/-own \"q\" $(x).pfs"},
      {"", "\"/srv/quoted at both ends.pfs\""},
      {"/srv/back\\slash 'q'/", "/srv/line\nend.pfs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " | " + c.pfs);
    WorkerProcessValues process;
    process.settingsFolder = c.folder;
    WorkerRowValues row = Row("/in/a.pdf");
    row.pdfPrintOptions = c.pfs;
    const WorkerCommand command = BuildWorkerCommand(WorkerCommandKind::ShellPrint, process, row);
    std::vector<const char*> argv;
    for (const std::string& a : command.arguments) argv.push_back(a.c_str());
    EXPECT_EQ(ReadSettingsFolderOption(TokensFromArgv(static_cast<int>(argv.size()), argv.data())), "yes:" + c.folder);
    WorkerReading r = ReadAsWorker(command);
    EXPECT_EQ(r.options['*'], c.pfs);
    EXPECT_EQ(r.files, std::vector<std::string>{"/in/a.pdf"});
    EXPECT_TRUE(r.repeated.empty());
  }
  const WorkerCommand none = BuildWorkerCommand(WorkerCommandKind::ShellPrint, {}, Row("/in/a.pdf"));
  WorkerReading r = ReadAsWorker(none);
  EXPECT_EQ(r.options.count('V') + r.options.count('*'), 0u);
}

TEST(WorkerCommandLine, ModeSwitchAndTraceFollowTheStartingProcess) {
  WorkerProcessValues service;
  service.serviceMode = true;
  service.debugTrace = true;
  EXPECT_EQ(BuildWorkerCommand(WorkerCommandKind::DirectPrint, service, Row("a")).Text().rfind("-THREADS -D -s ", 0),
            0u);
  const WorkerCommand plain = BuildWorkerCommand(WorkerCommandKind::AddonRow, {}, Row("a"));
  EXPECT_EQ(plain.Text().rfind("-THREAD -s -S -W2 -u-1 ", 0), 0u) << plain.Text();
  EXPECT_EQ(std::count(plain.arguments.begin(), plain.arguments.end(), "-A\"\""), 1);
  const WorkerCommand raw = BuildWorkerCommand(WorkerCommandKind::DirectPrint, {}, Row("a"));
  EXPECT_EQ(std::count(raw.arguments.begin(), raw.arguments.end(), "-A\"none\""), 1);
}
