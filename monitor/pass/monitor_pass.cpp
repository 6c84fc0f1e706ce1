/*
 * Takes one monitored profile from the timer tick to the print run: gate checks, folder scan,
 * sorting and cutting the list, switching the default printer, printing. The public entry stores
 * the profile index first, because Value, Number and Is1 read through it. Run then answers kEnd,
 * after which the tick is started again and the status bar refreshed, or kReturn, which skips
 * both, so such an exit either re-arms for itself or leaves the monitor stopped. Host calls that
 * pump messages can let the window close, so Closing is tested after them before more work is
 * done.
 */
#include "monitor/pass/monitor_pass.h"

#include <cerrno>

#include "core/mode_flags.h"

namespace tkr::monitor {

namespace {

// The list's Selected column and the sort codes the orders of a profile use.
constexpr int kSelectedColumn = 0;
constexpr int kSortFilename = 1;
constexpr int kSortCreated = 5;
constexpr int kSortModified = 6;
constexpr int kSortTitleNumbers = 98;

// The sort code of an order of the profile; -1 for "No Order" and any text
// the pass does not know.
int SortCodeOf(const std::string& sortOn) {
  // The match is exact, so a text in another case or with an extra blank counts as no order.
  if (sortOn == "Filename Alphabetically") return kSortFilename;
  if (sortOn == "FileTitle Numerically") return kSortTitleNumbers;
  if (sortOn == "Created Date") return kSortCreated;
  if (sortOn == "Modified Date") return kSortModified;
  // A negative code also tells Run that the scan itself may stop at the file limit, since no
  // sorting follows.
  return -1;
}

// The folder without the separators it ends in (the root stays the root).
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

bool MonitorRearmAllowed(const MonitorSetup& setup) {
  return !g_ConfigOnlyMode && setup.monitor != 0 && !g_PrintWorkerMode && !g_MonitorWorkerMode;
}

// Nothing in this class clears g_bStop: while it stays set, a pass ends at its first check and
// does not re-arm.
bool MonitorPass::Stopped() { return g_bStop || host_.Closing(); }

void MonitorPass::Rearm() {
  // When re-arming is not allowed the tick that Run killed stays off.
  if (!MonitorRearmAllowed(setup_)) return;
  host_.StartMonitorTimer(setup_.monitorSecs);
  host_.StartMonitorCountdown(setup_.monitorSecs);
}

void MonitorPass::CheckForNewFilesInDir(int profile) {
  profile_ = profile;
  if (Run(profile) == Outcome::kReturn) return;
  Rearm();
  host_.UpdateStatusBar();
  // errno holds what the last failing library call left, and success does not reset it, so a
  // number here does not prove that this pass failed.
  Trace("End Check for new files, last error: " + std::to_string(static_cast<long>(errno)));
}

bool MonitorPass::InsideDisableWindow() {
  static constexpr ProfileKey kFrom[] = {ProfileKey::MONITORDISABLESTARTTIME1, ProfileKey::MONITORDISABLESTARTTIME2,
                                         ProfileKey::MONITORDISABLESTARTTIME3};
  static constexpr ProfileKey kTo[] = {ProfileKey::MONITORDISABLEENDTIME1, ProfileKey::MONITORDISABLEENDTIME2,
                                       ProfileKey::MONITORDISABLEENDTIME3};
  // Start and end times are paired by index. An empty start time switches its window off without
  // looking at the end time, and one matching window is enough.
  for (int w = 0; w < 3; ++w) {
    const std::string& from = Value(kFrom[w]);
    if (!from.empty() && !host_.IsOutsideDisableWindow(from, Value(kTo[w]))) return true;
  }
  return false;
}

// Sorted rows past the limit are left for a later pass: their files are
// found again then.
void MonitorPass::CutToLimit(long long limit) {
  // Rows not marked "Yes" are neither counted nor deleted. After a deletion the next row moves
  // into the same index, so row stays where it is. With limit 2 and the rows Yes, No, Yes, Yes,
  // the last one raises kept to 3 and goes; the first three remain.
  long long kept = 0;
  for (int row = 0; row < host_.RowCount();) {
    if (host_.GetItemText(row, kSelectedColumn) == "Yes" && ++kept > limit) {
      host_.DeleteRow(row);
      continue;
    }
    ++row;
  }
}

void MonitorPass::MakePrinterDefault(const std::string& printer) {
  std::string current = host_.GetDefaultPrinterFromDialog();
  Trace("GetPrinterNameA(): '" + current + "'");
  // A switch is confirmed at the top of the following round, not right after it is made. Each
  // unsuccessful round waits about 10 x 50 ms, so ten tries take some five seconds.
  for (int attempt = 0; attempt < kDefaultPrinterTries; ++attempt) {
    current = host_.GetDefaultPrinterFromDialog();
    if (current == printer) {
      Status("Printer already set to: " + current);
      break;
    }
    // The run then prints in this process: print workers would print to the
    // default they started with.
    state_.g_multiThreadingDisableTemporary = 1;
    Trace("set printer is default: " + current + " different to monitor item printer: " + printer);
    Status("Setting default printer to: " + printer);
    host_.PumpMessages();
    // Leaving early on a close keeps the rows; Run checks Stopped right after this method and
    // prints nothing.
    if (host_.Closing()) return;
    Trace("Setting default printer to: " + printer);
    host_.DPSetDefaultPrinter(printer);
    current = host_.GetDefaultPrinterFromDialog();
    Status("Printer set to: " + current);
    Trace("Printer set to: " + current);
    for (int wait = 0; wait < 10; ++wait) {
      host_.PumpMessages();
      host_.Sleep(50);
      host_.PumpMessages();
      if (host_.Closing()) return;
    }
  }
  // The last round has no check after its wait, so the default is read once more before the
  // printer is looked up.
  current = host_.GetDefaultPrinterFromDialog();
  if (current == printer) return;
  if (!host_.PrinterExists(printer)) {
    // The files stay in the folder and are found again at the next tick.
    host_.DeleteAllRows();
    std::string text = "set printer: '" + current + "' is default different to monitor item printer '" + printer +
                       "', wait till next time, maybe printer doesn't exist or name is incorrect.";
    Status(text);
    Trace(text);
  } else {
    Trace("printer is available: " + printer);
  }
}

MonitorPass::Outcome MonitorPass::Run(int p) {
  const std::string pText = std::to_string(p);
  Trace("*** " + host_.FormatFileTimeStamp() + " - CheckForNewFilesInDir " + pText);
  state_.CurrentMonitorProfile = p;
  // The tick goes before any check, because this pass pumps messages and a tick among them could
  // start a second pass inside it.
  host_.KillMonitorTimer();
  host_.StartMonitorCountdown(-1);
  Trace("KillTimer(2) 6");

  if (Stopped()) {
    Trace("Stopped!");
    return Outcome::kReturn;
  }

  const std::string commandLine = Value(ProfileKey::MONITORCOMMANDLINE);
  if (!commandLine.empty()) Trace("Using command line: " + commandLine + " instead of shellprint");
  // Stored even when empty, so that the command line of an earlier profile does not carry over.
  state_.MonitorCommandLine = commandLine;

  if (Is1(ProfileKey::MONDISABLEPROFILE)) {
    Trace("DisabledProfile, mon.g_disableProfile[" + pText + "]: " + Value(ProfileKey::MONDISABLEPROFILE));
    // kEnd, not kReturn: a disabled profile is skipped but the tick must go on.
    return Outcome::kEnd;
  }

  if (!Is1(ProfileKey::MONITORDISABLEALLTIMES) && Is1(ProfileKey::MONITORDISABLETIMEDDISABLE)) {
    Trace("Timed disable");
    if (InsideDisableWindow()) return Outcome::kEnd;
  }

  // The profile's texts the pass keeps are copies: window messages run
  // during the scan and the run, and a close among them frees the profiles.
  const std::string printer = Value(ProfileKey::PRINTER);
  const long long printLimit = Number(ProfileKey::LIMITPRINTER);
  // With balancing on, or without a positive limit, the queue is not asked and queued stays 0,
  // which is why later uses test queueLimited as well.
  const bool queueLimited = Number(ProfileKey::MONBALANCING) == 0 && printLimit > 0;
  long long queued = 0;
  if (queueLimited) {
    queued = host_.GetBalancedQueueCount(printer);
    // A queue that cannot be read (negative) does not hold the pass up.
    if (queued >= 0 && queued >= printLimit) {
      Status("Printer: " + printer + " has reached print limit: " + Value(ProfileKey::LIMITPRINTER));
      Rearm();
      return Outcome::kReturn;
    }
  }

  const std::string monitorPath = Value(ProfileKey::MONITORPATH);
  if (monitorPath.empty()) return Outcome::kEnd;

  state_.PrintAsOnePdf = host_.IsMonitorEntryFlagSet(p);

  const bool scripts = Is1(ProfileKey::MONDOSEXE);
  // This comes before the trigger check, so the script also runs in passes that then find no
  // trigger.
  if (scripts) host_.RunMonitorScript(p, Value(ProfileKey::DOSEXEPARAMS), false);

  const bool trigger = Is1(ProfileKey::MONTRIGGER);
  if (trigger) {
    Trace("Trigger activated, looking for file: '" + monitorPath + "'");
    if (!host_.CheckFolderTrigger(monitorPath, p)) {
      Trace("Trigger not found in folder: '" + monitorPath + "'");
      if (MonitorRearmAllowed(setup_)) {
        Trace("Restarting monitor countdown");
        Rearm();
      }
      return Outcome::kReturn;
    }
    Trace("Trigger must have been found? so checking files");
  }

  const long long threshold = Number(ProfileKey::THRESHOLD);
  // THRESHOLD changes meaning with its sign. A positive value is the most files one pass takes; a
  // negative one sets no limit here but is the number of rows to wait for, so "-5" scans
  // everything and prints from five rows on.
  long long fileLimit = threshold <= 0 ? kUnlimitedFiles : threshold;
  // The free places in the queue replace the threshold: a limit of 10 with 7 jobs waiting gives 3.
  // The earlier check guarantees at least 1. An unreadable queue keeps the threshold.
  if (queued >= 0 && queueLimited) fileLimit = printLimit - queued;
  const long long savedFileLimit = fileLimit;
  const std::string sortOn = Value(ProfileKey::SORTON);
  const int sortCode = SortCodeOf(sortOn);
  // A sorted profile lists every file and cuts after sorting, so that the
  // first files in its order are the ones printed.
  if (sortCode >= 0) fileLimit = kUnlimitedFiles;

  Trace("CheckForNewFilesInDir mon.g_monitorPath: " + monitorPath + ", fileType: " + Value(ProfileKey::MONFILETYPE) +
        ", prsFilename: " + Value(ProfileKey::PRSFILENAME));

  // Only the rows this pass adds are printed.
  for (int row = 0, rows = host_.RowCount(); row < rows; ++row) host_.SetItemText(row, kSelectedColumn, "No");

  std::string scanPath = WithoutTrailingSeparators(monitorPath);
  // The second expansion resolves a reference that the first one brought in through a variable's
  // value.
  scanPath = host_.ExpandEnvironmentVariables(host_.ExpandEnvironmentVariables(scanPath));
  Trace("scanning path: " + scanPath);
  if (host_.Closing()) return Outcome::kReturn;

  MonitorScanRequest scan;
  scan.profile = p;
  scan.firstFile = true;
  scan.fileLimit = fileLimit;
  scan.folder = scanPath;
  scan.count = 0;
  scan.addRows = true;
  scan.runSources = true;
  const int count = host_.DoScanMonitorDirectory(scan);
  if (host_.Closing()) return Outcome::kReturn;

  const long long dualSecs = Number(ProfileKey::DUALSCANSECS);
  if (count > 0 && dualSecs > 0) {
    Trace("Dual scan mode, dualScanSecs: " + Value(ProfileKey::DUALSCANSECS));
    // The wait is cut into 100 ms slices to keep the window responsive. For 5 seconds, i = 0 shows
    // 5 and i = 49 shows 5 - 4 = 1.
    for (long long i = 0; i < dualSecs * 10; ++i) {
      host_.PumpMessages();
      if (host_.Closing()) return Outcome::kReturn;
      Status("Dual Scan, Re-scanning folders in: " + std::to_string(dualSecs - i / 10) + " seconds");
      host_.Sleep(100);
    }
    Status("Re-scanning folders");
    scan.addRows = false;
    // The request goes by const reference, so its count is still 0 and both scans count from the
    // same start.
    const int count2 = host_.DoScanMonitorDirectory(scan);
    if (host_.Closing()) return Outcome::kReturn;
    if (count2 != count) {
      // Files still arriving: nothing of this pass prints; a later pass
      // takes them once the folder holds still.
      host_.DeleteAllRows();
      Trace("Dual scan mode different count, not printed... count: " + std::to_string(count) +
            ", count2: " + std::to_string(count2));
    }
  }

  if (host_.Closing()) return Outcome::kReturn;
  Trace("DoScanMonitorDirectory new files count: " + std::to_string(count));
  host_.SendNetworkLogLine("Scanning path: " + monitorPath + " for type: '" + Value(ProfileKey::MONFILETYPE) +
                           "', new found count: " + std::to_string(count));
  if (count <= 0) return Outcome::kEnd;

  if (sortCode >= 0) host_.SortList(sortCode, 0, -1);
  // An unsorted list was already limited by the scan.
  if (savedFileLimit != kUnlimitedFiles && sortCode >= 0) CutToLimit(savedFileLimit);

  // The files stay in the folder, so the next pass counts them again together with newer ones.
  if (threshold < 0 && host_.RowCount() < -threshold) {
    host_.DeleteAllRows();
    std::string text = "Not enough files to print, waiting for " + std::to_string(-threshold) +
                       " before release to print (Threshold)";
    Status(text);
    Trace(text);
    return Outcome::kEnd;
  }

  MakePrinterDefault(printer);

  // This can be 0 although count was positive, when the dual scan or a missing printer emptied the
  // list. The separator and the script after printing are then left out.
  const int rows = host_.RowCount();
  Trace("toPrint: " + std::to_string(rows));
  if (Stopped()) return Outcome::kReturn;

  // The last profile is remembered across passes, so a separator marks a change of profile:
  // batches of profiles 0, 0, 1, 0 get one before the first, third and fourth.
  if (Is1(ProfileKey::MONPRINTSEP) && rows > 0 && threshold > 0 && p != state_.LastSeparatorProfile) {
    host_.PrintMonitorSeparator(p, Value(ProfileKey::PRINTSEPPARAMS));
    state_.LastSeparatorProfile = p;
  }

  Trace("OnButtonPrintFromMon item: " + pText);
  state_.RunBalancedPrinters = Value(ProfileKey::MONBALANCEDPRINTERS);
  host_.OnButtonPrintFromMon(p);
  Trace("OnButtonPrintFromMon Done item: " + pText);
  if (Stopped()) return Outcome::kReturn;
  // scripts and trigger were read before the scan; the parameters are read from the profile again
  // here, after Stopped has ruled out a closing window.
  if (rows > 0 && scripts) host_.RunMonitorScript(p, Value(ProfileKey::DOSEXEPARAMS), true);
  if (!g_bStop && trigger) host_.CreateFolderTrigger(monitorPath, p);
  return Outcome::kEnd;
}

}  // namespace tkr::monitor
