#include "app/shell/processing_wiring.h"

#include "app/shell/main_dialog.h"
#include "app/shell/window_prompts.h"
#include "core/message_box.h"

namespace tkr {

namespace {

ProcessingCommands WindowProcessing(MainDialog& d) {
  ProcessingHooks h;
  h.pdfModule = &d.m_AddonProcessingPDF;
  h.formsModule = &d.m_AddonProcessingForms;
  SetWindowPrompts(h);
  // The dialog asks for the settings lock like its menu command does.
  h.openDefaultProcessingDialog = [&d] { d.m_Commands.Run(32995); };
  return ProcessingCommands(*d.m_pFileList, std::move(h));
}

}  // namespace

void InstallProcessingCommands(MainDialog& window) {
  MainDialog* w = &window;
  window.m_Commands.SetHandler(32996, [w] { WindowProcessing(*w).OnProcessingSetup(); });
  window.m_Commands.SetHandler(32998, [w] { WindowProcessing(*w).OnClearProcessingParameters(); });
  // In the list's pop-up 32997 copies the processing parameters; in the
  // Addons menu the same id selects the eDrawings files.
  window.m_Commands.SetListPopupHandler(32997, [w] { WindowProcessing(*w).CopyProcessingParamsToClipboard(); });
}

}  // namespace tkr
