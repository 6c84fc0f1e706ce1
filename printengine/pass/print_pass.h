#pragma once
// The print pass: one run over the main file list that prints every due row,
// one at a time, as many whole-list copies and row repeats as asked, with the
// progress window's Stop and Skip honoured between steps; and the starters of
// a run (the Print button, the File menu, the folder monitor).
//
// Whatever way a pass ends (the list worked through, Stop, a failure, a
// missing printer, a cancelled prompt), it leaves through one exit that puts
// back the printer settings and the default printer that were in force when
// it started and stops the timers it started.
#include <memory>
#include <string>

#include "printengine/pass/row_checks.h"

namespace tkr {

class PrintPass {
 public:
  explicit PrintPass(PassParts parts);
  ~PrintPass();
  PrintPass(const PrintPass&) = delete;
  PrintPass& operator=(const PrintPass&) = delete;

  // ----- starting a run
  void ManualPrint();
  void PrintCurrentList();
  void OnButtonPrintFromMon(int profile);
  int DoPrinterPRSMutex(int profile);
  void BeginPrintRun();

  // ----- the pass
  void OnButtonPrint3();

  // How the last pass ended.
  enum class End {
    kNone,
    kFinished,
    kPrinterNotInstalled,   // "Check printer is valid" found no such printer
    kPrinterNotAvailable,   // a monitor or scheduler run found no printer
    kCopiesCancelled,       // the copies prompt was cancelled
    kEmptyList,             // nothing to print
    kStoppedDuringDownload,
    kSeparatorFailed,
    kFailed,                // an unexpected error; reported and the pass left
  };
  End LastEnd() const { return lastEnd_; }
  const std::string& LastFailure() const { return lastFailure_; }

  // ----- helpers the rows' steps share
  // Takes a pressed Skip: RowSkipped set and the window's flag cleared.
  // True when RowSkipped is set.
  bool IsSkipPressed();
  int CountPrintableRows();
  int PrintTimeout(const std::string& path);
  void SaveDefaultSettingsCopy();
  // The progress window of the current copy, or nullptr between copies.
  SpoolProgress* Progress() { return progress_.get(); }
  bool StopPressed() const;
  bool PassRunning() const { return running_; }

 private:
  enum class RoundEnd { kNext, kRowGone, kEndPass };

  // The pass without its exit; the way it ended.
  End RunPass();
  End SetUp();
  End RunCopy(int copy);
  RoundEnd RunRound(int& row, int copy, int repeat);
  void EndPhase();
  // The one exit of every pass.
  void LeavePass();

  void ReadyPass();
  void OpenProgress();
  void CloseProgress();
  void WaitForEmptyQueue();
  void Pause(int seconds, bool before);
  void ForceSingleProcessForRow();
  void WaitForInkwarden();
  std::string CurrentPrinter();
  std::string Cell(int row, int column) const;
  void SetStatus(int row, const std::string& status);

  bool Ready(int row) const;
  bool Due(int row) const;
  bool DueForDownload(int row) const;
  bool Appended(int row) const;
  bool MergeMode() const;

  PassParts parts_;
  RowChecks checks_;
  std::unique_ptr<SpoolProgress> progress_;
  bool running_ = false;
  End lastEnd_ = End::kNone;
  std::string lastFailure_;
  // What the pass found when it started, put back when it ends.
  std::string startSettingsCopy_;
  std::string startDefaultPrinter_;
};

}  // namespace tkr
