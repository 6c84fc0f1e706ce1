#pragma once
// The icons shown in front of the rows: one per kind of file, told by the
// file name alone (the file need not exist), kept for the process's life.
#include <QIcon>
#include <string>
#include <unordered_map>
#include <vector>

namespace tkr {

class FileIconList {
 public:
  // The index of the name's icon in this list; the first name of a kind adds it.
  int GetFileIcon(const std::string& fileName);
  QIcon IconFor(const std::string& fileName);
  int IconCount() const { return static_cast<int>(icons_.size()); }

 private:
  int IconOfType(const std::string& fileName);

  std::unordered_map<std::string, int> indexByKind_;
  std::unordered_map<std::string, int> indexByEnding_;  // lower-cased text after the last "."
  std::vector<QIcon> icons_;
};

}  // namespace tkr
