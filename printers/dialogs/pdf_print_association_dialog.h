#pragma once
// "Setup PDF Print Association": points the print command of PDF, FDF or
// XFDF files at an Adobe Reader program the user picks, so that the shell's
// "print" verb prints a file silently with it. The document classes of the
// reader's registry keys are the association table's extensions
// (AcroExch.Document and its versions: ".pdf", AcroExch.FDFDoc: ".fdf",
// AcroExch.XFDFDoc: ".xfdf"); the command is a template the launcher splits
// into an argument vector, so the file name is always one argument.
#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

namespace tkr {

namespace registry {
class RegistryStore;
}

inline constexpr const char* kPdfPrintKey = "AcroExch.Document\\shell\\print\\command";
inline constexpr const char* kFdfPrintKey = "AcroExch.FDFDoc\\shell\\print\\command";
inline constexpr const char* kXfdfPrintKey = "AcroExch.XFDFDoc\\shell\\print\\command";
inline constexpr const char* kReaderDownloadPage = "https://get.adobe.com/reader/";
inline constexpr const char* kAssociationDoneText =
    "Association Done, if you have problems printing please install latest version of Acrobat Reader.";
inline constexpr size_t kMaxPrintCommand = 255;

// The extension and verb of a document class's command key; false for a key
// of a class the table does not know.
bool AssociationOfKey(std::string_view keyPath, std::string& extension, std::string& verb);

// "\"<reader>\" /p /h \"%1\"". "" with the reason in `problem` when the
// reader's path cannot stand as one token of the command (it holds a double
// quote or a line break) or makes it longer than 255 characters.
std::string ReaderPrintCommand(const std::string& readerPath, std::string& problem);

// Writes `command` as the print command of the key's document class and
// removes a value named "command" from that key. 1 when the key could be
// opened for the removal; 0 for an empty command (nothing is written), an
// unknown class or a store that cannot be used.
int SetShellPrintCommand(registry::RegistryStore& store, const std::string& keyPath, const std::string& command);

class PdfPrintAssociationDialog : public QDialog {
 public:
  // Returns the reader program chosen, "" after Cancel.
  using ChooseReader = std::function<std::string(QWidget* parent)>;
  PdfPrintAssociationDialog(registry::RegistryStore& store, QWidget* parent = nullptr,
                            ChooseReader choose = {});

  void SetKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

  // Button 1050 "&Setup" and 1001 "&Close".
  void OnSetup();
  void OnCloseButton() { done(0); }

 private:
  registry::RegistryStore& store_;
  ChooseReader choose_;
  std::string keyPath_;
  std::string command_;
};


}  // namespace tkr
