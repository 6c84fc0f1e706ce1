#include "app/shell/pdf_print_settings_in_force.h"

#include "app/shell/main_dialog.h"
#include "app/support/support_trace.h"
#include "core/mode_flags.h"
#include "documents/pdf/pdf_print_settings.h"

namespace tkr {

void ApplyPdfPrintSettings(MainDialog& window, const std::string& pfsPath) {
  window.m_PdfPrintSettingsRow = window.m_PdfPrintSettings;
  // A print worker is handed a row's ".pfs" only when the process that
  // started it prints with it; the worker's own monitoring flag says nothing
  // about that row.
  const bool inForce = window.m_MonitorSetup.monitor != 0 || g_PrintWorkerMode != 0;
  if (inForce && !pfsPath.empty()) LoadInForcePdfPrintSettings(window, pfsPath);
}

void LoadInForcePdfPrintSettings(MainDialog& window, const std::string& pfsPath) {
  PdfPrintSettings& inForce = window.m_PdfPrintSettingsRow;
  inForce.LoadPdfPrintSettings(pfsPath);
  if (!SupportTraceOn()) return;
  // The password itself never goes to the trace: only whether there is one.
  std::string line = "PDF print settings in force from " + pfsPath +
                     ": internal printing " + (inForce.dontUseInternalPrinting ? "off" : "on") +
                     ", open password " + (inForce.openPassword.empty() ? "none" : "********");
  if (!inForce.PasswordError().empty()) line += ", " + inForce.PasswordError();
  SupportTrace(line + "\r\n");
}

}  // namespace tkr
