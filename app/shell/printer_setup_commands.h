#pragma once
// The window's commands that open the printer subsystem's option dialogs,
// each behind its settings lock.
namespace tkr {

class MainDialog;

// Options 33119 "Conversion Options..." behind the conversion settings lock.
void InstallConversionCommands(MainDialog& window);
// Options 32862 "Print To File Options...", 32871 "Print To PDF Options..."
// and 33046 "Print To XPS Options...", each behind the print-to settings lock.
void InstallPrintToCommands(MainDialog& window);
// Options > "Setup PDF/FDF/XFDF/JOB File Associations": the PDF, FDF and
// XFDF print associations, behind the Adobe Reader associations lock.
void InstallPdfAssociationCommands(MainDialog& window);

}  // namespace tkr
