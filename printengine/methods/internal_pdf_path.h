#pragma once
// The internal PDF printing of one row: hand it to a print worker in the main
// process of a multi-process run when its print is long work, else (or when
// no worker could be started) print it here; after a failure, while a folder monitor runs and retries
// are allowed, wait ten seconds and print it once more here. The row counts
// as printed (33) only when neither attempt failed, else 13.
#include <string>

namespace tkr {

inline constexpr int kPdfPathPrinted = 33;
inline constexpr int kPdfPathFailed = 13;

class InternalPdfPathHost {
 public:
  virtual ~InternalPdfPathHost() = default;
  // Hands the row to a print worker; false when no worker could be started.
  virtual bool HandPdfToWorker(int row, const std::string& file) = 0;
  // Prints the file in this process, setting or clearing the row's error.
  // `retry`: the second attempt after a failure (the first error is dropped).
  virtual void PrintPdfHere(int row, const std::string& file, bool retry) = 0;
  // Whether the row's error flags are set.
  virtual bool PdfRowFailed() = 0;
  virtual void SetRowStatus(int row, const std::string& text) = 0;
  // The ten seconds before a retry, with the window kept working.
  virtual void PauseBeforeRetry() = 0;
  virtual void Trace(const std::string& line) = 0;
};

struct InternalPdfPathRun {
  bool singleProcess = false;  // no print workers (set by this path when none could be started)
  bool inPrintWorker = false;  // this process is a print worker
  bool monitoring = false;     // a folder monitor's run
  bool dontRetry = false;      // the general setting against the retry
  // The print sends the file, or a copy with its pages turned or cut, to the
  // spooler at once (no clean-up or rendering program): cheaper here than a
  // worker start, so it prints here and later rows may still go to workers.
  bool directSpool = false;
};

// 33 printed, 13 failed. `run.singleProcess` becomes true when a hand-off
// found no worker, and stays so for the rest of the pass.
int RunInternalPdfPath(InternalPdfPathHost& host, InternalPdfPathRun& run, int row, const std::string& file);

}  // namespace tkr
