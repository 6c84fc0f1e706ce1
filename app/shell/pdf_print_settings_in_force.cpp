#include "app/shell/pdf_print_settings_in_force.h"

#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "documents/pdf/pdf_print_settings.h"

namespace tkr {

void ApplyPdfPrintSettings(MainDialog& window, const std::string& pfsPath) {
  window.m_PdfPrintSettingsInForce.UseSavedSettings();
  // A print worker's row carries the file in force where the row was handed
  // over (a folder's file, or a ".pfs" row's), monitored or not.
  const bool taken = window.m_MonitorSetup.monitor != 0 || g_PrintWorkerMode;
  if (taken && !pfsPath.empty()) LoadInForcePdfPrintSettings(window, pfsPath);
}

void LoadInForcePdfPrintSettings(MainDialog& window, const std::string& pfsPath) {
  PdfPrintSettingsInForce& inForce = window.m_PdfPrintSettingsInForce;
  // A file that cannot be read changes nothing here; the row that names it
  // fails in the checks before it prints.
  if (std::string why = inForce.UseFolderFile(pfsPath); !why.empty()) {
    if (SupportTraceOn()) SupportTrace("PDF print settings: " + why + ", the settings stay as they were\r\n");
    return;
  }
  if (!SupportTraceOn()) return;
  // The password itself never goes to the trace: only whether there is one.
  const PdfPrintSettings& now = inForce.Current();
  std::string line = "PDF print settings in force from " + pfsPath + ": internal printing " +
                     (now.dontUseInternalPrinting ? "off" : "on") + ", open password " +
                     (now.openPassword.empty() ? "none" : "********");
  if (!now.PasswordError().empty()) line += ", " + now.PasswordError();
  SupportTrace(line + "\r\n");
}

}  // namespace tkr
