#pragma once
// The rules of the printer list: which status text a queue shows, what its
// row holds, and carrying out a command on the chosen queues. Widget-free, so
// the dialog only draws what this gives.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"

namespace tkr::printers {

// The printer status bits the status texts are keyed on.
enum PrinterStatusBit : std::uint32_t {
  kStatusPaused = 0x1,
  kStatusError = 0x2,
  kStatusPendingDeletion = 0x4,
  kStatusPaperJam = 0x8,
  kStatusPaperOut = 0x10,
  kStatusManualFeed = 0x20,
  kStatusPaperProblem = 0x40,
  kStatusOffline = 0x80,
  kStatusIoActive = 0x100,
  kStatusBusy = 0x200,
  kStatusPrinting = 0x400,
  kStatusOutputBinFull = 0x800,
  kStatusNotAvailable = 0x1000,
  kStatusWaiting = 0x2000,
  kStatusProcessing = 0x4000,
  kStatusInitializing = 0x8000,
  kStatusWarmingUp = 0x10000,
  kStatusTonerLow = 0x20000,
  kStatusNoToner = 0x40000,
  kStatusPagePunt = 0x80000,
  kStatusUserIntervention = 0x100000,
  kStatusOutOfMemory = 0x200000,
  kStatusDoorOpen = 0x400000,
};

// The status word of a queue from its IPP state and reasons: a stopped queue
// is paused, a processing one printing, and each reason (with or without its
// "-error", "-warning" or "-report" ending) sets its bit; a reason that ends
// in "-error" and has no bit of its own sets the error bit.
std::uint32_t PrinterStatusWord(int ippState, const std::vector<std::string>& reasons);

// The text of a whole status word: "" for more than one bit or a bit without
// a text; a word of 0 reads "Error - Printing" while jobs wait, else "".
std::string PrinterStatusText(std::uint32_t word, int jobs);

// The message shown when a queue refuses to remove its jobs (string table id).
inline constexpr int kQueuePurgeFailedText = 57685;

// Context-menu commands of the list.
enum : int { kCmdRemoveAllJobs = 33059, kCmdPausePrinter = 33061, kCmdResumePrinter = 33063 };

struct PrinterRow {
  std::string name;
  std::string port;  // passwords in it masked
  std::string jobs;  // "%ld"
  std::string status;
};

// The rows for the local queues, in the reverse of the spooler's order.
// None when the spooler cannot be asked.
std::vector<PrinterRow> LocalPrinterRows(spooler::Spooler& spooler);

// Sends `command` (one of the three above) to each named queue once, in the
// order given. A queue that cannot be opened is skipped; `refusedPurge` is
// called for each queue that refused to have its jobs removed (a refused
// pause or resume is ignored).
void RunPrinterCommand(spooler::Spooler& spooler, int command, const std::vector<std::string>& names,
                       const std::function<void(const std::string& name)>& refusedPurge);

}  // namespace tkr::printers
