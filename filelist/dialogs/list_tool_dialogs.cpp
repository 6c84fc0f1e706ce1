/*
 * Provides two modal dialogs, a modeless progress window and the table of hooks through which
 * commands start them. The modal ones copy their fields into public members before they close with
 * a result code, and DoModal() reduces every other way of closing to 0. The progress window shows
 * itself when constructed and only records a stop request, so the running scan has to ask for it.
 * The hooks are one shared object whose defaults run the real dialogs.
 */
#include "filelist/dialogs/list_tool_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/folder_chooser.h"
#include "core/mode_flags.h"
#include "platform/core/atomic_file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_pump.h"

namespace tkr {

RepathDialog::RepathDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog180");
  setWindowTitle("Re-Path Files in List");
  auto* grid = new QGridLayout(this);
  m_editFolder = new QLineEdit(this);
  m_editFolder->setObjectName("edit1106");
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("button1107");
  m_checkReplace = new QCheckBox("Replace first n characters with", this);
  m_checkReplace->setObjectName("check1118");
  auto* save = new QPushButton("&Save / Apply", this);
  save->setObjectName("button1022");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("button2");
  grid->addWidget(new QLabel("Re-Path Folder:", this), 0, 0);
  grid->addWidget(m_editFolder, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(m_checkReplace, 1, 0, 1, 3);
  grid->addWidget(save, 2, 1);
  grid->addWidget(cancel, 2, 2);
  // A replaceable default: any result other than 1 from the chooser becomes an empty string, which
  // callers read as cancelled.
  chooseFolder = [](QWidget* owner, const std::string& start) {
    FolderChooser chooser("Re-Path Directory...", "Please choose your directory to re-path...", start, owner);
    return chooser.DoModal() == 1 ? chooser.GetFolder() : std::string();
  };
  connect(browse, &QPushButton::clicked, this, [this] {
    // An unset hook behaves like a cancelled chooser, and the field keeps its text.
    const std::string folder = chooseFolder ? chooseFolder(this, m_editFolder->text().toStdString()) : "";
    if (!folder.empty()) m_editFolder->setText(QString::fromStdString(folder));
  });
  // The members are filled before done(1) ends the modal loop, as the caller reads them once
  // DoModal() returns. Cancel goes through done(0) and leaves them as they were.
  connect(save, &QPushButton::clicked, this, [this] {
    m_strFolder = m_editFolder->text().toStdString();
    m_bReplaceFirstN = m_checkReplace->isChecked();
    done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

int RepathDialog::DoModal() {
  m_editFolder->setText(QString::fromStdString(m_strFolder));
  m_checkReplace->setChecked(m_bReplaceFirstN != 0);
  // Escape and the close box also end in a result of 0, so they need no handling of their own.
  return exec() == 1 ? 1 : 0;
}

ReplicationOptions::ReplicationOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog181");
  setWindowTitle("Replication Options");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  bar->addMenu("File")->addAction("Save Settings As", this, [this] { OnSaveSettingsAs(); });
  layout->setMenuBar(bar);
  layout->addWidget(new QLabel("File type to scan for:", this));
  m_comboType = new QComboBox(this);
  m_comboType->setObjectName("combo1059");
  // Editable, so that an extension missing from the list can be typed.
  m_comboType->setEditable(true);
  m_comboType->addItems({"ALL", "PDF", "DOC", "XLS", "TIF", "TXT", "HTM", "HTML", "JPG", "BMP", "GIF"});
  layout->addWidget(m_comboType);
  layout->addWidget(new QLabel("If extension is not in the list, then type the extension you require.", this));
  m_checkSubDirs = new QCheckBox("Include sub directories", this);
  m_checkSubDirs->setObjectName("check1088");
  layout->addWidget(m_checkSubDirs);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("button1060");
  layout->addWidget(ok);
  chooseSaveFile = [](QWidget* owner) {
    return QFileDialog::getSaveFileName(owner, "Save Replication (.repl) File", QString(),
                                        "*.repl (*.repl);;All Files *.* (*)")
        .toStdString();
  };
  connect(ok, &QPushButton::clicked, this, [this] {
    const std::string type = m_comboType->currentText().toStdString();
    // "ALL" is stored as an empty type and other text as it stands: "PDF" stays "PDF".
    m_strFileType = type == "ALL" ? std::string() : type;
    m_bSubDirs = m_checkSubDirs->isChecked();
    done(5);
  });
}

int ReplicationOptions::DoModal() {
  // Cleared so that a file name from an earlier run cannot be taken for a choice made in this one.
  m_strSettingsFile.clear();
  // The type returns to the first entry, "ALL", on each run, while the sub-directory choice is
  // carried over from the member.
  m_comboType->setCurrentIndex(0);
  m_checkSubDirs->setChecked(m_bSubDirs != 0);
  const int result = exec();
  // 5 and 8 tell the caller which action closed the dialog.
  return result == 5 || result == 8 ? result : 0;
}

// Takes the type and sub-directory choice first, so that result 8 delivers them together with the
// file name. When the save box is cancelled, the dialog stays open for another try.
void ReplicationOptions::OnSaveSettingsAs() {
  const std::string type = m_comboType->currentText().toStdString();
  m_strFileType = type == "ALL" ? std::string() : type;
  m_bSubDirs = m_checkSubDirs->isChecked();
  std::string file = chooseSaveFile ? chooseSaveFile(this) : std::string();
  if (file.empty()) return;
  // The search for a dot begins at the last slash, so dots in folder names do not count:
  // "/data.v1/jobs" becomes "/data.v1/jobs.repl", while "/data/jobs.txt" is kept. With no slash it
  // begins at the first character.
  if (file.find('.', file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/')) == std::string::npos)
    file += ".repl";
  m_strSettingsFile = file;
  done(8);
}

ScanningStatus::ScanningStatus(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog159");
  setWindowTitle("Scanning");
  // Modeless, because the scan goes on in the caller while the window is up.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Scanning disk, please wait.", this));
  m_editStatus = new QLineEdit(this);
  m_editStatus->setObjectName("edit1074");
  m_editStatus->setReadOnly(true);
  m_editStatus->setAlignment(Qt::AlignCenter);
  layout->addWidget(m_editStatus);
  m_labelHint = new QLabel("Turning off page count in 'General Options' will improve performance.", this);
  m_labelHint->setObjectName("static1392");
  layout->addWidget(m_labelHint);
  auto* stop = new QPushButton("&Stop", this);
  stop->setObjectName("button1012");
  layout->addWidget(stop);
  // Goes through reject() so that the button, Escape and the close box all set the same flag.
  connect(stop, &QPushButton::clicked, this, [this] { reject(); });
  m_bStop = 0;
  show();
}

// Hides the window without ending or deleting the object, so a scan can still read StopRequested()
// and call SetFolder() afterwards. The flag is not cleared again here; a new scan needs a new
// window.
void ScanningStatus::reject() {
  m_bStop = 1;
  hide();
}

void ScanningStatus::SetFolder(const std::string& folder) { m_editStatus->setText(QString::fromStdString(folder)); }
void ScanningStatus::HideHint() { m_labelHint->hide(); }

ListToolHooks& ListToolHooksInUse() {
  // Built once, on the first call, and returned by reference, so a hook replaced by one caller
  // stays replaced for later ones.
  static ListToolHooks hooks = [] {
    ListToolHooks h;
    h.runRepath = [](RepathDialog& d) { return d.DoModal(); };
    h.runReplication = [](ReplicationOptions& d) { return d.DoModal(); };
    // The chooser opens with no starting folder, and an empty result again means cancelled.
    h.chooseScanFolder = [](QWidget* owner) {
      FolderChooser chooser("Drive or Directory to load...", "Please choose your drive to load documents from...",
                            "", owner);
      return chooser.DoModal() == 1 ? chooser.GetFolder() : std::string();
    };
    return h;
  }();
  return hooks;
}

}  // namespace tkr
