// Adds 10,000 files to a shown main list, without page counting, with the
// list redraw held and messages pumped between insertions, and prints how
// long it took and the longest time the event loop went without running.
//   filelist_insert_bench [count]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_icons.h"
#include "filelist/file_inserter.h"

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  char pattern[] = "/tmp/tkr-insert-bench-XXXXXX";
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
  tkr::FileIconList icons;
  tkr::InsertSettings settings;
  settings.noPdfPages = true;
  tkr::InsertHooks hooks;
  hooks.pumpMessages = [] { QApplication::processEvents(); };
  tkr::InsertState state;

  // A ticking timer measures how long the event loop was kept waiting.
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

  QElapsedTimer clock;
  clock.start();
  list.SetRedraw(false);
  tkr::FileInserter inserter(list, &icons, settings, hooks, state);
  for (int i = 0; i < count; ++i)
    inserter.InsertItemsIntoList(folder + "/doc" + std::to_string(i) + (i % 2 ? ".pdf" : ".txt"), 1, {});
  list.SetRedraw(true);
  QApplication::processEvents();
  const qint64 ms = clock.elapsed();
  std::printf("rows: %d\nelapsed_ms: %lld\nlongest_event_loop_gap_ms: %lld\n", list.rowCount(),
              static_cast<long long>(ms), static_cast<long long>(longestGap));
  std::filesystem::remove_all(folder);
  return list.rowCount() == count ? 0 : 1;
}
