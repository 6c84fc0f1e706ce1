// The window shell: status line and bar, tray, dropped files, the window's
// own events, the window timers' entry.
#include "app/shell/window_shell.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "app/shell/list_background.h"
#include "core/mode_flags.h"
#include "app/shell/scan_window.h"
#include "app/shell/main_dialog.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/tray_menu.h"
#include "app/shell/window_menus.h"
#include "platform/ui/message_pump.h"
#include "app/shell/program_texts.h"
#include "app/shell/services.h"
#include "core/string_table.h"
#include "platform/core/shortcut.h"
#include "core/support_trace.h"
#include "platform/ui/message_box.h"

namespace tkr {

namespace {

// True in a print or monitor worker process, where the status, tray and show or hide methods below
// return before they touch a widget.
bool IsWorker() { return g_PrintWorkerMode || g_MonitorWorkerMode; }

// Only `s` is lowered, so `tail` must be given in lower case: "A.LNK" matches ".lnk", but no name
// matches ".LNK". The cast keeps tolower defined for bytes above 127.
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string StatusLineText(std::string_view text, bool multiProcess) {
  // "Printing" becomes "MT: Printing", while "3 rows selected." stays as it is.
  if (multiProcess && !text.empty() && text.find("selected.") == std::string_view::npos)
    return "MT: " + std::string(text);
  return std::string(text);
}

std::string StatusBarText(bool monitoring, int enabledProfiles, int monitorSecs, int secondsCounted,
                          bool schedulerActive, int scheduleEntries) {
  char buf[96];
  std::string text;
  if (monitoring) {
    // With 60 seconds set and 45 counted this shows 15; with 61 counted it shows 0, not -1.
    std::snprintf(buf, sizeof buf, "Monitor: Active (%d) : %d", enabledProfiles,
                  std::max(0, monitorSecs - secondsCounted));
    text = buf;
  }
  if (schedulerActive) {
    std::snprintf(buf, sizeof buf, "Scheduler: Active (%d)", scheduleEntries);
    text = buf;
  }
  return text;
}

DroppedPath ClassifyDroppedPath(const std::string& dropped) {
  // Starts as Missing with the dropped path itself, which is what the early return for an
  // unresolvable shortcut hands back.
  DroppedPath out{DropKind::Missing, dropped};
  // PATH_MAX counts the closing null byte, so a path of exactly that length is already too long.
  if (dropped.size() >= PATH_MAX) {
    out.kind = DropKind::TooLong;
    return out;
  }
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and never report a link.
  bool isLink = ::lstat(dropped.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (isLink || EndsWithNoCase(dropped, ".lnk") || EndsWithNoCase(dropped, ".desktop")) {
    std::string target;
    int r = ResolveShortcut(dropped, target);
    // A ".lnk" or ".desktop" file that is no link of a kind we know is an
    // ordinary file of that name.
    if (r == 0) out.path = target;
    else if (r != kShortcutNotALink) return out;
  }
  // Checks the resolved target, not the shortcut, so a link to a folder counts as a folder and a
  // link to a deleted file as missing.
  if (::stat(out.path.c_str(), &st) != 0) {
    out.kind = errno == ENAMETOOLONG ? DropKind::TooLong : DropKind::Missing;
    return out;
  }
  out.kind = S_ISDIR(st.st_mode) ? DropKind::Folder : DropKind::File;
  return out;
}

// ---------------------------------------------------------------- status

void MainDialog::SetStatusText(const std::string& text) {
  if (g_closing || IsWorker()) return;
  bool multi = !g_multiThreadingDisable && !g_multiThreadingDisableTemporary;
  std::string shown = StatusLineText(text, multi);
  // A text still waiting to be shown is the one to compare with.
  if (m_StatusLinePace.Pending() ? shown == m_strStatusText : QString::fromStdString(shown) == m_pStatusLine->text())
    return;
  // Stored before the request, because ShowStatusText takes the text from this member. Of several
  // texts set while one waits, the last is shown.
  m_strStatusText = shown;
  m_StatusLinePace.Request();
  // Waiting events are handled here, so other handlers of the window may run before this call
  // returns.
  ui::PumpMessages();
}

void MainDialog::ShowStatusText() {
  if (m_pStatusLine) m_pStatusLine->setText(QString::fromStdString(m_strStatusText));
}

void MainDialog::SetStatusBarText(const std::string& text) {
  if (IsWorker()) return;
  m_pStatusBarField->setText(QString::fromStdString(text));
  ui::PumpMessages();
}

void MainDialog::UpdateStatusBar() {
  if (IsWorker()) return;
  m_pStatusBarField->clear();
  bool monitoring = m_MonitorSetup.monitor != 0;
  // Profiles are counted only while monitoring runs and its services exist; otherwise the number
  // is 0 and StatusBarText does not use it.
  int enabled = monitoring && m_pMonitorServices ? m_pMonitorServices->CountEnabledProfiles() : 0;
  m_pStatusBarField->setText(QString::fromStdString(StatusBarText(
      monitoring, enabled, m_MonitorSetup.monitorSecs, m_nMonitorSeconds, m_bSchedulerActive != 0,
      m_MonitorSetup.scheduleCount)));
  // At the first counted second the status line is emptied, so an earlier text does not stand
  // through the rest of the countdown.
  if (monitoring && m_nMonitorSeconds == 1) SetStatusText("");
  ui::PumpMessages();
}

// ---------------------------------------------------------------- timers

void MainDialog::StartMonitorCountdown(int seconds) { m_pTimers->StartMonitorCountdown(seconds); }

// ---------------------------------------------------------------- tray and window state

void MainDialog::UpdateTrayIcon() {
  if (IsWorker()) return;
  if (m_bHideToTray && !m_pTray) {
    // Without a notification area (no desktop, Qt's offscreen platform) there
    // is no icon to come back from: the window is not hidden there.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_pTray = new QSystemTrayIcon(m_hIconTray, this);
    m_pTray->setToolTip(QString::fromStdString(TrayTip("Tarnwick Rovadididi")));
    RecordTrayMenuTexts(*this);
    // The menu is put together at each right click, not handed to the icon.
    connect(m_pTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
      if (why == QSystemTrayIcon::Context) ShowTrayMenu(*this);
      else if (why == QSystemTrayIcon::DoubleClick) TrayDoubleClick(*this);
    });
    m_pTray->show();
  } else {
    // Deleting a null pointer does nothing, so this also serves a window that never had an icon.
    // The member is cleared because the test above relies on it.
    delete m_pTray;
    m_pTray = nullptr;
  }
}

void MainDialog::ShowOrHideWindow() {
  if (IsWorker()) return;
  if (m_bHideToTray)
    hide();
  else
    show();
}

void MainDialog::OnMinimizeOrRestore(bool minimized) {
  if (g_ServiceMode) SetStatusText(LoadString(str::kRunningAsService));
  else if (g_ConfigOnlyMode) SetStatusText(LoadString(str::kRunningConfigOnly));
  unsigned char before = m_bHideToTray;
  // Without a notification area the flag stays 0, so the window is minimized in the ordinary way
  // and can be brought back by the desktop.
  m_bHideToTray = minimized && QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0;
  // Icon and window are touched only when the flag really changes, so a repeated report of the
  // same state leaves them alone.
  if (m_bHideToTray != before && !IsWorker()) {
    UpdateTrayIcon();
    ShowOrHideWindow();
    // showMinimized() (a start minimized) shows the window again once this
    // change has been handled: it is hidden once more after that.
    if (m_bHideToTray)
      QMetaObject::invokeMethod(this, [this] { if (m_bHideToTray && isVisible()) hide(); },
                                Qt::QueuedConnection);
  }
}

void MainDialog::OnTrayRestore() {
  if (IsWorker()) return;
  showNormal();
  // showNormal may already have led through changeEvent to OnMinimizeOrRestore, which clears the
  // flag and removes the icon. The steps from here on then change nothing; without such an event
  // they do the work.
  m_bHideToTray = 0;
  UpdateTrayIcon();
  ShowOrHideWindow();
}

void MainDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // The event carries just the old state; the new one is read from the window. Changes between
  // normal and maximized leave both values equal and are passed over.
  bool was = change->oldState() & Qt::WindowMinimized;
  bool now = windowState() & Qt::WindowMinimized;
  if (was != now) OnMinimizeOrRestore(now);
}

// ---------------------------------------------------------------- dropped files

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends no drop to a widget that did not accept the drag, so drags without URLs end here.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  OnDropFiles(paths);
}

void MainDialog::OnDropFiles(const std::vector<std::string>& paths) {
  if (m_MonitorSetup.monitor || m_bSchedulerActive) {
    // Monitor and scheduler are switched off and their timers stopped before the message box
    // opens, since its event loop would let them tick while the user reads.
    m_MonitorSetup.monitor = 0;
    m_bSchedulerActive = 0;
    KillTimer(2);
    StartMonitorCountdown(-1);
    if (SupportTraceOn()) SupportTrace("KillTimer(2) 2\r\n");
    KillTimer(3);
    ClearListBackground(*this);
    ui::ShowMessage(ui::MessageRequest{LoadString(str::kDropStopsMonitor), LoadString(str::kDropStopsMonitorCaption),
                                       ui::Buttons::Ok, ui::Icon::Warning});
    UpdateStatusBar();
  }
  m_nDropPosition = -1;
  std::string notAdded;
  for (const std::string& dropped : paths) {
    DroppedPath item = ClassifyDroppedPath(dropped);
    switch (item.kind) {
      case DropKind::Missing:
      case DropKind::TooLong:
        // Only the text for the message is shortened: a path of 5000 bytes shows its first 300 and
        // "...". The classification above has seen the whole path.
        notAdded += "\n" + (dropped.size() > 300 ? dropped.substr(0, 300) + "..." : dropped);
        break;
      case DropKind::Folder:
        if (m_pFileListServices) {
          // The scope object lives to the end of this block and so spans the whole scan; it must
          // be made before DoScanDir is called.
          ScanWindowScope scanning(*this, item.path, m_GeneralSetup.noPdfPages != 0);
          m_pFileListServices->DoScanDir(item.path, "", 1, 1, 0);
        }
        break;
      case DropKind::File:
        if (m_pFileListServices) {
          InsertColumns columns;
          columns.profiling = m_strCommandLineProfiling;
          m_pFileListServices->InsertItemsIntoList(item.path, 1, columns);
        }
        // -1 means no position is set, and then it must not be counted up: 0 would look like a
        // real row.
        if (m_nDropPosition >= 0) ++m_nDropPosition;
        break;
    }
  }
  m_nDropPosition = -1;
  // Counted from the table after the loop, since a dropped folder can add many rows or none.
  m_nTotalItems = m_pFileList->rowCount();
  m_strStatusText.clear();
  UpdateData(false);
  // One message covers the whole drop. Each entry starts with a line break, and substr(1) takes
  // off the first, which is why the list must not be empty here.
  if (!notAdded.empty())
    ui::ShowMessage(ui::MessageRequest{LoadString(str::kDropNotAdded) + notAdded.substr(1), ProgramCaption(),
                                       ui::Buttons::Ok, ui::Icon::Warning});
}

}  // namespace tkr
