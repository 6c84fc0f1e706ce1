#include "filelist/file_icons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>
#include <cctype>

#include "platform/core/ascii_case.h"

namespace tkr {

int FileIconList::GetFileIcon(const std::string& fileName) {
  // Names with the same ending share their icon: the type database is asked
  // once per ending (endings compared without regard to case).
  std::string ending;
  size_t dot = fileName.find_last_of("./\\");
  if (dot != std::string::npos && fileName[dot] == '.') {
    ending = AsciiLower(fileName.substr(dot + 1));
    auto known = indexByEnding_.find(ending);
    if (known != indexByEnding_.end()) return known->second;
  }
  int index = IconOfType(fileName);
  if (!ending.empty()) indexByEnding_.emplace(ending, index);
  return index;
}

int FileIconList::IconOfType(const std::string& fileName) {
  static const QMimeDatabase db;
  // Only the name's ending counts: "DL;" items and web addresses get the
  // icon of a file with the same ending.
  QMimeType type = db.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  std::string kind = type.name().toStdString();
  auto found = indexByKind_.find(kind);
  if (found != indexByKind_.end()) return found->second;
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull() && qApp) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  icons_.push_back(icon);
  int index = static_cast<int>(icons_.size()) - 1;
  indexByKind_.emplace(kind, index);
  return index;
}

QIcon FileIconList::IconFor(const std::string& fileName) { return icons_[static_cast<size_t>(GetFileIcon(fileName))]; }

}  // namespace tkr
