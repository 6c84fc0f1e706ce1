/*
 * Keeps the recent files in memory and in the registry and shows them as File menu entries.
 * Entries() and Add() read the registry before they first use the list. Add() tries to store the
 * new order and then calls the change callback, which InstallRecentFileCommands points at
 * ShowEntries so that the menu follows. A chosen entry arrives as a command id, becomes an index
 * and ends in OpenRecentFile.
 */
#include "app/shell/recent_files.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/shell/main_dialog.h"
#include "core/mode_flags.h"
#include "filelist/file_list_service.h"
#include "platform/core/ascii_case.h"
#include "platform/registry/registry_store.h"

namespace tkr {

std::string RecentFileList::RegistryKey() {
  return std::string("Software\\") + kApplicationKey + "\\TarnwickRovadididi\\Recent File List";
}

void RecentFileList::Load() {
  // Set before the early returns, so a worker mode or a registry that cannot be opened leaves an
  // empty list and is not tried again.
  loaded_ = true;
  entries_.clear();
  if (g_PrintWorkerMode || g_MonitorWorkerMode) return;
  registry::RegistryStore store;
  if (!store.Ok()) return;  // the list starts empty, as with a missing key
  const auto values = store.Values(registry::Hive::CurrentUser, RegistryKey());
  // Goes by number, not by the order the registry returns. Missing or empty values are skipped and
  // the rest close up: File1 and File3 alone become entries 0 and 1.
  for (int i = 1; i <= kCount; ++i) {
    const std::string name = "File" + std::to_string(i);
    for (const auto& v : values)
      if (v.name == name && !v.data.empty()) entries_.push_back(v.data);
  }
}

const std::vector<std::string>& RecentFileList::Entries() {
  if (!loaded_) Load();
  return entries_;
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || g_PrintWorkerMode || g_MonitorWorkerMode) return;
  // Without this, a first Add before any read would overwrite the stored list with a single entry.
  if (!loaded_) Load();
  // The match is exact, case included. With A B C D E held, adding C gives C A B D E, and adding F
  // gives F A B C D.
  entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > static_cast<std::size_t>(kCount)) entries_.resize(kCount);
  registry::RegistryStore store;
  if (store.Ok() && store.CreateKey(registry::Hive::CurrentUser, RegistryKey())) {
    std::vector<registry::RegistryValue> values;
    for (std::size_t i = 0; i < entries_.size(); ++i) values.push_back({"File" + std::to_string(i + 1), entries_[i]});
    store.SetValues(registry::Hive::CurrentUser, RegistryKey(), values);
  }
  if (changed_) changed_();
}

void OpenRecentFile(MainDialog& window, const std::string& path) {
  auto* list = dynamic_cast<FileListService*>(window.m_pFileListServices.get());
  const std::string lower = AsciiLower(path);
  if (list && lower.ends_with("jobx")) return list->LoadJobxFile(path);
  if (list && lower.ends_with(".aob")) return list->LoadAobFile(path);
  window.OnOpenFileMessage(path);
}

namespace {

// The File menu's entries as the list holds them now: the first in the
// place of "Recent File", the others after it.
void ShowEntries(MainDialog& window) {
  auto* first = window.findChild<QAction*>(QString("command%1").arg(kRecentFileFirst));
  if (!first) return;
  QMenu* menu = nullptr;
  for (QObject* o : first->associatedObjects())
    if ((menu = qobject_cast<QMenu*>(o))) break;
  if (!menu) return;
  // Deleting a QAction takes it out of its menus, and deleting the null of a missing one does
  // nothing. This must come before the menu's actions are read below, or `before` could point at a
  // deleted action.
  for (int id = kRecentFileFirst + 1; id <= kRecentFileLast; ++id)
    delete window.findChild<QAction*>(QString("command%1").arg(id));
  const std::vector<std::string>& entries = window.m_RecentFiles.Entries();
  first->setEnabled(!entries.empty());
  if (entries.empty()) {
    first->setText("Recent File");
    return;
  }
  // Menus show "&" as the key marker: a name keeps its own as "&&".
  auto text = [](std::size_t i, const std::string& path) {
    return QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(path).replace("&", "&&"));
  };
  first->setText(text(0, entries[0]));
  const QList<QAction*> actions = menu->actions();
  const qsizetype at = actions.indexOf(first);
  // Null when the first entry ends the menu, and insertAction then appends. Inserting each new
  // entry before this same action keeps them in list order.
  QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    auto* action = new QAction(text(i, entries[i]), menu);
    const int id = kRecentFileFirst + static_cast<int>(i);
    action->setObjectName(QString("command%1").arg(id));
    QObject::connect(action, &QAction::triggered, &window, [&window, id] { window.m_Commands.Run(id); });
    menu->insertAction(before, action);
  }
}

}  // namespace

void InstallRecentFileCommands(MainDialog& window) {
  MainDialog* w = &window;
  window.m_Commands.SetRangeHandler(kRecentFileFirst, kRecentFileLast, [w](int id) {
    const std::vector<std::string>& entries = w->m_RecentFiles.Entries();
    const std::size_t index = static_cast<std::size_t>(id - kRecentFileFirst);
    if (index >= entries.size()) return;
    // A copy, because loading the file can put it first in the list again and move the strings a
    // reference would point at.
    const std::string path = entries[index];
    OpenRecentFile(*w, path);
  });
  window.m_RecentFiles.SetChangedCallback([w] { ShowEntries(*w); });
  // The list is read from the registry when the File menu first opens;
  // until then the item stands grayed.
  if (auto* first = window.findChild<QAction*>(QString("command%1").arg(kRecentFileFirst))) {
    first->setEnabled(false);
    for (QObject* o : first->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o))
        QObject::connect(menu, &QMenu::aboutToShow, &window, [w] { ShowEntries(*w); });
  }
}

void ShowRecentFiles(MainDialog& window) { ShowEntries(window); }

}  // namespace tkr
