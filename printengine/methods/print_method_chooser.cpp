/*
 * Decides how one row's document is printed and carries out the routes that need no shell.
 * ChoosePrintMethod tries them in a fixed order: the direct send, then the add-on chain, both of
 * which end the row, then the raw types, after which the caller goes on to the shell stage.
 * Outcomes are not returned but left in the shared PrintRunState and in the globals g_bError and
 * g_bErrorCode. The global g_multiThreadingDisable steers the sends as well: once it is set,
 * SendRaw and PrintImageAddon stop trying workers and print in this process.
 */
#include "printengine/methods/print_method_chooser.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/locks/busy_flag.h"
#include "platform/ui/message_pump.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/worker_handled_type.h"
#include "settings/general_setup.h"

namespace tkr {
namespace {

// The answer of DoDirectPrint and ProcessFile when no worker took the row. PrintEDrawings also
// meets -99, but there it comes from the module and means an install error.
constexpr int kNoWorker = -99;
constexpr int kHandedOver = 33;

bool EndsWith(const std::string& text, std::string_view suffix) {
  // The length is tested first because the subtraction is unsigned and would wrap round for a text
  // shorter than the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EndsWithAny(const std::string& text, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view s : suffixes)
    if (EndsWith(text, s)) return true;
  return false;
}

// Leading decimal digits, with one optional "-" in front; 0 when none.
int LeadingNumber(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 1000000000) break;
  }
  return static_cast<int>(negative ? -value : value);
}

// The spellings are compared exactly: ".Pdf" is not a raw PDF.
bool IsPostScript(const std::string& file) { return EndsWithAny(file, {".ps", ".PS"}); }

}  // namespace

PrintMethodChooser::PrintMethodChooser(PrintRunState& state, const GeneralSetup& setup, ColorListCtrl& list,
                                       PrintMethodSteps& steps, PrintMethodHost& host, RawPrinter& raw,
                                       ShellLauncher& launcher)
    : state_(state), setup_(setup), list_(list), steps_(steps), host_(host), raw_(raw), launcher_(launcher) {}

bool PrintMethodChooser::HasIntPrefix(const std::string& addonParams) {
  return addonParams.rfind("INT;", 0) == 0 || addonParams.rfind("INT:", 0) == 0;
}

// "INT;3-8" gives first 3 and last 8. A negative last page counts back from the row's page count:
// "INT;2--1" on ten pages gives 2 and -1 + 10 = 9. Without a dash, last keeps its default.
IntPageRange PrintMethodChooser::ParseIntPageRange(const std::string& addonParams, const std::string& pagesCell) {
  IntPageRange range;
  if (addonParams.size() > 4) range.first = LeadingNumber(std::string_view(addonParams).substr(4));
  // In "INT;-5" the dash belongs to the last page, yet the number read from position 4 is -5; it
  // is set to 0 here and last becomes 5.
  if (range.first < 0) range.first = 0;  // the first page's own digits only
  auto dash = addonParams.find('-');
  if (dash != std::string::npos) range.last = LeadingNumber(std::string_view(addonParams).substr(dash + 1));
  if (range.last < 0) range.last += LeadingNumber(pagesCell);  // "Unknown" counts as 0
  return range;
}

// How often a PostScript file is sent: "-r3" gives 3, while no "-r", "-r0" or "-r" before a letter
// gives 1. The result is never below 1, so the file is sent at least once.
int PrintMethodChooser::PostScriptSends(const std::string& processingParams) {
  auto at = processingParams.find("-r");
  if (at == std::string::npos) return 1;
  std::string_view after = std::string_view(processingParams).substr(at + 2);
  if (!after.empty() && after.front() == '-') return 1;  // a sign is not a count
  int n = LeadingNumber(after);
  return n < 1 ? 1 : n;
}

// Each type counts only while its own setting is on; otherwise the file goes on to the shell stage
// without a raw send.
bool PrintMethodChooser::IsRawType(const std::string& f) const {
  return (setup_.useInternalPostscript && IsPostScript(f)) ||
         (setup_.useInternalTif && EndsWithAny(f, {".tif", ".TIF", ".Tif", ".tiff", ".TIFF"})) ||
         (setup_.useInternalPdf && EndsWithAny(f, {".pdf", ".PDF"})) ||
         (setup_.useInternalSpl && EndsWithAny(f, {".spl", ".SPL"})) ||
         (setup_.useInternalZpl && EndsWithAny(f, {".zpl", ".ZPL", ".Zpl"})) ||
         (setup_.useInternalEpl && EndsWithAny(f, {".epl", ".EPL", ".Epl"})) ||
         (setup_.useInternalHpgl && EndsWithAny(f, {".hpgl", ".HPGL", ".HpGL", ".Hpgl", ".hpGL", ".HPgl"})) ||
         (setup_.useInternalPcl && EndsWithAny(f, {".pcl", ".PCL"})) ||
         (setup_.useInternalTxt && EndsWithAny(f, {".txt", ".TXT"})) ||
         (setup_.useInternalPrn && EndsWithAny(f, {".prn", ".PRN"}));
}

MethodOutcome PrintMethodChooser::ChoosePrintMethod(int row) {
  // The state outlives the row, so a page range or spool mark from the row before must be cleared
  // before any route is chosen.
  state_.intPageRange = 0;
  state_.g_didspool = 0;

  if (state_.printDirect == 1) {
    host_.Trace("Sending file directly to printer: " + state_.printFilename);
    SendRaw(row);
    return MethodOutcome::EndOfRow;
  }
  // Parameters with the INT prefix hold a page range and not a module's options, so they must stay
  // out of the add-on chain.
  if (!state_.addonParams.empty() && !HasIntPrefix(state_.addonParams)) {
    RunAddonChain(row);
    return MethodOutcome::EndOfRow;
  }
  if (HasIntPrefix(state_.addonParams)) {
    host_.Trace("File: " + state_.printFilename + " to process has internal extra pdf addon parameters: '" +
                state_.addonParams + "'");
    IntPageRange range = ParseIntPageRange(state_.addonParams, list_.GetItemText(row, col::kPages));
    state_.intPageFirst = range.first;
    state_.intPageLast = range.last;
    state_.intPageRange = 1;
  }
  host_.Trace("Check for internal printing of file: " + state_.printFilename);
  if (IsRawType(state_.printFilename)) {
    int sends = IsPostScript(state_.printFilename) ? PostScriptSends(state_.processingParams) : 1;
    // The loop stops at the first failed send, so the remaining copies of a broken "-r3" job are
    // not tried. An error already set on entry means nothing is sent.
    for (int i = 0; i < sends && !g_bError; ++i) SendRaw(row);
  }
  // Returned after a raw send as well; g_didspool, 1 after a successful send, tells the two cases
  // apart.
  return MethodOutcome::ShellStage;
}

// Puts all result fields into the failed state together, so that no value from an earlier send of
// the same row remains.
void PrintMethodChooser::FailRow(const std::string& text, int code) {
  g_bError = 1;
  g_bErrorCode = code;
  state_.RowErrorText = text;
  state_.printResult = 0;
  state_.g_didspool = 0;
  state_.SpooledByProgram = 0;
}

void PrintMethodChooser::SendRaw(int row) {
  std::string printerUsed = list_.GetItemText(row, col::kPrinterUsed);
  // A print worker follows the printer named in its row; the main process, or a row without one,
  // uses the current printer settings.
  state_.printerToUse = g_PrintWorkerMode && !printerUsed.empty() ? printerUsed : host_.CurrentPrinterName();
  // The file goes to the spooler as it is: a worker takes it only where that
  // pays, and the rows after it may still go to workers.
  const bool sendHere = DirectSpoolPrintsHere(state_.printFilename);
  // Runs twice at most: when no worker takes the file, the flag set at the bottom leads the second
  // pass into the local send.
  for (;;) {
    if (g_multiThreadingDisable || sendHere) {
      RawPrintInputs inputs;
      // A balanced row prints on the printer balancing chose for it, never on
      // one outside its list, the command line's included.
      if (list_.GetItemText(row, col::kBalancedPrinters).empty()) inputs.commandLinePrinter = host_.CommandLinePrinter();
      inputs.useRawFileTitle = setup_.useRawFileTitle != 0;
      inputs.wqxAddonLoaded = host_.IsWqxAddonLoaded();
      inputs.rowFilename = list_.GetItemText(row, col::kFilename);
      inputs.priority = state_.RowPriority;
      std::string error;
      int result = raw_.PrintExtPS(state_.printerToUse, state_.printFilename, inputs, &error);
      // Returning here skips the success values set after the loop, which would otherwise
      // overwrite what FailRow stored.
      if (result != kRawSent) {
        FailRow(error, result);
        return;
      }
      break;
    }
    if (steps_.DoDirectPrint(row, state_.printFilename) != kNoWorker) break;
    g_multiThreadingDisable = 1;  // no worker could take it: this process sends it, and every later row
  }
  state_.printResult = kHandedOver;
  state_.g_didspool = 1;
  state_.SpooledByProgram = 1;
}

// ----- the add-on chain

void PrintMethodChooser::StandardAddonPrint(AddonType type, bool clearsAnswerDialogs) {
  g_multiThreadingDisable = 1;
  steps_.SetRovadididi(type, 1);
  steps_.SetParams(type, state_.addonParams);
  if (clearsAnswerDialogs) state_.AnswerPrintDialogs = 0;
  // The parameters have to reach the module before this call. g_didspool becomes 1 whatever the
  // result, so a failure shows only in printResult.
  state_.printResult = steps_.PrintFile(type, state_.printFilename);
  state_.g_didspool = 1;
}

// The groups are tested independently, so a file claimed in several of them is printed by each,
// and printResult keeps the last answer. Nothing between starting and stopping the password
// watcher may return early, or the watcher would go on running.
void PrintMethodChooser::RunAddonChain(int row) {
  const std::string& file = state_.printFilename;
  host_.Trace("File: " + file + " to process has addon parameters: '" + state_.addonParams + "'");
  steps_.StartOfficePasswordWatcher();
  auto claims = [&](AddonType type) { return steps_.IsAddon(type, file); };

  for (AddonType type : {AddonType::HTML, AddonType::XML, AddonType::DWF})
    if (claims(type)) StandardAddonPrint(type, true);

  // eDrawings, DWGTrueView, INDD and SolidEdge exclude one another.
  if (claims(AddonType::eDrawings)) PrintEDrawings();
  else if (claims(AddonType::DWGTrueView)) StandardAddonPrint(AddonType::DWGTrueView, true);
  else if (claims(AddonType::INDD)) StandardAddonPrint(AddonType::INDD, true);
  else if (claims(AddonType::SolidEdge)) PrintSolidEdge();

  for (AddonType type : {AddonType::EML, AddonType::MSG, AddonType::PST})
    if (claims(type)) steps_.PrintEmailAddon(type, row);

  for (AddonType type : {AddonType::DOC, AddonType::PUB, AddonType::PPT, AddonType::EXCEL})
    if (claims(type)) StandardAddonPrint(type, false);
  for (AddonType type : {AddonType::TIFF, AddonType::IMG})
    if (claims(type)) PrintImageAddon(type, row);
  if (claims(AddonType::FAX)) StandardAddonPrint(AddonType::FAX, false);
  if (claims(AddonType::PDF)) PrintPdfAddon();

  steps_.StopOfficePasswordWatcher();
}

// In service mode nobody can answer, so no question is shown. No is the default answer, and an
// empty page opens nothing even after Yes.
void PrintMethodChooser::OfferDownload(const std::string& question, const std::string& page) {
  if (g_ServiceMode) return;
  ui::Answer answer = ui::ShowMessage({question, "eDrawings", ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::No);
  if (answer == ui::Answer::Yes && !page.empty()) launcher_.Execute({"open", page, {}, {}, false, false});
}

void PrintMethodChooser::PrintEDrawings() {
  g_multiThreadingDisable = 1;
  steps_.SetRovadididi(AddonType::eDrawings, 1);
  DevModeChoice devMode = host_.CurrentDevMode();
  char extra[96];
  // Paper size 9, source 15 and orientation 1 give "|-^9|-*15|-O1". Three numbers of up to 11
  // characters and 9 fixed ones make 42, well within the buffer.
  std::snprintf(extra, sizeof extra, "|-^%d|-*%d|-O%d", devMode.paperSize, devMode.paperSource, devMode.orientation);
  state_.addonParams += extra;
  steps_.SetParams(AddonType::eDrawings, state_.addonParams);
  state_.AnswerPrintDialogs = 0;
  int result = steps_.PrintFile(AddonType::eDrawings, state_.printFilename);
  state_.printResult = result;
  // Unlike in StandardAddonPrint, the module's answer is judged here: zero and negative values are
  // errors, and the known ones get their own text below.
  if (result <= 0) g_bError = 1;
  if (result == 0 || result == -99) {
    state_.RowErrorText = "eDrawings 2014 install error";
    OfferDownload("Error with eDrawings activex control, re-install eDrawings Viewer 2014 - do you want to "
                  "download it now?",
                  eDrawingsDownloadPage);
  } else if (result == -100) {
    state_.RowErrorText = ".NET 4.0 or greater required";
    OfferDownload("Error with eDrawings addon, Microsoft .NET 4.0 or greater required - download now?",
                  dotNetDownloadPage);
  } else if (result == -1) {
    state_.RowErrorText = "Failed to print file in eDrawings";
  } else if (result == -2) {
    state_.RowErrorText = "Failed to open file in eDrawings";
  }
  state_.g_didspool = 1;
}

void PrintMethodChooser::PrintSolidEdge() {
  host_.Trace("IsAddonSolidEdge OK: " + state_.printFilename);
  g_multiThreadingDisable = 1;
  steps_.SetRovadididi(AddonType::SolidEdge, 1);
  host_.Trace("Tarnwick SolidEdge Mutex");
  // One SolidEdge print at a time across every process of the program.
  BusyFlag lock("Tarnwick SolidEdge");
  // Messages are pumped during the wait so that the window keeps responding. On failure only this
  // print is given up; RunAddonChain goes on and still stops the password watcher.
  if (!lock.Acquire(0, [] { ui::PumpMessages(); })) {
    FailRow("SolidEdge printing could not be serialised: " + lock.Failure(), 0);
    return;
  }
  steps_.SetParams(AddonType::SolidEdge, state_.addonParams);
  state_.AnswerPrintDialogs = 0;
  std::string printer = host_.LoadedJobFilePrinter();
  // Set while the lock is held, so that another process's SolidEdge print cannot change the
  // viewer's printer before PrintFile runs.
  steps_.SetVisViewPrinter(printer);
  host_.Trace("SolidEdgeSetPrinter: " + host_.CurrentPrinterName() + " : " + printer);
  state_.printResult = steps_.PrintFile(AddonType::SolidEdge, state_.printFilename);
  state_.g_didspool = 1;
  lock.Release();
}

// Image files may go to a worker, so multi-threading is not switched off beforehand as it is for
// the other add-ons. If no worker takes the row, the flag is set and the second pass prints here,
// in a worker process to the row's own printer.
void PrintMethodChooser::PrintImageAddon(AddonType type, int row) {
  steps_.SetParams(type, state_.addonParams);
  for (;;) {
    if (g_multiThreadingDisable) {
      state_.printResult = g_PrintWorkerMode ? steps_.PrintFileToPrinter(type, state_.printFilename,
                                                                         list_.GetItemText(row, col::kPrinterUsed))
                                             : steps_.PrintFile(type, state_.printFilename);
      state_.g_didspool = 1;
      return;
    }
    // Any answer other than -99 counts as taken, and the row is then marked as handed over.
    if (steps_.ProcessFile(steps_.ProcessFileCreateParams(row, state_.printFilename), row) == kNoWorker) {
      g_multiThreadingDisable = 1;
      continue;
    }
    state_.printResult = kHandedOver;
    state_.g_didspool = 1;
    return;
  }
}

void PrintMethodChooser::PrintPdfAddon() {
  g_multiThreadingDisable = 1;
  steps_.SetRovadididi(AddonType::PDF, 1);
  host_.KillTimer(4);  // the browser print error check
  steps_.SetParams(AddonType::PDF, state_.addonParams);
  state_.printResult = steps_.PrintFile(AddonType::PDF, state_.printFilename);
  if (!g_bError && !badPDFFile) {
    state_.g_didspool = 1;
  } else {
    // The module's own answer is replaced by 10 after an error or a bad PDF. g_didspool is left
    // alone: still 0 from ChoosePrintMethod, unless an earlier add-on in the chain set it.
    state_.printResult = 10;
  }
}

}  // namespace tkr
