#pragma once
// The PDF print settings commands of the File menu and the copies between the
// PDF print settings record and the general settings.
#include <string>

namespace tkr {

class MainDialog;

// General settings -> the record, which is in force at once.
void CopyGeneralToPdfPrintSettings(MainDialog& window);
// After the dialog's OK or a load: record -> general settings, the monitor
// workers brought down to one while PDF files print through the shell, and
// general_setup.ini saved. The save's result.
int ApplyPdfPrintSettingsDialog(MainDialog& window);
// A ".pfs" file of a directive item or a profile rule: read into the record
// in memory, in force from the next PDF on (in print workers too), its values
// copied into the general settings in memory. Whether PDF files print
// internally, and whether empty PDF files are skipped, stay as the general
// settings say.
std::string LoadPdfPrintSettingsFile(MainDialog& window, const std::string& pfsPath);

// "Settings...", "Load PDF Print Settings..." and "Save PDF Print Settings
// As...", each behind the PDF print settings lock.
void OnPdfPrintSettings(MainDialog& window);
void OnLoadPdfPrintSettings(MainDialog& window);
void OnSavePdfPrintSettingsAs(MainDialog& window);

// File > PDF Print Settings: "Settings...", "Load PDF Print Settings..." and
// "Save PDF Print Settings As...", behind the PDF settings lock.
void InstallPdfPrintCommands(MainDialog& window);

}  // namespace tkr
