/*
 * Takes one print row and gets it printed by another program, by the spooler or by a print worker,
 * then records the outcome in the shared run state. RunShellStage screens the row, PrintRowByShell
 * picks the first route that fits, and the DoShellExecute methods decide whether to hand over,
 * wait or lock before the verb goes to the launcher. Results above 32 count as success throughout,
 * and lastError_ carries the reason for a failure back up to the row's error text. The
 * g_multiThreadingDisable flag is shared by the routes: once one of them sets it, later rows are
 * printed in this process, since nothing here clears it.
 */
#include "printengine/methods/shell_printer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "platform/core/ascii_case.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/locks/busy_flag.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/message_pump.h"
#include "printengine/methods/print_method_chooser.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/worker_handled_type.h"
#include "settings/general_setup.h"

namespace tkr {
namespace {

// ProcessFile's answer when no worker took the row; DoShellExecutePrint then prints it in this
// process.
constexpr int kNoWorker = -99;
// One above 32, so the tests for success in PrintRowByShell take a row given to a worker as
// printed.
constexpr int kHandedOver = 33;
constexpr unsigned kSpoolerTimer = 8;
constexpr const char* kInkwardenKey = "SOFTWARE\\Morrowfen Software\\Inkwarden";

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The search resumes after the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty: an empty text is found at each position and the loop
// would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
}

std::string SystemRoot() {
  const char* root = std::getenv("systemroot");
  return root && *root ? root : "c:\\windows";
}

std::vector<std::string> With(std::vector<std::string> tokens, const std::string& last) {
  tokens.push_back(last);
  return tokens;
}

}  // namespace

ShellPrinter::ShellPrinter(PrintRunState& state, const GeneralSetup& setup, ColorListCtrl& list,
                           PrintMethodSteps& steps, PrintMethodHost& host, ShellLauncher& launcher,
                           registry::RegistryStore* registry)
    : state_(state), setup_(setup), list_(list), steps_(steps), host_(host), launcher_(launcher),
      registry_(registry) {}

bool ShellPrinter::IsScriptName(const std::string& file) {
  for (const char* ext : {".bat", ".BAT", ".vbs", ".VBS"})
    if (EndsWith(file, ext)) return true;
  return false;
}

bool ShellPrinter::RowFromOutside() const {
  return state_.RowFromOutside || !state_.OriginalHttpItem.empty() || !state_.OriginalFtpItem.empty();
}

// Example: "%systemroot%\system32\rundll32.exe %systemroot%\system32\mshtml.dll,PrintHTML" loses
// its first path and, with the root "c:\windows", ends as
// "c:\windows\system32\mshtml.dll,PrintHTML". The patterns are case-sensitive, so another spelling
// of the variable is left as it stands.
std::string ShellPrinter::RewriteHtmlPrintCommand(std::string command, const std::string& systemRoot) {
  ReplaceAll(command, "%systemroot%\\system32\\rundll32.exe %", "%");
  // This form, with a blank after the backslash, is what remains when PrintHtmlFallback has
  // already cut out the program name.
  ReplaceAll(command, "%systemroot%\\system32\\ %", "%");
  ReplaceAll(command, "%systemroot%\\system\\ %", "%");
  command.erase(std::remove(command.begin(), command.end(), '"'), command.end());
  // Must come last: the patterns above look for the variable in its unexpanded form.
  ReplaceAll(command, "%systemroot%", systemRoot);
  return command;
}

int ShellPrinter::ShellExecute(const std::string& verb, const std::string& file,
                               const std::vector<std::string>& parameters, const std::string& printer) {
  // Only the row's own document can have come from outside; a program named
  // by the settings (the monitor's command, the PDF reader) is the user's.
  ShellRequest request{verb, file, parameters, {}, false, file == state_.printFilename && RowFromOutside()};
  // A worker prints on the queue it was given, not on whatever the user's
  // default printer is by then.
  if (!printer.empty()) request.printer = printer;
  else if (g_PrintWorkerMode) request.printer = host_.CurrentPrinterName();
  // A helper program started for the row, such as the monitor's command, does not get the row's
  // priority.
  if (file == state_.printFilename) request.priority = state_.RowPriority;
  ShellOutcome outcome = launcher_.Execute(request);
  lastError_ = outcome.result > 32 ? std::string() : outcome.error;
  if (!lastError_.empty()) host_.Trace("Shell " + verb + " failed (" + std::to_string(outcome.result) + "): " + lastError_);
  return outcome.result;
}

void ShellPrinter::RunShellStage(int row) {
  // A separator row has nothing to print; marking it as spooled makes the check below return
  // before any shell call.
  if (state_.printFilename == rowtext::kSeparatorName) state_.g_didspool = 1;
  if (state_.RowBadFile) {
    badPDFFile = 1;
    state_.printResult = 50;
    g_bError = 1;
  }
  host_.SetStatusText("Printing file: " + state_.printFilename);
  if (state_.g_didspool || g_bError) return;
  // Cleared here and not in PrintRowByShell, so that a re-entry with retry set still reaches the
  // Acrobat branch there.
  state_.retry = 0;
  PrintRowByShell(row);
}

// The branches are tried in order and the first match wins, so photo printing and a monitor
// command come before any look at the file type. Each branch only sets `result`; the common end
// stores it and stops the timer started here, so a new branch should not return early.
void ShellPrinter::PrintRowByShell(int row) {
  host_.SetTimer(kSpoolerTimer, 10);
  steps_.ApplyDocumentCommandFile(state_.printFilename, row);
  state_.printParameters.clear();
  std::string verb = "print";
  const std::string file = state_.printFilename;

  if (IsScriptName(file)) {
    verb = "open";
    state_.g_didspool = 1;
    // The script gets the file names of the rows around it.
    auto cell = [&](int r) {
      return r >= 0 && r < list_.GetItemCount() ? list_.GetItemText(r, col::kFilename) : std::string();
    };
    // A neighbour beyond either end of the list gives an empty parameter: in a list of three, the
    // script in row 0 gets an empty text and the name in row 1.
    state_.printParameters = {cell(row - 1), cell(row + 1)};
  }

  steps_.StoreJobsForPrinter(host_.CurrentPrinterName());
  // Some branches run through steps_ and never touch lastError_; without this, an earlier row's
  // reason could end up in this row's error text.
  lastError_.clear();

  int result = 0;
  std::string monitorCommand = host_.MonitorCommandLine(row);
  if (state_.PhotoPrint && setup_.useXpPhoto) {
    // The photo printing step: the image goes to the current printer.
    result = ShellExecute("printto", file, {host_.CurrentPrinterName()});
  } else if (!monitorCommand.empty()) {
    result = ShellExecute("open", monitorCommand, {file});
  } else if (file.rfind("http://", 0) == 0 || file.rfind("https://", 0) == 0) {
    if (!g_multiThreadingDisable) steps_.WaitUntilPrintWorkersDone();
    g_multiThreadingDisable = 1;
    std::string command = RewriteHtmlPrintCommand(steps_.GetHtmlPrintCommand(), SystemRoot());
    if (command.find(",PrintHTML") != std::string::npos) {
      // The program name is passed to ShellExecute separately, so it must not also appear among
      // the arguments. The address goes last, as the argument of PrintHTML.
      ReplaceAll(command, "rundll32.exe", "");
      ReplaceAll(command, "RUNDLL32.exe", "");
      result = ShellExecute("open", "rundll32", With(ShellLauncher::SplitCommandLine(command), file));
    } else {
      result = ShellExecute("open", command, {"/p", file});
    }
  } else if (state_.retry) {
    result = ShellExecute("open", host_.AcrobatPath(), {"/p", "/h", file});
  } else if (verb == "open" && setup_.waitBat) {
    // Only scripts have the verb "open" here. Without waitBat they fall through to
    // DoShellExecutePrint, which does not wait for the script to end.
    result = DoShellExecute("open", file, state_.printParameters, {});
  } else {
    std::string lower = AsciiLower(file);
    state_.PdfDocumentTitle.clear();
    bool internalPdf = host_.InternalPdfPrintingInForce() || PrintMethodChooser::HasIntPrefix(state_.addonParams);
    if (internalPdf && EndsWith(lower, ".pdf")) {
      result = steps_.DoShellExecutePDF(verb, file, state_.printParameters, row);
    } else if (EndsWith(lower, ".pdf")) {
      state_.PdfDocumentTitle = AsciiLower(steps_.GetPdfDocumentTitle(file));
      std::string reader = host_.ForceAdobePrintPdf() ? steps_.FindAcrobatReaderCommand() : std::string();
      if (g_MonitorWorkerMode || g_PrintWorkerMode) {
        // A worker process takes this path before any reader is considered, because the row's
        // printer has to be made the default under the lock first.
        result = DoShellExecutePrintLocked(verb, file, state_.printParameters, row);
      } else if (!reader.empty() && ::access(reader.c_str(), X_OK) == 0) {
        // The PDF association's own print command, whatever verb the row had.
        std::string print = "print";
        // DoShellExecutePrint may rewrite both arguments, so it gets local ones and the row's own
        // verb and parameters stay unchanged.
        std::vector<std::string> params;
        result = DoShellExecutePrint(print, file, params, false, true, row);
      } else {
        result = DoShellExecutePrint(verb, file, state_.printParameters, false, true, row);
      }
    } else {
      result = DoShellExecutePrint(verb, file, state_.printParameters, false, false, row);
      // In ShellExecute's codes 31 means no associated program and 5 means access denied. For
      // types other than HTML the fallback returns the same code.
      if (result == 31 || result == 5) result = PrintHtmlFallback(state_.RowExtension, file, result);
    }
  }
  state_.printResult = result;
  // The first reason recorded for a row is kept; a later failure does not replace it.
  if (result <= 32 && !lastError_.empty() && state_.RowErrorText.empty()) state_.RowErrorText = lastError_;
  host_.KillTimer(kSpoolerTimer);
}

int ShellPrinter::DoShellExecutePrint(std::string& verb, const std::string& file,
                                      std::vector<std::string>& parameters, bool waitForSpool, bool pdfMode,
                                      int row) {
  state_.g_multiThreadingDisableTemporary = 0;
  std::string processing = list_.GetItemText(row, col::kProcessingParameters);
  // Processing parameters send even a PDF down the general path, where a worker can take it.
  if (pdfMode && !processing.empty()) pdfMode = false;

  if (!pdfMode) {
    if (g_multiThreadingDisable || g_PrintWorkerMode) return ShellExecute(verb, file, parameters);
    if (steps_.IsWorkerHandledType(file, processing)) {
      // The spooler takes the file as it is: cheaper here than a worker
      // start. It goes to the queue a worker would have used, whatever
      // default printer another process set meanwhile.
      if (processing.empty() && launcher_.SubmitsToSpooler(file, verb) && DirectSpoolPrintsHere(file)) {
        std::string printer = list_.GetItemText(row, col::kPrinterUsed);
        return ShellExecute(verb, file, parameters, printer.empty() ? host_.CurrentPrinterName() : printer);
      }
      if (steps_.ProcessFile(steps_.DirectPrintCommandLine(row, file), row) != kNoWorker) return kHandedOver;
      g_multiThreadingDisable = 1;
    }
    host_.SetStatusText("Waiting for all previous printing threads to finish.");
    // FileMover::MayMoveInThisProcess reads this flag: it lets this process move the file it is
    // about to print. The next call clears it again at the top.
    state_.g_multiThreadingDisableTemporary = 1;
    steps_.WaitUntilPrintWorkersDone();
    host_.SetStatusText("");
    if (g_MonitorWorkerMode) return DoShellExecutePrintLocked(verb, file, parameters, row);
    return ShellExecute(verb, file, parameters);
  }

  if (!host_.SchedulerActive() && host_.PdfColorSplitActive() && !waitForSpool)
    return steps_.DoSplitPDFOnColor(verb, file, parameters, false, row);
  int result;
  if (g_MonitorWorkerMode || g_PrintWorkerMode) {
    result = DoShellExecutePrintLocked(verb, file, parameters, row);
  } else {
    if (setup_.useAdobePrintTo) {
      verb = "printto";
      parameters = {host_.CurrentPrinterName()};
    }
    result = ShellExecute(verb, file, parameters);
  }
  if (waitForSpool) {
    // The wait comes before closing Acrobat, which may still be passing the job to the queue.
    StartWait(file);
    if (setup_.closeAcrobat) steps_.CloseAcrobat();
  }
  return result;
}

// Polls the queue until the job is seen to arrive or leave, a stop or error is raised, or the
// cycles run out. The answers -1, -1, 0, -1 go like this: the first two become 9999 and keep the
// loop alive, 0 marks the job as seen, and the last -1 then means it has left. The caller is not
// told which end it was.
void ShellPrinter::StartWait(const std::string& file) {
  // Counts looks at the queue, not milliseconds: 500 cycles sleep for at least one second in all,
  // plus the time of the looks themselves. Zero or less means no look at all.
  int cycles = setup_.timeAllow + steps_.GetExtraTimeAllowance(file);
  int jobState = 1;
  bool seen = false;
  for (int cycle = 0; cycle < cycles && jobState >= 0 && !host_.SpoolStopPressed() && !g_bStop && !g_bError &&
                      !steps_.DontCheckSpoolerForPrintCheck();
       ++cycle) {
    jobState = steps_.ListJobsForPrinter(host_.CurrentPrinterName(), file);
    steps_.GetPrintWindows(file);
    ui::PumpMessages();
    if (jobState == -1 && !seen) {
      jobState = 9999;  // not queued yet: keep waiting
    } else if (jobState == -1) {
      break;  // it has left the queue
    } else if (jobState == 1) {
      jobState = -1;  // it reached the queue
      break;
    } else if (jobState != 9999) {
      seen = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int ShellPrinter::DoShellExecutePrintLocked(const std::string& verb, const std::string& file,
                                            const std::vector<std::string>& parameters, int row) {
  host_.Trace("DoShellExecutePrintLocked row " + std::to_string(row) + ": " + file);
  g_multiThreadingDisable = 1;
  state_.g_multiThreadingDisableTemporary = 1;
  state_.bThreadMonTKR_overide = 0;
  // Held only around the switch of the default printer and the start of the
  // print, so no other process switches it in between.
  for (;;) {
    ui::PumpMessages();
    BusyFlag lock("Tarnwick Single");
    if (lock.TryAcquire()) {
      state_.printerToUse = list_.GetItemText(row, col::kPrinterUsed);
      if (!state_.printerToUse.empty() && state_.printerToUse != steps_.GetDefaultPrinterName()) {
        // Raised only while this process itself changes the default printer. An empty printer
        // cell, or one that already names the default, skips the switch.
        state_.bThreadMonTKR_overide = 1;
        steps_.DPSetDefaultPrinter(state_.printerToUse);
        state_.bThreadMonTKR_overide = 0;
      }
      // The call finishes before `lock` goes out of scope, so the print is started while the lock
      // object still exists.
      return ShellExecute(verb, file, parameters);
    }
    if (!lock.Failure().empty()) {
      // A lock that cannot be used never frees up: fail rather than spin.
      lastError_ = "The printer switch could not be serialised: " + lock.Failure();
      return kShellFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ShellPrinter::DoShellExecute(const std::string& verb, const std::string& file,
                                 const std::vector<std::string>& parameters, const std::string& folder) {
  state_.ShellExitCode = 0;
  bool announced = false;
  ShellRequest request{verb, file, parameters, folder, true, RowFromOutside()};
  ShellOutcome outcome = launcher_.Execute(request, [&] {
    if (!announced) host_.SetStatusText("Processing file:" + file);
    // The launcher may call this many times while it waits; the flag sets the status text once,
    // while messages are pumped on each call.
    announced = true;
    ui::PumpMessages();
  });
  state_.ShellExitCode = outcome.exitCode;
  lastError_ = outcome.result > 32 ? std::string() : outcome.error;
  return outcome.result;
}

int ShellPrinter::PrintHtmlFallback(const std::string& extension, const std::string& file, int result) {
  if (extension != "htm" && extension != "html" && extension != "mshtml") return result;
  g_multiThreadingDisable = 1;
  std::string command = steps_.GetHtmlPrintCommand();
  if (command.find(",PrintHTML") == std::string::npos) return result;
  // Here the name is cut before the rewrite, the reverse of the order used for web addresses; the
  // rewrite's patterns with a blank after the backslash then remove the leftover folder.
  ReplaceAll(command, "rundll32.exe", "");
  ReplaceAll(command, "RUNDLL32.exe", "");
  command = RewriteHtmlPrintCommand(command, SystemRoot());
  return ShellExecute("open", "rundll32", With(ShellLauncher::SplitCommandLine(command), file));
}

bool ShellPrinter::ResetInkwardenTargetName() {
  if (!registry_ || !registry_->Ok()) return false;
  // The key has to exist before the value can be stored; if it cannot be created, nothing is
  // written.
  if (!registry_->CreateKey(registry::Hive::LocalMachine, kInkwardenKey)) return false;
  registry_->SetValue(registry::Hive::LocalMachine, kInkwardenKey, "TKRPrintFilename", "");
  return true;
}

}  // namespace tkr
