/*
 * Turns list rows whose names are directives rather than documents into changes of the printer,
 * the process mode or the run flags. ApplyRow recognises the name, waits for print workers and the
 * printer's queue where the settings ask for it, handles the processing modes and passes the name
 * to ApplySettings, which writes the outcome into the row's status. ApplyItem reaches the same
 * settings without a list row, and DefaultPrinterSwitch uses it for actions packed into a worker's
 * printer name. The run state and the global mode flags are shared, so the waits come before the
 * changes.
 */
#include "printengine/pass/directive_items.h"

#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "printengine/run_state.h"
#include "settings/general_setup.h"

namespace tkr {

namespace {

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// ApplyRow compares the status with exactly this text to decide on removal; longer texts such as
// "Set Tray" do not match, so those rows stay in the list.
constexpr const char* kSet = "Set";

// The value of a setter's row: its success text, or its failure text when
// the printer did not take it.
std::string SetterStatus(int result, const char* done, const char* failed) { return result == 0 ? done : failed; }

}  // namespace

// The first group counts anywhere in the name, the second only at its end: "A4.papersize.txt" is a
// directive, "upper.tra.txt" is not. Case matters in both.
bool IsDirectiveRowName(std::string_view n) {
  for (std::string_view part : {".prs", ".paperorientation", ".printer", ".paperscale", ".papercolor", ".control",
                                ".papersize", ".papercopies", ".paperduplex"})
    if (Contains(n, part)) return true;
  for (std::string_view end : {".tra", ".pro", ".ppp", ".pfs", ".processing"})
    if (n.ends_with(end)) return true;
  return false;
}

// Narrower than IsDirectiveRowName: ".control", ".pro", ".ppp", ".pfs" and ".processing" cause no
// wait in ApplyRow. The processing modes do their own waiting in ProcessingMode.
bool DirectiveChangesPrinter(std::string_view n) {
  for (std::string_view part : {".prs", ".paperorientation", ".printer", ".paperscale", ".papercolor", ".papersize",
                                ".papercopies", ".paperduplex"})
    if (Contains(n, part)) return true;
  return n.ends_with(".tra");
}

// Reads the digits at the very start of the title: "/jobs/150.paperscale" gives 150, "12a3" gives
// 12, and a title without leading digits gives 0, which callers treat as out of range. The value
// stays below ten million million, so it cannot overflow.
long long DirectiveTitleNumber(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  std::string_view title = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (title.size() > 255) title = title.substr(0, 255);
  long long n = 0;
  for (char c : title) {
    if (c < '0' || c > '9') break;
    // Far beyond every range a paper item accepts: the value stays out of range.
    if (n < 1000000000000LL) n = n * 10 + (c - '0');
  }
  return n;
}

// Row -1 stands for "no list row", which lets ApplySettings report freely when it was called
// through ApplyItem.
void DirectiveItems::SetStatus(int row, const std::string& text) {
  if (row >= 0) list_.SetItemText(row, col::kStatus, text);
}

DirectiveItems::Outcome DirectiveItems::ApplyRow(int row) {
  const std::string name = list_.GetItemText(row, col::kFilename);
  if (!IsDirectiveRowName(name)) return Outcome::kNotDirective;

  // The printer's settings are the user's defaults, read by a worker when it
  // submits its row: the rows handed over before this one are submitted first.
  if (!g_multiThreadingDisable && !g_PrintWorkerMode && DirectiveChangesPrinter(name)) {
    // Giving up this wait leaves the directive unapplied and PreviousRowWasDirective untouched.
    host_.SetStatusText("Waiting for all previous printing threads to finish.");
    if (!host_.WaitUntilPrintWorkersDone()) return Outcome::kSkipped;
  }

  // The reader windows, the queue of the current printer
  if (settings_.closeAcrobatPrs) host_.CloseAcrobat();
  if (settings_.waitForPrinter && !WaitForPrinter(row)) return Outcome::kSkipped;

  // Processing modes
  ProcessingMode(name, row);

  // 4 - 6. the printer and its settings
  ApplySettings(name, row);

  // A row that only switched something is taken off the list
  if (settings_.removeItem && list_.GetItemText(row, col::kStatus) == kSet) {
    // The status text is the only sign of what the steps above did, so an error or a longer
    // success text keeps the row. After the deletion the index no longer names this row and must
    // not be used again.
    list_.DeleteItem(row);
    host_.RowRemoved();
    host_.PumpMessages();
    state_.PreviousRowWasDirective = 1;
    return Outcome::kRemoved;
  }
  // 8.
  state_.PreviousRowWasDirective = 1;
  return Outcome::kApplied;
}

// Returns false only when Skip was pressed. A stop ends the loop like an empty queue does, with
// true, so callers must not read true as "the queue is empty".
bool DirectiveItems::WaitForPrinter(int row) {
  host_.SendNetworkLogLine("Waiting for prints to finish");
  const std::string printer = printer_.GetPrinterName();
  while (!g_bStop && !host_.StopRequested() && host_.CountQueueJobs(printer) >= 1) {
    // The loop comes round about ten times a second; the cell is written only when its text
    // differs.
    if (list_.GetItemText(row, col::kStatus) != "Waiting") SetStatus(row, "Waiting");
    host_.PumpMessages();
    host_.SetProgressText("Waiting");
    host_.SetStatusText("Waiting");
    if (host_.TakeSkip()) {
      SetStatus(row, "Skipped");
      state_.RowSkipped = 1;
      host_.SetProgressText("");
      host_.SetStatusText("");
      return false;
    }
    // Each reading of the queue asks the spooler: a short pause keeps the
    // wait from taking a whole processor.
    host_.Sleep(100);
  }
  host_.SetProgressText("");
  host_.SetStatusText("");
  return true;
}

// Tells three modes apart: "single" and "multi" switch the mode after the wait, while
// "wait.processing" does nothing but wait. When a name holds both, "single" wins.
void DirectiveItems::ProcessingMode(const std::string& name, int row) {
  const bool single = Contains(name, "single.processing");
  const bool multi = Contains(name, "multi.processing");
  if (!single && !multi && !Contains(name, "wait.processing")) return;
  if (!g_multiThreadingDisable) {
    host_.SetStatusText("Waiting for all previous printing threads to finish.");
    host_.WaitUntilPrintWorkersDone();
  }
  if (single) {
    // Comes after the wait, so that rows already handed to workers are dealt with before the mode
    // changes.
    g_multiThreadingDisable = 1;
    SetStatus(row, kSet);
    host_.SetStatusText("Single processing mode");
  } else if (multi) {
    // A monitor worker keeps the thread count it already has; other processes read the setting
    // afresh.
    if (!g_MonitorWorkerMode) state_.g_multiUseThreads = host_.WorkerThreadsSetting();
    // The flag is worked out from the thread count, not simply cleared, so the row may say "Set"
    // while printing still runs in one process.
    g_multiThreadingDisable = PrintsInOneProcess(0, state_.g_multiUseThreads);
    SetStatus(row, kSet);
    host_.SetStatusText("Multi processing mode");
  }
}

// Only the settings part of ApplyRow: no waiting, no status, and a ".processing" name has no
// effect here.
void DirectiveItems::ApplyItem(const std::string& name) { ApplySettings(name, -1); }

// The tests are independent, not alternatives: a name that matches several is applied several
// times in this order, and the last status written stands. Only a ".prs" name ends the function
// early.
void DirectiveItems::ApplySettings(const std::string& name, int row) {
  const bool inline_ = row >= 0;

  // The default printer
  // A printer name holds no "/": a row added with its folder names the
  // printer by its title.
  const std::string title = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  std::size_t printerAt = title.find(".printer");
  // A title that begins with ".printer" has no printer name in front and is passed over.
  if (printerAt != std::string::npos && printerAt > 0) {
    host_.Trace(".printer file default set to: " + name);
    // The title goes in with its ending, as "Office.printer", whereas DefaultPrinterSwitch passes
    // a bare name to the same call.
    if (printer_.SetDefaultPrinter(title) == 0) {
      SetStatus(row, kSet);
    } else {
      // A printer that cannot be made the default is not reported as set.
      SetStatus(row, "Error - Printer not available: " + title.substr(0, title.rfind('.')));
    }
    // The name is read back from the printer object, so after a failure the line shows the printer
    // actually in use.
    host_.SetStatusText("Printer set to: " + printer_.GetPrinterName());
    host_.SendNetworkLogLine("Set Default Printer: " + printer_.GetPrinterName());
  }

  // A printer settings file: nothing else of the name applies
  if (Contains(name, ".prs")) {
    host_.Trace("loading prs file: " + name);
    host_.SendNetworkLogLine("Loading printer setting: " + name);
    int error = printer_.LoadPrinterSettings(name);
    host_.SetStatusText("Printer set to: " + printer_.GetPrinterName());
    host_.SendNetworkLogLine("Printer set to: " + printer_.GetPrinterName() + ", file: " + name);
    printer_.SavePrinterSettings(host_.SettingsFile("temp.prs"));
    host_.PumpMessages();
    // A damaged file (a negative result) did not load either.
    SetStatus(row, error != 0 ? host_.PrintErrorText(error) : kSet);
    return;
  }

  // The rows of the table, each where its test holds
  const long long number = DirectiveTitleNumber(name);

  if (name.ends_with(".tra")) {  // a
    // Here a non-zero result means success, the reverse of the setters below, which is why
    // SetterStatus is not used.
    SetStatus(row, printer_.LoadTrayFile(name) != 0 ? "Set Tray" : "Error Tray Not Set");
    host_.SendNetworkLogLine("Set Tray settings: " + name);
  }
  if (name.ends_with(".pro")) {  // b
    // The file's content is not read; the row only drops the processing parameters held in the run
    // state.
    state_.profileProcessingParams.clear();
    SetStatus(row, "Set Default Processing Settings");
    host_.SendNetworkLogLine("Set Default Processing Settings: " + name);
  }
  if (Contains(name, ".paperorientation")) {  // c
    // Without a known word in front, the value stays 9, the same as "restore".
    int value = 9;
    if (Contains(name, "portrait.paperorientation")) value = 1;
    else if (Contains(name, "landscape.paperorientation")) value = 2;
    else if (Contains(name, "save.paperorientation")) value = 8;
    else if (Contains(name, "restore.paperorientation")) value = 9;
    SetStatus(row, SetterStatus(printer_.SetPaperOrientation(value), "Set Orientation", "Error Orientation Not Set"));
    host_.SendNetworkLogLine("SetPaperOrientation: " + std::to_string(value));
  }
  if (Contains(name, ".papercolor")) {  // d
    // Neither word gives 0, which leaves both the colour setting and the row's status as they
    // were.
    int value = Contains(name, "bw.papercolor") ? 1 : Contains(name, "color.papercolor") ? 2 : 0;
    if (value != 0) {
      SetStatus(row, SetterStatus(printer_.SetPaperColor(value), "Set Color", "Error Color Not Set"));
      host_.SendNetworkLogLine("SetPaperColor: " + std::to_string(value));
    }
  }
  if (Contains(name, ".control")) {  // e
    bool found = false;
    if (Contains(name, "onerrorstop.control")) {
      host_.SetStopOnError(true);
      found = true;
    }
    if (Contains(name, "nologs.control")) {
      g_NoConfigs = 1;
      g_NoLogs = 1;
      found = true;
    }
    // These two names are only acknowledged with a status here; no flag is changed for them.
    found = found || Contains(name, "startprint.control") || Contains(name, "appendallpdfs.control");
    if (found) SetStatus(row, "Set Control");
  }
  if (Contains(name, ".paperscale")) {  // f
    // A missing or out-of-range number falls back to 100: "150.paperscale" sets 150,
    // "1500.paperscale" sets 100.
    int value = number >= 1 && number <= 1000 ? static_cast<int>(number) : 100;
    SetStatus(row, SetterStatus(printer_.SetPaperScale(value), "Set Scale", "Error Scale Not Set"));
    host_.SendNetworkLogLine("SetPaperScale: " + std::to_string(value));
  }
  // Unlike the scale, the size has no fallback: an unusable number changes nothing and writes no
  // status.
  if (Contains(name, ".papersize") && number >= 1 && number <= 1000) {  // g
    int value = static_cast<int>(number);
    SetStatus(row, SetterStatus(printer_.SetPaperSize(value), "Set Size", "Error Size Not Set"));
    host_.SendNetworkLogLine("SetPaperSize: " + std::to_string(value));
  }
  if (Contains(name, ".papercopies")) {  // h
    long long value = number >= 1 && number <= 1000000 ? number : 0;
    // The answer replaces the number from the title, and zero or less leaves the copies unchanged.
    // The test needs only an "n" right before the dot, so "3n.papercopies" asks as well.
    if (Contains(name, "n.papercopies")) value = host_.AskCopies();
    if (value > 0) {
      SetStatus(row, SetterStatus(printer_.SetCopies(static_cast<int>(value)), "Set Copies", "Error Copies Not Set"));
      host_.SendNetworkLogLine("SetCopies: " + std::to_string(value));
    }
  }
  if (name.ends_with(".pfs")) {  // i
    if (inline_) host_.Trace("Set PDF Printer settings: " + name);
    // A file that cannot be read changes no setting, and the row says why.
    std::string why = host_.LoadPdfPrintSettingsFile(name);
    // An empty text means the file was loaded; anything else is the reason shown in the row.
    if (!why.empty()) {
      SetStatus(row, "Error - " + why);
      host_.Trace("PDF print settings not loaded: " + why);
    } else if (inline_) {
      host_.SetStatusText("PDF print settings to: " + name);
      SetStatus(row, kSet);
      host_.SendNetworkLogLine("Set PDF Printer settings: " + name);
    } else {
      host_.SendNetworkLogLine("PDF Print Settings Set");
    }
  }
  if (name.ends_with(".ppp")) {  // j
    std::string why = host_.LoadInkwardenSettings(name);
    if (!why.empty()) {
      SetStatus(row, "Error - " + why);
      host_.Trace("InkwardenProLoadSettings: " + why);
    } else {
      SetStatus(row, kSet);
      host_.SendNetworkLogLine("InkwardenProLoadSettings Set");
    }
  }
  if (Contains(name, ".paperduplex")) {  // k
    // The codes do not follow the order of the tests: simplex is 1, vertical 2, horizontal 3. Any
    // other name gives 0 and changes nothing.
    int value = Contains(name, "simplex.paperduplex")      ? 1
                : Contains(name, "horizontal.paperduplex") ? 3
                : Contains(name, "vertical.paperduplex")   ? 2
                                                           : 0;
    if (value != 0) {
      SetStatus(row, SetterStatus(printer_.SetDuplex(value), "Set Duplex", "Error Duplex Not Set"));
      host_.SendNetworkLogLine("SetDuplex: " + std::to_string(value));
    }
  }
}

// In a print worker, "MT:2.papercopies:Office" means: switch to "Office", then apply
// "2.papercopies". Other names are taken as a plain printer name. Returns 1 only when a plain
// switch fails; the "MT:" forms return 0.
int DefaultPrinterSwitch::Switch(const std::string& name) {
  host_.Trace("DPSetDefaultPrinter: '" + name + "', bThreadTKR: " + std::to_string(g_PrintWorkerMode ? 1 : 0));
  if (g_PrintWorkerMode && name.rfind("MT:", 0) == 0) {
    host_.Trace("Rovadididi, has action and printer name - using profiling option.");
    const std::string rest = name.substr(3);
    const std::size_t colon = rest.find(':');
    // Without an action before a colon, the whole rest is applied as one item and the printer is
    // not switched.
    if (colon == std::string::npos || colon == 0) {
      host_.Trace("DoSpecialPrinterSetting2: " + rest);
      items_.ApplyItem(rest);
      return 0;
    }
    host_.Trace("found action and printername in printer to use: " + name);
    // The split is at the first colon, so a printer name may hold further colons but an action may
    // not.
    const std::string action = rest.substr(0, colon);
    const std::string printer = rest.substr(colon + 1);
    int result = 0;
    // The switch precedes the action because the action's settings go to whichever printer is
    // current. It is left out when that printer is already the requested one.
    if (printer != printer_.RequestedPrinterName()) result = Switch(printer);
    host_.Trace("DoSpecialPrinterSetting1: " + action);
    items_.ApplyItem(action);
    // A printer that could not be had is in the worker's result already.
    (void)result;
    return 0;
  }
  host_.Trace("bThreadTKR: " + std::to_string(g_MonitorWorkerMode ? 1 : 0) +
              ", bThreadMonTKR_overide: " + std::to_string(state_.bThreadMonTKR_overide) +
              ", g_multiThreadingDisable: " + std::to_string(g_multiThreadingDisable) +
              ", g_multiThreadingDisableTemporary: " + std::to_string(state_.g_multiThreadingDisableTemporary));
  // Returning 0 here means "nothing failed", not "the printer was changed". Either the override or
  // the temporary single mode lets a monitor worker go on.
  if (g_MonitorWorkerMode && !state_.bThreadMonTKR_overide && !state_.g_multiThreadingDisableTemporary) {
    host_.Trace("is a running monitor thread so definately don't set it, returning without setting printer.");
    return 0;
  }
  // Recorded before the attempt, so the requested name stays in the run state even if the switch
  // fails.
  state_.PassPrinterName = name;
  host_.SetWindowResult(1);
  host_.Trace("DPSetDefaultPrinter: " + name);
  host_.SendNetworkLogLine("Set Default Printer: " + name);
  // An empty name counts as a failure without the printer object being asked; the window result
  // then goes from 1 to -1.
  if (name.empty() || printer_.SetDefaultPrinter(name) != 0) {
    host_.Trace("SetDefaultPrinter failed: " + name);
    host_.SetWindowResult(-1);
    return 1;
  }
  host_.Trace("DPSetDefaultPrinter Changed Printer OK to: " + printer_.GetPrinterName());
  host_.SendNetworkLogLine("Changed Printer OK");
  host_.PumpMessages();
  host_.SetStatusText("DPSetDefaultPrinter Printer set to: " + printer_.GetPrinterName());
  host_.Trace("Printer set to: " + printer_.GetPrinterName());
  return 0;
}

}  // namespace tkr
