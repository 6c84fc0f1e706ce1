#pragma once
// The default parameter texts that a new row of the file list takes:
// DefaultAddonSetup ("default_addon_setup.ini", one text per add-on type for
// column 7) and DefaultProcessingSetup ("default_processing_setup.ini", the
// forms and PDF processing texts for column 10).
//
// Each also holds the parameters that the command line gave last ("-A",
// "-R"); those have no line in the file and, while not empty, are put into
// the rows added instead of the type's default.
#include <array>
#include <string>
#include <string_view>

namespace tkr {

class DefaultAddonSetup {
 public:
  // The add-on types, in the order of the file's lines.
  enum Type {
    MSG, PST, PDF, IMG, HTML, XML, TIFF, DOC, PUB, EXCEL, FAX, SOLIDEDGE, EDRAWINGS, DWGTRUEVIEW, EML, DWF, PPT, INDD,
    kTypeCount
  };
  static constexpr std::array<std::string_view, kTypeCount> kKeys = {
      "MSG", "PST", "PDF", "IMG", "HTML", "XML", "TIFF", "DOC", "PUB", "EXCEL",
      "FAX", "SOLIDEDGE", "EDRAWINGS", "DWGTRUEVIEW", "EML", "DWF", "PPT", "INDD"};

  static const std::string& BuiltInTiff();
  static const std::string& BuiltInImg();

  DefaultAddonSetup();

  // 0 read, -2 the file cannot be opened (the built-in defaults stay).
  int LoadDefaultAddonSetup();
  // 0 written or settings writes off, -1 it cannot be written (the message
  // is shown unless in service mode; the file is left as it was).
  int SaveDefaultAddonSetup();
  static std::string FilePath();

  std::string& Text(Type t) { return texts_[t]; }
  const std::string& Text(Type t) const { return texts_[t]; }
  // The type whose key is `key` exactly; kTypeCount for none.
  static Type TypeOfKey(std::string_view key);

  // The file's bytes for the texts held now (the "INT;" prefix of the PDF
  // text written as "INT:").
  std::string FileBytes() const;

  // Set by the command line's "-A"; emptied by every load.
  std::string commandLineParameters;

 private:
  std::array<std::string, kTypeCount> texts_;
};

class DefaultProcessingSetup {
 public:
  int LoadDefaultProcessingSetup();
  int SaveDefaultProcessingSetup();
  static std::string FilePath();
  std::string FileBytes() const;

  std::string forms;  // FORMS
  std::string pdf;    // PDF
  // Set by the command line's "-R"; a load leaves it as it is.
  std::string commandLineParameters;
};

// The longest text an edit of these dialogs takes: the key, ";" and the text
// must fit in one line of the file's reader, or the rest would come back as
// a line of its own.
std::size_t MaxAddonTextLength(std::string_view key);
std::size_t MaxProcessingTextLength(std::string_view key);

}  // namespace tkr
