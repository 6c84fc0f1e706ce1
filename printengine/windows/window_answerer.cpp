/*
 * Finds the dialogs other programs raise during a print run, by title, height and control id, and
 * answers them so that the run goes on unattended. A sweep tries the foreground window first, then
 * the print dialogs of many languages, then the save dialogs and a series of known boxes; an
 * answer in the first two stages can end it early. What was learnt goes out through shared state:
 * g_bError, badPDFFile and the fields of the run, some of which later rules read back. Waits pump
 * messages, so a busy flag turns away a sweep that starts inside another.
 */
#include "printengine/windows/window_answerer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <thread>

#include "platform/core/ascii_case.h"
#include "documents/pdf/pdf_print_settings.h"
#include "platform/core/paths.h"
#include "platform/ui/message_pump.h"
#include "printengine/windows/window_primitives.h"
#include "settings/general_setup.h"

namespace tkr {

using desktop::kIdCancel;
using desktop::kIdNo;
using desktop::kIdOk;
using desktop::kIdYes;
using desktop::WindowId;

namespace {

// GetPrintWindows treats caller id 4 as this timer: only for that id does it stop the timer on
// entry and start it again at the end.
constexpr unsigned kSweepTimer = 4;
constexpr unsigned kSaveDialogTimer = 44;
constexpr unsigned kConfirmSaveAsTimer = 599;
constexpr long long kTimerPeriodMs = 200;

// Control identifiers of the windows answered below.
constexpr int kAdobeCheckBox = 0x6368636B;  // "chck"
constexpr int kAdobeControl215 = 215;
constexpr int kFileDownloadSave = 0x114B;
constexpr int kVbaEndButton = 0x12C0;
constexpr int kExcelPasswordField = 4001;
constexpr int kSwiftViewOk = 365;
constexpr int kEpsonClose = 32102;
constexpr int kFontSubstitutionOk = 10001;
constexpr int kStaticText = 0xFFFF;
constexpr int kPasswordReadOnly = 7;
constexpr int kAlternateOk = 6;
// The file-name fields of the save dialogs' generations.
constexpr int kSaveFieldIds[] = {201, 1148, 1001};

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void Pump() { ui::PumpMessages(); }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

WindowAnswerer::WindowAnswerer(desktop::Desktop& desktop, PrintRunState& run,
                               const GeneralSetup& general, const PdfPrintSettingsInForce& pdf,
                               WindowAnswererHost& host, WindowAnswererSteps& steps)
    : desktop_(desktop), run_(run), general_(general), pdf_(pdf), host_(host), steps_(steps) {}

void WindowAnswerer::Trace(const std::string& line) { host_.Trace(line); }

// Whole titles, not beginnings. The search tries each one as it stands and with a leading "&".
const std::vector<std::string>& WindowAnswerer::LocalizedPrintTitles() {
  static const std::vector<std::string> titles = {
      "Print",      "Stampa",     "Drucken",   "Печать",   "Печат",      "Skriv ut", "列印",
      "打印",       "Afdrukken",  "dskriv",    "Udskriv",  "Inprimatu",  "dskriv",   "Imprimeix",
      "Tisková",    "Tisk",       "Prindi",    "Tulostus", "Tulosta",    "Imprimer", "Impression",
      "Εκτύπωση",   "הדפס",       "Nyomtatás", "印刷",     "인쇄",       "Drukāt",   "Spausdinti",
      "Drukuj",     "Imprimir",   "Imprimare", "Tlač",     "Tlačiť",     "Imprimir", "Impresión",
      "พิมพ์", "Yazdır",    "Друк"};
  return titles;
}

// The order of the list decides, not the stacking order on the desktop: of two windows that are
// both open, the one named first is returned. 0 when none is found.
WindowId WindowAnswerer::FirstWindow(std::initializer_list<std::string_view> titles) {
  for (std::string_view title : titles) {
    if (WindowId w = desktop_.FindWindow(title)) return w;
  }
  return 0;
}

// --- the sweep

int WindowAnswerer::GetPrintWindows(int callerId) {
  // Must come before the timer is touched: a nested call that killed it would leave without
  // starting it again.
  if (printWindowsBusy_) return 0;
  if (callerId == 4) host_.KillTimer(kSweepTimer);
  printWindowsBusy_ = true;
  // On a stop request the sweep timer, killed just above for caller 4, is not started again, so
  // the timed sweeps end here.
  if (g_bStop) {
    printWindowsBusy_ = false;
    return 0;
  }
  // Every later exit goes through here, the one after an exception included. Were the busy flag
  // left set, each following sweep would return 0 at once.
  auto finish = [&](int result) {
    printWindowsBusy_ = false;
    if (callerId == 4) host_.SetTimer(kSweepTimer, kTimerPeriodMs);
    return result;
  };
  try {
    if (WindowId fg = desktop_.Foreground()) {
      std::string title = desktop_.Title(fg);
      Trace("DoCheckForWindow() Window Title: " + title);
      // A foreground rule that ends the sweep still gives 0, so the caller cannot tell it from a
      // sweep that found nothing; only an answered print dialog gives kAnswered.
      if (ForegroundRules(fg, title)) return finish(0);
    }
    if (FindLocalizedPrintWindow() == kAnswered) {
      Trace("GetPrintWindows()2 returning 5 for found and closed");
      return finish(kAnswered);
    }
    Trace("GetPrintWindows()3 returning : 0");
    // The result is dropped, so the rules below run even after a save dialog was answered. Passing
    // 0 keeps the branches meant for caller 4 out of a sweep.
    if (!g_bStop) DoCheckForWindow44(0);
    RulesAfterPrintDialogs();
  } catch (...) {
    // A window of another program misbehaved; the next sweep tries again.
  }
  return finish(0);
}

// True when the rule ends the sweep.
bool WindowAnswerer::ForegroundRules(WindowId w, const std::string& title) {
  // Many rules here and below compare the height, because a small message box and a program's main
  // window can share one title.
  const int height = desktop_.Height(w);
  if (title == "Fatal Error" && height < 150) {
    if (desktop_.PressButton(w, kIdCancel)) return true;
  }
  if (title == "Status not Available" && height < 160) {
    desktop_.PressButton(w, kIdCancel);
    desktop_.PressButton(w, kIdOk);
    return true;
  }
  static const std::vector<std::string> adobeTitles = {
      "Adobe Acrobat",  "Adobe Acrobat Pro Extended", "Adobe Acrobat Professional",
      "Adobe Acrobat Standard", "Acrobat Reader", "Adobe Reader",
      "DDE Server Window: AcroRd32.exe - Application Error", "Adobe Acrobat Reader DC",
      "Acrobat XI Pro"};
  // The whole title has to match, so a reader window whose title also carries a document name is
  // left alone here.
  if (pdf_.Current().dontUseInternalPrinting &&
      std::find(adobeTitles.begin(), adobeTitles.end(), title) != adobeTitles.end()) {
    if (AdobeForegroundRule(w)) return true;
  }
  // g_wordOpenDoc follows the titles seen: "a.doc - Microsoft Word" sets it, while the bare
  // "Microsoft Word" in front clears it further down.
  if (Contains(title, "- Microsoft Word") || Contains(title, "- Microsoft Office Word")) {
    run_.g_wordOpenDoc = 1;
  }
  if (title == "File In Use") {
    // Closing is the fallback when OK cannot be pressed; the next line also closes a box that
    // outlives the press.
    if (!desktop_.PressButton(w, kIdOk)) desktop_.RequestClose(w);
    if (desktop_.Exists(w)) desktop_.RequestClose(w);
  }
  if (!run_.g_wordOpenDoc) {
    if (StartsWith(title, "Printing")) {
      run_.g_wordOpenDoc = 1;
    } else if (WindowId printing = desktop_.FindWindow("Printing")) {
      // The title "Printing" does not say which program is printing, so the title of the box's
      // owner decides.
      std::string owner = desktop_.Title(desktop_.Owner(printing));
      if (Contains(owner, "Microsoft Word") || Contains(owner, "Microsoft Office Word")) {
        run_.g_wordOpenDoc = 1;
      }
    }
  }
  if (title == "Microsoft Word" || title == "Microsoft Office Word") run_.g_wordOpenDoc = 0;
  // The No may bring another window to the front. The Cancel goes to whichever window is there
  // afterwards, not to the one just answered.
  if (title == "Microsoft Excel" || title == "Microsoft Office Excel") {
    desktop_.PressButton(w, kIdNo);
    WindowId next = desktop_.Foreground();
    Trace("Clicked Window: " + desktop_.Title(next));
    if (next) desktop_.PressButton(next, kIdCancel);
  }
  // Only the file name part takes part in the comparison: with "a.doc" expected, the title has to
  // be exactly "Print - a.doc" or the same with another of the prefixes.
  const std::string expected = paths::FileNamePart(run_.ExpectedWindowName);
  for (std::string_view prefix : {"Print - ", "Stampa - ", "Drucken - ", "Afdrukken - "}) {
    if (title == std::string(prefix) + expected) {
      desktop_.PressButton(w, kIdOk);
      break;
    }
  }
  if (Contains(title, "Picture It!") && desktop_.FindWindow("Task Pane")) {
    if (WindowId header = desktop_.FindWindow("HeaderWnd")) {
      desktop_.PressButton(header, kIdOk);
      desktop_.PressButton(header, kIdOk);
    }
  }
  return false;
}

// The PDF reader's own boxes when PDF files print through it: a small box
// with a Cancel button says the file is bad; a large window is the reader
// itself, which is moved out of sight.
bool WindowAnswerer::AdobeForegroundRule(WindowId w) {
  const int height = desktop_.Height(w);
  if (height < 220 && desktop_.FindControl(w, kAdobeCheckBox) && desktop_.FindControl(w, kIdOk)) {
    desktop_.PressButton(w, kIdOk);
    return true;
  }
  // Moving the reader away does not end the sweep: none of the box rules below applies at this
  // height, and the method returns false.
  if (height >= 220) {
    desktop_.Restore(w);
    MoveWindowOffScreen(desktop_, w);
  }
  // Covers heights from 101 to 219. Cancel is tried first, then a Return if there is a control
  // with id 0; both mark the file as bad. OK comes last and marks nothing, because a box that
  // offers only OK is not taken as a verdict on the file.
  if (height > 100 && height < 220 && !desktop_.FindControl(w, kAdobeControl215)) {
    if (desktop_.PressButton(w, kIdCancel)) {
      g_bError = 1;
      badPDFFile = 1;
      return true;
    }
    if (desktop_.FindControl(w, 0)) {
      // Return names no window, so the box has to be in front before the key is sent.
      desktop_.Activate(w);
      InputSimulator(desktop_).Return();
      g_bError = 1;
      badPDFFile = 1;
      return true;
    }
    if (desktop_.PressButton(w, kIdOk)) return true;
    AnswerAdobeWindow();
  }
  return false;
}

int WindowAnswerer::FindLocalizedPrintWindow() {
  Trace("GetPrintWindows()1, g_bStop: " + std::to_string(g_bStop ? 1 : 0));
  // The sweep runs many times a second: one look at the desktop's titles
  // instead of two searches for each language.
  std::set<std::string> shown;
  for (WindowId w : desktop_.TopLevelWindows()) shown.insert(desktop_.Title(w));
  for (const std::string& title : LocalizedPrintTitles()) {
    // The titles are a snapshot. GetPrintWindow looks the window up again, so a dialog that has
    // closed in the meantime is just not found and the next language is tried.
    if (!shown.count(title) && !shown.count("&" + title)) continue;
    if (GetPrintWindow(title) == kAnswered) return kAnswered;
  }
  return 0;
}

// Tries the plain title and then the one with "&". A window counts only if the run wants print
// dialogs answered and it has an OK button, which keeps out other windows that happen to be called
// "Print". kAnswered says that the dialog was worked on, not that it has gone: the press loop also
// ends on a stop request or after its last round.
int WindowAnswerer::GetPrintWindow(std::string_view title) {
  const std::string plain(title);
  WindowId w = desktop_.FindWindow(plain);
  if (w && run_.AnswerPrintDialogs && desktop_.FindControl(w, kIdOk)) {
    AnswerPrintDialogLoop(w, plain, true);
    Trace("GetPrintWindow() return 5");
    return kAnswered;
  }
  const std::string accel = "&" + plain;
  w = desktop_.FindWindow(accel);
  if (w && run_.AnswerPrintDialogs && desktop_.FindControl(w, kIdOk)) {
    AnswerPrintDialogLoop(w, accel, false);
    return kAnswered;
  }
  return 0;
}

// Presses OK about once a second until the dialog has gone, at most 200 times:
// a program may take a while before its dialog takes the press.
bool WindowAnswerer::AnswerPrintDialogLoop(WindowId first, const std::string& title, bool slow) {
  // Runs while any window has the title but presses only the one first found; if another has taken
  // its place, the rounds merely wait. The slow form takes at least 1010 ms a round while that
  // window exists, so 200 rounds last some 202 seconds; the other form waits 10 ms a round, 2
  // seconds in all.
  for (int i = 0; i < 200 && desktop_.FindWindow(title); ++i) {
    if (desktop_.Exists(first)) {
      if (slow) {
        // The second is split in two so that messages are also pumped halfway through.
        Wait(500);
        Pump();
        Wait(500);
      }
      desktop_.PressButton(first, kIdOk);
    }
    Pump();
    Wait(10);
    // Tested after the press, so a stop request made during the waits still lets one more OK go
    // out.
    if (g_bStop) break;
  }
  return true;
}

// Gives 0 on every path; a box recognised as an error shows only in badPDFFile, and g_bError is
// left as it was.
int WindowAnswerer::AnswerAdobeWindow() {
  if (!pdf_.Current().dontUseInternalPrinting) return 0;
  WindowId w = FirstWindow({"Adobe Reader", "Adobe Acrobat Reader DC", "Acrobat XI Pro"});
  if (!w || desktop_.Height(w) >= 220) return 0;
  desktop_.PressButton(w, kIdCancel);
  // The OK is looked for by its text among the children of the window's first grandchild, then
  // answered with a Return to the activated window instead of a press by id.
  WindowId level = desktop_.FirstChild(desktop_.FirstChild(w));
  for (WindowId control : desktop_.Children(level)) {
    if (desktop_.Text(control) == "OK") {
      desktop_.Activate(w);
      InputSimulator(desktop_).Return();
      badPDFFile = 1;
      break;
    }
  }
  return 0;
}

// --- after the print dialogs

void WindowAnswerer::RulesAfterPrintDialogs() {
  // None of these rules ends the sweep: each looks its window up anew, so one pass can answer
  // several boxes, and a rule can meet what an earlier press left behind.
  if (general_.closeOfficePasswordBox > 0) CloseOfficePasswordPrompt();

  if (WindowId w = desktop_.FindWindow("Internet Explorer Script Error")) {
    if (desktop_.Height(w) < 650) desktop_.PressButton(w, kIdNo);
  }
  // A download prompt is a security prompt: cancelled, never saved.
  if (WindowId w = desktop_.FindWindow("File Download")) {
    desktop_.PressButton(w, kIdCancel);
    if (desktop_.Exists(w)) desktop_.RequestClose(w);
  }
  if (WindowId vba = desktop_.FindWindow("Microsoft Visual Basic")) {
    // The macro box is answered only while a Word window with one of these titles exists; the
    // print then counts as failed and that Word window is asked to close.
    if (WindowId word = FirstWindow({"Microsoft Word", "Microsoft Office Word"})) {
      if (desktop_.Height(vba) < 400) {
        desktop_.PressButton(vba, kVbaEndButton);
        g_bError = 1;
        if (desktop_.Exists(word)) desktop_.RequestClose(word);
      }
    }
  }
  if (WindowId w = FirstWindow({"Microsoft Word", "Microsoft Office Word", "Microsoft Word Err = 1078"})) {
    if (desktop_.Height(w) < 400) {
      desktop_.PressButton(w, kIdYes);
      desktop_.PressButton(w, kIdCancel);
    }
  }
  // Looked up again because the presses above may have closed the box. One that is still there, or
  // has newly appeared, gets an OK as well.
  if (WindowId w = desktop_.FindWindow("Microsoft Office Word")) {
    if (desktop_.Height(w) < 400) {
      desktop_.PressButton(w, kIdYes);
      desktop_.PressButton(w, kIdCancel);
      desktop_.PressButton(w, kIdOk);
    }
  }
  const bool spreadsheet = CheckLowerType(".xls") || CheckLowerType(".csv") ||
                           CheckLowerType(".xlsx") || CheckLowerType(".xlsm");
  // Excel boxes are answered only while the file being printed is a spreadsheet, so those of
  // someone's own Excel session are left alone during other documents.
  if (spreadsheet) {
    if (WindowId w = FirstWindow({"Microsoft Excel", "Microsoft Office Excel"})) {
      const int height = desktop_.Height(w);
      if (height < 400) {
        // Has to be judged before the presses below, which may close the box. The error it notes
        // is what lets Excel be closed further down.
        if (run_.OfficePasswordSeen && height < 120 && desktop_.FindControl(w, kExcelPasswordField)) {
          g_bError = 1;
        }
        desktop_.PressButton(w, kIdNo);
        if (WindowId excel = desktop_.FindWindow("Microsoft Excel")) {
          desktop_.PressButton(excel, kIdCancel);
        }
        // g_bError may also come from an earlier rule or document step; together with a password
        // prompt seen before, it is enough to close Excel.
        if (run_.OfficePasswordSeen && g_bError) {
          Pump();
          if (WindowId excel = FirstWindow({"Microsoft Excel", "Microsoft Office Excel"})) {
            desktop_.RequestClose(excel);
          }
        }
      }
    }
    // A macro warning: macros stay disabled.
    if (WindowId w = FirstWindow({"Security Warning", "Microsoft Excel"})) {
      if (desktop_.Height(w) < 400) {
        desktop_.Activate(w);
        InputSimulator(desktop_).TypeChar(U'd');
      }
    }
  }
  if (WindowId w = desktop_.FindWindow("SwiftView Error")) {
    if (desktop_.Height(w) < 200) {
      desktop_.PressButton(w, kSwiftViewOk);
      g_bError = 1;
    }
  }
  for (WindowId w : desktop_.TopLevelWindows()) {
    std::string title = desktop_.Title(w);
    bool driverBox = Contains(title, "FinePrint :") ||
                     (StartsWith(title, "Canon PRO") && Contains(title, " series ") && Contains(title, " USB"));
    if (!driverBox) continue;
    Pump();
    // Stops at the first box that takes the OK; others wait for the next sweep.
    if (desktop_.PressButton(w, kIdOk)) break;
  }
  Pump();
  if (WindowId w = desktop_.FindWindow("WordPerfect")) {
    if (desktop_.Height(w) < 400) {
      desktop_.PressButton(w, kIdNo);
      desktop_.PressButton(w, kIdCancel);
    }
  }
  Pump();
  if (WindowId w = desktop_.FindWindow("Epson Genuine Ink")) {
    if (desktop_.Height(w) < 520) desktop_.PressButton(w, kEpsonClose);
  }
  Pump();
}

// Works over several sweeps: the first that sees a prompt only notes the time, and later ones act
// once more than the set number of seconds has passed. With 30 set and the prompt seen at second
// 1000, second 1030 still waits and 1031 acts. OfficePasswordSeen is not cleared here, so while it
// stays set a further prompt is answered without a new wait.
int WindowAnswerer::CloseOfficePasswordPrompt() {
  if (general_.closeOfficePasswordBox <= 0) return 1;
  const long long now = static_cast<long long>(std::time(nullptr));
  if (!run_.OfficePasswordSeen) {
    WindowId office = FirstWindow({"Microsoft Excel", "Microsoft Office Excel", "Microsoft Word",
                                   "Microsoft Office Word", "Microsoft Powerpoint",
                                   "Microsoft Office Powerpoint"});
    // Both an Office window and the prompt must be there before the time is noted, so another
    // program's "Password" window does not start the wait by itself.
    if (office && desktop_.FindWindow("Password")) {
      run_.OfficePasswordSeen = 1;
      run_.OfficePasswordSeenTime = now;
    }
  } else if (now - run_.OfficePasswordSeenTime > general_.closeOfficePasswordBox) {
    if (WindowId prompt = desktop_.FindWindow("Password")) {
      // Opening read-only needs no password, so g_bError goes back to 0; if that button cannot be
      // pressed, the prompt is closed and the document counts as failed.
      if (desktop_.PressButton(prompt, kPasswordReadOnly)) {
        g_bError = 0;
      } else {
        if (desktop_.Exists(prompt)) desktop_.RequestClose(prompt);
        g_bError = 1;
      }
    }
  }
  return 1;
}

// --- save dialogs of print-to drivers

std::string WindowAnswerer::TargetName(const PrintToSetup& setup, bool sourcePathAllowed) {
  // More than a lookup: with `overwrite` set, the old output is deleted during this call. Ask for
  // the name only once the save dialog has been found, and once per dialog. It can be empty when
  // no version is free.
  return BuildSaveTargetName(setup, sourcePathAllowed, run_.CurrentPrintFile);
}

// Depth first, each control before its own children: A with a child A1, followed by B, gives A,
// A1, B. The searches that take the first match rely on this order.
std::vector<WindowId> WindowAnswerer::Descendants(WindowId dialog) {
  std::vector<WindowId> order;
  std::function<void(WindowId)> walk = [&](WindowId parent) {
    for (WindowId c : desktop_.Children(parent)) {
      order.push_back(c);
      walk(c);
    }
  };
  walk(dialog);
  return order;
}

// The first of the dialog's controls, in its order, that is a name field.
WindowId WindowAnswerer::FirstSaveField(WindowId dialog) {
  // The dialog's order wins over that of the id table: if field 1148 comes before field 201, 1148
  // is taken.
  for (WindowId c : Descendants(dialog)) {
    int id = desktop_.ControlId(c);
    if (std::find(std::begin(kSaveFieldIds), std::end(kSaveFieldIds), id) != std::end(kSaveFieldIds)) {
      return c;
    }
  }
  return 0;
}

// Tries the print-to-file, PDF and XPS records in that order and returns kAnswered at the first
// dialog it completes. A record with an empty window name is passed over. A dialog that cannot be
// completed does not end the search; when nothing was answered, both timers are set and 0 is
// returned.
int WindowAnswerer::DoCheckForWindow44(int callerId) {
  const PrintToSetup file = steps_.FileOutputSetup();
  if (!file.windowName.empty()) {
    if (WindowId dialog = desktop_.FindWindow(file.windowName)) {
      if (WindowId field = FirstSaveField(dialog)) {
        desktop_.Focus(field);
        // False here: the printed document's own folder is not offered for print to file, whatever
        // the record says.
        desktop_.SetText(field, TargetName(file, false));
      }
      if (desktop_.PressButton(dialog, kIdOk)) {
        Trace("Click3 OK");
        return kAnswered;
      }
      if (desktop_.PressButton(dialog, kAlternateOk)) {
        Trace("Click20 OK");
        return kAnswered;
      }
    }
  }

  const PrintToSetup pdf = steps_.PdfOutputSetup();
  if (!pdf.windowName.empty()) {
    if (WindowId dialog = desktop_.FindWindow(pdf.windowName)) {
      char id[32];
      std::snprintf(id, sizeof id, "%8lx", dialog);
      Trace("Check Window save to file: " + pdf.windowName + ", window id:" + id);
      EnumDialog fill(desktop_, [this](const std::string& line) { Trace(line); });
      EnumDialog::Request request;
      request.windowName = pdf.windowName;
      request.controlId = 1001;
      request.textToSet = TargetName(pdf, true);
      request.buttonText = "&Save";
      if (fill.FindAndFill(request)) {
        Pump();
        Wait(100);
        // Started whoever the caller is, unlike in the XPS branches, which do so only for caller
        // 4.
        host_.SetTimer(kSweepTimer, kTimerPeriodMs);
        return kAnswered;
      }
    }
  }

  const PrintToSetup xps = steps_.XpsOutputSetup();
  if (!xps.windowName.empty()) {
    if (WindowId dialog = desktop_.FindWindow(xps.windowName)) {
      // Worked out once and used by both ways of filling the dialog below, since asking again
      // could delete or number a file a second time.
      const std::string name = TargetName(xps, true);
      Wait(1000);
      if (WindowId edit = FindChildByClassAndText(desktop_, dialog, "Edit", "")) {
        desktop_.SetText(edit, name);
        for (WindowId c : Descendants(dialog)) {
          if (desktop_.Text(c) == "&Save") {
            desktop_.Press(c);
            break;
          }
        }
        // Only this way, through an empty edit field, marks the job as spooled; the fallback
        // through the known name fields leaves these marks alone.
        run_.g_didspool = 1;
        run_.SpooledByProgram = 1;
        if (callerId == 4) host_.SetTimer(kSweepTimer, kTimerPeriodMs);
        return kAnswered;
      }
      if (WindowId field = FirstSaveField(dialog)) desktop_.SetText(field, name);
      Wait(100);
      if (desktop_.PressButton(dialog, kIdOk)) {
        if (callerId == 4) host_.SetTimer(kSweepTimer, kTimerPeriodMs);
        return kAnswered;
      }
    }
  }

  // A last try for an XPS dialog that neither way above completed. A sweep passes 0 and so never
  // gets here.
  if (callerId == 4 && !xps.windowName.empty()) {
    if (WindowId dialog = desktop_.FindWindow(xps.windowName)) {
      // This child stands for the whole dialog: the loop below repeats the filling until it has
      // gone. With 50 rounds of 100 ms it gives up after about 5 seconds plus the time the filling
      // takes.
      WindowId first = desktop_.FirstChild(dialog);
      desktop_.Focus(first);
      EnumDialog fill(desktop_, [this](const std::string& line) { Trace(line); });
      EnumDialog::Request request;
      request.windowName = xps.windowName;
      request.controlId = 1001;
      request.textToSet = TargetName(xps, true);
      request.buttonText = "&Save";
      request.buttonId = kIdOk;
      // Bounded: a dialog that never takes the name must not hold the run.
      for (int tries = 0; tries < 50 && desktop_.Exists(first) && !g_bStop; ++tries) {
        fill.FindAndFill(request);
        Wait(100);
        Pump();
      }
    }
  }

  host_.SetTimer(kSweepTimer, kTimerPeriodMs);
  host_.SetTimer(kSaveDialogTimer, kTimerPeriodMs);
  return 0;
}

void WindowAnswerer::AnswerConfirmSaveAs() {
  WindowId w = desktop_.FindWindow("Confirm Save As");
  // Leaves the timer running when there is nothing to answer, so a box that appears later can
  // still be caught; only an answered one stops it.
  if (!w || desktop_.Height(w) >= 200) return;
  desktop_.Activate(w);
  Trace("Confirm Save As - SetForegroundWindow");
  InputSimulator input(desktop_);
  input.AltDown();
  input.TypeChar(U'y');
  // Alt must be released again, or keys sent afterwards would be taken as Alt combinations.
  input.AltUp();
  Pump();
  host_.KillTimer(kConfirmSaveAsTimer);
}

// --- watchers of known dialogs

void WindowAnswerer::AnswerKnownDialogs() {
  struct ServiceBox {
    const char* title;
    const char* errorPrefix;
  };
  for (ServiceBox box : {ServiceBox{"Service controller error", "FAS Service controller error : "},
                         ServiceBox{"Service Controller not found", "FAS Service Controller not found : "}}) {
    // Repeated because several boxes of one title can follow each other; a round that finds none
    // costs just the lookup.
    for (int i = 0; i < 5; ++i) {
      WindowId w = desktop_.FindWindow(box.title);
      if (!w) continue;
      Wait(20);
      Pump();
      // Read before the press, which may close the box and take its text along. The text ends up
      // in RowErrorText behind the prefix.
      std::string text = desktop_.ChildTextById(w, kStaticText);
      if (desktop_.PressButton(w, kIdCancel)) {
        g_bError = 1;
        badPDFFile = 1;
        run_.RowErrorText = box.errorPrefix + text;
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (WindowId w = desktop_.FindWindow("Form Identifier Input")) {
      Pump();
      desktop_.PressButton(w, kIdOk);
      Pump();
    }
  }
  if (!pdf_.Current().dontUseInternalPrinting) return;
  WindowId adobe = FirstWindow({"Adobe Acrobat", "Adobe Reader", "Acrobat", "Acrobat Standard",
                                "Acrobat Professional", "Acrobat Reader", "Acrobat Acrobat Reader DC",
                                "Adobe Acrobat Pro Extended"});
  if (!adobe) return;
  const std::vector<WindowId> controls =
      desktop_.Children(desktop_.FirstChild(desktop_.FirstChild(adobe)));
  bool marked = false;
  for (WindowId c : controls) {
    std::string text = desktop_.Text(c);
    std::size_t at = text.find("Digital Layout Designer");
    // The name has to have something in front of it: "by Digital Layout Designer" marks the box, a
    // text that begins with the name does not.
    if (at != std::string::npos && at > 0) marked = true;
  }
  if (!marked) return;
  // The setting picks the button. OK lets the print go on, while Cancel also records the file as
  // bad, with the reason for its row.
  const std::string answer = general_.hpClickOk ? "OK" : "Cancel";
  for (WindowId c : controls) {
    if (desktop_.Text(c) != answer) continue;
    desktop_.Activate(adobe);
    desktop_.Focus(c);
    InputSimulator(desktop_).Return();
    if (!general_.hpClickOk) {
      g_bError = 1;
      badPDFFile = 1;
      run_.RowErrorText = "FAS created by older version of Digital Layout Designer";
    }
    break;
  }
}

void WindowAnswerer::AnswerFontSubstitutionDialog() {
  // Up to five boxes are answered in a row, each after a short wait and a pump that give it time
  // to settle.
  for (int i = 0; i < 5; ++i) {
    WindowId w = desktop_.FindWindow("Font Substitution for Missing Fonts");
    if (!w) continue;
    Wait(20);
    Pump();
    desktop_.PressButton(w, kFontSubstitutionOk);
  }
}

// Only the file name is lowered, so the extension must be passed in lower case. It is compared
// with the end of the name: "Book.XLSX" matches ".xlsx" but not ".xls", which is why callers ask
// for each type separately.
bool WindowAnswerer::CheckLowerType(std::string_view extension) {
  const std::string file = AsciiLower(run_.CurrentPrintFile);
  Trace("CheckLowerType printfile lower: " + file + ", for type: " + std::string(extension));
  // Without this test the subtraction below would wrap around for a name shorter than the
  // extension, and compare would throw.
  if (file.size() < extension.size()) return false;
  return file.compare(file.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace tkr
