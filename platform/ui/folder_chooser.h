#pragma once
// The one folder-selection dialog of the program: a Qt folder browser whose
// edit line also takes a typed folder. OK checks the folder first: a folder
// that is not an absolute path is refused, and a missing one is created when
// the user agrees. Every check message goes through the program's message
// box, over the browser, which then stays open.
#include <string>

class QWidget;

namespace tkr {

class FolderChooser {
 public:
  // caption: the window title ("" for Qt's own); instruction: the text above
  // the folders; initialFolder: "" for the current folder.
  FolderChooser(std::string caption, std::string instruction, std::string initialFolder,
                QWidget* owner = nullptr);

  // 1 when a folder was chosen with OK, -1 otherwise.
  int DoModal();
  // The chosen folder (no trailing "/" unless it is the root).
  std::string GetFolder() const { return folder_; }

  // 0: the folder may be used; 1: not a valid folder (warned); -1: missing
  // and the user said No; 2: missing and it could not be created (warned).
  static int CheckFolder(const std::string& folder);

 private:
  std::string caption_;
  std::string instruction_;
  std::string initial_;
  QWidget* owner_;
  std::string folder_;
};

}  // namespace tkr
