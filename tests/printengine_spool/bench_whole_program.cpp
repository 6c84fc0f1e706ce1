// A benchmark program, not a test: the whole program printing small PDF
// files from its command line, against `lp` called once per file, on a CUPS
// scheduler of its own on 127.0.0.1 with a raw socket queue.
//
//   bench_whole_program [FILES] [ROUNDS] [pdf|ps]   (100, 3 and pdf unless given)
//
// With "ps" the files are small PostScript files, which the program hands
// to its print workers; PDF rows are printed by the main process.
//
// Each round: `lp -d rawq <file>` for every file, one after the other; then
// `TarnwickRovadididi -F -Prawq <files> -p -q` with ROVADIDIDITHREADS 1, and
// again with 4. Each time is taken until the program has ended and every job
// has reached the queue's device. Printed: the times, and each program run
// as a multiple of the `lp` time.
//
// Run it from the build's bin folder: the program is the one beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A one-page PDF with a line of text naming it.
std::string SmallPdf(const std::string& text) {
  std::string content = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

bool g_postScript = false;

std::vector<std::string> MakeFiles(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    const std::string text = "document " + std::to_string(i);
    files.push_back(folder + "/doc" + std::to_string(i) + (g_postScript ? ".ps" : ".pdf"));
    test::WriteFile(files.back(), g_postScript ? "%!PS\n% " + text + "\nshowpage\n" : SmallPdf(text));
  }
  return files;
}

void WaitForJobs(test::PrivateCups& cups, size_t total, const char* who) {
  if (!cups.Listener().WaitForJobs(total, std::chrono::seconds(300))) {
    std::fprintf(stderr, "%s: only %zu of %zu jobs arrived\n", who, cups.Listener().JobCount(), total);
    std::exit(1);
  }
}

double Lp(test::PrivateCups& cups, const std::vector<std::string>& files) {
  const size_t before = cups.Listener().JobCount();
  const auto t0 = Clock::now();
  for (const std::string& file : files) {
    test::ProgramRun run = test::RunProgram({"lp", "-d", "rawq", file});
    if (run.exitCode != 0) {
      std::fprintf(stderr, "lp failed: %s\n", run.err.c_str());
      std::exit(1);
    }
  }
  WaitForJobs(cups, before + files.size(), "lp");
  return Ms(Clock::now() - t0);
}

double Program(test::PrivateCups& cups, const test::IsolatedEnv& env, const std::vector<std::string>& files,
               int workers) {
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  std::filesystem::create_directories(settings);
  test::WriteFile(settings + "general_setup.ini", "ROVADIDIDITHREADS;" + std::to_string(workers) + "\r\n");
  std::vector<std::string> argv = {paths::InstallFolder() + "TarnwickRovadididi", "-F", "-Prawq"};
  argv.insert(argv.end(), files.begin(), files.end());
  argv.push_back("-p");
  argv.push_back("-q");
  const size_t before = cups.Listener().JobCount();
  test::ProgramOptions options;
  options.timeout = std::chrono::seconds(600);
  const auto t0 = Clock::now();
  test::ProgramRun run = test::RunProgram(argv, options);
  if (!run.started || run.timedOut) {
    std::fprintf(stderr, "the program did not run to its end: %s\n", run.err.c_str());
    std::exit(1);
  }
  WaitForJobs(cups, before + files.size(), "the program");
  return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  g_postScript = argc > 3 && std::string(argv[3]) == "ps";
  if (count < 1 || rounds < 1 || (argc > 3 && !g_postScript && std::string(argv[3]) != "pdf")) {
    std::fprintf(stderr, "usage: %s [FILES] [ROUNDS] [pdf|ps]\n", argv[0]);
    return 2;
  }
  test::IsolatedEnv env;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  test::PrivateCups cups(env);
  auto started = cups.Start();
  if (!started || !cups.AddRawQueue("rawq")) {
    std::fprintf(stderr, "the private print server did not start: %s\n", started.message());
    return 1;
  }
  std::printf("%d small %s files, %d rounds\n%-6s %10s %14s %8s %14s %8s\n", count,
              g_postScript ? "PostScript" : "PDF", rounds, "round", "lp ms", "1 worker ms", "x lp", "4 workers ms",
              "x lp");
  for (int round = 0; round < rounds; ++round) {
    // New files each time: the program moves nothing here, but a fresh set
    // keeps every run alike.
    const std::string folder = env.Work() + "/r" + std::to_string(round);
    const double lp = Lp(cups, MakeFiles(folder + "lp", count));
    const double one = Program(cups, env, MakeFiles(folder + "one", count), 1);
    const double four = Program(cups, env, MakeFiles(folder + "four", count), 4);
    std::printf("%-6d %10.0f %14.0f %8.2f %14.0f %8.2f\n", round + 1, lp, one, one / lp, four, four / lp);
    std::fflush(stdout);
  }
  return 0;
}
