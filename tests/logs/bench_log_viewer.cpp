// Benchmark: the print-log viewer as a user drives it, on print.log files of
// 10,000, 100,000 and 1,000,000 lines: open the viewer, Select All, sort by
// each column, search, Save. Beside each size, `cat` of the same file as the
// peer. The viewer is a real dialog on Qt's offscreen platform, shown and
// painted after every step; only the message boxes are answered in code.
//
//   bench_log_viewer [folder] [sizes...]     (default 10000 100000 1000000)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "logs/viewers/log_search_dialog.h"
#include "logs/viewers/log_viewer_dialog.h"

using namespace tkr;

namespace {

std::string Pad(std::string s, std::size_t n) { return s.append(n > s.size() ? n - s.size() : 0, ' '); }

// A print.log line of the writer's layout; one line in a hundred names a
// file with "invoice" in its name, the text the search looks for.
std::string Line(long i, const std::string& folder) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2026-%02ld-%02ld %02ld:%02ld:%02ld", 1 + i % 12, 1 + i % 28, i / 3600 % 24,
                i / 60 % 60, i % 60);
  const std::string path =
      folder + (i % 100 == 7 ? "invoice-" : "doc-") + std::to_string((i * 7919) % 1000003) + ".pdf";
  return Pad(stamp, 22) + "\t" + Pad(std::to_string(1000 + i % 99991), 8) + "\t" + Pad(path, 160) + "\t" +
         Pad("2026-12-01 10:00:00", 22) + "\t" + Pad("2026-12-02 11:00:00", 22) + Pad(std::to_string(1 + i % 17), 8) +
         "\t" + Pad("Printer " + std::to_string(i % 5), 120) + "\r\n";
}

double Seconds(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  QApplication::processEvents();  // the view repaints what the step changed
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Cat(const std::string& path) {
  return Seconds([&] {
    pid_t child = fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
  });
}

void Report(long rows, const char* step, double seconds, double cat) {
  std::printf("%9ld  %-26s %9.3f s  %7.3f us/row  %6.1f x cat\n", rows, step, seconds, seconds * 1e6 / rows,
              cat > 0 ? seconds / cat : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string folder = argc > 1 ? argv[1] : "/tmp/tkr-bench-viewer";
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  folder += "/";
  ::mkdir(folder.c_str(), 0700);
  ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });

  std::printf("%9s  %-26s %11s  %13s  %10s\n", "rows", "step", "time", "per row", "vs cat");
  for (long rows : sizes) {
    const std::string log = folder + "print.log";
    {
      FILE* out = std::fopen(log.c_str(), "wb");
      std::string chunk;
      for (long i = 0; i < rows; ++i) {
        chunk += Line(i, folder);
        if (chunk.size() > (1 << 20)) std::fwrite(chunk.data(), 1, chunk.size(), out), chunk.clear();
      }
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      std::fclose(out);
    }
    struct stat st {};
    ::stat(log.c_str(), &st);
    std::printf("%9ld  print.log of %.1f MiB\n", rows, st.st_size / 1048576.0);
    Cat(log);  // the file in the page cache for both
    const double cat = Cat(log);
    Report(rows, "cat print.log (peer)", cat, cat);

    LogViewerHost host;
    host.settingsFolder = [&] { return folder; };
    LogViewerDialog* viewer = nullptr;
    Report(rows, "open", Seconds([&] {
             viewer = new LogViewerDialog(LogKind::Print, host);
             viewer->LoadLogFile();
             viewer->show();
           }),
           cat);
    Report(rows, "Select All", Seconds([&] { viewer->RunCommand(kCmdSelectAll); }), cat);
    static const char* const kColumns[] = {"Date/Time", "File Size", "Filename", "Creation Time",
                                           "Modified Time", "Pages", "Printer Name"};
    for (int column = 0; column < 7; ++column) {
      const std::string name = std::string("sort by ") + kColumns[column];
      Report(rows, name.c_str(),
             Seconds([&] { Q_EMIT viewer->Table()->horizontalHeader()->sectionClicked(column); }), cat);
    }
    // A search for "invoice" (one row in a hundred): the user ticks both
    // boxes of the first "Found" box, so every match ends selected.
    viewer->RunCommand(kCmdSearch);
    LogSearchDialog* search = viewer->SearchDialog();
    search->askFound = [](SearchFoundOptions& o) {
      o.doNotShowAgain = o.keepAllHighlighted = true;
      return true;
    };
    search->text->setText("invoice");
    viewer->Table()->selectionModel()->clearSelection();
    Report(rows, "search", Seconds([&] { search->RunLogSearch(); }), cat);
    Report(rows, "Save", Seconds([&] { viewer->RunCommand(kCmdSave); }), cat);
    delete viewer;
    std::printf("\n");
  }
  ::unlink((folder + "print.log").c_str());
  return 0;
}
