#pragma once
// The tail of a row after its print method ran: confirm through the spooler
// that the document's job arrived and finished spooling (answering other
// programs' windows meanwhile), then write the row's Status, its print.log or
// error.log line and notification, and move its file. A row that failed is
// never logged as printed, never becomes "Done" and is moved only to its
// on-error folder.
#include <functional>
#include <string>

#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;
class GeneralSetup;
class SpoolHost;
class SpoolJobSource;
class SpoolWaitSteps;

// What the pass gives the tail about the row.
struct SpoolWaitRow {
  int row = 0;
  int printResult = 0;          // the print method's result: above 32 started, else a system error number
  std::string printerAtStart;   // the printer when the row started printing
  std::string printer;          // the printer of the current printer settings
  int spoolAllowance = 0;       // the row's extra wait cycles
  int batchCopy = 0;            // 0-based, of PRINTCOPIES
  int rowCopy = -1;             // 0-based, of rowCopies; -1 outside the copy loop
  int rowCopies = 1;
  std::string formPdfFile;      // the PDF found for a form-data file before printing
  std::string nameBeforeConversion;
  int monitorThreads = 0;       // MONITORTHREADS
  bool acrobatFound = false;
  bool retry = false;           // set here when the row is to be printed once more through the reader
};

struct SpoolWaitResult {
  enum Outcome { Finished, Skipped, Retry } outcome = Finished;
  bool failed = false;       // the row ended in an "Error - " status
  bool logged = false;       // its print.log line was written
  bool stepBackRow = false;  // the merged file was moved: the pass's row index steps back by one
  int jobState = -1;
};

class SpoolWait {
 public:
  SpoolWait(PrintRunState& run, const GeneralSetup& setup, ColorListCtrl& list, SpoolJobSource& jobs, SpoolHost& host,
            SpoolWaitSteps& steps);

  SpoolWaitResult Run(SpoolWaitRow& row);

  // Sleeps: 100 ms in the window waits, `cyclePause` ms between the cycles
  // of the start and spooling waits (so they are counted cycles that do not
  // spin the processor). Tests make them free.
  std::function<void(int milliseconds)> pause;
  int cyclePause = 10;

 private:
  SpoolWaitResult StartPath(SpoolWaitRow& row, bool didspool, bool exempt);
  SpoolWaitResult ErrorPath(SpoolWaitRow& row);
  SpoolWaitResult Skip();
  void MoveOnError(const SpoolWaitRow& row, SpoolWaitResult& result);
  void Move(const SpoolWaitRow& row, const std::string& file, const std::string& folder, SpoolWaitResult& result);
  std::string Cell(int column) const;
  void SetStatus(const std::string& text);
  void TakeDateTime();
  void Notify(const std::string& status, const std::string& file);

  PrintRunState& run_;
  const GeneralSetup& setup_;
  ColorListCtrl& list_;
  SpoolJobSource& jobs_;
  SpoolHost& host_;
  SpoolWaitSteps& steps_;
  int row_ = 0;
  std::string date_, time_;
};

// The texts of a row that did not reach the printer.
inline constexpr const char* kDidNotSpoolStatus =
    "Error - Can't Print - did not spool, try changing application startup allowance in options or contact "
    "Morrowfen Software for help";
inline constexpr const char* kBadPdfStatus = "Error - Can't Print - Bad PDF File";
inline constexpr const char* kStillSpoolingStatus =
    "Error - Can't Print - the job was still spooling when the wait ran out, try changing application startup "
    "allowance in options";
// Where the print associations are explained.
inline constexpr const char* kAssociationHelp = "README.md, \"Print associations\"";
inline constexpr const char* kPdfAssociationHelp = "README.md, \"Print associations\" (PDF files go to CUPS)";

}  // namespace tkr
