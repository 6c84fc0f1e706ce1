#pragma once
// The internal PDF printing: one PDF file printed through the program's own
// PDF print library (Glimmerjet.so in the install folder) on a worker thread,
// while the calling thread waits and keeps its window messages running.
// Before printing, the file can be passed through the clean-up program
// "CleanPDF/pstopdf" of the install folder.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/helper_module.h"

namespace tkr {

// The bridge to the PDF print library. Entries the library lacks are null.
class GlimmerjetModule : public HelperModule {
 public:
  using PrintPDFFn = int(const char*, int, int, const char*, const char*, int, int);
  using PrintPDFPagesFn = int(const char*, int, int, const char*, const char*, int, int, int, int);
  using IntFn = void(int);
  using StatusFn = int();

  // The library in the install folder, or the one at `path`.
  GlimmerjetModule();
  explicit GlimmerjetModule(const std::string& path);

  StatusFn* GetStatus = nullptr;
  IntFn* NormalizeOff = nullptr;
  IntFn* NormalizeConditional = nullptr;
  IntFn* StopPrinting = nullptr;
  PrintPDFFn* PrintPDF = nullptr;
  PrintPDFPagesFn* PrintPDFPages = nullptr;
  IntFn* RotatePageOdd = nullptr;
  IntFn* RotatePageEven = nullptr;
  IntFn* RotatePageAll = nullptr;

  static std::string DefaultPath();
};

// One print request: the values of the PDF print settings in force, the
// printer and the page range.
struct PdfPrintRequest {
  std::string file;
  bool dontAutoRotate = false;
  bool fitToPaper = false;
  bool dontShrinkLarge = false;
  std::string openPassword;
  std::string printer;  // empty: the default destination
  int firstPage = 0;    // 0 and 0: every page; a last page of 99999: to the end
  int lastPage = 0;
  bool rotateAnticlockwise = false;
  bool alternateRenderer = false;
  bool enableRotation = false;
  bool rotateOddPages = false;
  std::string oddPagesAngle;
  bool rotateEvenPages = false;
  std::string evenPagesAngle;
  bool rotateAllPages = false;
  std::string allPagesAngle;
  bool cleanFirst = false;
  bool forceAdobe = false;  // accepted; the internal printing has no use for it
};

// How a request ended.
struct PdfPrintOutcome {
  enum Kind {
    Printed,     // the library returned 1
    Failed,      // the library returned `code`
    NoLibrary,   // the library is not loaded (`text` says why)
    Closing,     // the program is closing: nothing printed
    NoThread,    // the print thread could not be started
    TimedOut,    // the print did not end within the wait
  };
  Kind kind = Failed;
  int code = 0;
  std::string text;  // the program's error text for every kind but Printed and Failed
  bool ok() const { return kind == Printed; }
};

// How the calling thread waits: `steps` times at most, it runs `pump` and
// then `sleep`s for one step.
struct PdfPrintWait {
  std::function<void()> pump;  // empty: nothing to dispatch
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the real clock
  std::chrono::milliseconds step{100};
  int steps = 36000;  // one hour
};

class CPrintPDFThreaded {
 public:
  CPrintPDFThreaded();
  explicit CPrintPDFThreaded(std::shared_ptr<GlimmerjetModule> library);
  ~CPrintPDFThreaded();
  CPrintPDFThreaded(const CPrintPDFThreaded&) = delete;
  CPrintPDFThreaded& operator=(const CPrintPDFThreaded&) = delete;

  // Set while the program closes: no new print starts.
  std::atomic<bool> RefuseNewPrints{false};

  void SetWait(PdfPrintWait wait) { wait_ = std::move(wait); }
  void SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }
  // The clean-up program (default: "CleanPDF/pstopdf" in the install folder).
  void SetCleanProgram(std::string path) { cleanProgram_ = std::move(path); }

  // One print request; returns when it has ended.
  PdfPrintOutcome PrintFile(const PdfPrintRequest& request);

  const GlimmerjetModule& Library() const { return *library_; }

  struct Job;

 private:
  PdfPrintOutcome OnThreadPrint(const PdfPrintRequest& request, const std::string& file);
  bool WaitFor(Job& job);
  void Trace(const std::string& line) const {
    if (trace_) trace_(line);
  }

  std::shared_ptr<GlimmerjetModule> library_;
  std::shared_ptr<Job> running_;  // the last worker, until it is seen to end
  PdfPrintWait wait_;
  std::function<void(const std::string&)> trace_;
  std::string cleanProgram_;
};

// Runs the library calls of one request on the calling thread and returns the
// library's result (0 when it lacks the entry it needs).
int PrintThroughLibrary(const GlimmerjetModule& library, const PdfPrintRequest& request);

}  // namespace tkr
