// Lists a folder of 10,000 files through the list service on a shown main
// list, page counting off, as a drop and as a folder named on the command
// line do, and prints how long each took and the longest time the event loop
// went without running.
//   filelist_scan_bench [count]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  char pattern[] = "/tmp/tkr-scan-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  for (int i = 0; i < count; ++i) {
    std::ofstream out(folder + "/doc" + std::to_string(i) + (i % 2 ? ".pdf" : ".txt"));
    out << "%PDF-1.4 not counted " << i;
  }

  tkr::ColorListCtrl list;
  list.setColumnCount(tkr::col::kColumnCount);
  list.resize(1000, 600);
  list.show();
  QCheckBox box;
  std::unique_ptr<tkr::FileListService> service;
  tkr::FileListEnvironment env;
  env.list = &list;
  env.printAsOne = &box;
  env.settings = [] {
    tkr::InsertSettings s;
    s.noPdfPages = true;
    return s;
  };
  env.hooks.pumpMessages = [] { QApplication::processEvents(); };
  env.hooks.scanFolder = [&service](const std::string& f) { service->DoScanDir(f, "", 1, 0, 0); };
  service = std::make_unique<tkr::FileListService>(std::move(env));

  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.restart();
  });
  tick.start();
  sinceTick.start();

  int bad = 0;
  for (const char* how : {"dropped", "command line"}) {
    list.DeleteAllItems();
    QApplication::processEvents();
    longestGap = 0;
    sinceTick.restart();
    QElapsedTimer clock;
    clock.start();
    // A drop scans the folder; the command line adds it as an item.
    if (std::string(how) == "dropped") service->DoScanDir(folder, "", 1, 1, 0);
    else service->InsertItemsIntoList(folder, 1, {});
    QApplication::processEvents();
    std::printf("%s: rows %d, elapsed_ms %lld, longest_event_loop_gap_ms %lld\n", how, list.rowCount(),
                static_cast<long long>(clock.elapsed()), static_cast<long long>(longestGap));
    if (list.rowCount() != count) ++bad;
  }
  std::filesystem::remove_all(folder);
  return bad;
}
