#pragma once
// The shell stage of the print pass: a row that no raw send, add-on or print
// worker took is handed to another program or to the print server through a
// shell verb (ShellLauncher), and the operations that carry the verbs out.
#include <string>
#include <vector>

#include "printengine/methods/method_host.h"
#include "printengine/methods/method_steps.h"
#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;
class GeneralSetup;
class ShellLauncher;
namespace registry {
class RegistryStore;
}

class ShellPrinter {
 public:
  // `registry` may be null: ResetInkwardenTargetName then fails.
  ShellPrinter(PrintRunState& state, const GeneralSetup& setup, ColorListCtrl& list, PrintMethodSteps& steps,
               PrintMethodHost& host, ShellLauncher& launcher, registry::RegistryStore* registry);

  // The stage for one row, from its entry checks to its end.
  void RunShellStage(int row);
  // The stage proper; a retry through the PDF reader re-enters here.
  void PrintRowByShell(int row);

  // The shell verb, through a print worker when one prints this type, or
  // waiting for the workers first. In PDF mode with "printto" set up, `verb`
  // and `parameters` are replaced and the caller sees the change.
  int DoShellExecutePrint(std::string& verb, const std::string& file, std::vector<std::string>& parameters,
                          bool waitForSpool, bool pdfMode, int row);
  // The verb under the cross-process lock that also makes the row's printer
  // the default, since "print" prints to the default printer.
  int DoShellExecutePrintLocked(const std::string& verb, const std::string& file,
                                const std::vector<std::string>& parameters, int row);
  // Runs the program to its end; its exit code goes to ShellExitCode.
  int DoShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters,
                     const std::string& folder);
  int PrintHtmlFallback(const std::string& extension, const std::string& file, int result);
  bool ResetInkwardenTargetName();

  // Scripts are told by the last four characters, in these spellings only.
  static bool IsScriptName(const std::string& file);
  static std::string RewriteHtmlPrintCommand(std::string command, const std::string& systemRoot);
  // Why the last shell call failed; empty after one that worked.
  const std::string& LastShellError() const { return lastError_; }

 private:
  // `printer`: the queue a "print" goes to; empty: a worker's own queue, or
  // the user's default printer in any other process.
  int ShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters,
                   const std::string& printer = {});
  void StartWait(const std::string& file);
  bool RowFromOutside() const;

  PrintRunState& state_;
  const GeneralSetup& setup_;
  ColorListCtrl& list_;
  PrintMethodSteps& steps_;
  PrintMethodHost& host_;
  ShellLauncher& launcher_;
  registry::RegistryStore* registry_;
  std::string lastError_;
};

}  // namespace tkr
