/*
 * Builds list rows from template rows and moves the list out to a text file. InsertListItem reads
 * the facts of one file and appends a copy of each template row, putting the file's name where the
 * placeholder stands. SaveReplicationFile has ReplicationCellRefusal test each cell before it
 * writes anything, and ReplicationFiles gathers the files of one type from a folder.
 */
#include "filelist/replication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/atomic_file.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// Local time, year first and padded with zeros, so that these texts sort in time order.
std::string LocalStamp(std::time_t t) {
  std::tm tmv{};
  localtime_r(&t, &tmv);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
                tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return buf;
}

// Case counts, and ftp and sftp addresses are recognised only with "DL;" in front.
bool IsAlwaysSelectedAddress(const std::string& name) {
  for (const char* head : {"http://", "DL;http://", "https://", "DL;https://", "DL;ftp://", "DL;sftp://"})
    if (name.starts_with(head)) return true;
  return false;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

int InsertListItem(ColorListCtrl& list, const std::string& fileText, int selected, int first, int last,
                   const ReplicationHooks& hooks) {
  std::string file = fileText;
  // Turns "C:\\dir" into "C:\dir". `at` stays on the colon, so a longer run of backslashes shrinks
  // to one as well.
  for (std::size_t at = 0; (at = file.find(":\\\\", at)) != std::string::npos;) file.erase(at + 1, 1);
  int index = list.rowCount();
  std::string sizeText = "0", created, modified;
  long long size = 0;
  struct stat st {};
  const int fd = OpenRegularFile(file, &st);
  if (fd >= 0) {
    size = static_cast<long long>(st.st_size);
    char buf[64];
    // 1536 bytes give "1.5" and 20 bytes give "0.0"; a plain "0" means the file did not open.
    std::snprintf(buf, sizeof buf, "%.1lf", static_cast<double>(size) / 1024.0);
    sizeText = buf;
    modified = LocalStamp(st.st_mtime);
    // The POSIX stat structure has no creation time, so both date columns show the last
    // modification.
    created = modified;
    ::close(fd);
  } else {
    selected = 0;
  }
  // Must follow the open above: an address does not open as a file and would otherwise end up
  // unselected.
  if (IsAlwaysSelectedAddress(file)) selected = 1;
  std::string pages(rowtext::kUnknownPages);
  if ((file.find(".pdf") != std::string::npos || file.find(".PDF") != std::string::npos) && !hooks.noPdfPages &&
      hooks.pageCount)
    pages = FormatPages(hooks.pageCount(file), hooks.pageMask);

  // Fixed before rows are added, so the new rows never serve as templates. With 3 rows and `last`
  // 10, rows 0 to 2 are copied to 3, 4 and 5. On an empty list `last` is -1 and nothing is
  // inserted.
  last = std::min(last, list.rowCount() - 1);
  for (int t = std::max(first, 0); t <= last; ++t, ++index) {
    std::string tname = list.GetItemText(t, col::kFilename).substr(0, 255);
    const bool placeholder = tname.find(rowtext::kReplicationName) != std::string::npos;
    const std::string name = placeholder ? file : tname;
    std::string cells[col::kColumnCount];
    for (int c = 0; c < col::kColumnCount; ++c) cells[c] = list.GetItemText(t, c);
    list.InsertItem(index, std::string(selected == 1 ? rowtext::kYes : rowtext::kNo));
    if (hooks.icon)
      if (QTableWidgetItem* it = list.item(index, col::kSelected)) it->setIcon(hooks.icon(name));
    list.SetItemText(index, col::kFilename, name);
    list.SetItemText(index, col::kPages, pages);
    list.SetItemText(index, col::kStatus, std::string(rowtext::kReady));
    list.SetItemText(index, col::kMoveTo, cells[col::kMoveTo]);
    list.SetItemText(index, col::kCreatedDate, created);
    list.SetItemText(index, col::kModifiedDate, modified);
    list.SetItemText(index, col::kAddonParameters, cells[col::kAddonParameters]);
    list.SetItemText(index, col::kFromDirectory, cells[col::kFromDirectory]);
    list.SetItemText(index, col::kSizeKB, sizeText);
    // Copies by column number, so a column placed between these two is carried over without
    // further change.
    for (int c = col::kProcessingParameters; c <= col::kZipOptions; ++c) list.SetItemText(index, c, cells[c]);
    // An empty file does open, so its row keeps the caller's selection and still gets the
    // missing-file status.
    if (size == 0 && name != rowtext::kSeparatorName) {
      list.SetItemText(index, col::kStatus, std::string(rowtext::kNoFile));
      if (hooks.recolor) hooks.recolor(index);
    }
  }
  return 1;
}

std::string ReplicationCellRefusal(int row, int column, const std::string& text) {
  // The reader parts a row at ";" and gives a leading "DL;" or "INT;" of a
  // cell back; any other ";" would cut the cell, a line break the row.
  std::string_view body = text;
  // Only one prefix is taken off: "DL;INT;x" still holds a ";" afterwards and is refused.
  if (body.starts_with("DL;")) body.remove_prefix(3);
  else if (body.starts_with("INT;")) body.remove_prefix(4);
  // Rows are shown counting from 1. `column` must be a valid index into kFileListColumns, as it is
  // used unchecked.
  const std::string where = "Row " + std::to_string(row + 1) + ", column \"" +
                            std::string(kFileListColumns[static_cast<std::size_t>(column)].heading) + "\"";
  if (body.find(';') != std::string_view::npos)
    return where + " holds a \";\", which a replication file cannot keep: the cell would be cut there.";
  if (text.find_first_of("\r\n") != std::string::npos)
    return where + " holds a line break, which a replication file cannot keep.";
  return {};
}

bool SaveReplicationFile(const ColorListCtrl& list, const std::string& path, std::string* error) {
  for (int r = 0; r < list.rowCount(); ++r)
    for (int c = 0; c <= col::kPrintDirect; ++c)
      if (std::string refused = ReplicationCellRefusal(r, c, list.GetItemText(r, c)); !refused.empty()) {
        // All cells are tested before any output is built, so a refusal leaves a file already at
        // `path` as it was.
        if (error) *error = refused + " Nothing was saved.";
        return false;
      }
  std::string bytes;
  for (int r = 0; r < list.rowCount(); ++r) {
    // Each cell is followed by " ;", the last one too: "Yes" and "a.txt" become "Yes ;a.txt ;".
    for (int c = 0; c <= col::kPrintDirect; ++c) bytes += list.GetItemText(r, c) + " ;";
    bytes += "\r\r\n";
  }
  // Mode 0600 lets only the owner read and write the file.
  const WriteResult written = WriteFileAtomic(path, bytes, 0600);
  if (!written && error) *error = written.error;
  return written.ok;
}

std::vector<std::string> ReplicationFiles(const std::string& folder, const std::string& type, bool subFolders) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const std::string wanted = "." + AsciiLower(type);
  std::error_code ec;
  auto take = [&](const fs::directory_entry& e) {
    // A separate error code, so an entry that cannot be examined is skipped without ending the
    // scan through `ec`.
    std::error_code stat;
    if (!e.is_regular_file(stat)) return;
    const std::string path = e.path().string();
    // The type may stand anywhere in the path: "rep" takes "A.REP" and also "a.rep.bak".
    if (AsciiLower(path).find(wanted) != std::string::npos) files.push_back(path);
  };
  if (subFolders) {
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      take(*it);
  } else {
    // A folder that cannot be opened yields an empty result, and an error midway keeps the files
    // found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  }
  // Directory iterators promise no order; sorting by bytes gives the same sequence on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tkr
