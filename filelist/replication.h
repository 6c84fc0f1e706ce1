#pragma once
// Replication: a block of rows (the template) repeated for every file of a
// folder, the placeholder rows naming the file, and the ".repl" file that
// keeps such a block.
#include <functional>
#include <string>
#include <vector>

#include <QIcon>

namespace tkr {

class ColorListCtrl;

struct ReplicationHooks {
  std::function<int(const std::string& path)> pageCount;  // -1 when unknown
  bool noPdfPages = false;
  bool pageMask = false;
  std::function<QIcon(const std::string& name)> icon;
  std::function<void(int row)> recolor;  // a "No File." row
};

// Appends one copy of rows first..last for `file`: placeholder rows name the
// file, every copy carries the file's pages, dates, size and selection.
// Returns 1.
int InsertListItem(ColorListCtrl& list, const std::string& file, int selected, int first, int last,
                   const ReplicationHooks& hooks);

// Writes every row as columns 0 to 14, each followed by " ;", each line ending
// "\r\r\n", replacing the file whole. False with the reason when it cannot;
// a cell the file cannot keep (see below) leaves the file untouched.
bool SaveReplicationFile(const ColorListCtrl& list, const std::string& path, std::string* error);

// "" when the cell of `row` (from 0) and `column` reads back whole from a
// replication file; otherwise why not, naming the row and the column: a ";"
// other than that of a leading "DL;" or "INT;", or a line break.
std::string ReplicationCellRefusal(int row, int column, const std::string& text);

// The files below `folder` (and its sub-folders when asked) whose lower-cased
// path holds "." followed by `type` (every file with a "." for an empty type),
// in name order.
std::vector<std::string> ReplicationFiles(const std::string& folder, const std::string& type, bool subFolders);

}  // namespace tkr
