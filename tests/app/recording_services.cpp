#include "tests/app/recording_services.h"

#include <QTableWidgetItem>
#include <algorithm>
#include <cerrno>
#include <fstream>

#include "app/shell/main_dialog.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/services.h"

namespace tkr::test {

int RecordingFileList::InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) {
  inserted.push_back({path, selected, columns});
  log_.push_back("InsertItemsIntoList " + path + " | " + std::to_string(selected) + " | moveTo=" + columns.moveTo +
                 " | profiling=" + columns.profiling + " | atEnd=" + std::to_string(g_atEnd) +
                 (dlg_ ? " | replaceRow=" + std::to_string(dlg_->m_nReplaceRow) : std::string()));
  if (dlg_ && dlg_->m_pFileList) {
    ColorListCtrl* list = dlg_->m_pFileList;
    if (list->columnCount() < col::kColumnCount) list->setColumnCount(col::kColumnCount);
    // g_atEnd is a row number only from 0 to the row count; otherwise the row is appended. With 3
    // rows, 1 inserts before the second row, while -1 or 7 gives row 3.
    int row = g_atEnd >= 0 && g_atEnd <= list->rowCount() ? g_atEnd : list->rowCount();
    list->insertRow(row);
    list->setItem(row, col::kSelected, new QTableWidgetItem(selected == 1 ? "Yes" : "No"));
    list->setItem(row, col::kFilename, new QTableWidgetItem(QString::fromStdString(path)));
    list->setItem(row, col::kMoveTo, new QTableWidgetItem(QString::fromStdString(columns.moveTo)));
  }
  // A position serves one insertion: without this reset the next file would land at the same row
  // instead of at the end.
  g_atEnd = -1;
  return 1;
}

void RecordingFileList::DoScanDir(const std::string& folder, const std::string& type, int subFolders, int selected,
                                  int moveToCode) {
  log_.push_back("DoScanDir " + folder + " | " + type + " | " + std::to_string(subFolders) + std::to_string(selected) +
                 std::to_string(moveToCode));
}

int RecordingPrinters::SavePrinterSettings(const std::string& path) {
  log_.push_back("SavePrinterSettings " + path);
  std::ofstream out(path, std::ios::binary);
  out << "printer settings of " << printerName;
  // The flush also shows a failed open or write, since the stream stays in its failed state.
  return out.flush() ? 0 : EIO;
}

int RecordingPrinters::SetDefaultPrinter(const std::string& printer) {
  log_.push_back("SetDefaultPrinter " + printer);
  bool known = std::find(knownPrinters.begin(), knownPrinters.end(), printer) != knownPrinters.end();
  // An unknown name leaves the current printer as it was.
  if (known) printerName = printer;
  if (record) record->printerStatus = known ? 1 : -1;
  return known ? 0 : 1;
}

void InstallRecordingServices(CallLog& log, RecordingSubsystems& built) {
  ShellServices& s = Services();
  s.fileList = [&log, &built](MainDialog& d) {
    auto p = std::make_unique<RecordingFileList>(log, &d);
    // The plain pointer is taken before ownership moves into the returned unique_ptr; afterwards p
    // is null.
    built.fileList = p.get();
    return std::unique_ptr<FileListServices>(std::move(p));
  };
  s.printEngine = [&log, &built](MainDialog&) {
    auto p = std::make_unique<RecordingPrintEngine>(log);
    built.engine = p.get();
    return std::unique_ptr<PrintEngineServices>(std::move(p));
  };
  s.printers = [&log, &built](MainDialog& d) {
    auto p = std::make_unique<RecordingPrinters>(log);
    p->record = &d.m_PrinterSettings;
    built.printers = p.get();
    return std::unique_ptr<PrinterServices>(std::move(p));
  };
  s.documents = [](MainDialog&) { return std::unique_ptr<DocumentServices>(std::make_unique<RecordingDocuments>()); };
  s.monitor = [&log, &built](MainDialog&) {
    auto p = std::make_unique<RecordingMonitor>(log);
    built.monitor = p.get();
    return std::unique_ptr<MonitorServices>(std::move(p));
  };
  s.logs = [&log, &built](MainDialog&) {
    auto p = std::make_unique<RecordingLogs>(log);
    built.logs = p.get();
    return std::unique_ptr<LogServices>(std::move(p));
  };
}

void UninstallServices() { Services() = ShellServices{}; }

std::string RunningTimers(MainDialog& dlg) {
  // Only these ids are looked up, so a timer with a new id stays out of the text until it is added
  // here, in ascending place.
  static const unsigned kIds[] = {1, 2, 3, 4, 8, 34, 44, 58, 100, 312, 488, 599, 777, 869, 888, 911, 999, 5951, 5952, 8080};
  std::string out;
  for (unsigned id : kIds)
    if (dlg.Timers().TimerRunning(id)) out += std::to_string(id) + ":" + std::to_string(dlg.Timers().TimerPeriod(id)) + " ";
  return out;
}

}  // namespace tkr::test
