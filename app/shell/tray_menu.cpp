/*
 * Builds and opens the tray icon's menu and answers a double click on the icon. The window's
 * m_TrayMenuTexts links the steps: RecordTrayMenuTexts fills it from the quick jobs, and
 * ShowTrayMenu only reads it, so a job changed in between shows its old title until the texts are
 * recorded again.
 */
#include "app/shell/tray_menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "app/shell/main_dialog.h"
#include "app/shell/profile_commands.h"
#include "app/shell/window_menus.h"
#include "core/mode_flags.h"
#include "platform/core/utf8_text.h"
#include "settings/profiles_setup.h"

namespace tkr {

namespace {

constexpr int kRestoreCommand = 32804;
constexpr std::size_t kMaxTip = 63;

bool Worker() { return g_PrintWorkerMode || g_MonitorWorkerMode; }

}  // namespace

std::string TrayTip(const std::string& text) {
  return std::string(Utf8Prefix(text, kMaxTip));
}

// A job that stays off the menu leaves an empty text, so position i still means job i: with jobs 0
// and 2 on the menu the result is title, "", title.
std::vector<std::string> QuickJobTrayTexts(const QuickJobsSetup& jobs) {
  std::vector<std::string> texts;
  const int count = std::min(jobs.LastIndex() + 1, QuickJobsSetup::kMaxJobs);
  for (int i = 0; i < count && i < static_cast<int>(jobs.Rows().size()); ++i) {
    const QuickJob& job = jobs.Rows()[i];
    texts.push_back(!job.title.empty() && job.AddMenu() ? job.title : std::string());
  }
  return texts;
}

// The id comes from the position, not from a running count: the text at 2 gets kFirstMenuId + 2
// even when the one at 1 is empty.
std::vector<std::pair<int, std::string>> TrayMenuEntries(const std::vector<std::string>& texts) {
  std::vector<std::pair<int, std::string>> entries;
  for (std::size_t i = 0; i < texts.size() && i < static_cast<std::size_t>(QuickJobsSetup::kMaxJobs); ++i)
    if (!texts[i].empty()) entries.emplace_back(QuickJobsSetup::kFirstMenuId + static_cast<int>(i), texts[i]);
  return entries;
}

void RecordTrayMenuTexts(MainDialog& window) {
  if (Worker()) return;
  window.m_TrayMenuTexts = QuickJobTrayTexts(WindowQuickJobs(window));
}

void ShowTrayMenu(MainDialog& window) {
  if (Worker()) return;
  QMenu* menu = TrayMenu(window);
  if (!menu) return;
  SetMenuEntries(window, "menuTrayQuickJobs", TrayMenuEntries(window.m_TrayMenuTexts));
  if (auto* restore = menu->findChild<QAction*>(QString("command%1").arg(kRestoreCommand)))
    menu->setDefaultAction(restore);  // drawn in bold
  window.raise();
  window.activateWindow();
  // popup() returns at once; the chosen command runs later, from the event loop.
  menu->popup(QCursor::pos());
}

void TrayDoubleClick(MainDialog& window) {
  if (Worker()) return;
  window.raise();
  window.activateWindow();
  window.m_Commands.Run(kRestoreCommand);
}

}  // namespace tkr
