// The window as the program assembles it (its real subsystems, installed by
// the function the program uses, and its start-up run): every item that the
// menu bar, the list's pop-up menu and the tray menu show reaches the handler
// the program registered for its command, and that handler does something a
// user can see. Dialogs are answered by cancelling them, questions by "No";
// the outside programs the commands start are recording stand-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/command_registry.h"
#include "app/shell/command_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/recent_files.h"
#include "app/shell/services.h"
#include "app/shell/service_menu.h"
#include "app/shell/settings_set_window.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/window_commands.h"
#include "app/shell/window_menus.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace tkr;

namespace {

void Executable(const std::string& path, const std::string& body) {
  test::WriteFile(path, body);
  ::chmod(path.c_str(), 0755);
}

// One item of a menu as the user sees it.
struct Item {
  QAction* action;
  std::string path;  // the menus' texts down to the item
  int id;
  bool popup;
};

void Collect(QMenu* menu, const std::string& path, bool popup, std::vector<Item>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (a->menu()) {
      // Run-time entries (recent files, quick jobs, profiles) come with the menu.
      Q_EMIT a->menu()->aboutToShow();
      Collect(a->menu(), path + a->text().toStdString() + ">", popup, out);
      continue;
    }
    if (!a->objectName().startsWith("command")) continue;
    out.push_back({a, path + a->text().toStdString(), a->objectName().mid(7).toInt(), popup});
  }
}

class AssembledWindow : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      // Nothing irreversible: every question is answered "No".
      return r.buttons == ui::Buttons::Ok ? ui::Answer::Ok : ui::Answer::No;
    });
    // The programs the commands start, each recording that it ran.
    const std::string bin = env().Path("bin/");
    const std::string record = env().Path("started");
    auto recorder = [&](const std::string& name) {
      Executable(bin + name, "#!/bin/sh\necho \"" + name + " $*\" >> '" + record + "'\nexit 0\n");
      return bin + name;
    };
    savedPrograms = CommandPrograms();
    CommandPrograms().opener = recorder("opener");
    CommandPrograms().systemctl = recorder("systemctl");
    CommandPrograms().association.xdgMime = recorder("xdg-mime");
    CommandPrograms().association.updateMimeDatabase = recorder("update-mime-database");
    savedService = ServiceProgramsInUse();
    ServiceProgramsInUse().installFolder = bin;
    ServiceProgramsInUse().opener = CommandPrograms().opener;
    ServiceProgramsInUse().taskManagers = {recorder("taskmanager")};
    for (const char* script : {"TKVServiceStart.sh", "TKVServiceStartLog.sh", "TKVServiceKill.sh",
                               "TarnwickRovadididiViewer"})
      recorder(script);
    savedSetHooks = SettingsSetHooksInUse();
    SettingsSetHooksInUse().restart = [](const std::vector<std::string>&, std::string&) { return true; };
    SettingsSetHooksInUse().exitProcess = [](int) {};

    Services() = ShellServices{};
    InstallProgramServices();
  }
  void TearDown() override {
    window.reset();
    Services() = ShellServices{};
    CommandPrograms() = savedPrograms;
    ServiceProgramsInUse() = savedService;
    SettingsSetHooksInUse() = savedSetHooks;
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
    g_ConfigOnlyMode = 0;
    g_bStop = false;
  }

  // The window as the program starts it, with its timers stopped so that
  // nothing but the command runs while it is watched.
  void Open() {
    window = std::make_unique<MainDialog>();
    ASSERT_TRUE(CommandsWithoutHandler(window->m_Commands).empty());
    ASSERT_EQ(window->OnInitDialog(), 1);
    window->Timers().KillAllTimers();
    window->m_GeneralSetup.multiThreadingDisabled = 1;
    g_multiThreadingDisable = 1;
    window->show();
    window->m_Commands.SetRanCallback([this](int id, bool own) { ran.push_back({id, own}); });
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = env().Path("in/" + name);
    test::WriteFile(path, bytes);
    return path;
  }

  // The same list before every command: rows of several kinds with cells
  // that the row commands change, rows 1 and 2 highlighted (one "Yes", one
  // "No"), stale page counts, a marker in the status line, a line in every
  // log.
  void Reset() {
    ColorListCtrl& list = *window->m_pFileList;
    list.DeleteAllItems();
    const std::string pdf = File("b report.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
    for (const std::string& path : {File("c notes.txt", "text\n"), pdf, File("a scan.tif", "II*\0"), pdf,
                                    File("d empty.doc", "")})
      window->m_pFileListServices->InsertItemsIntoList(path, 1, {});
    list.SetItemText(2, col::kSelected, "No");
    list.SetItemText(3, col::kStatus, "Done");
    for (int r = 0; r < list.GetItemCount(); ++r) {
      list.SetItemText(r, col::kPages, "?");
      list.SetItemText(r, col::kAddonParameters, "old addon parameters");
      list.SetItemText(r, col::kProcessingParameters, "old processing parameters");
      list.SetItemText(r, col::kBalancedPrinters, "old balanced printers");
      list.SetItemText(r, col::kProfiling, "old profile");
    }
    list.clearSelection();
    for (int row : {1, 2})
      list.selectionModel()->select(list.model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->SetStatusText("before the command");
    QApplication::clipboard()->setText("before the command");
    for (const char* log : {"print.log", "error.log", "email.log", "ftp.log", "ftp-error.log", "move.log", "tkv.log"})
      test::WriteFile(g_SettingsPath + log, "an old line\r\n");
    window->Timers().KillAllTimers();
    window->showNormal();
    g_ConfigOnlyMode = 0;
    g_bStop = false;
    messages.clear();
  }

  // What a user can see of the program: the list, the window, the clipboard,
  // the dialogs and messages shown, the programs started, the files.
  std::string Seen(const test::ModalAnswers& answers) {
    std::ostringstream out;
    const ColorListCtrl& list = *window->m_pFileList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      out << (list.IsRowSelected(r) ? "*" : " ");
      for (int c = 0; c < col::kColumnCount; ++c) out << list.GetItemText(r, c) << "|";
      out << "\n";
    }
    out << window->findChild<QLabel*>("static1133")->text().toStdString() << "\n"
        << window->windowTitle().toStdString() << "\n"
        << window->isVisible() << window->isMinimized() << window->isMaximized() << window->Ended() << "\n"
        << QApplication::clipboard()->text().toStdString() << "\n"
        << messages.size() << " " << answers.Seen().size() << "\n"
        << test::ReadFile(env().Path("started")) << "\n";
    for (unsigned id : {1u, 2u, 3u, 4u, 8u, 34u, 44u, 100u, 312u, 488u, 869u, 911u, 999u, 5951u, 5952u})
      if (window->Timers().TimerRunning(id)) out << "timer " << id << "\n";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(env().Root(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      out << it->path().string() << " " << st.st_size << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec
          << "\n";
    }
    return out.str();
  }

  // Chooses the item as the user does and checks what happened.
  void Choose(const Item& item) {
    SCOPED_TRACE(item.path + " (" + std::to_string(item.id) + ")");
    Reset();
    test::ModalAnswers answers;  // every dialog is cancelled
    const std::string before = Seen(answers);
    const bool popupOwn = item.popup && window->m_Commands.HasListPopupHandler(item.id);
    const int target = popupOwn ? item.id : CommandTarget(window->m_Commands, item.id);
    ASSERT_NE(target, 0) << "a shown item without a handler";
    ran.clear();
    item.action->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(ran.empty()) << "the item reached no handler";
    EXPECT_EQ(ran.front().first, target) << "the item reached another command's handler";
    EXPECT_EQ(ran.front().second, popupOwn);
    // Programs the command started run on their own: their record may come
    // a moment later.
    if (!test::WaitUntil([&] {
          QApplication::processEvents();
          return Seen(answers) != before;
        }))
      ADD_FAILURE() << "the command's handler did nothing a user could see";
  }

  std::unique_ptr<MainDialog> window;
  std::vector<std::pair<int, bool>> ran;
  std::vector<std::string> messages;
  WindowCommandPrograms savedPrograms;
  ServiceProgramPaths savedService;
  SettingsSetHooks savedSetHooks;
};

// The commands that end the window: each is chosen last, on a window of its own.
bool EndsTheWindow(int id) { return id == 32771 || id == 33000 || id == 32805; }

TEST_F(AssembledWindow, EveryItemShownReachesTheProgramsOwnHandler) {
  Open();
  // A list loaded once, so that the File menu shows a recent file.
  const std::string job = File("recent.job", "\r\r\n\r\r\n\r\r\n\r\r\n" + env().Path("in/c notes.txt") + "\r\r\n");
  window->m_pFileListServices->LoadJobFileOther(job, "", "");
  ASSERT_EQ(window->m_RecentFiles.Entries(), std::vector<std::string>{job});

  std::vector<Item> items;
  for (QAction* top : window->findChild<QMenuBar*>("menu129")->actions())
    if (top->isVisible()) Collect(top->menu(), top->text().toStdString() + ">", false, items);
  Collect(ListPopupMenu(*window), "pop-up>", true, items);
  Collect(TrayMenu(*window), "tray>", false, items);
  // Every command of the table is offered somewhere.
  std::set<int> shown;
  for (const Item& item : items) shown.insert(item.id);
  for (int id : TableCommandIds()) {
    const bool keyOnly = [&] {
      for (const KeyEntry& k : KeyTable())
        if (k.id == id) return true;
      return false;
    }();
    if (!keyOnly && !OfferedOnlyWithItsModule(id)) EXPECT_TRUE(shown.count(id)) << id << " is not shown";
  }
  EXPECT_TRUE(shown.count(kRecentFileFirst));

  std::vector<int> ending;
  for (const Item& item : items) {
    if (EndsTheWindow(item.id)) {
      ending.push_back(item.id);
      continue;
    }
    // "Restore" brings the window back from the tray.
    if (item.id == 32804) {
      Reset();
      window->hide();
      ran.clear();
      item.action->trigger();
      QApplication::processEvents();
      ASSERT_FALSE(ran.empty());
      EXPECT_EQ(ran.front().first, 32804);
      EXPECT_TRUE(window->isVisible());
      continue;
    }
    Choose(item);
  }
  for (int id : ending) {
    window.reset();
    Open();
    QAction* action = window->findChild<QAction*>(QString("command%1").arg(id));
    ASSERT_NE(action, nullptr);
    ran.clear();
    action->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(ran.empty()) << id;
    EXPECT_EQ(ran.front().first, id);
    EXPECT_TRUE(window->Ended() || !window->isVisible()) << id << " left the window as it was";
  }
}

}  // namespace
