#pragma once
// Sending a printer-ready file (PostScript, PCL, ZPL ...) to a printer as one
// raw spooler job: the file's bytes reach the printer unchanged, with no
// rendering by this program or by the print server's filters.
#include <functional>
#include <string>

namespace tkr {

namespace spooler {
class Spooler;
}

// Results of PrintExtPS.
inline constexpr int kRawSent = 0;
inline constexpr int kRawNoPrinter = -1;       // the printer does not exist (or vanished)
inline constexpr int kRawNotStarted = -2;      // the print server refused the job, or the file is empty
inline constexpr int kRawFileUnreadable = -4;  // the file could not be opened for reading

// What the raw send reads of the run besides its arguments.
struct RawPrintInputs {
  std::string commandLinePrinter;  // "-P": every raw file goes there
  bool useRawFileTitle = false;    // USERAWFILETITLE: job named by the file's name, not its path
  bool wqxAddonLoaded = false;     // ... and then by the row's own file name
  std::string rowFilename;         // the row's Filename (the file sent may be a converted copy)
  int priority = -1;               // the row's priority, 1 to 99; anything else: the queue's default
};

class RawPrinter {
 public:
  using TraceFn = std::function<void(const std::string&)>;
  RawPrinter(spooler::Spooler& spooler, TraceFn trace);

  // Sends `path` to `printerName` unchanged. When a command-line printer is
  // set, `printerName` is replaced by it, so the caller sees the printer used.
  // kRawSent, or a negative result with the reason in `error`.
  int PrintExtPS(std::string& printerName, const std::string& path, const RawPrintInputs& inputs,
                 std::string* error = nullptr);

  // The job name the spooler shows for a raw send of `path`.
  static std::string RawDocumentName(const std::string& path, const RawPrintInputs& inputs);

 private:
  spooler::Spooler& spooler_;
  TraceFn trace_;
};

}  // namespace tkr
