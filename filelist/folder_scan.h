#pragma once
// The one folder walker that turns a folder into rows of the main list: a
// bulk load, a dropped or handed-over folder, a folder named as a list source
// and the folders that unpacking or a download fills.
#include <chrono>
#include <functional>
#include <string>

namespace tkr {

struct FolderScanArguments {
  std::string folder;
  // Looked for in each file's lower-case full path; empty takes every file.
  std::string typeText;
  bool subFolders = true;
  // 999: every row is a temporary copy, deleted once printed.
  int moveToCode = 0;
};

inline constexpr int kScanMoveToDelete = 999;

struct FolderScanHooks {
  // The Scanning window's Stop button; ends every level at its next entry.
  std::function<bool()> stopRequested;
  // The folder being walked, for the Scanning window.
  std::function<void(const std::string& folder)> showFolder;
  std::function<void(const std::string& text)> status;
  std::function<void()> pumpMessages;
  std::function<void(const std::string& line)> trace;
  // The file-name pattern test that follows a failed type test; absent, the
  // type test alone decides.
  std::function<bool(const std::string& pattern, const std::string& lowerPath)> matchFileNamePattern;
  // A plain selected row with `moveTo` in the Move To column.
  std::function<void(const std::string& path, const std::string& moveTo)> addRow;
};

// Lets window messages run at most once per interval, however often it is
// asked: a scan of many small files would otherwise spend its time pumping.
class ClockedPump {
 public:
  explicit ClockedPump(std::function<void()> pump, std::chrono::milliseconds every = std::chrono::milliseconds(40))
      : pump_(std::move(pump)), every_(every) {}
  void operator()();

 private:
  std::function<void()> pump_;
  std::chrono::milliseconds every_;
  std::chrono::steady_clock::time_point last_{};
};

// True when the file's lower-case full path passes the type test.
bool ScanTypeAccepts(const std::string& typeText, const std::string& path,
                     const std::function<bool(const std::string&, const std::string&)>& matchFileNamePattern);

// Walks the folder depth first, entries in name order, sub-folders before the
// rest of their parent. Folders whose name begins with "." and links to
// folders are never entered; a link to a file is a file. Returns false when a
// stop request ended the walk.
bool ScanFolder(const FolderScanArguments& args, const FolderScanHooks& hooks);

}  // namespace tkr
