#pragma once
// The separator pages in the window: the page before and after a row of the
// pass (the window's working separator setup), and the page before a
// monitored batch (the profile's separator text).
#include <functional>
#include <memory>
#include <string>

#include "printengine/pass/print_pass_steps.h"
#include "printengine/pass/separator_pages.h"

namespace tkr {

class MainDialog;
class PrintEngineParts;
class SpoolProgress;
struct PrintRunState;

class WindowSeparatorPages {
 public:
  // `passProgress` gives the running pass's progress record (nullptr between passes).
  WindowSeparatorPages(MainDialog& window, PrintRunState& run, PrintEngineParts& parts, PrintPassSteps& steps,
                       std::function<SpoolProgress*()> passProgress);
  ~WindowSeparatorPages();

  PrintPassSteps::SeparatorOutcome PrintSeparatorBefore(int row);
  void PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile, int useNextFilePathInfo,
                           int afterRow);
  // "ACTIONAFTERFILEACTIONFIRST" and "USENEXTFILEPATHINFO" of the working copy.
  int WorkingValue(const std::string& key);
  void ClearAfterFolder();
  // The page before a monitored batch: the profile's separator text applied
  // to the window's working monitor separator, then printed in a progress
  // window of its own. A page that fails is reported; the batch prints.
  // Monitor workers live for one pass: the profile of the last page is kept
  // for the next, so a folder's second batch gets no page in them either.
  void PrintMonitorSeparator(int profile, const std::string& params);

  SeparatorPageSettings BeforeSettings() const;
  SeparatorPageSettings AfterSettings() const;

 private:
  class Host;
  MainDialog& d_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<SeparatorPages> pages_;
};

// The window's separator pages (nullptr without the program's print engine).
WindowSeparatorPages* WindowSeparators(MainDialog& window);

}  // namespace tkr
