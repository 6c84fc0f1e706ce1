/*
 * Goes through the rows and rewrites Pages, Status and colour from the files as they are now. Both
 * passes take the same path for a row: count a PDF or test that another file opens, set the status
 * to ready, replace it when the file is missing or empty, then colour the row from the resulting
 * status. They differ in which names count as PDFs.
 */
#include "filelist/refresh_all.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/page_count.h"
#include "filelist/row_colors.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// The size of a readable regular file; 0 when it cannot be opened.
long long ReadableSize(const std::string& path) {
  struct stat st {};
  int fd = OpenRegularFile(path, &st);
  // An empty file gives 0 too, so the callers treat it like one that cannot be opened.
  if (fd < 0) return 0;
  ::close(fd);
  return static_cast<long long>(st.st_size);
}

}  // namespace

int CheckForFile(ColorListCtrl& list, const std::string& path, int row, const InsertHooks& hooks) {
  int fd = OpenRegularFile(path);
  if (fd >= 0) {
    ::close(fd);
    // Selected is not touched here: a row set to "No" by an earlier failure stays "No" after its
    // file is back.
    return 0;
  }
  // Taken before the list and trace calls, which could overwrite errno.
  const int error = errno;
  list.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
  if (hooks.trace)
    hooks.trace("Set to not print because of checkForFile, err: " + std::to_string(error) + "\r\n");
  return -1;
}

void RefreshAll(ColorListCtrl& list, const InsertSettings& settings, const InsertHooks& hooks) {
  list.SetRedraw(false);
  // Asked once, so all rows follow the same answer even if the monitor starts or stops while a
  // count pumps messages.
  const bool monitorRuns = hooks.monitorRunning && hooks.monitorRunning();
  for (int row = 0; row < list.rowCount(); ++row) {
    const std::string name = list.GetItemText(row, col::kFilename);
    std::string pages(rowtext::kUnknownPages);
    int result = 0;
    // The ending may stand anywhere in the name, so "a.pdf.txt" is counted as a PDF here but not
    // in RefreshPageCounts.
    if (name.find(".pdf") != std::string::npos || name.find(".PDF") != std::string::npos) {
      if (!settings.noPdfPages) {
        result = CountPdfPagesShown(name, settings.pdfOpenPassword, settings.quietMode, hooks.processingWindow);
        pages = FormatPages(result, settings.pageMask);
      }
    } else {
      result = CheckForFile(list, name, row, hooks);
    }
    // While the monitor runs, rows it set aside keep the status it gave them.
    if (!monitorRuns || list.GetItemText(row, col::kSelected) != rowtext::kNo)
      if (list.GetItemText(row, col::kStatus) != "Ready") list.SetItemText(row, col::kStatus, std::string("Ready"));
    // A PDF count is never below 0, so -1 comes only from CheckForFile; a missing PDF is caught by
    // its size of 0.
    if (result == -1 || (ReadableSize(name) == 0 && name != rowtext::kSeparatorName))
      list.SetItemText(row, col::kStatus, std::string(rowtext::kNoFile));
    list.SetItemText(row, col::kPages, pages);
    // The status is read back from the cell because a row the monitor set aside may have kept an
    // older text.
    ColorRowByState(list, row, name, list.GetItemText(row, col::kStatus), hooks.colors);
  }
  list.SetRedraw(true);
}

void RefreshPageCounts(ColorListCtrl& list, const InsertSettings& settings, const InsertHooks& hooks) {
  list.SetRedraw(false);
  const bool monitorRuns = hooks.monitorRunning && hooks.monitorRunning();
  for (int row = 0; row < list.rowCount(); ++row) {
    const std::string name = list.GetItemText(row, col::kFilename);
    std::string pages(rowtext::kUnknownPages);
    bool missing = false;
    if (name.ends_with(".pdf") || name.ends_with(".PDF") || name.ends_with(".Pdf")) {
      if (!settings.noPdfPages) {
        const int count = CountPdfPagesShown(name, settings.pdfOpenPassword, settings.quietMode, hooks.processingWindow);
        pages = FormatPages(count, settings.pageMask);
        missing = count == -1;
      }
    } else {
      // Has to run before the Selected cell is read below: a failed open sets it to "No".
      missing = CheckForFile(list, name, row, hooks) == -1;
    }
    list.SetItemText(row, col::kPages, pages);
    if (!monitorRuns || list.GetItemText(row, col::kSelected) != rowtext::kNo)
      list.SetItemText(row, col::kStatus, std::string("Ready"));
    if (missing || ReadableSize(name) == 0) list.SetItemText(row, col::kStatus, std::string(rowtext::kNoFile));
    ColorRowByState(list, row, name, list.GetItemText(row, col::kStatus), hooks.colors);
  }
  list.SetRedraw(true);
}

}  // namespace tkr
