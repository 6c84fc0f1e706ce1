// Loads a saved ".aob" of 10,000 rows and compares the time with adding the
// same files to the list one by one, which the load does for each row
// besides reading the file and setting the saved cells. Prints both times
// and their ratio (the load is meant to stay within 1.2 times).
//   filelist_aob_bench [count]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"

namespace {
std::unique_ptr<tkr::FileListService> Service(tkr::ColorListCtrl& list, QCheckBox& box,
                                               tkr::JobSeparatorValues& separators) {
  tkr::FileListEnvironment e;
  e.list = &list;
  e.printAsOne = &box;
  e.settings = [] {
    tkr::InsertSettings s;
    s.noPdfPages = true;
    return s;
  };
  e.jobs.separators = [&separators] { return separators; };
  e.jobs.setSeparators = [&separators](const tkr::JobSeparatorValues& v) { separators = v; };
  e.jobs.message = [](const std::string&, const std::string&) {};
  return std::make_unique<tkr::FileListService>(std::move(e));
}
}  // namespace

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  char pattern[] = "/tmp/tkr-aob-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  auto name = [&](int i) { return folder + "/doc" + std::to_string(i) + (i % 2 ? ".pdf" : ".txt"); };
  for (int i = 0; i < count; ++i) {
    std::ofstream out(name(i));
    out << "%PDF-1.4 not counted " << i;
  }
  tkr::JobSeparatorValues separators{"/s.pdf", "/s.prs", "", ""};
  QCheckBox box;

  double insertMs = 0, loadMs = 0;
  const std::string aob = folder + "/batch.aob";
  {
    tkr::ColorListCtrl list;
    list.setColumnCount(tkr::col::kColumnCount);
    auto service = Service(list, box, separators);
    QElapsedTimer clock;
    clock.start();
    list.SetRedraw(false);
    service->HoldPrintAsOneUpdates(true);
    for (int i = 0; i < count; ++i) service->InsertItemsIntoList(name(i), 1, {});
    service->HoldPrintAsOneUpdates(false);
    list.SetRedraw(true);
    insertMs = clock.nsecsElapsed() / 1e6;
    for (int i = 0; i < count; ++i) list.SetItemText(i, tkr::col::kAddonParameters, "PARAM=" + std::to_string(i));
    // Saved through the command, as a user would ("default.aob" here).
    std::filesystem::current_path(folder);
    service->OnSaveAob();
    std::filesystem::rename(folder + "/default.aob", aob);
  }
  {
    tkr::ColorListCtrl list;
    list.setColumnCount(tkr::col::kColumnCount);
    auto service = Service(list, box, separators);
    QElapsedTimer clock;
    clock.start();
    service->LoadAobFile(aob);
    loadMs = clock.nsecsElapsed() / 1e6;
    if (list.rowCount() != count) {
      std::fprintf(stderr, "loaded %d rows, expected %d\n", list.rowCount(), count);
      return 1;
    }
  }
  std::printf("rows %d: inserting the files %.1f ms, loading the .aob %.1f ms, ratio %.3f\n", count, insertMs, loadMs,
              loadMs / insertMs);
  std::filesystem::remove_all(folder);
  return 0;
}
