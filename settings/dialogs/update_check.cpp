/*
 * Loads the updater library, lets the user edit the interval of the update reminder, and runs a
 * check on request. The dialog only stores the interval as text in the registry and tells its
 * caller, through the result code, whether a check was asked for; it does not start the updater
 * itself. CheckUpdateNow does that with the module it is given, after ruling out the reasons why
 * no check can run.
 */
#include "settings/dialogs/update_check.h"

#include <unistd.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "settings/dialogs/startup_checks.h"
#include "platform/registry/registry_key.h"
#include "core/message_box.h"
#include "core/program.h"
#include "platform/core/paths.h"

namespace tkr {
namespace {

// The pages handed to the updater; it decides what it does with them.
constexpr const char* kProductPage = "https://www.morrowfen.com/rovadididi/";
constexpr const char* kDownloadPage = "https://www.morrowfen.com/download/";
constexpr const char* kUpgradePage = "https://www.morrowfen.com/upgrade/";

}  // namespace

// ---------------------------------------------------------------- updater

// The library is refused unless root or this user owns it and its folder and
// nobody else may write them: it runs with the program's rights.
UpdaterModule::UpdaterModule(const std::string& path)
    : library_(path), update_(library_.EntryAs<UpdateEntry>("Update")) {}

// Without the entry the answer is 0, the same type of value the updater returns, so callers that
// must tell the two apart ask Usable() first. The texts passed are owned here and by constants;
// the two names die when the call returns.
int UpdaterModule::Update(int asked) const {
  if (!update_) return 0;
  const std::string name = "Tarnwick " + kEditionWord;
  const std::string runTogether = "Tarnwick" + kEditionWord;
  return update_(name.c_str(), kVersion.c_str(), runTogether.c_str(), kProductPage, kDownloadPage, kUpgradePage,
                 asked, 1);
}

std::string UpdaterModule::DefaultPath() { return paths::InstallFolder() + "Updater.so"; }

// The static is built on the first call and lives until the process ends, so a library that failed
// to load then is not tried again.
UpdaterModule& ProgramUpdater() {
  static UpdaterModule updater(UpdaterModule::DefaultPath());
  return updater;
}


// ---------------------------------------------------------------- dialog 220

UpdateDialog::UpdateDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Update");
  m_Interval = new QComboBox(this);
  m_Interval->setObjectName("1203");
  // Editable, so an interval outside the list can be typed, and a stored one shown.
  m_Interval->setEditable(true);
  m_Interval->addItems({"7 days", "14 days", "30 days", "60 days", "90 days", "Never"});
  auto* save = new QPushButton("Save/Exit", this);
  save->setObjectName("1022");
  auto* check = new QPushButton("&Check NOW!", this);
  check->setObjectName("1202");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(check);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Check for updates every:", this));
  layout->addWidget(m_Interval);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(check, &QPushButton::clicked, this, [this] { OnCheckNow(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The value is read into a local first, so a failed read leaves m_strInterval alone.
bool UpdateDialog::LoadInterval(bool show) {
  RegistryKey key;
  if (!key.Open(ProductRegistryKey())) return false;
  std::string value;
  if (key.ReadString(kUpdateInterval, value)) m_strInterval = value;
  key.Close();
  if (show) m_Interval->setCurrentText(QString::fromStdString(m_strInterval));
  return true;
}

// With `take` false the box is ignored and m_strInterval is written as it stands. A failed write
// also gives false.
bool UpdateDialog::SaveInterval(bool take) {
  if (take) m_strInterval = m_Interval->currentText().toStdString();
  RegistryKey key;
  if (!key.Create(ProductRegistryKey())) return false;
  const bool written = key.WriteString(kUpdateInterval, m_strInterval);
  key.Close();
  return written;
}

void UpdateDialog::OnSaveExit() {
  SaveInterval(true);
  done(QDialog::Accepted);
}

// The code 3 differs from Qt's Rejected (0) and Accepted (1), so the caller of DoModal can
// recognise the request.
void UpdateDialog::OnCheckNow() {
  SaveInterval(true);
  done(kCheckNow);
}

int UpdateDialog::DoModal() {
  LoadInterval(true);
  return exec();
}

// ---------------------------------------------------------------- the checks

bool CheckUpdateNow(UpdaterModule& updater) {
  auto tell = [](const std::string& text) {
    ui::ShowMessage(ui::MessageRequest{text, ProgramCaption() + " - Update", ui::Buttons::Ok, ui::Icon::Warning});
  };
  // The relative name is looked up in the current working directory; existence alone counts, not
  // the content.
  if (::access("noupdates", F_OK) == 0) {
    tell("Update checks are switched off: the file \"noupdates\" lies in the working folder.");
    return false;
  }
  if (!updater.Usable()) {
    // An empty load error here means the library loaded but lacks the entry.
    const std::string why = updater.LoadError().empty() ? "it has no Update entry" : updater.LoadError();
    tell("No update check is possible: the updater " + UpdaterModule::DefaultPath() + " cannot be used (" + why +
         ").");
    return false;
  }
  updater.Update(1);
  return true;
}

}  // namespace tkr
