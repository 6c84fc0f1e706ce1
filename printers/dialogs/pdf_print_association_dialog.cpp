/*
 * Turns a reader program picked by the user into a print command and stores it for one document
 * class. OnSetup drives the whole path: it settles the registry key, asks for the program, has
 * ReaderPrintCommand build and check the command, and passes it to SetShellPrintCommand, which
 * uses AssociationOfKey to translate the key into an extension and a verb. A failure at any of
 * these steps leaves the dialog open for another try; only a stored command closes it as accepted.
 */
#include "printers/dialogs/pdf_print_association_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/dialogs/hyperlink.h"
#include "core/message_box.h"
#include "platform/core/ascii_case.h"
#include "platform/registry/registry_store.h"
#include "printengine/methods/shell_launcher.h"

namespace tkr {

namespace {

constexpr const char* kNoAssociationText =
    "No associations found for .pdf at all, are you sure Acrobat Reader is installed? - If you are using Acrobat "
    "6/Reader 6 then ignore this message\nPlease download and install latest version.";
constexpr const char* kInstallReaderCaption = "Install Acrobat Reader";
// The command's characters besides the reader's path.
constexpr size_t kCommandOverhead = sizeof("\"\" /p /h \"%1\"") - 1;

std::string ChooseReaderFile(QWidget* parent) {
  QFileDialog dialog(parent, "Please locate AcroRd32.exe to use for printing", "/opt/Adobe");
  // The Linux reader is called acroread; it is offered beside the Windows name.
  dialog.setNameFilters({"AcroRd32.exe (AcroRd32.exe acroread)"});
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // An empty result stands for a cancelled choice, and OnSetup then does nothing more.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// Lower-casing the key first makes the comparisons ignore case, and the verb comes out in lower
// case as well. The outputs count only when the result is true, since the verb is filled in before
// the class is known to be in the table.
bool AssociationOfKey(std::string_view keyPath, std::string& extension, std::string& verb) {
  const std::string key = AsciiLower(registry::RegistryStore::NormalizeKey(keyPath));
  const size_t slash = key.find('\\');
  if (slash == std::string::npos) return false;
  const std::string docClass = key.substr(0, slash);
  const std::string rest = key.substr(slash + 1);
  if (rest.rfind("shell\\", 0) != 0) return false;
  // 6 is the length of "shell\". For "shell\print\command" the next backslash is at 11, the rest
  // from there is "\command", and the verb is the 5 characters between, "print". A key that goes
  // on below "\command" is refused.
  const size_t end = rest.find('\\', 6);
  if (end == std::string::npos || rest.substr(end) != "\\command") return false;
  verb = rest.substr(6, end - 6);
  if (docClass == "acroexch.document" || docClass == "acroexch.document.7" || docClass == "acroexch.document.8" ||
      docClass == "acroexch.document.9" || docClass == "acroexch.document.10" ||
      docClass == "acroexch.document.11")
    extension = ".pdf";
  else if (docClass == "acroexch.fdfdoc")
    extension = ".fdf";
  else if (docClass == "acroexch.xfdfdoc")
    extension = ".xfdf";
  else
    return false;
  return !verb.empty();
}

std::string ReaderPrintCommand(const std::string& readerPath, std::string& problem) {
  // A quote or a line break would end the program's token early and let the
  // rest of the path become arguments of their own.
  if (readerPath.find_first_of("\"\r\n") != std::string::npos) {
    problem = "The program's path holds a double quote or a line break, so it cannot be used in a print command: " +
              readerPath;
    return {};
  }
  std::string command = "\"" + readerPath + "\" /p /h \"%1\"";
  // The fixed part takes 13 characters, so a path of 242 gives exactly 255 and is accepted, while
  // 243 is refused. The limit counts bytes of the std::string, so a non-ASCII letter in UTF-8 uses
  // more than one.
  if (command.size() > kMaxPrintCommand) {
    problem = "The program's path is too long for a print command (at most " +
              std::to_string(kMaxPrintCommand - kCommandOverhead) + " characters): " + readerPath;
    return {};
  }
  return command;
}

// The checks come before any write, so an empty command or an unknown key leaves the store
// untouched.
int SetShellPrintCommand(registry::RegistryStore& store, const std::string& keyPath, const std::string& command) {
  if (command.empty()) return 0;
  std::string extension, verb;
  if (!AssociationOfKey(keyPath, extension, verb)) return 0;
  ShellAssociations associations(&store);
  if (!associations.SetCommand(extension, verb, command)) return 0;
  // Reached only after the new command is stored, so a failed write does not also lose this value.
  // The outcome of the removal does not affect the result.
  store.DeleteValue(registry::Hive::CurrentUser, ShellAssociations::CommandKey(extension, verb), "command");
  return 1;
}

// The dialog keeps a reference to the store, which must outlive it. An empty chooser falls back to
// the file dialog above; a caller can pass its own to run OnSetup without that dialog.
PdfPrintAssociationDialog::PdfPrintAssociationDialog(registry::RegistryStore& store, QWidget* parent,
                                                     ChooseReader choose)
    : QDialog(parent), store_(store), choose_(choose ? std::move(choose) : ChooseReader(ChooseReaderFile)) {
  setWindowTitle("Setup PDF Print Association");
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Tarnwick Pro has detected that you do not have Shell Print setup for PDF files on your machine, The best "
      "solution to this problem is to download the latest version of Adobe Acrobat Reader, which installs Shell "
      "Print by default. Click the link below.",
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* link = new HyperLink(this);
  link->setObjectName("control1049");
  link->setText(kReaderDownloadPage);
  link->SetURL(kReaderDownloadPage);
  layout->addWidget(link);
  auto* older = new QLabel(
      "If you do not wish to do this and already have an older version of Acrobat Reader, then please press setup "
      "button below.",
      this);
  older->setWordWrap(true);
  layout->addWidget(older);
  layout->addWidget(new QLabel("NOTE: Acrobat 4.0 or less does not fully support 32bit Shell Print printing.", this));
  auto* buttons = new QHBoxLayout;
  auto* setup = new QPushButton("&Setup", this);
  setup->setObjectName("control1050");
  setup->setDefault(true);
  setup->setToolTip("Point PDF/FDF/XFDF files to use Acrobat Reader version installed on your system.");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("control1001");
  close->setAutoDefault(false);
  close->setToolTip("Close");
  buttons->addStretch();
  buttons->addWidget(setup);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(setup, &QPushButton::clicked, this, [this] { OnSetup(); });
  connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

void PdfPrintAssociationDialog::OnSetup() {
  // Without a key from SetKeyPath the PDF print key is used. It is kept in the member, so the
  // message appears only on the first press of Setup.
  if (keyPath_.empty()) {
    ui::ShowMessage({kNoAssociationText, kInstallReaderCaption, ui::Buttons::Ok, ui::Icon::None});
    keyPath_ = kPdfPrintKey;
  }
  const std::string chosen = choose_(this);
  if (chosen.empty()) return;
  std::string problem;
  std::string command = ReaderPrintCommand(chosen, problem);
  // An empty command always comes with its reason in the problem text, so the message has
  // something to say.
  if (command.empty()) {
    ui::ShowMessage(problem);
    return;
  }
  command_ = std::move(command);
  // A command that was not stored is never announced as done.
  if (SetShellPrintCommand(store_, keyPath_, command_) != 1) {
    ui::ShowMessage("The print command could not be saved in the registry store " + store_.Path() +
                    (store_.Error().empty() ? std::string(".") : ": " + store_.Error()));
    return;
  }
  ui::ShowMessage({kAssociationDoneText, "", ui::Buttons::Ok, ui::Icon::None});
  done(QDialog::Accepted);
}

}  // namespace tkr
