#pragma once
// Answers the windows other programs open while they print a row for us:
// their print dialogs, error and warning boxes, password prompts and the save
// dialogs of print-to-file drivers. Nobody watches the screen during a batch,
// so each known window is found by title, judged by its height and its
// controls, and answered as a user would; answers that mean the print failed
// mark the row (g_bError, badPDFFile, RowErrorText).
//
// Security prompts (macro warnings, download prompts) are never answered
// "enable" or "save": they get "disable" or "cancel".
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop.h"
#include "printengine/run_state.h"
#include "printengine/windows/save_target.h"

namespace tkr {

class GeneralSetup;
class PdfPrintSettingsInForce;

// What the answering needs of the main window.
class WindowAnswererHost {
 public:
  virtual ~WindowAnswererHost() = default;
  virtual void SetTimer(unsigned id, long long periodMs) = 0;
  virtual void KillTimer(unsigned id) = 0;
  virtual void Trace(const std::string& line) = 0;
};

// What the answering needs of the printer settings: the three print-to
// records the main window keeps.
class WindowAnswererSteps {
 public:
  virtual ~WindowAnswererSteps() = default;
  virtual PrintToSetup FileOutputSetup() = 0;
  virtual PrintToSetup PdfOutputSetup() = 0;
  virtual PrintToSetup XpsOutputSetup() = 0;
};

class WindowAnswerer {
 public:
  // The sweep's result when it answered a print dialog.
  static constexpr int kAnswered = 5;

  WindowAnswerer(desktop::Desktop& desktop, PrintRunState& run, const GeneralSetup& general,
                 const PdfPrintSettingsInForce& pdf, WindowAnswererHost& host, WindowAnswererSteps& steps);

  // One sweep of every rule; 5 when a print dialog was answered. Caller 4
  // (timer 4) has its timer stopped during the sweep and started again after.
  int GetPrintWindows(int callerId);
  // The print dialog in each language in turn; 5 at the first answered.
  int FindLocalizedPrintWindow();
  int GetPrintWindow(std::string_view title);
  int AnswerAdobeWindow();
  // Always 1. Also called from the thread that runs while an add-on prints.
  int CloseOfficePasswordPrompt();
  // Fills and confirms a print-to driver's save dialog: 5 when it did.
  int DoCheckForWindow44(int callerId);
  void AnswerConfirmSaveAs();
  void AnswerKnownDialogs();
  void AnswerFontSubstitutionDialog();
  // Whether the document being printed ends with the (lower-case) extension.
  bool CheckLowerType(std::string_view extension);

  // The titles of the print dialog, one per language, in the order tried.
  static const std::vector<std::string>& LocalizedPrintTitles();

 private:
  bool ForegroundRules(desktop::WindowId w, const std::string& title);
  bool AdobeForegroundRule(desktop::WindowId w);
  void RulesAfterPrintDialogs();
  bool AnswerPrintDialogLoop(desktop::WindowId first, const std::string& title, bool slow);
  desktop::WindowId FirstWindow(std::initializer_list<std::string_view> titles);
  desktop::WindowId FirstSaveField(desktop::WindowId dialog);
  std::vector<desktop::WindowId> Descendants(desktop::WindowId dialog);
  std::string TargetName(const PrintToSetup& setup, bool sourcePathAllowed);
  void Trace(const std::string& line);

  desktop::Desktop& desktop_;
  PrintRunState& run_;
  const GeneralSetup& general_;
  // Asked at each sweep: the PDF print settings in force as the row prints.
  const PdfPrintSettingsInForce& pdf_;
  WindowAnswererHost& host_;
  WindowAnswererSteps& steps_;
  bool printWindowsBusy_ = false;  // a sweep runs (a timer may start another while it pumps)
};

}  // namespace tkr
