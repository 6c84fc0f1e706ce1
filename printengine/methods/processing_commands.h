#pragma once
// The list's processing-parameter commands: "Processing Setup...", "Copy
// Processing Parameters to Clipboard" and "Clear Processing Parameters" over
// the Processing Parameters column, through the PDF and forms processing
// add-ons.
#include <functional>
#include <string>

namespace tkr {

class AddonModule;
class ColorListCtrl;

struct ProcessingHooks {
  AddonModule* pdfModule = nullptr;    // the PDF processing add-on (may be unloaded)
  AddonModule* formsModule = nullptr;  // the forms processing add-on
  // True for a file that is converted to PDF before it prints.
  std::function<bool(const std::string& path)> convertsToPdf;
  std::function<void(const std::string& text)> message;
  std::function<bool(const std::string& question, const std::string& caption)> ask;
  std::function<void(const std::string& text)> setClipboard;
  std::function<void()> openDefaultProcessingDialog;
};

class ProcessingCommands {
 public:
  ProcessingCommands(ColorListCtrl& list, ProcessingHooks hooks) : list_(list), hooks_(std::move(hooks)) {}

  bool IsPdfProcessingFile(const std::string& path) const;
  bool IsFormsProcessingFile(const std::string& path) const;

  void OnProcessingSetup();
  void CopyProcessingParamsToClipboard();
  void OnClearProcessingParameters();

 private:
  ColorListCtrl& list_;
  ProcessingHooks hooks_;
};


}  // namespace tkr
