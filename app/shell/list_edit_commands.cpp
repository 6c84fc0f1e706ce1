/*
 * Handles the commands that change the main list, along with the mouse work that selects and drags
 * its rows. A handler usually reads the selection, asks through a dialog, changes the rows with
 * the filelist helpers while Held keeps the drawing off, and ends in RowsChanged so that the total
 * follows. Moves and drops also return the range of rows they touched, which Recolor uses to
 * colour those rows again from their texts. InstallListEditCommands ties the handlers to their ids
 * and must run once the list exists, because the mouse watcher hangs on the list's viewport.
 */
#include "app/shell/list_edit_commands.h"
#include "app/shell/scan_window.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QMouseEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>

#include "app/shell/filelist_wiring.h"
#include "app/shell/help_file.h"
#include "filelist/dialogs/list_edit_dialogs.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "settings/settings_lock.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/list_edit.h"
#include "filelist/list_sort.h"
#include "filelist/replication.h"
#include "filelist/row_colors.h"
#include "monitor/remote/ftp_item.h"
#include "monitor/remote/item_passwords.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace {

bool IsWorkerProcess() { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; }

// The caption may be left out and is then passed on empty; callers use this for plain notices that
// need no answer.
void Message(const std::string& text, const std::string& caption = {}) {
  ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, ui::Icon::Information});
}

// Every answer other than Yes gives false, so a change to the whole list goes ahead only on an
// explicit Yes.
bool AskYes(const std::string& text, const std::string& caption) {
  return ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::No) ==
         ui::Answer::Yes;
}

// "Total Items:" and the print-as-one offer follow every change of the rows.
void RowsChanged(MainDialog& d) {
  const int n = d.m_pFileList->rowCount();
  // The member is set first and without a condition; the edit field and the list services may be
  // null and are then passed over.
  d.m_nTotalItems = n;
  if (d.m_pTotalItemsEdit) d.m_pTotalItemsEdit->setText(QString::number(n));
  if (d.m_pFileListServices) d.m_pFileListServices->UpdatePrintAsOneOption(n, 0, 0);
}

// Colours the rows again from their texts, letting window messages run now
// and then.
void Recolor(MainDialog& d, TouchedRows touched) {
  if (touched.Empty()) return;
  ColorListCtrl& list = *d.m_pFileList;
  const RowColorHooks hooks = WindowRowColorHooks(d);
  // The touched range may reach past the rows that exist, so both ends are clamped: 3 to 9 in a
  // list of 8 rows colours 3 to 7. In an empty list last becomes -1 and the loop does not run.
  const int last = std::min(touched.last, list.rowCount() - 1);
  for (int row = std::max(0, touched.first); row <= last; ++row) {
    ColorRowByState(list, row, list.GetItemText(row, col::kFilename), list.GetItemText(row, col::kStatus), hooks);
    // The test goes by row number, not by rows done: a range from 0 to 1100 pumps at 0, 512 and
    // 1024, while one from 5 to 400 does not pump.
    if (row % 512 == 0) ui::PumpMessages();
  }
}

// Runs a bulk change with the list's drawing held, then draws once.
template <typename F>
auto Held(MainDialog& d, F&& change) {
  ColorListCtrl& list = *d.m_pFileList;
  // The state found is put back instead of simply switching drawing on, so a Held inside another
  // one leaves the drawing off until the outer one ends.
  const bool was = list.updatesEnabled();
  list.SetRedraw(false);
  // The change has to return a value, since its result is stored here; callers with nothing to
  // report return 0.
  auto result = change();
  list.SetRedraw(was);
  return result;
}

// Finishes a move that is already done: the callers pass the move's result as the argument, so the
// rows stand in their new places before their texts are read for the colours.
void Reordered(MainDialog& d, TouchedRows touched) {
  Held(d, [&] {
    Recolor(d, touched);
    return 0;
  });
  RowsChanged(d);
}

// ----------------------------------------------------------------- delete

void OnAcceldelete(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  if (SupportTraceOn()) {
    char line[64];
    // The count is taken before the rows go; afterwards the selection it reports would no longer
    // be there. The cast matches %ld whatever integer type SelectedCount returns.
    std::snprintf(line, sizeof line, "OnAcceldelete(): %ld\r\n", static_cast<long>(SelectedCount(list)));
    SupportTrace(line);
  }
  Held(d, [&] { return DeleteSelectedRows(list); });
  RowsChanged(d);
  d.SetStatusText("");
}

// ----------------------------------------------------------------- Move To folder

void OnSetMoveToDirectory(MainDialog& d) {
  // A reference to the window's own setup: an accepted folder and check box take effect at once,
  // and a cancelled dialog leaves both as they were.
  GeneralSetup& g = d.m_GeneralSetup;
  MoveToFolder dialog(&d);
  dialog.folder = g.moveToDlg;
  dialog.checked = g.alwaysMoveTo != 0;
  if (dialog.exec() != QDialog::Accepted) return;
  g.moveToDlg = dialog.folder;
  g.alwaysMoveTo = dialog.checked ? 1 : 0;
  ColorListCtrl& list = *d.m_pFileList;
  const std::vector<int> selected = SelectedRows(list);
  // Selected rows take the folder without a question. With none selected, a list that has rows is
  // changed as a whole, but only after a Yes.
  if (!selected.empty()) {
    SetRowsText(list, selected, col::kMoveTo, g.moveToDlg);
  } else if (list.rowCount() > 0 && AskYes("Do you want to apply to all in list?", "MoveTo")) {
    std::vector<int> all(static_cast<std::size_t>(list.rowCount()));
    for (int i = 0; i < list.rowCount(); ++i) all[i] = i;
    Held(d, [&] {
      SetRowsText(list, all, col::kMoveTo, g.moveToDlg);
      return 0;
    });
    Message("Done");
  }
  // Reached after every accepted dialog, so the folder is kept for the next time even when no row
  // was changed.
  g.SaveGeneralSetup();
}

// ----------------------------------------------------------------- re-path

std::string FolderPart(const std::string& name) {
  // Either kind of slash ends the folder, and the slash itself is dropped: "C:\in\a.pdf" gives
  // "C:\in". A bare "a.pdf" gives an empty text, and so does "/a.pdf", whose only slash is at
  // position 0.
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

void OnRepathFiles(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  const std::vector<int> selected = SelectedRows(list);
  if (list.rowCount() == 0) return;
  RepathDialog dialog(&d);
  // Offers the folder of the first selected row, or of row 0 when none is selected. Row 0 exists
  // because an empty list has already returned above.
  dialog.m_strFolder = FolderPart(list.GetItemText(selected.empty() ? 0 : selected.front(), col::kFilename));
  if (ListToolHooksInUse().runRepath(dialog) != 1) return;
  std::vector<int> rows = selected;
  // With a selection, No does not cancel: it widens the change to every row. Without a selection
  // the question is skipped and all rows are taken.
  if (selected.empty() || !AskYes("Do you want to change selected only ?", "Re-Path")) {
    rows.resize(static_cast<std::size_t>(list.rowCount()));
    for (int i = 0; i < list.rowCount(); ++i) rows[i] = i;
  }
  const GeneralSetup& g = d.m_GeneralSetup;
  RepathResult result = Held(d, [&] {
    RepathResult r = RepathRows(list, rows, dialog.m_strFolder, dialog.m_bReplaceFirstN != 0);
    // The files are others now: their pages are counted again.
    for (int row : rows) {
      // The name is read again after RepathRows, so the page count belongs to the file at the new
      // path. Names for which KeepsPathOnRepath holds keep their old count, and so does everything
      // when page counting is switched off or the services are missing.
      const std::string name = list.GetItemText(row, col::kFilename);
      if (g.noPdfPages == 0 && !KeepsPathOnRepath(name) &&
          (name.find(".pdf") != std::string::npos || name.find(".PDF") != std::string::npos) &&
          d.m_pFileListServices)
        list.SetItemText(row, col::kPages, FormatPages(d.m_pFileListServices->GetPageCount(name), g.pageMask != 0));
    }
    // Runs over the whole list, not just the re-pathed rows, so every row ends up marked as
    // selected for printing text-wise, whichever answer was given above.
    for (int row = 0; row < list.rowCount(); ++row) list.SetItemText(row, col::kSelected, std::string(rowtext::kYes));
    return r;
  });
  // tooLong holds row numbers counted from 0, while the message counts from 1: a first entry of 4
  // is shown as row 5.
  if (!result.tooLong.empty())
    Message(std::to_string(result.tooLong.size()) +
                " file name(s) are shorter than the folder and were left unchanged (first: row " +
                std::to_string(result.tooLong.front() + 1) + ").",
            "Re-Path");
  RowsChanged(d);
}

// ----------------------------------------------------------------- priority

void SetPriority(MainDialog& d, bool allRows) {
  ColorListCtrl& list = *d.m_pFileList;
  const std::vector<int> selected = SelectedRows(list);
  // The command for selected rows ends quietly without a selection; the one for all rows goes on,
  // and its rows are gathered only after the dialog.
  if (!allRows && selected.empty()) return;
  // The number offered comes from the first selected row, then from the general setup, then falls
  // back to 1. An empty or non-numeric cell reads as 0 through atoi and so moves on: an empty cell
  // with a setup value of 5 offers 5. This is also the order when all rows are to be changed.
  int initial = selected.empty() ? 0 : std::atoi(list.GetItemText(selected.front(), col::kPriority).c_str());
  if (initial <= 0) initial = d.m_GeneralSetup.printPriority;
  if (initial <= 0) initial = 1;
  NumberDialog dialog("Print Priority", "Set print priority",
                      "Enter value 1-99, 99 been the highest and 1 been the lowest priority", "Enter value:", &d);
  dialog.value = std::to_string(initial);
  if (dialog.exec() != QDialog::Accepted) return;
  // Text that cannot be read as a priority ends the command with a message before any row is
  // touched; the dialog is not opened again.
  const std::optional<int> priority = ParsePriority(dialog.value);
  if (!priority) {
    Message("The print priority \"" + dialog.value + "\" is not a number; enter a whole number from 1 to 99.",
            "Print Priority");
    return;
  }
  std::vector<int> rows = selected;
  if (allRows) {
    rows.resize(static_cast<std::size_t>(list.rowCount()));
    for (int i = 0; i < list.rowCount(); ++i) rows[i] = i;
  }
  Held(d, [&] {
    SetRowsPriority(list, rows, *priority);
    return 0;
  });
}

// ----------------------------------------------------------------- clean-up and sort

void OnClearAllDone(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  // The status must be exactly "Done"; a row whose status holds anything more or less than that
  // stays in the list.
  Held(d, [&] { return DeleteRowsWhere(list, [&](int row) { return list.GetItemText(row, col::kStatus) == "Done"; }); });
  RowsChanged(d);
  if (!IsWorkerProcess()) d.update();
}

void OnCustomAddonSort(MainDialog& d) {
  if (!d.m_AddonCustom.Loaded()) {
    Message("Custom addon not installed");
    std::string why;
    // Opens the add-on's page after the notice. A failure to open it is written to the support
    // trace alone, and the reason is used only when tracing is on.
    if (!OpenWithDesktop(kAddonPageAddress, &why) && SupportTraceOn())
      SupportTrace(std::string("Cannot open ") + kAddonPageAddress + ": " + why + "\r\n");
    return;
  }
  if (!d.m_pFileListServices) return;
  Held(d, [&] {
    d.m_pFileListServices->SortAscending(sortcode::kCustomAddon);
    return 0;
  });
}

// ----------------------------------------------------------------- adding rows

InsertColumns ProfileColumns(const MainDialog& d) {
  // Sets just the profile title and leaves the other columns at their defaults; callers add to the
  // result, as OnAddHtmlWeb does with Move To.
  InsertColumns c;
  c.profiling = d.m_strCurrentProfileTitle;
  return c;
}

void OnAddSingleFiles(MainDialog& d) {
  d.UpdateData(true);
  QFileDialog dialog(&d, "Add File (Don't forget you can use drag and drop)");
  dialog.setNameFilter("All Files *.* (*)");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // A cancelled dialog or missing services end the command here, so the UpdateData(false) at the
  // end runs only after rows were handed over.
  if (dialog.exec() != QDialog::Accepted || !d.m_pFileListServices) return;
  // The columns are built once and shared by all chosen files. Each file is inserted by its own
  // call, while the total is brought up to date a single time after the last.
  const InsertColumns columns = ProfileColumns(d);
  for (const QString& file : dialog.selectedFiles())
    d.m_pFileListServices->InsertItemsIntoList(file.toStdString(), 1, columns);
  RowsChanged(d);
  d.UpdateData(false);
}

void OnAddHtmlWeb(MainDialog& d) {
  HttpAddressEntry dialog(&d);
  if (dialog.exec() != QDialog::Accepted || dialog.address.empty() || !d.m_pFileListServices) return;
  InsertColumns columns = ProfileColumns(d);
  std::string row = dialog.address;
  // The "DL;" in front marks the row as a file to be downloaded, and such a row also gets the
  // delete entry in Move To. Without the download choice the bare address is inserted and Move To
  // stays at its default.
  if (dialog.download) {
    row = "DL;" + dialog.address;
    columns.moveTo = std::string(rowtext::kMoveDelete);
  }
  d.m_pFileListServices->InsertItemsIntoList(row, 1, columns);
  RowsChanged(d);
}

void OnAddFtpFile(MainDialog& d) {
  FtpFileDialog dialog(&d);
  if (dialog.exec() != QDialog::Accepted || !d.m_pFileListServices) return;
  // The address becomes the row's text and is shown in the list, so it is built without the
  // password, which is stored apart from it.
  const std::string address =
      monitor::ItemAddressWithoutPassword(dialog.sftp, dialog.server, dialog.login, dialog.keyFile, dialog.remoteFile);
  if (!dialog.login.empty()) {
    // The host is taken from the finished address instead of the dialog's server field, so the
    // password is stored under the same host that parsing the row's address yields.
    const monitor::FtpItemAddress parsed = monitor::ParseFtpItemAddress(address);
    std::string why;
    // Storing comes before inserting: if the password cannot be kept, the command ends with the
    // reason and no row is added that would lack it. An empty login skips this step altogether.
    if (!monitor::StoreItemPassword(dialog.sftp, dialog.login, parsed.host, dialog.password, &why)) {
      Message("The password for " + address + " could not be kept: " + why + "\nThe file was not added.",
              "FTP File / SFTP File");
      return;
    }
  }
  // Starts from default columns, not ProfileColumns, so these rows do not get the current profile
  // title from here.
  InsertColumns columns;
  columns.moveTo = std::string(rowtext::kMoveDelete);
  d.m_pFileListServices->InsertItemsIntoList("DL;" + address, 1, columns);
  RowsChanged(d);
}

void OnSetInternalPdfOptions(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  const std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) {
    Message("Nothing selected!, please left click on a pdf file in the list first.");
    return;
  }
  // One dialog for the window's life: it shows the range last accepted.
  if (!d.m_pInternalPdfExtraOptions) d.m_pInternalPdfExtraOptions = std::make_shared<InternalPdfExtraOptions>(&d);
  InternalPdfExtraOptions& dialog = *d.m_pInternalPdfExtraOptions;
  // A range already stored in the first selected row takes the place of the one last accepted. A
  // row without a readable range leaves the dialog's earlier numbers standing.
  if (std::optional<PageRange> now = ReadPageRange(list.GetItemText(selected.front(), col::kAddonParameters))) {
    dialog.start = now->start;
    dialog.end = now->end;
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const ConversionOptions& conversion = d.m_ConversionOptions;
  // Every selected row is passed on; the test given along tells by lower-case name which kinds are
  // turned into PDF and can therefore take a page range.
  SetPageRange(list, selected, PageRange{dialog.start, dialog.end},
               [&conversion](const std::string& lowerName) { return PageRangeConverts(conversion, lowerName); });
}

// ----------------------------------------------------------------- replication

ReplicationHooks ReplicationHooksOf(MainDialog& d) {
  // The two flags are copied as they stand now, while the functions keep a reference to the
  // window, so the hooks must not outlive it. Without list services the page count is -1.
  ReplicationHooks h;
  h.noPdfPages = d.m_GeneralSetup.noPdfPages != 0;
  h.pageMask = d.m_GeneralSetup.pageMask != 0;
  h.pageCount = [&d](const std::string& path) {
    return d.m_pFileListServices ? d.m_pFileListServices->GetPageCount(path) : -1;
  };
  h.icon = [&d](const std::string& name) { return d.m_FileIconList.IconFor(name); };
  h.recolor = [&d](int row) { ColorWindowRow(d, row); };
  return h;
}

void RunReplication(MainDialog& d) {
  // The lock is tested here, not at the menu entry, so it also covers the way in through
  // OnSetReplicationFile.
  if (!CheckSettingsLock(d, kLockReplication)) return;
  ColorListCtrl& list = *d.m_pFileList;
  if (list.rowCount() == 0) {
    Message("No Items in list to replicate");
    return;
  }
  const int first = 0;
  const std::vector<int> selected = SelectedRows(list);
  // The template runs from row 0 to the last selected row, not just over the selected ones: with
  // rows 2 and 4 selected it is rows 0 to 4. Without a selection it is the whole list.
  const int last = selected.empty() ? list.rowCount() - 1 : selected.back();
  ReplicationOptions dialog(&d);
  const int result = ListToolHooksInUse().runReplication(dialog);
  // The dialog's result picks the action: 8 writes the list to the settings file and ends, 5 goes
  // on to a folder scan, and anything else ends without a change.
  if (result == 8) {
    const std::string& path = dialog.m_strSettingsFile;
    std::string why;
    if (!SaveReplicationFile(list, path, &why)) {
      Message(path + "\n" + why, "Can't write to replication file: " + path);
      return;
    }
    Message(path, "Replication settings saved OK");
    return;
  }
  if (result != 5) return;
  // No folder ends the command. Slashes at the end are then cut, but one character is always left,
  // so a lone "/" stays usable as the root.
  std::string folder = ListToolHooksInUse().chooseScanFolder(&d);
  if (folder.empty()) return;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();

  const ReplicationHooks hooks = ReplicationHooksOf(d);
  {
    // The scope object lives only inside this block, so it is destroyed before the status text is
    // cleared and the closing messages appear.
    ScanWindowScope scanning(d, folder, d.m_GeneralSetup.noPdfPages != 0);
    Held(d, [&] {
      for (const std::string& file : ReplicationFiles(folder, dialog.m_strFileType, dialog.m_bSubDirs != 0)) {
        // Asked before each file, so a stop takes effect between two rows. Rows inserted until
        // then stay in the list, and the steps after the block still run.
        if (ScanFolderOrStop(d, folder)) break;
        InsertListItem(list, file, 1, first, last, hooks);
      }
      return 0;
    });
  }
  d.SetStatusText("");
  if (SupportTraceOn()) SupportTrace("*** Replication Done\r\n");
  Message("Replication Done.");
  // Removes by position, so it relies on the template still filling rows first to last: with last
  // 4, five rows go. The new rows have to lie below them.
  if (AskYes("Clear replication template items now ?", "Replication")) list.model()->removeRows(first, last - first + 1);
  RowsChanged(d);
}

void OnSetReplicationFile(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  const std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) {
    Message("No files selected");
    return;
  }
  // The selected rows lose their file names and become template rows. The selection is not changed
  // here, so RunReplication, when it follows, ends its template at the last of them.
  SetRowsText(list, selected, col::kFilename, std::string(rowtext::kReplicationName));
  if (AskYes("Do you want to go into replication options now ?", "Replication Options")) RunReplication(d);
}

// ----------------------------------------------------------------- the list's click and drag

// Watches the list's mouse: a click reports the selection; a press on a
// selected row followed by a move drags the selection; the release drops it.
class ListMouse : public QObject {
 public:
  // Owned by the list's viewport, so it goes before the window is taken apart.
  explicit ListMouse(MainDialog& d) : QObject(d.m_pFileList->viewport()), d_(d), list_(*d.m_pFileList) {
    // The filter sees the viewport's events before the list does. That is what lets a press on the
    // selection be held back before the list narrows it to one row.
    list_.viewport()->installEventFilter(this);
  }

 protected:
  // Returning true swallows the event, false lets the list handle it as usual. A press on a
  // selected row starts a sequence that stays here until the left button is released; everything
  // else is left to the list.
  bool eventFilter(QObject*, QEvent* event) override {
    ColorListCtrl& list = list_;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        const int row = list.rowAt(e->position().toPoint().y());
        // Cleared before the tests, so a left press on another row cannot continue an earlier
        // sequence. Presses with Ctrl, Shift or another modifier go to the list, which extends or
        // toggles the selection itself.
        pressed_ = false;
        if (row < 0 || !list.IsRowSelected(row) || e->modifiers() != Qt::NoModifier) return false;
        // A press on the selection may start a drag: the selection stays.
        pressed_ = true;
        pressRow_ = row;
        pressAt_ = e->position().toPoint();
        return true;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_) return false;
        // Small movements still count as a click. With a start distance of 10, a move of 3 across
        // and 4 down adds up to 7 and is swallowed. Once a drag runs the distance no longer
        // matters, so returning to the start does not end it.
        if (!dragging_ && (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
          return true;
        if (!dragging_) {
          dragging_ = true;
          // With the mouse grabbed, moves and the release still arrive when the pointer has left
          // the viewport; otherwise the drag could miss its end.
          list.viewport()->grabMouse();
        }
        const int row = list.rowAt(e->position().toPoint().y());
        // Outside the rows there is nothing to drop on, which the plain arrow shows; a release
        // there moves nothing.
        if (row < 0) {
          list.viewport()->setCursor(Qt::ArrowCursor);
          return true;
        }
        list.viewport()->setCursor(Qt::DragMoveCursor);
        // The first selected row decides the wording: from row 2 over row 5 it says below, from
        // row 7 over row 5 above. Over the first selected row itself the text is cleared.
        const int first = list.FirstSelectedRow();
        const std::string title = list.GetItemText(row, col::kFileTitle);
        if (first < row) d_.SetStatusText("Move file below: " + title);
        else if (first > row) d_.SetStatusText("Move file above: " + title);
        else d_.SetStatusText("");
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_ || e->button() != Qt::LeftButton) {
          // The filter runs before the list has handled this release, so the click's steps are
          // queued and read the selection once the list is done with it. A release of another
          // button during a drag passes through and leaves the drag running.
          if (e->button() == Qt::LeftButton) QMetaObject::invokeMethod(this, [this] { Click(); }, Qt::QueuedConnection);
          return false;
        }
        pressed_ = false;
        // Kept before the flags are reset, because what follows depends on whether the press had
        // become a drag.
        const bool wasDragging = dragging_;
        dragging_ = false;
        list.viewport()->releaseMouse();
        list.viewport()->unsetCursor();
        if (!wasDragging) {
          // A plain click on a selected row selects that row alone.
          SelectOnly(list, {pressRow_});
          // Called directly, not queued: the list never sees this release, and SelectOnly has
          // already settled the selection.
          Click();
          return true;
        }
        const int target = list.rowAt(e->position().toPoint().y());
        if (target >= 0) Drop(target);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  void Click() { OnListClick(d_); }

  void Drop(int target) {
    ColorListCtrl& list = *d_.m_pFileList;
    // The rows are moved first and coloured in a second step, because the colours are worked out
    // from the texts at their new places. The status line names that second step, which can take a
    // while on a long range.
    const TouchedRows touched = Held(d_, [&] { return DropSelectedRows(list, target); });
    d_.SetStatusText("Updating icons & status colors");
    Held(d_, [&] {
      Recolor(d_, touched);
      return 0;
    });
    RowsChanged(d_);
    d_.SetStatusText("");
  }

  MainDialog& d_;
  ColorListCtrl& list_;
  // Both flags last from a press to its release, and dragging_ is set only while pressed_ is. The
  // row and the point below mean something only while pressed_ is true; the point is in viewport
  // coordinates.
  bool pressed_ = false;
  bool dragging_ = false;
  int pressRow_ = -1;
  QPoint pressAt_;
};

}  // namespace

// Endings are compared exactly, so the name must come in lower case: "a.xlsx" passes when EXCEL is
// on, "A.XLSX" would not. A ".pdf" name gives false, since no kind lists that ending.
bool PageRangeConverts(const ConversionOptions& o, const std::string& lowerName) {
  struct Kind {
    int on;
    std::initializer_list<const char*> endings;
  };
  const Kind kinds[] = {
      {o.EXCEL, {".xls", ".csv", ".xlsx", ".xlsm"}},
      {o.WORD, {".doc", ".docx", ".docm", ".rtf", ".xml"}},
      {o.TXT, {".txt", ".lst", "text"}},
      {o.JPEG, {".jpg", ".jpeg", ".bmp", ".png", ".gif", ".wmf", ".emf"}},
      {o.TIFF, {".tif", ".tiff"}},
      {o.MHT, {".mht"}},
      {o.ConvertDwg, {".dwg", ".dxf"}},
  };
  for (const Kind& k : kinds)
    if (k.on)
      for (const char* ending : k.endings)
        if (lowerName.ends_with(ending)) return true;
  return false;
}

void OnListClick(MainDialog& d) {
  // Runs for left clicks and, through OnListRClick, for right clicks, so both leave the same total
  // and status line behind.
  d.UpdateData(true);
  RowsChanged(d);
  d.SetStatusText(SelectionStatusText(*d.m_pFileList));
}

bool OnListRClick(MainDialog& d, int row) {
  ColorListCtrl& list = *d.m_pFileList;
  // The row under the pointer becomes the selection, unless it is part of it
  // already; a click beside every row selects none.
  if (row < 0 || row >= list.rowCount()) {
    list.clearSelection();
  } else if (!list.IsRowSelected(row)) {
    // With rows 2 to 4 selected, a right click on row 3 keeps all three for the menu, while one on
    // row 7 leaves row 7 alone selected.
    list.clearSelection();
    list.selectRow(row);
  }
  OnListClick(d);
  return !SelectedRows(list).empty();
}

std::string GetHtmlPrintCommand() {
  registry::RegistryStore store;
  if (!store.Ok()) return {};
  std::string data;
  bool found = false;
  // The user's hive is asked first, and the first hive with any value under the key wins; the
  // machine's entry is read only when the user has none.
  for (registry::Hive hive : {registry::Hive::CurrentUser, registry::Hive::LocalMachine}) {
    const std::vector<registry::RegistryValue> values =
        store.Values(hive, "Software\\Classes\\htmlfile\\shell\\Print\\command");
    if (values.empty()) continue;
    // Takes the first value listed under the key, whatever its name, and at most 254 characters of
    // it.
    data = values.front().data.substr(0, 254);
    found = true;
    break;
  }
  if (!found) return {};
  // For example, "C:\a\x.exe" /p "%1" with its quotes loses %1 here, then the /p that stands
  // between blanks, then the quotes, and last the blanks left at the end, giving C:\a\x.exe.
  for (std::size_t at; (at = data.find("%1")) != std::string::npos;) data.erase(at, 2);
  // The print switch is a word of its own; "/p" inside a path stays.
  for (std::size_t at = 0; (at = data.find("/p", at)) != std::string::npos;) {
    // A word starts at the beginning or after a blank or quote and ends likewise, so the "/p" of
    // "/print" stays. After an erase the search goes on at the same place; otherwise it steps past
    // the two characters.
    const bool word = (at == 0 || data[at - 1] == ' ' || data[at - 1] == '"') &&
                      (at + 2 == data.size() || data[at + 2] == ' ' || data[at + 2] == '"');
    if (word) data.erase(at, 2);
    else at += 2;
  }
  // Quotes go only after the switch test, which needs them as word borders, and before the blanks
  // are cut, because a closing pair of quotes can hide blanks in front of it.
  for (std::size_t at; (at = data.find('"')) != std::string::npos;) data.erase(at, 1);
  while (!data.empty() && data.back() == ' ') data.pop_back();
  return data;
}

void InstallListEditCommands(MainDialog& window) {
  // The handlers keep this pointer, so they may only be called while the window lives. Ids grouped
  // in one loop share the same action.
  MainDialog* d = &window;
  CommandRegistry& c = window.m_Commands;
  auto moveUp = [d] { Reordered(*d, MoveFirstSelectedUp(*d->m_pFileList)); };
  auto moveDown = [d] { Reordered(*d, MoveFirstSelectedDown(*d->m_pFileList)); };
  for (int id : {32789, 32795, 32787}) c.SetHandler(id, moveUp);
  for (int id : {32790, 32794}) c.SetHandler(id, moveDown);
  for (int id : {32782, 32779, 32783}) c.SetHandler(id, [d] { OnAcceldelete(*d); });
  // The jump to the top runs inside Held as the argument of Reordered, so the whole move is over,
  // and its range known, before colouring begins. The one-step moves above are made without
  // holding the drawing.
  c.SetHandler(32993, [d] { Reordered(*d, Held(*d, [d] { return MoveSelectionToTop(*d->m_pFileList); })); });
  c.SetHandler(32992, [d] { Reordered(*d, Held(*d, [d] { return MoveSelectionToBottom(*d->m_pFileList); })); });
  c.SetHandler(32890, [d] { OnSetMoveToDirectory(*d); });
  c.SetHandler(32891, [d] { OnRepathFiles(*d); });
  c.SetHandler(33049, [d] { SetPriority(*d, false); });
  c.SetHandler(33051, [d] { SetPriority(*d, true); });
  c.SetHandler(33048, [d] { OnClearAllDone(*d); });
  c.SetHandler(33052, [d] { OnCustomAddonSort(*d); });
  c.SetHandler(32874, [d] { OnAddSingleFiles(*d); });
  c.SetHandler(33044, [d] { OnAddFtpFile(*d); });
  c.SetHandler(33095, [d] { OnSetInternalPdfOptions(*d); });
  for (int id : {32892, 32893}) c.SetHandler(id, [d] { OnSetReplicationFile(*d); });
  c.SetHandler(32894, [d] { RunReplication(*d); });
  c.SetHandler(32875, [d] { OnAddHtmlWeb(*d); });
  // The viewport becomes the owner through the QObject parent, so nothing here deletes it. Without
  // a list at this moment no watcher is made, and clicks and drags go unreported.
  if (window.m_pFileList) new ListMouse(window);
}

}  // namespace tkr
