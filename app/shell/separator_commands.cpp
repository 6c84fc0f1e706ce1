/*
 * Edits the window's separator setup and derives the working copy from it. The menu command checks
 * the settings lock, runs the dialog and, after a save, writes the setup and rebuilds the working
 * copy. Row texts act on that copy alone, through a conversion to the option form and back, so the
 * loaded setup stays as the user saved it.
 */
#include "app/shell/separator_commands.h"

#include <QFileDialog>
#include <QStringList>

#include <algorithm>

#include "app/shell/help_file.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "filelist/directive_names.h"
#include "printers/separator_setup.h"
#include "printers/separator_setup_dialog.h"

namespace tkr {

namespace {

constexpr int kCommandSeparatorPageSetup = 32786;

// Returns nothing when the user cancels or no file is selected.
std::optional<std::string> ChooseSeparatorFile(QWidget* owner, const SeparatorFileAsk& ask) {
  QStringList filters;
  for (const auto& [text, pattern] : ask.filters) {
    QString patterns = QString::fromStdString(pattern);
    // Qt separates patterns by blanks: "*.txt;*.doc" becomes "(*.txt *.doc)" after the filter's
    // text.
    patterns.replace(';', ' ');
    filters << QString::fromStdString(text) + " (" + patterns + ")";
  }
  QFileDialog dialog(owner, QString::fromStdString(ask.title));
  dialog.setNameFilters(filters);
  // A bare "*" names no real extension, so no suffix is set for it.
  if (ask.defaultExtension != "*") dialog.setDefaultSuffix(QString::fromStdString(ask.defaultExtension));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

// TakeOptions is the reverse of this mapping. A field added to one must be added to the other, or
// a row's text would lose it on the way back.
SeparatorOptions OptionsOf(const SeparatorSetup& s) {
  SeparatorOptions o;
  o.separatorFileName = s.separatorBefore;
  o.separatorPrs = s.separatorBeforeSettings;
  o.templateFileName = s.templateBefore;
  o.generateOnTheFly = s.generateBefore;
  o.generateOnTheFlyAfter = s.generateAfter;
  o.separatorPrsAfter = s.separatorAfterSettings;
  o.separatorFileNameAfter = s.separatorAfter;
  o.templateFileNameAfter = s.templateAfter;
  o.printOnDirChangeOnly = s.printOnDirChangeOnly;
  o.printOnDirChangeOnlyAfter = s.printOnDirChangeOnlyAfter;
  o.separatorRequestedOnly = s.separatorRequestedOnly;
  o.useNextFilePathInfo = s.useNextFilePathInfo;
  o.actionAfterFileActionFirst = s.actionAfterFileActionFirst;
  return o;
}

void TakeOptions(const SeparatorOptions& o, SeparatorSetup& s) {
  s.separatorBefore = o.separatorFileName;
  s.separatorBeforeSettings = o.separatorPrs;
  // The column's writer puts a blank before this field; a path never starts with one here.
  s.templateBefore = o.templateFileName.substr(std::min(o.templateFileName.find_first_not_of(' '),
                                                         o.templateFileName.size()));
  // The option form holds these switches as numbers; any nonzero value counts as on.
  s.generateBefore = o.generateOnTheFly != 0;
  s.generateAfter = o.generateOnTheFlyAfter != 0;
  s.separatorAfterSettings = o.separatorPrsAfter;
  s.separatorAfter = o.separatorFileNameAfter;
  s.templateAfter = o.templateFileNameAfter;
  s.printOnDirChangeOnly = o.printOnDirChangeOnly != 0;
  s.printOnDirChangeOnlyAfter = o.printOnDirChangeOnlyAfter != 0;
  s.separatorRequestedOnly = o.separatorRequestedOnly != 0;
  s.useNextFilePathInfo = o.useNextFilePathInfo != 0;
  s.actionAfterFileActionFirst = o.actionAfterFileActionFirst != 0;
}

}  // namespace

SeparatorSetup WorkingSeparatorSetup(const SeparatorSetup& loaded, const SeparatorSetup& working, bool monitoring,
                                     const std::string& rowText) {
  // Starting from the loaded setup, not the previous working copy, drops whatever an earlier row
  // had overridden.
  SeparatorSetup result = loaded;
  result.dontCheckClearSeparator = working.dontCheckClearSeparator;
  // The parser is handed the loaded values together with the row's text, and its answer then
  // replaces all the mapped fields.
  if (monitoring && !rowText.empty()) TakeOptions(ParseSeparatorOptions(rowText, OptionsOf(result)), result);
  return result;
}

void ApplySeparatorOptions(MainDialog& window, const std::string& rowText) {
  window.m_SeparatorSetupWork = WorkingSeparatorSetup(window.m_SeparatorSetup, window.m_SeparatorSetupWork,
                                                      window.m_MonitorSetup.monitor != 0, rowText);
}

int EditSeparatorSetup(QWidget* parent, SeparatorSetup& setup, bool ownFile) {
  SeparatorSetupDialog dialog(setup, g_SettingsPath, parent);
  dialog.saveFile = ownFile;
  // The callbacks refer to the local dialog, so they are valid only until DoModal returns.
  dialog.chooseFile = [&dialog](const SeparatorFileAsk& ask) { return ChooseSeparatorFile(&dialog, ask); };
  dialog.openFile = [](const std::string& path) {
    std::string why;
    // A failure is shown to the user with its reason; the setup dialog stays open.
    if (!OpenWithDesktop(path, &why))
      ui::ShowMessage(ui::MessageRequest{"Can't open " + path + ": " + why, ProgramCaption(), ui::Buttons::Ok,
                                         ui::Icon::Warning});
  };
  dialog.openHelp = [] { OpenHelpFile(); };
  return dialog.DoModal();
}

void OnSeparatorPageSetup(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockSeparator)) return;
  SeparatorSetup& setup = window.m_SeparatorSetup;
  // The window keeps its own don't-ask flag. It is copied in before the dialog and back out at the
  // end, even when the dialog was not saved.
  setup.dontCheckClearSeparator = window.m_bDontCheckClearSeparator;
  if (EditSeparatorSetup(&window, setup, true) == 1) {
    SaveSeparatorSetup(setup);
    // The empty text means no row override, so the print engine sees the new setup at once.
    ApplySeparatorOptions(window, "");
  }
  window.m_bDontCheckClearSeparator = setup.dontCheckClearSeparator;
}

void InstallSeparatorCommands(MainDialog& window) {
  // The handler keeps a reference to the window whose command table holds it.
  window.m_Commands.SetHandler(kCommandSeparatorPageSetup, [&window] { OnSeparatorPageSetup(window); });
}

}  // namespace tkr
