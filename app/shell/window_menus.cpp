/*
 * Turns the command tables into Qt menus and shortcuts and keeps what they offer in step with the
 * command registry. Build creates the widgets, then hooks a callback into the registry through
 * which a changed command id reaches the items and keys that depend on it. Actions and keys hold
 * just an id and look up the handler when triggered, so handlers may be registered after the menus
 * exist. The builder is a child of the window and is found again by its object name, so the window
 * needs no member for it.
 */
#include "app/shell/window_menus.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <map>
#include <string>
#include <vector>

#include "app/shell/command_table.h"
#include "app/shell/list_edit_commands.h"
#include "app/shell/main_dialog.h"

namespace tkr {

namespace {

// Holds what was built, as a child of the window.
class WindowMenus : public QObject {
 public:
  explicit WindowMenus(MainDialog& window) : QObject(&window), d_(window) { setObjectName("windowMenus"); }

  void Build() {
    auto* layout = qobject_cast<QBoxLayout*>(d_.layout());
    bar_ = new QMenuBar(&d_);
    bar_->setObjectName("menu129");
    // A dialog has no menu bar area of its own, so the layout must reserve the space. With a
    // layout of another type the bar is still made, but nothing makes room for it.
    if (layout) layout->setMenuBar(bar_);
    for (const MenuNode& top : MenuBarTable()) {
      QMenu* menu = bar_->addMenu(QString::fromStdString(top.text));
      Fill(menu, top);
      menus_.push_back(menu);
    }
    popup_ = new QMenu(QString::fromStdString(ListPopupTable().text), &d_);
    popup_->setObjectName("menu131");
    Fill(popup_, ListPopupTable(), true);
    tray_ = new QMenu(QString::fromStdString(TrayMenuTable().text), &d_);
    tray_->setObjectName("menu145");
    Fill(tray_, TrayMenuTable());
    for (const KeyEntry& entry : KeyTable()) {
      auto* key = new QShortcut(&d_);
      QList<QKeySequence> sequences;
      for (const std::string& k : entry.keys) sequences.append(QKeySequence(QString::fromStdString(k)));
      // All key sequences of an entry go into one shortcut, since keys_ holds a single object per
      // id for enabling and disabling.
      key->setKeys(sequences);
      key->setContext(Qt::WindowShortcut);
      key->setObjectName(QString("accel%1").arg(entry.id));
      const int id = entry.id;
      connect(key, &QShortcut::activated, this, [this, id] { RunCommandOrStandIn(d_.m_Commands, id); });
      keys_[id] = key;
    }
    if (ColorListCtrl* list = d_.m_pFileList) {
      list->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        if (!OnListRClick(d_, list->rowAt(at.y()))) return;
        Refresh();
        // The position comes in coordinates of the scroll area's viewport, not of the list widget,
        // so the viewport has to map it or the headers would shift the menu.
        popup_->popup(list->viewport()->mapToGlobal(at));
      });
    }
    // Hooked up after all widgets exist, because Changed walks them. The Refresh that follows
    // covers handlers registered before this point.
    d_.m_Commands.SetChangedCallback([this](int id) { Changed(id); });
    Refresh();
  }

  QMenu* Popup() const { return popup_; }
  QMenu* Tray() const { return tray_; }

  void SetEntries(const std::string& name, const std::vector<std::pair<int, std::string>>& entries,
                  const std::function<void(int)>& run) {
    std::vector<QAction*>& added = entries_[name];
    // Deleting an action also takes it out of its menu. The pointers are dead afterwards, so the
    // vector is emptied before new ones are added.
    for (QAction* a : added) delete a;
    added.clear();
    // Several menus can carry the same name, and each gets its own actions: three entries for a
    // name found twice make six actions in `added`.
    for (QMenu* menu : d_.findChildren<QMenu*>(QString::fromStdString(name))) {
      for (const auto& [id, text] : entries) {
        QAction* action = menu->addAction(QString::fromStdString(text));
        action->setObjectName(QString("command%1").arg(id));
        const int command = id;
        if (run)
          connect(action, &QAction::triggered, this, [run, command] { run(command); });
        else
          connect(action, &QAction::triggered, this, [this, command] { RunCommandOrStandIn(d_.m_Commands, command); });
        // These actions stay out of actions_, so Changed and Refresh never hide them for want of a
        // handler.
        added.push_back(action);
      }
    }
    RefreshMenus();
  }

 private:
  // `popup`: the list's pop-up menu, whose items run the pop-up's own
  // handler of their id where it has one.
  void Fill(QMenu* menu, const MenuNode& node, bool popup = false) {
    // An empty table name leaves the object name as it is, which keeps the names Build sets before
    // calling Fill.
    if (!node.name.empty()) menu->setObjectName(QString::fromStdString(node.name));
    // Sub-menus that others fill at run time are looked at again when opened.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshSubMenus(menu); });
    for (const MenuNode& child : node.children) {
      if (child.IsSeparator()) {
        menu->addSeparator();
      } else if (child.IsSubMenu()) {
        QMenu* sub = menu->addMenu(QString::fromStdString(child.text));
        Fill(sub, child, popup);
      } else {
        QAction* action = menu->addAction(QString::fromStdString(child.text));
        action->setObjectName(QString("command%1").arg(child.id));
        // Available reads this mark to choose the lookup, as one id can have a separate handler in
        // the pop-up menu.
        action->setProperty("listPopup", popup);
        const int id = child.id;
        if (popup)
          connect(action, &QAction::triggered, this, [this, id] { RunListPopupCommand(d_.m_Commands, id); });
        else
          connect(action, &QAction::triggered, this, [this, id] { RunCommandOrStandIn(d_.m_Commands, id); });
        actions_[id].push_back(action);
      }
    }
  }

  bool Available(int id, const QAction* action) const {
    return action->property("listPopup").toBool() ? HasListPopupTarget(d_.m_Commands, id)
                                                  : CommandTarget(d_.m_Commands, id) != 0;
  }
  bool Available(int id) const { return CommandTarget(d_.m_Commands, id) != 0; }

  void Changed(int id) {
    // An id may be the stand-in of others (Ctrl+N for "&Clear ALL").
    for (auto& [own, list] : actions_)
      if (own == id || StandInCommand(own) == id)
        for (QAction* a : list) a->setVisible(Available(own, a));
    for (auto& [own, key] : keys_)
      if (own == id || StandInCommand(own) == id) key->setEnabled(Available(own));
    RefreshMenus();
  }

  void Refresh() {
    for (auto& [own, list] : actions_)
      for (QAction* a : list) a->setVisible(Available(own, a));
    // A shortcut has nothing to hide. Disabled, it does not fire.
    for (auto& [own, key] : keys_) key->setEnabled(Available(own));
    RefreshMenus();
  }

  void RefreshMenus() {
    // Runs after the items were updated, since a menu's visibility follows from its items. A menu
    // of the bar is hidden through its action; the pop-up and tray menus have no parent entry, so
    // their result is not used.
    for (QMenu* menu : menus_) menu->menuAction()->setVisible(RefreshSubMenus(menu));
    RefreshSubMenus(popup_);
    RefreshSubMenus(tray_);
  }

  // Shows each sub-menu that has a visible item; true when `menu` has one.
  static bool RefreshSubMenus(QMenu* menu) {
    bool any = false;
    for (QAction* a : menu->actions()) {
      // The sub-menu is settled first, so the next line already counts its new state. A menu left
      // with only separators and empty sub-menus reports false and is hidden by its parent in
      // turn.
      if (QMenu* sub = a->menu()) a->setVisible(RefreshSubMenus(sub));
      if (a->isVisible() && !a->isSeparator()) any = true;
    }
    return any;
  }

  MainDialog& d_;
  QMenuBar* bar_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenu* tray_ = nullptr;
  std::vector<QMenu*> menus_;
  std::map<int, std::vector<QAction*>> actions_;
  std::map<int, QShortcut*> keys_;
  std::map<std::string, std::vector<QAction*>> entries_;  // by sub-menu name, added at run time
};

WindowMenus* Menus(MainDialog& window) {
  // WindowMenus has no Q_OBJECT macro, so it is searched for as a plain QObject and then cast with
  // dynamic_cast. The result is null before the install.
  return dynamic_cast<WindowMenus*>(window.findChild<QObject*>("windowMenus", Qt::FindDirectChildrenOnly));
}

}  // namespace

void SetMenuEntries(MainDialog& window, const std::string& menuName,
                    const std::vector<std::pair<int, std::string>>& entries, std::function<void(int id)> run) {
  // Entries given before the install are dropped, not kept for later.
  if (WindowMenus* m = Menus(window)) m->SetEntries(menuName, entries, run);
}

void InstallWindowMenus(MainDialog& window) {
  // A second install would double the menus and shortcuts. The object made below is owned by the
  // window through its parent.
  if (Menus(window)) return;
  (new WindowMenus(window))->Build();
}

QMenu* ListPopupMenu(MainDialog& window) {
  WindowMenus* m = Menus(window);
  return m ? m->Popup() : nullptr;
}

QMenu* TrayMenu(MainDialog& window) {
  WindowMenus* m = Menus(window);
  return m ? m->Tray() : nullptr;
}

}  // namespace tkr
