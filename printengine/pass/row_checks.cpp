/*
 * Decides whether a document row may go on to print and prepares the run state for it.
 * CheckBeforePrinting leads the steps in a fixed order: the wait for an earlier job, the open
 * test, the settings file test, then name, pages, printer and profile. The first step that refuses
 * ends the chain, having set the status cell itself where one is due. Results pass to later steps
 * through the shared PrintRunState, above all printFilename, RowPrinterName and the flag that
 * tells whether the starting printer settings are in force.
 */
#include "printengine/pass/row_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/secrets/secrets.h"
#include "printengine/pass/run_helpers.h"
#include "settings/general_setup.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// OpenCheck folds ENOENT and ENOTDIR into this one code, so that a missing folder and a missing
// file are treated and logged alike.
constexpr int kFileNotFound = 2;

std::string Format(const char* format, int value) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

RowChecks::Result RowChecks::CheckBeforePrinting(int row) {
  PrintRunState& st = p_.state;
  PrintPassHost& host = p_.host;
  st.PreviousRowWasDirective = 0;
  const std::string file = p_.list.GetItemText(row, col::kFilename);

  int allowance = p_.steps.GetExtraTimeAllowance(file);
  host.Trace(Format("Time Allowance: %d", p_.settings.timeAllow));
  host.Trace(Format("Extra Time Allowance: %d", allowance));
  host.Trace("ShellExecute: " + secrets::MaskSecrets(file));
  host.SendNetworkLogLine("Printing file: " + secrets::MaskSecrets(file));
  // The first document gets the base time twice: with timeAllow 100 and an extra allowance of 30,
  // the wait may run 100 + 130 = 230 rounds. The flag is cleared here so that later rows get it
  // once.
  if (st.FirstDocumentAllowance) {
    allowance += p_.settings.timeAllow;
    st.FirstDocumentAllowance = 0;
  }

  if (st.m_monitor) {
    Result waited = WaitForEarlierJob(row, file, allowance);
    if (waited != Result::kPrint) return waited;
  }
  if (!OpenCheck(row, file)) return Result::kEndRow;
  if (!PdfPrintSettingsCheck(row, file)) return Result::kEndRow;
  NameAndPages(row);
  PrinterAndProfiling(row);
  return Result::kPrint;
}

// Asks the queue again each round and goes on only while the answer is 1. Stop, an error or
// running out of rounds also ends in kPrint; only a skip gives another result.
RowChecks::Result RowChecks::WaitForEarlierJob(int row, const std::string& file, int allowance) {
  PrintRunState& st = p_.state;
  int jobState = 1;
  bool seenBefore = false;
  const std::string printer = p_.host.GetPrinterName();
  for (int z = 0; z < p_.settings.timeAllow + allowance && jobState >= 0; ++z) {
    SpoolProgress* progress = progress_();
    if ((progress && progress->StopPressed()) || g_bError || p_.steps.DontCheckSpoolerForPrintCheck()) break;
    p_.host.Trace(Format("Wait for spooling to start Loop z=%d", z));
    jobState = p_.steps.ListJobsForPrinter(printer, file);
    if (p_.list.GetItemText(row, col::kStatus) != "Printing") p_.list.SetItemText(row, col::kStatus, "Printing");
    st.ExpectedWindowName = file;
    p_.steps.GetPrintWindows(0);
    p_.host.PumpMessages();
    if (jobState == 1) {
      seenBefore = true;
      p_.host.Trace(Format("Still spooling previous prev status=%d", jobState));
    } else {
      if (jobState >= 0) seenBefore = true;
      p_.host.Trace(Format("Ready to spool next with same name: prev status=%d", jobState));
      jobState = -1;
    }
    progress = progress_();
    if (progress && progress->TakeSkip()) {
      p_.list.SetItemText(row, col::kStatus, "Skipped");
      st.RowSkipped = 1;
      return Result::kSkipRow;
    }
  }
  p_.host.Trace(Format("previous status=%d", seenBefore ? 1 : 0));
  return Result::kPrint;
}

bool RowChecks::OpenCheck(int row, const std::string& file) {
  PrintRunState& st = p_.state;
  // Only the bytes are read: the name goes to the system as it is, whatever
  // characters it holds.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    // A folder of the path that is missing is a missing document as well.
    int code = (err == ENOENT || err == ENOTDIR) ? kFileNotFound : err;
    char buf[512];
    std::snprintf(buf, sizeof buf, "*** Open Error: %s, %d, %s", secrets::MaskSecrets(file).c_str(), code, std::strerror(err));
    p_.host.Trace(buf);
    // With the share check on, a file that exists but cannot be opened, say with EACCES, still
    // goes on to print; with noShareViolationCheck set it fails here. A missing file fails either
    // way, unless the name is a web or remote address, which open cannot find on disk.
    bool present = !p_.settings.noShareViolationCheck && code != kFileNotFound;
    if (present || IsWebAddress(file) || IsRemoteItem(file)) return true;
    std::snprintf(buf, sizeof buf, "***. Open Error: %d, %s", code, std::strerror(err));
    p_.host.Trace(buf);
    // The separator row has no file of its own, so a failed open is no error there; the row just
    // ends.
    if (st.printFilename != rowtext::kSeparatorName) {
      p_.list.SetItemText(row, col::kStatus, std::string(rowtext::kNoFile));
      p_.host.ColorRow(row);
      // A document that is not there failed: error.log says so, as for any
      // other row that could not print.
      if (p_.settings.errorLog || st.m_monitor) p_.host.LogPrintError(file, code, p_.host.GetPrinterName());
    } else if (g_multiThreadingDisable) {
      p_.list.SetItemText(row, col::kStatus, "Done");
    }
    return false;
  }
  // An empty document has nothing to print: the row fails rather than
  // counting as printed.
  struct stat info {};
  // The size counts only for regular files, since pipes and devices report 0 as well.
  if (!IsWebAddress(file) && !IsRemoteItem(file) && st.printFilename != rowtext::kSeparatorName &&
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    ::close(fd);
    p_.host.Trace("*** Empty file, nothing to print: " + secrets::MaskSecrets(file));
    p_.list.SetItemText(row, col::kStatus, "Error - The file is empty, there is nothing to print.");
    p_.host.ColorRow(row);
    if (p_.settings.errorLog || st.m_monitor) p_.host.LogPrintError(file, ENODATA, p_.host.GetPrinterName());
    return false;
  }
  if (!IsWebAddress(file) && !IsRemoteItem(file)) {
    p_.host.Trace("found 2 filename: " + file);
    char head[4] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    // Form data is known by its first four bytes or by its extension; a file shorter than four
    // bytes can match by extension only.
    if ((got == 4 && std::memcmp(head, "%FDF", 4) == 0) || EndsWith(file, ".xfdf") || EndsWith(file, ".XFDF") ||
        EndsWith(file, ".XDP") || EndsWith(file, ".xdp")) {
      p_.host.Trace("found FDF / XDP");
      st.formDataPdf = p_.steps.FindPdfOfFdf(file);
    }
  }
  ::close(fd);
  p_.host.Trace("found 1 - " + file);
  return true;
}

// A row's own PDF print settings file (a monitored folder's, or the one a
// print worker is handed) is in force for it; when it cannot be read the
// row fails rather than print with another password, rotation or way of
// printing than the folder asks for.
bool RowChecks::PdfPrintSettingsCheck(int row, const std::string& file) {
  const std::string pfs = p_.list.GetItemText(row, col::kPdfPrintOptions);
  if (pfs.empty() || !(p_.state.m_monitor || g_PrintWorkerMode)) return true;
  settings::SettingsText text = settings::ReadSettingsFile(pfs, settings::kLineLimitLarge);
  // The text is read only to prove that it can be; nothing of it is kept here.
  if (text.Read()) return true;
  const std::string why =
      "cannot read the PDF print settings file " + pfs + (text.error.empty() ? "" : ": " + text.error);
  p_.host.Trace("*** " + why);
  p_.list.SetItemText(row, col::kStatus, "Error - " + why);
  p_.host.ColorRow(row);
  if (p_.settings.errorLog || p_.state.m_monitor) p_.host.LogPrintErrorText(file, why, p_.host.GetPrinterName());
  return false;
}

void RowChecks::NameAndPages(int row) {
  PrintRunState& st = p_.state;
  st.printFilename = st.ConvertedToPdf ? st.ConvertedFile : p_.list.GetItemText(row, col::kFilename);
  // A count already in the cell is kept; only the unknown mark is replaced.
  if (p_.list.GetItemText(row, col::kPages) == rowtext::kUnknownPages && !p_.settings.noPdfPages)
    p_.list.SetItemText(row, col::kPages,
                        FormatPages(p_.steps.GetPageCount(st.printFilename), p_.settings.pageMask != 0));
}

void RowChecks::PrinterAndProfiling(int row) {
  PrintRunState& st = p_.state;
  badPDFFile = 0;
  p_.host.Trace("GetPrinterName()");
  st.RowPrinterName = p_.host.GetPrinterName();
  p_.host.Trace("spool & quickly check the queue for: " + st.printFilename + ", printer name: " + st.RowPrinterName);
  st.g_didspool = 0;
  st.profileProcessingParams.clear();
  st.profilingFile = p_.list.GetItemText(row, col::kProfiling);
  if (st.profilingFile.empty() || st.profilingFile == "None") {
    RestoreDefaultSettings();
    return;
  }
  p_.host.Trace("Using profiling profilingFile: " + st.profilingFile);
  // Directive, script and separator rows neither apply the profile nor restore the defaults, so
  // the settings in force stay for the rows after them.
  if (IsDirectiveOrScriptName(st.printFilename) || st.printFilename == rowtext::kSeparatorName) return;
  if (p_.steps.DoProfileSetup(st.profilingFile, st.printFilename, st.RowPrinterName, row)) {
    // Marks the starting settings as replaced, so the next row without a profile loads them back.
    // The printer name is read again because the profile may have changed it.
    st.DefaultSettingsRestored = 0;
    st.RowPrinterName = p_.host.GetPrinterName();
    if (!st.profileProcessingParams.empty()) st.processingParams = st.profileProcessingParams;
  } else {
    RestoreDefaultSettings();
  }
}

// Loads the starting settings at most once after a profile: the flag makes further calls return at
// once until a profile clears it. An empty copy name means there is nothing to load.
void RowChecks::RestoreDefaultSettings() {
  PrintRunState& st = p_.state;
  if (st.DefaultSettingsRestored || st.DefaultSettingsCopy.empty()) return;
  p_.host.LoadPrinterSettings(st.DefaultSettingsCopy);
  st.RowPrinterName = p_.host.GetPrinterName();
  st.DefaultSettingsRestored = 1;
}

}  // namespace tkr
