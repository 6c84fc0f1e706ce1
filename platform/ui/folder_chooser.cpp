/*
 * Shows a Qt folder browser and lets it close with OK only once the folder has passed a check.
 * DoModal builds the dialog and runs it. On OK, accept() turns the edit line into a path and hands
 * it to CheckFolder, which shows its own messages and may create the folder. A result of 0 stores
 * the path in chosen and closes the dialog, and DoModal then copies it to folder_ for GetFolder.
 */
#include "platform/ui/folder_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <cctype>
#include <filesystem>

#include "core/program.h"
#include "core/string_table.h"
#include "platform/core/paths.h"
#include "core/message_box.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

// Only the first "%s" is replaced. A text without one comes back unchanged, so the folder is then
// not shown.
std::string WithFolder(int id, const std::string& folder) {
  std::string text = LoadString(id);
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, folder);
  return text;
}

// A folder browser whose OK runs the folder check before it closes.
class CheckedFolderDialog : public QFileDialog {
 public:
  CheckedFolderDialog(QWidget* owner, const QString& caption, const QString& folder)
      : QFileDialog(owner, caption, folder) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // accept() looks up a child widget of Qt's own dialog, which a native one would not offer.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
  }

  std::string chosen;

  void accept() override {
    // With no such child, or a blank line, the folder on show is taken.
    QLineEdit* edit = findChild<QLineEdit*>("fileNameEdit");
    QString typed = edit ? edit->text().trimmed() : QString();
    std::string folder;
    if (typed.isEmpty()) {
      folder = directory().absolutePath().toStdString();
    } else {
      std::string t = paths::ToSlashes(typed.toStdString());
      // A name picked from the list is relative to the folder shown; a
      // Windows drive form ("C:", "D:/x") can only be a mistake here and is
      // checked as typed, so it is refused.
      bool driveForm = t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':' &&
                       (t.size() == 2 || t[2] == '/');
      // With /home/a on show, "sub" becomes /home/a/sub and "/srv" stays as typed. "C:" also
      // stays, and CheckFolder refuses it for not starting with "/".
      folder = (driveForm || t[0] == '/') ? t : directory().absoluteFilePath(QString::fromStdString(t)).toStdString();
    }
    if (FolderChooser::CheckFolder(folder) != 0) {
      if (edit) edit->setFocus();
      return;
    }
    chosen = folder;
    // Calls QDialog directly, so QFileDialog's own handling of the typed name does not run after
    // the check.
    QDialog::accept();
  }
};

}  // namespace

FolderChooser::FolderChooser(std::string caption, std::string instruction, std::string initialFolder,
                             QWidget* owner)
    : caption_(std::move(caption)),
      instruction_(std::move(instruction)),
      initial_(std::move(initialFolder)),
      owner_(owner) {}

int FolderChooser::CheckFolder(const std::string& rawFolder) {
  std::string folder = paths::ToSlashes(paths::TrimTrailingBlanks(rawFolder));
  if (folder.empty() || folder[0] != '/') {
    ui::ShowMessage(ui::MessageRequest{WithFolder(str::kFolderInvalid, rawFolder), ProgramCaption(),
                                       ui::Buttons::Ok, ui::Icon::Warning});
    return 1;
  }
  // The error_code form does not throw: a path that cannot be examined counts as missing and leads
  // to the question.
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return 0;
  ui::Answer answer = ui::ShowMessage(ui::MessageRequest{WithFolder(str::kFolderCreateQuestion, rawFolder),
                                                         ProgramCaption(), ui::Buttons::YesNo, ui::Icon::Question},
                                      ui::Answer::No);
  if (answer != ui::Answer::Yes) return -1;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    ui::ShowMessage(ui::MessageRequest{WithFolder(str::kFolderCannotCreate, rawFolder), ProgramCaption(),
                                       ui::Buttons::Ok, ui::Icon::Warning});
    return 2;
  }
  return 0;
}

int FolderChooser::DoModal() {
  QString start = initial_.empty() ? QDir::currentPath() : QString::fromStdString(initial_);
  CheckedFolderDialog dialog(owner_, QString::fromStdString(caption_), start);
  if (!instruction_.empty()) dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(instruction_));
  if (dialog.exec() != QDialog::Accepted || dialog.chosen.empty()) return -1;
  // Trailing slashes go one by one, "/a/b//" to "/a/b", while the size test keeps "/" itself.
  folder_ = dialog.chosen;
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  return 1;
}

}  // namespace tkr
