// Benchmark: a print.log of 1 GiB (about 2.9 million lines) opened, sorted,
// exported, reported on and cleaned, beside `cat` reading it. Each step runs
// in a child process so that its peak memory is its own.
//
//   bench_log_files [folder] [lines]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "logs/log_cleanup.h"
#include "logs/log_export.h"
#include "logs/log_reports.h"
#include "logs/log_viewer_document.h"

using namespace tkr;

namespace {

// Fills up with blanks on the right and never cuts, so a text longer than its field pushes the
// later fields along.
std::string Pad(std::string s, std::size_t n) { return s.append(n > s.size() ? n - s.size() : 0, ' '); }

// Derives the varying fields from i, so two runs with the same folder and count write the same
// log. For i = 3661 the stamp is 2026-12-22 01:01:01, the size 4661, the page count 7 and the
// printer "Printer 1".
std::string Line(long i, const std::string& path) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2026-12-%02ld %02ld:%02ld:%02ld", 1 + i % 28, i / 3600 % 24, i / 60 % 60, i % 60);
  // No tab stands between the second file time and the page count; the 22-character width alone
  // parts them.
  return Pad(stamp, 22) + "\t" + Pad(std::to_string(1000 + i % 99991), 8) + "\t" + Pad(path, 160) + "\t" +
         Pad("2026-12-01 10:00:00", 22) + "\t" + Pad("2026-12-02 11:00:00", 22) + Pad(std::to_string(1 + i % 17), 8) +
         "\t" + Pad("Printer " + std::to_string(i % 5), 120) + "\r\n";
}

void Step(const char* name, long lines, const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    body();
    // _exit skips the exit handlers and the stdio flush, so output the parent had buffered before
    // the fork is not printed a second time.
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, where getrusage would mix all finished children.
  // Linux gives ru_maxrss in KiB, hence the division for MiB and the multiplication for bytes.
  wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %8.2f s   peak %8.1f MiB   %6.1f bytes/line\n", name, seconds, usage.ru_maxrss / 1024.0,
              usage.ru_maxrss * 1024.0 / static_cast<double>(lines));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/tkr-bench-logs";
  long lines = argc > 2 ? std::atol(argv[2]) : 2900000;
  folder += "/";
  mkdir(folder.c_str(), 0700);
  // 100 files the log names, and 10 % of the lines naming files that are gone.
  for (int f = 0; f < 100; ++f) {
    // The files stay empty when new, as they are needed just to exist for the clean-up of missing
    // files.
    std::string p = folder + "doc" + std::to_string(f) + ".pdf";
    int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
  }
  {
    FILE* out = std::fopen((folder + "print.log").c_str(), "wb");
    std::string chunk;
    for (long i = 0; i < lines; ++i) {
      // Every i ending in 9 names a gone file, so the gone names run gone9, gone19 up to gone99
      // and none of them is created above.
      chunk += Line(i, i % 10 == 9 ? folder + "gone" + std::to_string(i % 100) + ".pdf"
                                   : folder + "doc" + std::to_string(i % 100) + ".pdf");
      // The comma ties both calls to the if: past 1 MiB the chunk is written and emptied together.
      if (chunk.size() > (1 << 20)) std::fwrite(chunk.data(), 1, chunk.size(), out), chunk.clear();
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    std::fclose(out);
  }
  struct stat st {};
  stat((folder + "print.log").c_str(), &st);
  std::printf("print.log: %ld lines, %.1f MiB\n", lines, st.st_size / 1048576.0);
  const std::string log = folder + "print.log";
  // A successful execlp replaces the child, so the _exit in Step is reached here just when the
  // shell can't be started.
  Step("cat", lines, [&] {
    execlp("sh", "sh", "-c", ("cat '" + log + "' > /dev/null").c_str(), (char*)nullptr);
  });
  // Each step loads the log anew, since what a child holds in memory ends with it.
  Step("open (line index)", lines, [&] {
    LogViewerDocument doc(LogKind::Print);
    doc.Load(log);
  });
  Step("open + sort by Filename", lines, [&] {
    LogViewerDocument doc(LogKind::Print);
    doc.Load(log);
    doc.SortRowsByColumn(2);
  });
  Step("open + sort by Date/Time", lines, [&] {
    LogViewerDocument doc(LogKind::Print);
    doc.Load(log);
    doc.SortRowsByColumn(0);
  });
  Step("export CSV", lines, [&] {
    CsvExport job{log, folder + "out.csv", {}, {}};
    ExportPrintLogCsv(job);
  });
  Step("daily report", lines, [&] { WritePeriodReport(folder + "day.txt", log, "2026-12-16", false); });
  Step("monthly report", lines, [&] { WritePeriodReport(folder + "month.txt", log, "2026-12", true); });
  LogFileOptions options;
  options.clearOlder = 1;
  options.ageCount = 100;
  options.ageUnit = 2;
  Step("clean-up by age (none)", lines, [&] { PrintLogCleanup(folder, options).ClearOlderFromPrintLog(); });
  // This step comes last because it changes print.log on disk, which the separate processes share;
  // a step after it would measure a shorter log.
  options.keepCleared = 1;
  Step("clean-up missing (10 %)", lines, [&] { PrintLogCleanup(folder, options).ClearMissingFromPrintLog(); });
  return 0;
}
