#include "app/shell/filelist_wiring.h"

#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "app/support/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/file_list_service.h"
#include "filelist/row_colors.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace {

InsertSettings SettingsOf(const MainDialog& d) {
  const GeneralSetup& g = d.m_GeneralSetup;
  InsertSettings s;
  s.noPdfPages = g.noPdfPages != 0;
  s.pageMask = g.pageMask != 0;
  s.alwaysMoveTo = g.alwaysMoveTo != 0;
  s.moveToDlg = g.moveToDlg;
  s.printPriority = g.printPriority;
  s.alwaysAppend = g.alwaysAppend != 0;
  s.quietMode = g.quietMode != 0;
  s.zip.dontExtract = g.extractZip;
  s.zip.dontDelete = g.deleteZipFiles;
  return s;
}

std::unique_ptr<FileListServices> Build(MainDialog& d) {
  FileListEnvironment env;
  env.list = d.m_pFileList;
  env.icons = &d.m_FileIconList;
  env.printAsOne = d.m_pPrintAsOne;
  env.settings = [&d] { return SettingsOf(d); };
  env.nextInsertPosition = []() -> int& { return g_atEnd; };
  env.replaceRow = [&d] { return d.m_nReplaceRow; };
  env.setItemCount = [&d](int n) { d.m_nTotalItems = n; };
  env.unavailable = [&d](const std::string& text) { d.SetStatusText(text); };
  env.hooks.isWorker = [] { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; };
  env.hooks.pumpMessages = [] { ui::PumpMessages(); };
  env.hooks.trace = [](const std::string& line) { SupportTrace(line); };
  env.hooks.report = [&d](const std::string& text) { d.SetStatusText(text); };
  env.hooks.colors.pumpMessages = env.hooks.pumpMessages;
  env.hooks.processingWindow.pumpMessages = env.hooks.pumpMessages;
  env.sort.statusText = [&d](const std::string& text) { d.SetStatusText(text); };
  env.sort.recolorRow = [&d, colors = env.hooks.colors](int row) {
    ColorListCtrl* list = d.m_pFileList;
    ColorRowByState(*list, row, list->GetItemText(row, col::kFilename), list->GetItemText(row, col::kStatus),
                    colors);
  };
  return std::make_unique<FileListService>(std::move(env));
}

}  // namespace

void InstallFileListServices() {
  ShellServices& s = Services();
  if (!s.fileList) s.fileList = Build;
}

void InstallWindowMenu(MainDialog& window) {
  auto* layout = qobject_cast<QBoxLayout*>(window.layout());
  auto* bar = layout ? qobject_cast<QMenuBar*>(layout->menuBar()) : nullptr;
  if (!bar) return;
  MainDialog* w = &window;
  QMenu* menu = bar->addMenu("&Window");
  QAction* refreshAll = menu->addAction("Refresh ALL", &window, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnRefreshAll();
  });
  refreshAll->setObjectName("command32796");
}

}  // namespace tkr
