/*
 * Brings another edition's settings into this one and starts the program again on the result.
 * DoModal finds the source folder and shows the dialog. "OK Run" moves the controls into the
 * member fields, and OnMigrate then copies from those fields, so it belongs after a DoModal that
 * returned 2. Contact with the outside (registry lookup, restart) goes through one shared set of
 * hooks, which a caller can replace beforehand.
 */
#include "settings/dialogs/settings_set_dialogs.h"

#include <unistd.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/folder_chooser.h"
#include "settings/settings_set.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "platform/core/paths.h"
#include "platform/process/process.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/message_box.h"

namespace tkr {

namespace {

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again: "a" to "aa" turns "aba" into "aabaa" and stops. `from` must not be empty, since an empty
// string matches at every position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void ShowError(const std::string& text) {
  ui::ShowMessage({text, LoadString(str::kErrorCaption), ui::Buttons::Ok, ui::Icon::Error});
}

std::string SettingsFolderInUse() {
  // With no settings folder set, the working directory stands in; the error_code form keeps a
  // directory that cannot be read from throwing.
  if (!g_SettingsPath.empty()) return g_SettingsPath;
  std::error_code ec;
  return paths::WithTrailingSeparator(std::filesystem::current_path(ec).string());
}

SettingsSetHooks DefaultHooks() {
  SettingsSetHooks h;
  h.chooseArchive = [](QWidget* parent, const std::string& folder) {
    return QFileDialog::getOpenFileName(parent, "Open backup .zip file", QString::fromStdString(folder),
                                        "*.zip (*.zip);;All Files *.* (*)")
        .toStdString();
  };
  h.restart = [](const std::vector<std::string>& argv, std::string& error) {
    process::Child child;
    process::SpawnRequest request;
    // The kernel's link to the running binary, so the start does not depend on argv[0] or on a
    // search path.
    request.executable = "/proc/self/exe";
    request.argv = argv;
    return child.Start(request, &error);
  };
  // _Exit skips static destructors and atexit handlers, so whatever must be saved has to be saved
  // before this call.
  h.exitProcess = [](int code) { std::_Exit(code); };
  h.appPath = [](const std::string& entry) {
    registry::RegistryStore store;
    return store.Ok() ? registry::ReadAppPathsEntry(store, entry) : std::string();
  };
  h.paths = [] { return SettingsSetPaths::Current(); };
  return h;
}

}  // namespace

bool RefusedWhileInUse(const SettingsFolderAlone& alone) {
  if (alone.Acquired()) return false;
  ShowError(SettingsFolderAlone::BusyText());
  return true;
}

// The defaults are built on the first call. The reference is to the one shared object, so a hook
// assigned through it stays in force for later callers.
SettingsSetHooks& SettingsSetHooksInUse() {
  static SettingsSetHooks hooks = DefaultHooks();
  return hooks;
}

std::vector<std::string> RestartArguments(const std::vector<std::string>& options) {
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // argv[0] is only the name the new process sees; the default restart hook picks the binary
  // itself, so a fixed name will do when the link cannot be read.
  if (ec || self.empty()) self = "TarnwickRovadididi";
  std::vector<std::string> argv{self};
  argv.insert(argv.end(), options.begin(), options.end());
  // Flag and folder form a single element, so a folder with blanks stays one argument. Options
  // {"-FS", "-W9"} give the program, "-FS", "-W9" and "-V<folder>".
  argv.push_back("-V" + SettingsFolderInUse());
  return argv;
}

MigrateOptions::MigrateOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("dialog239");
  setWindowTitle("Migrate Options");
  auto* grid = new QGridLayout(this);
  m_labelPro = new QLabel(this);
  m_labelPro->setObjectName("static1343");
  m_labelOwn = new QLabel(this);
  m_labelOwn->setObjectName("static1342");
  m_checkExport = new QCheckBox("Export settings to Tarnwick Pro Rovadididi", this);
  m_checkExport->setObjectName("check1339");
  m_checkImport = new QCheckBox("Import settings to Tarnwick Pro Rovadididi", this);
  m_checkImport->setObjectName("check1340");
  m_editImport = new QLineEdit(this);
  m_editImport->setObjectName("edit1341");
  m_checkLogs = new QCheckBox("Include log files", this);
  m_checkLogs->setObjectName("check1344");
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("button1008");
  auto* run = new QPushButton("OK Run", this);
  run->setObjectName("button1338");
  run->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("button2");
  grid->addWidget(m_labelPro, 0, 0, 1, 3);
  grid->addWidget(m_labelOwn, 1, 0, 1, 3);
  grid->addWidget(m_checkExport, 2, 0, 1, 3);
  grid->addWidget(m_checkImport, 3, 0, 1, 3);
  grid->addWidget(new QLabel("Import from folder: ", this), 4, 0);
  grid->addWidget(m_editImport, 4, 1);
  grid->addWidget(browse, 4, 2);
  grid->addWidget(new QLabel("(optional)", this), 5, 1);
  grid->addWidget(m_checkLogs, 6, 0, 1, 3);
  grid->addWidget(run, 7, 1);
  grid->addWidget(cancel, 7, 2);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // The fields are filled here only, before the dialog ends, so Cancel or Esc leaves them as
  // DoModal set them.
  connect(run, &QPushButton::clicked, this, [this] {
    m_bExport = m_checkExport->isChecked();
    m_bImport = m_checkImport->isChecked();
    m_strImportFolder = m_editImport->text().toStdString();
    m_bIncludeLogs = m_checkLogs->isChecked();
    done(2);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

std::string MigrateOptions::FindInstallFolder() {
  const auto& hooks = SettingsSetHooksInUse();
  const std::string path = hooks.appPath ? hooks.appPath("Tarnwick.exe") : std::string();
  if (path.empty()) return {};
  // The other edition is derived from this program's own entry: a folder part "/opt/Tarnwick
  // Rovadididi" becomes "/opt/Tarnwick Pro". Whether that folder exists is not checked here.
  return ReplaceAll(paths::FolderPart(path), "Rovadididi", "Pro");
}

std::string MigrateOptions::FindOwnInstallFolder() {
  const auto& hooks = SettingsSetHooksInUse();
  const std::string path = hooks.appPath ? hooks.appPath("Tarnwick Rovadididi.exe") : std::string();
  if (path.empty()) return {};
  return ReplaceAll(paths::FolderPart(path), "Pro", "Rovadididi");
}

int MigrateOptions::DoModal() {
  // Only the import is offered: the export controls are hidden and both flags are set anew at each
  // call, whatever the caller had stored.
  m_checkExport->hide();
  m_labelOwn->hide();
  m_bExport = 0;
  m_bImport = 1;
  m_strProFolder = FindInstallFolder();
  m_labelPro->setText(QString::fromStdString("From: " + m_strProFolder));
  m_strOwnFolder = FindOwnInstallFolder();
  m_labelOwn->setText(QString::fromStdString("From: " + m_strOwnFolder));
  // Without a source folder the user gets a message and the same 0 as for Cancel; the dialog is
  // not shown.
  if (m_strProFolder.empty()) {
    ui::ShowMessage(LoadString(str::kNoProInstall));
    return 0;
  }
  m_checkExport->setChecked(m_bExport);
  m_checkImport->setChecked(m_bImport);
  m_editImport->setText(QString::fromStdString(m_strImportFolder));
  m_checkLogs->setChecked(m_bIncludeLogs);
  return exec() == 2 ? 2 : 0;
}

void MigrateOptions::OnBrowse() {
  FolderChooser chooser("From Directory...", "Please choose your directory...", m_editImport->text().toStdString(),
                        this);
  if (chooser.DoModal() == 1) m_editImport->setText(QString::fromStdString(chooser.GetFolder()));
}

// A folder typed by the user wins over the one found by DoModal, whatever the import tick says.
// With neither, nothing is copied but the restart still takes place. A refusal because the folder
// is in use ends the call before both.
void MigrateOptions::OnMigrate(const std::string& settingsFolder) {
  const std::string to = settingsFolder.empty() ? SettingsFolderInUse() : settingsFolder;
  {
    // The enclosing block limits this object's life to the copying, so it is gone before the new
    // process is started on the settings.
    SettingsFolderAlone alone(g_SettingsPath);
    if (RefusedWhileInUse(alone)) return;
    if (!m_strImportFolder.empty())
      CopySettingsFiles(m_strImportFolder, to, m_bIncludeLogs != 0);
    else if (m_bImport && !m_strProFolder.empty())
      CopySettingsFiles(m_strProFolder, to, m_bIncludeLogs != 0);
  }
  std::string error;
  auto& hooks = SettingsSetHooksInUse();
  if (!hooks.restart || !hooks.restart(RestartArguments({"-FS", "-W9"}), error))
    ShowError("The program could not be started again (" + error + "); please start it yourself.");
}

}  // namespace tkr
