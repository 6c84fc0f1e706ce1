#pragma once
// Choosing how a row's document goes to the printer, and the methods that
// choice carries out itself: the raw send (Print Direct and the printer-ready
// file types), the add-on chain, and an internal page range for PDF files.
// What it does not take goes on to the shell stage (ShellPrinter).
#include <string>

#include "printengine/methods/method_host.h"
#include "printengine/methods/method_steps.h"
#include "printengine/methods/raw_print.h"
#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;
class GeneralSetup;
class ShellLauncher;

// Where the pass goes after the choice.
enum class MethodOutcome {
  EndOfRow,    // the row's printing is over: on to the spool wait and the result
  ShellStage,  // on to the shell stage's entry checks
};

// The page range of "INT;" / "INT:" add-on parameters.
struct IntPageRange {
  int first = 0;
  int last = 99999;  // 99999: up to the last page
};

class PrintMethodChooser {
 public:
  PrintMethodChooser(PrintRunState& state, const GeneralSetup& setup, ColorListCtrl& list, PrintMethodSteps& steps,
                     PrintMethodHost& host, RawPrinter& raw, ShellLauncher& launcher);

  // The decision for one row, after the checks and the pre-processing.
  MethodOutcome ChoosePrintMethod(int row);

  // The raw send of the row's file (Print Direct and the raw types). A send
  // that fails fails the row: g_bError, RowErrorText, printResult 0.
  void SendRaw(int row);
  // True when a raw type applies to the file under the general settings.
  bool IsRawType(const std::string& file) const;
  // How often a PostScript file is sent: the number after the first "-r" of
  // the processing parameters, at least 1.
  static int PostScriptSends(const std::string& processingParams);
  // "INT;3-7" and the like; `pagesCell` is the row's Pages text.
  static IntPageRange ParseIntPageRange(const std::string& addonParams, const std::string& pagesCell);
  static bool HasIntPrefix(const std::string& addonParams);

  // Download pages the eDrawings questions offer; empty: nothing opened.
  std::string eDrawingsDownloadPage;
  std::string dotNetDownloadPage;

 private:
  void RunAddonChain(int row);
  void StandardAddonPrint(AddonType type, bool clearsAnswerDialogs);
  void PrintEDrawings();
  void PrintSolidEdge();
  void PrintImageAddon(AddonType type, int row);
  void PrintPdfAddon();
  void FailRow(const std::string& text, int code);
  void OfferDownload(const std::string& question, const std::string& page);

  PrintRunState& state_;
  const GeneralSetup& setup_;
  ColorListCtrl& list_;
  PrintMethodSteps& steps_;
  PrintMethodHost& host_;
  RawPrinter& raw_;
  ShellLauncher& launcher_;
};

}  // namespace tkr
