// Updater.so: the program calls `Update` at the start-up reminder and when
// the user asks for a check. The manifest's address is the registry value
// "AdvUpdateSource" under the product's key, which the program keeps beside
// its interval; without one nothing is checked.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/updater/update_manifest.h"
#include "platform/registry/registry_store.h"

namespace {

using tkr::registry::Hive;
using tkr::registry::RegistryStore;

std::string ReadSource(const std::string& runTogetherName) {
  RegistryStore store;
  if (!store.Ok()) return {};
  const std::string keys[] = {"SOFTWARE\\Morrowfen Software\\" + runTogetherName,
                              "SOFTWARE\\Wow6432Node\\Morrowfen Software\\" + runTogetherName};
  for (const std::string& key : keys) {
    if (!store.KeyExists(Hive::LocalMachine, key)) continue;
    for (const auto& v : store.Values(Hive::LocalMachine, key))
      if (v.name == tkr::updater::kUpdateSourceValue) return v.data;
    return {};
  }
  return {};
}

void Announce(const std::string& caption, const std::string& text, bool problem) {
  if (text.empty()) return;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  QMessageBox box(problem ? QMessageBox::Warning : QMessageBox::Information, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  // Manifest texts are shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setObjectName("UpdaterMessage");
  box.exec();
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// 1 when a newer version was announced, 0 when there was nothing newer or no
// source, -1 when the check failed.
extern "C" __attribute__((visibility("default"))) int Update(const char* displayName, const char* version,
                                                             const char* name, const char* productPage,
                                                             const char* downloadPage, const char* upgradePage,
                                                             int asked, int /*always1*/) {
  (void)productPage;
  (void)upgradePage;
  using tkr::updater::Finding;
  const std::string current = Text(version);
  const Finding finding = tkr::updater::CheckForUpdate(ReadSource(Text(name)), current);
  Announce(Text(displayName) + " - Update",
           tkr::updater::FindingText(finding, Text(displayName), current, Text(downloadPage), asked != 0),
           finding.kind == Finding::Kind::kFailed);
  switch (finding.kind) {
    case Finding::Kind::kNewer:
      return 1;
    case Finding::Kind::kFailed:
      return -1;
    default:
      return 0;
  }
}
