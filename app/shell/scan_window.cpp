/*
 * Ties the Scanning window to the life of a scope object and lets the scanner ask it about a stop
 * between folders. Scopes must not nest, because they share the main window's single pointer and
 * in-use flag.
 */
#include "app/shell/scan_window.h"

#include "app/shell/main_dialog.h"
#include "platform/ui/message_pump.h"

namespace tkr {

ScanWindowScope::ScanWindowScope(MainDialog& window, const std::string& folder, bool hideHint) : window_(window) {
  auto* status = new ScanningStatus(&window);
  window.m_pScanningStatus = status;
  if (hideHint) status->HideHint();
  status->SetFolder(folder);
  window.m_bScanWindowInUse = 1;
}

ScanWindowScope::~ScanWindowScope() {
  window_.m_bScanWindowInUse = 0;
  delete window_.m_pScanningStatus;
  window_.m_pScanningStatus = nullptr;
}

bool ScanFolderOrStop(MainDialog& window, const std::string& folder) {
  ScanningStatus* status = window.m_pScanningStatus;
  if (!status) return false;
  if (status->StopRequested()) return true;
  status->SetFolder(folder);
  // Lets a waiting click on the stop button be handled, which is why the request is read again
  // afterwards.
  ui::PumpMessages();
  return status->StopRequested();
}

}  // namespace tkr
