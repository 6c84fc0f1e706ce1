#pragma once
// The colour split of one PDF document: its pages are sorted into a
// black-and-white part and a colour part, each part prints on its own printer
// with its own printer settings file, and the printer and its settings in
// force before are put back on every way out. The part files and the saved
// settings are private temporary files, gone when the split ends.
#include <string>
#include <utility>

namespace tkr {

// The colour printers in force for the row.
struct ColourSplitPrinters {
  std::string printerBw, printerColor;  // empty: that part is not printed
  std::string prsBw, prsColor;          // ".prs" files loaded before their part
  bool colorPrintAll = false;           // a document with colour prints whole on the colour printer
};

// The split library's result when its grey list cannot be read.
inline constexpr int kGreyListUnreadable = -3;

// What the split library made of a document.
struct ColourSplitCounts {
  bool libraryLoaded = false;
  std::string libraryProblem;  // why the library is not loaded
  int result = 0;              // pages looked at; below 0 the split failed
  int bw = 0, color = 0;       // pages in each part
};

class ColourSplitHost {
 public:
  virtual ~ColourSplitHost() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void Trace(const std::string& line) = 0;
  // Loads the split library, splits `source` into the two paths (on a thread,
  // the window's messages running meanwhile) and keeps the library for the
  // progress display until EndSplit.
  virtual ColourSplitCounts Split(const std::string& source, const std::string& bwPath,
                                  const std::string& colorPath) = 0;
  virtual void EndSplit() = 0;
  // The printer of the current printer settings.
  virtual std::string PrinterName() = 0;
  virtual void SavePrinterSettings(const std::string& prsPath) = 0;
  // 0 or below when loaded.
  virtual int LoadPrinterSettings(const std::string& prsPath) = 0;
  virtual void SetDefaultPrinter(const std::string& printer) = 0;
  // Prints one part on `printer`; false with the reason in `error`.
  virtual bool PrintPart(const std::string& file, const std::string& printer, std::string& error) = 0;
  virtual bool StopRequested() = 0;
};

// The private names of one split: "<name>_<time>_XXXXXX_BW.pdf",
// "..._COLOR.pdf" and the black-and-white path followed by ".prs", made in
// `folder` so no other process can take them. Removed when the object goes.
class ColourSplitFiles {
 public:
  ColourSplitFiles(const std::string& folder, const std::string& document, long long splitTime);
  ~ColourSplitFiles();
  ColourSplitFiles(const ColourSplitFiles&) = delete;
  ColourSplitFiles& operator=(const ColourSplitFiles&) = delete;

  bool Made() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  const std::string& Bw() const { return bw_; }
  const std::string& Color() const { return color_; }
  const std::string& Prs() const { return prs_; }

 private:
  std::string bw_, color_, prs_, problem_;
};

// How a split ended: printed, or the row's error text.
struct ColourSplitOutcome {
  bool printed = false;
  std::string error;
};

class ColourSplit {
 public:
  ColourSplit(ColourSplitHost& host, ColourSplitPrinters printers) : host_(host), printers_(std::move(printers)) {}

  // Splits and prints `file`, making its parts in `folder`.
  ColourSplitOutcome Run(const std::string& file, const std::string& folder, long long splitTime);

 private:
  // One part: switch the printer, load its settings, print it. False when it
  // did not print (`error` says why).
  bool PrintPart(const std::string& file, const std::string& printer, const std::string& prs, const char* what,
                 bool& prsLoaded, std::string& error);

  ColourSplitHost& host_;
  ColourSplitPrinters printers_;
};

}  // namespace tkr
