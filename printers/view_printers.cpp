/*
 * Turns what the spooler reports about its queues into the text rows of the printer list, and
 * carries the list's commands back to it. A queue's IPP state and reasons are first folded into
 * one word of status bits; that word is then looked up whole to give the text, so the two tables
 * meet only in the bits. No state is kept between calls: every listing asks the spooler again, and
 * a command finds its queue by name alone.
 */
#include "printers/view_printers.h"

#include <array>
#include <utility>

#include "platform/secrets/secrets.h"

namespace tkr::printers {
namespace {

// Several keywords may share a bit: "media-empty" and "media-needed" both end up as "Paper Out".
struct ReasonBit {
  const char* reason;
  std::uint32_t bit;
};

// IPP printer-state-reasons keywords (without their severity ending).
constexpr std::array<ReasonBit, 23> kReasonBits{{
    {"paused", kStatusPaused},
    {"media-jam", kStatusPaperJam},
    {"media-empty", kStatusPaperOut},
    {"media-needed", kStatusPaperOut},
    {"input-tray-missing", kStatusPaperProblem},
    {"output-tray-missing", kStatusPaperProblem},
    {"offline", kStatusOffline},
    {"shutdown", kStatusNotAvailable},
    {"deactivated", kStatusNotAvailable},
    {"output-area-full", kStatusOutputBinFull},
    {"connecting-to-device", kStatusWaiting},
    {"timed-out", kStatusWaiting},
    {"toner-low", kStatusTonerLow},
    {"marker-supply-low", kStatusTonerLow},
    {"toner-empty", kStatusNoToner},
    {"marker-supply-empty", kStatusNoToner},
    {"door-open", kStatusDoorOpen},
    {"cover-open", kStatusDoorOpen},
    {"interlock-open", kStatusDoorOpen},
    {"spool-area-full", kStatusOutOfMemory},
    {"interpreter-resource-unavailable", kStatusOutOfMemory},
    {"moving-to-paused", kStatusPaused},
    {"printer-restarted", kStatusInitializing},
}};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

struct BitText {
  std::uint32_t bit;
  const char* text;
};

// Each entry holds a single bit and is compared with the whole word, so the order of the entries
// does not affect the result.
constexpr std::array<BitText, 23> kTexts{{
    {kStatusPaused, "Paused"},
    {kStatusError, "Error"},
    {kStatusPendingDeletion, "Pending Deletion"},
    {kStatusPaperJam, "Paper Jam"},
    {kStatusPaperOut, "Paper Out"},
    {kStatusManualFeed, "Manual Feed"},
    {kStatusPaperProblem, "Paper Problem"},
    {kStatusOffline, "Offline"},
    {kStatusIoActive, "IO Active"},
    {kStatusBusy, "Busy"},
    {kStatusPrinting, "Printing"},
    {kStatusOutputBinFull, "Output Bin Full"},
    {kStatusNotAvailable, "Not Available"},
    {kStatusWaiting, "Waiting"},
    {kStatusProcessing, "Processing"},
    {kStatusInitializing, "Initilizing"},
    {kStatusWarmingUp, "Warming Up"},
    {kStatusTonerLow, "Toner Low"},
    {kStatusNoToner, "No Toner"},
    {kStatusPagePunt, "Page Punt"},
    {kStatusUserIntervention, "User Intervention"},
    {kStatusOutOfMemory, "Out of Memory"},
    {kStatusDoorOpen, "Door Open"},
}};

}  // namespace

// State and reasons add to the same word. State 5 with "paused" stays 0x1 and reads "Paused";
// state 5 with "media-jam-error" gives 0x1 | 0x8 = 0x9, which matches no single text.
std::uint32_t PrinterStatusWord(int ippState, const std::vector<std::string>& reasons) {
  std::uint32_t word = 0;
  if (ippState == 5) word |= kStatusPaused;
  if (ippState == 4) word |= kStatusPrinting;
  for (const std::string& given : reasons) {
    std::string reason = given;
    // Noted before the ending is cut off, because the severity can't be told from the shortened
    // keyword.
    const bool error = EndsWith(reason, "-error");
    for (const char* end : {"-error", "-warning", "-report"})
      if (EndsWith(reason, end)) {
        // One ending at most is removed: "toner-low-warning" loses 8 of its 17 characters and
        // becomes "toner-low", the form the table holds.
        reason.resize(reason.size() - std::string(end).size());
        break;
      }
    bool known = false;
    for (const ReasonBit& rb : kReasonBits)
      if (reason == rb.reason) {
        word |= rb.bit;
        known = true;
      }
    // An unknown reason with a milder ending or none, such as "none", leaves the word unchanged.
    if (!known && error) word |= kStatusError;
  }
  return word;
}

std::string PrinterStatusText(std::uint32_t word, int jobs) {
  if (word == 0) return jobs > 0 ? "Error - Printing" : "";
  for (const BitText& bt : kTexts)
    if (word == bt.bit) return bt.text;
  return "";
}

std::vector<PrinterRow> LocalPrinterRows(spooler::Spooler& spooler) {
  std::vector<spooler::LocalQueue> queues;
  std::vector<PrinterRow> rows;
  // A failed listing looks the same to the caller as a machine without queues.
  if (!spooler.ListLocalQueues(queues)) return rows;
  for (auto it = queues.rbegin(); it != queues.rend(); ++it)
    rows.push_back({it->name, secrets::MaskSecrets(it->port), std::to_string(static_cast<long>(it->jobs)),
                    PrinterStatusText(PrinterStatusWord(it->state, it->reasons), it->jobs)});
  return rows;
}

void RunPrinterCommand(spooler::Spooler& spooler, int command, const std::vector<std::string>& names,
                       const std::function<void(const std::string& name)>& refusedPurge) {
  spooler::QueueCommand what;
  switch (command) {
    case kCmdRemoveAllJobs: what = spooler::QueueCommand::CancelJobs; break;
    case kCmdPausePrinter: what = spooler::QueueCommand::Pause; break;
    case kCmdResumePrinter: what = spooler::QueueCommand::Resume; break;
    // Leaves before any queue is touched, so `what` is set whenever the loop runs.
    default: return;
  }
  for (const std::string& name : names) {
    const spooler::QueueCommandResult result = spooler.RunQueueCommand(name, what);
    // The callback may be empty, and calling an empty std::function throws, hence the test. A
    // refusal does not end the loop; the remaining queues still get the command.
    if (result == spooler::QueueCommandResult::Refused && what == spooler::QueueCommand::CancelJobs && refusedPurge)
      refusedPurge(name);
  }
}

}  // namespace tkr::printers
