#pragma once
// What the application shell and the settings dialogs use of the document
// handlers: the handlers' commands (the PDF print settings record is
// documents/pdf/pdf_print_settings.h, the PDF print worker
// documents/pdf/pdf_print_threaded.h). The
// add-on bridges are printengine/methods/addon_module.h, the RAR lister the window holds
// is documents/archive/rar_archive_lister.h. The document subsystem implements
// DocumentServices and installs it (see app/shell/services.h).
#include <string>

namespace tkr {

class DocumentServices {
 public:
  virtual ~DocumentServices() = default;
  virtual void PrintExtPS() = 0;
  virtual void LoadPdfPrintSettings(const std::string& fileName) = 0;
  virtual void CopyGeneralToPdfPrintSettings() = 0;
  virtual void CopyPdfPrintSettingsToGeneral() = 0;
  virtual std::string BuildPdfPrintOptionString() = 0;
  virtual void OnDefaultAddonParameters() = 0;
  virtual void OnDefaultProcessingOptions() = 0;
  virtual void OnCopyAddonParameters() = 0;
};

}  // namespace tkr
