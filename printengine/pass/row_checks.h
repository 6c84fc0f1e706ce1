#pragma once
// The checks before a document row prints: the wait for an earlier spooler
// job of the same document while folders are monitored, the check that the
// document is there, its name and page count, and the row's profiling rules
// (or the printer settings the pass started with).
#include <functional>
#include <string>

#include "printengine/pass/print_pass_host.h"
#include "printengine/pass/print_pass_steps.h"
#include "printengine/pass/spool_progress.h"
#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;
class GeneralSetup;

// What the pass and its own steps work on.
struct PassParts {
  ColorListCtrl& list;
  GeneralSetup& settings;
  PrintRunState& state;
  PrintPassHost& host;
  PrintPassSteps& steps;
};

class RowChecks {
 public:
  enum class Result { kPrint, kEndRow, kSkipRow };

  // `progress` returns the pass's progress window of the moment (or nullptr).
  RowChecks(PassParts parts, std::function<SpoolProgress*()> progress)
      : p_(parts), progress_(std::move(progress)) {}

  Result CheckBeforePrinting(int row);

 private:
  Result WaitForEarlierJob(int row, const std::string& file, int allowance);
  bool OpenCheck(int row, const std::string& file);
  bool PdfPrintSettingsCheck(int row, const std::string& file);
  void NameAndPages(int row);
  void PrinterAndProfiling(int row);
  void RestoreDefaultSettings();

  PassParts p_;
  std::function<SpoolProgress*()> progress_;
};

}  // namespace tkr
