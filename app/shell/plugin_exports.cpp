/*
 * Gives add-on plug-ins plain C functions that act on the one main window. Both insertion
 * functions go through Insert, which hands the file to the window's file list services; the one
 * with a position first stores it in shared state that outlives the call. Without a main window
 * the insertions return 0 and OnButtonPrint does nothing.
 */
#include "app/shell/plugin_exports.h"

#include <QTableWidgetItem>
#include <string>

#include "app/shell/main_dialog.h"

namespace tkr {

namespace {

// A null text from a plug-in counts as empty: building a std::string from null is undefined.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

int Insert(const char* file, int selected, const char* moveTo) {
  MainDialog* dlg = g_MainDialog;
  if (!dlg || !dlg->m_pFileListServices || !file) return 0;
  InsertColumns columns;
  columns.moveTo = Text(moveTo);
  dlg->m_pFileListServices->InsertItemsIntoList(file, selected, columns);
  return 1;
}

}  // namespace

void KeepPluginExports() {
  static volatile const void* keep[] = {reinterpret_cast<const void*>(&TKRThreadClose),
                                        reinterpret_cast<const void*>(&ExInsertItemsIntoList),
                                        reinterpret_cast<const void*>(&ExInsertItemsIntoListPos),
                                        reinterpret_cast<const void*>(&OnButtonPrint)};
  (void)keep;
}

}  // namespace tkr

extern "C" {

int TKRThreadClose(int result) { return result; }

int ExInsertItemsIntoList(char* file, int selected, char* moveTo) {
  return tkr::Insert(file, selected, moveTo);
}

int ExInsertItemsIntoListPos(char* file, int selected, char* moveTo, int position, char* addonParameters) {
  tkr::MainDialog* dlg = tkr::g_MainDialog;
  if (!dlg) return 0;
  tkr::g_atEnd = position;
  dlg->m_nReplaceRow = position;
  if (!tkr::Insert(file, selected, moveTo)) return 0;
  std::string parameters = tkr::Text(addonParameters);
  tkr::ColorListCtrl* list = dlg->m_pFileList;
  // Checked after the insertion, against the new row count: with 3 rows before, position 3 passes
  // only if a row was added. A position out of range drops the parameters, yet the call still
  // returns 1.
  if (!parameters.empty() && list && position >= 0 && position < list->rowCount())
    list->setItem(position, tkr::col::kAddonParameters, new QTableWidgetItem(QString::fromStdString(parameters)));
  return 1;
}

void OnButtonPrint(void) {
  tkr::MainDialog* dlg = tkr::g_MainDialog;
  if (dlg && dlg->m_pPrintEngineServices) dlg->m_pPrintEngineServices->OnButtonPrint();
}

}  // extern "C"
