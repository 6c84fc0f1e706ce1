#include "filelist/file_icons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace tkr {

int FileIconList::GetFileIcon(const std::string& fileName) {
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
