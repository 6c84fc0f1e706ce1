/*
 * Prints separator pages before or after a row, and one for a monitored folder, then puts the
 * printer back as it was. Each of the three Print methods decides whether a page is due, saves the
 * settings in force and loads the page's own if it has any, has the page made from its template
 * when asked to, sends it with SendAndWait and ends in Restore. While a page describes the next
 * row, the current row's document is held in RowDocument. The saved settings and the last monitor
 * profile live in files, so their names must agree between writing and reading.
 */
#include "printengine/pass/separator_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <string_view>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "monitor/profiles/packed_options.h"
#include "platform/core/ascii_case.h"
#include "platform/core/paths.h"
#include "printengine/pass/run_helpers.h"
#include "settings/general_setup.h"

namespace tkr {

namespace {


bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts)
    if (text.find(part) != std::string_view::npos) return true;
  return false;
}

bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> tails) {
  for (std::string_view tail : tails)
    if (EndsWith(text, tail)) return true;
  return false;
}

// ".printer" at the second character or later.
std::size_t PrinterMarkAt(std::string_view name) {
  // The text before the mark is used as a printer name, so the mark may not stand first:
  // "Office.printer" gives 6, leaving "Office".
  std::size_t at = name.find(".printer", 1);
  return at;
}

// The rows whose page before them describes the row after them.
bool DescribesNextRowBefore(std::string_view name) {
  return ContainsAny(name, {".prs", ".paperorientation", ".vbs", ".paperscale", ".papercolor", ".papersize",
                            ".papercopies", ".paperduplex"}) ||
         PrinterMarkAt(name) != std::string_view::npos ||
         EndsWithAny(name, {".tra", ".pro", ".bat", ".ppp", ".processing", ".pfs"});
}

bool DescribesNextRowAfter(std::string_view name) {
  return ContainsAny(name, {".prs", ".paperorientation", ".paperscale", ".papercolor", ".control", ".papersize",
                            ".papercopies", ".paperduplex"}) ||
         EndsWithAny(name, {".tra", ".pro", ".ppp", ".pfs", ".processing"});
}

bool IsScriptPage(std::string_view page) { return EndsWithAny(page, {".bat", ".BAT", ".vbs", ".VBS"}); }

// The state of the row that a page describing the next row borrows and puts back.
struct RowDocument {
  std::string printFilename;
  unsigned char convertedToPdf;
  std::string convertedFile;
  std::string extension;
  std::string typeName;
  explicit RowDocument(const PrintRunState& st)
      : printFilename(st.printFilename),
        convertedToPdf(st.ConvertedToPdf),
        convertedFile(st.ConvertedFile),
        extension(st.RowExtension),
        typeName(st.RowTypeName) {}
  void PutBack(PrintRunState& st) const {
    st.printFilename = printFilename;
    st.ConvertedToPdf = convertedToPdf;
    st.ConvertedFile = convertedFile;
    st.RowExtension = extension;
    st.RowTypeName = typeName;
  }
};

// A worker's copy of the printer settings a page step puts back:
// "separator-<pid>.prs".
constexpr std::string_view kCopyPrefix = "separator-";
constexpr std::string_view kCopySuffix = ".prs";

}  // namespace

// ====================================================================== small services

void ApplyMonitorSeparatorOptions(const std::string& options, MonitorSeparatorPage& page) {
  // Each piece is optional: the fields are set in order and the first missing piece ends the work,
  // leaving the later fields as they were. Text past 255 characters is dropped before the split.
  const std::vector<std::string> pieces = monitor::SplitPackedOptions(std::string_view(options).substr(0, 255));
  if (pieces.size() < 1) return;
  page.generate = monitor::PackedNumber(pieces[0]);
  if (pieces.size() < 2) return;
  page.page = monitor::PackedText(pieces[1]);
  if (pieces.size() < 3) return;
  page.prs = monitor::PackedText(pieces[2]);
  if (pieces.size() < 4) return;
  page.templateFile = monitor::PackedText(pieces[3]);
}

// SendAndWait adds the result to its wait rounds: a page of 35000 bytes adds 35000 / 350 = 100. An
// empty name, a file that does not open or anything but a regular file adds nothing.
int GetExtraTimeAllowance(const std::string& file) {
  if (file.empty()) return 0;
  // Without O_NONBLOCK, opening a named pipe would hang until a writer came.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info{};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) return 0;
  if (EndsWithAny(file, {".asp", ".ASP", ".php", ".PHP", ".jsp", ".JSP", ".aspx", ".ASPX"})) return 50000;
  const long long base = static_cast<long long>(info.st_size) / 350;
  return base > INT_MAX ? INT_MAX : static_cast<int>(base);
}

// Each worker process gets a name holding its own id, so that workers running side by side do not
// overwrite each other's copy. Saving and restoring call this separately and rely on getting the
// same name both times.
std::string SeparatorSettingsCopy() {
  if (g_PrintWorkerMode || g_MonitorWorkerMode) {
    const std::string own =
        std::string(kCopyPrefix) + std::to_string(static_cast<long long>(::getpid())) + std::string(kCopySuffix);
    try {
      return paths::PrivateWorkFolder() + own;
    } catch (const std::exception&) {
      return SettingsFile(own);  // still this process's own
    }
  }
  return SettingsFile("temp.prs");
}

void RemoveSeparatorSettingsCopy() {
  if (!g_PrintWorkerMode && !g_MonitorWorkerMode) return;
  ::unlink(SeparatorSettingsCopy().c_str());
}

int RemoveStaleSeparatorCopies(const std::string& folder) {
  return RemoveWorkFilesOfEndedProcesses(folder, kCopyPrefix, kCopySuffix);
}

namespace {

std::string LastProfileFile() {
  try {
    return paths::PrivateWorkFolder() + "last-separator-profile";
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Returns -1 for everything that is not a stored profile number: no file, an empty file, text that
// does not start with a number, a negative value or one above INT_MAX.
int LastMonitorSeparatorProfile() {
  const std::string path = LastProfileFile();
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  char text[32] = {};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return end != text && value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

void ForgetMonitorSeparatorProfile() {
  const std::string path = LastProfileFile();
  if (!path.empty()) ::unlink(path.c_str());
}

// Writes to a file of this process and renames it over the old one, so a reader finds the old
// number or the new one whole. On failure the old number stays.
void RememberMonitorSeparatorProfile(int profile) {
  const std::string path = LastProfileFile();
  if (path.empty()) return;
  const std::string temp = path + "." + std::to_string(static_cast<long long>(::getpid()));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string text = std::to_string(profile);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The order matters: close runs first in every case, and rename is reached only after a complete
  // write; any failure deletes the temporary file.
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

// ====================================================================== the steps

SeparatorPages::SeparatorPages(PrintRunState& state, const GeneralSetup& settings, ColorListCtrl& list,
                               SeparatorPageHost& host)
    : st_(state), g_(settings), list_(list), host_(host) {}

// "/a/b.pdf" gives "/a". A name without a separator comes back whole, so two different bare file
// names count as different folders.
std::string SeparatorPages::FolderOf(const std::string& path) {
  std::size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) return path;
  return paths::ToSlashes(path.substr(0, at));
}

SeparatorPages::Job SeparatorPages::RowPageJob(const std::string& page, int row, bool before) const {
  Job job;
  job.page = page;
  job.allowanceFile = page;
  job.row = row;
  job.before = before;
  if (IsScriptPage(page)) {
    job.verb = "open";
    // A script is told the names of the row before and of this row; for row 0 the first argument
    // is empty, because Cell answers rows outside the list with an empty text.
    job.arguments = {Cell(row - 1, col::kFilename), Cell(row, col::kFilename)};
  }
  return job;
}

std::string SeparatorPages::Cell(int row, int column) const {
  return row >= 0 && row < list_.GetItemCount() ? list_.GetItemText(row, column) : std::string();
}

void SeparatorPages::SetCell(int row, int column, const std::string& text) {
  if (row >= 0 && row < list_.GetItemCount()) list_.SetItemText(row, column, text);
}

// The temporary mark is set only when the mode changes here, so a mode that was already on is not
// mistaken for one to be undone.
void SeparatorPages::ForceSingleProcess() {
  if (g_multiThreadingDisable == 0) {
    g_multiThreadingDisable = 1;
    st_.g_multiThreadingDisableTemporary = 1;
  }
}

// A page without a row passes -1: the skip is recorded, but no cell is written or coloured.
void SeparatorPages::SkipRow(int row) {
  host_.ClearSkip();
  st_.RowSkipped = 1;
  if (row < 0) return;
  SetCell(row, col::kStatus, "Skipped");
  host_.ColorRow(row);
}

void SeparatorPages::FillPagesFromPdf(int row, const std::string& pdf) {
  if (Cell(row, col::kPages) != rowtext::kUnknownPages || g_.noPdfPages) return;
  SetCell(row, col::kPages, FormatPages(host_.GetPageCount(pdf), g_.pageMask != 0));
}

// Returns false only when the wait is skipped, which is before anything is saved or loaded, so
// callers may leave without Restore. A failed load is only traced: `loaded` is true by then, and
// the page still prints.
bool SeparatorPages::LoadPageSettings(const std::string& prs, int row, bool network, bool& loaded) {
  if (g_.waitForPrinter) {
    host_.SetAction("Waiting");
    host_.SetStatusText("Waiting - Checking spool queue");
    while (host_.CountQueueJobs(host_.PrinterName()) >= 1 && !g_bStop) {
      if (host_.SkipPressed()) {
        SkipRow(row);
        return false;
      }
      host_.PumpMessages();
      host_.Sleep(20);
    }
  }
  // What is put back afterwards is what is in force now, just before the
  // page: a directive row met earlier in the run keeps its printer and
  // settings for the rows after the page.
  host_.SavePrinterSettings(SeparatorSettingsCopy());
  // Put back on every way out from here, even when the load failed half way.
  loaded = true;
  if (host_.LoadPrinterSettings(prs) != 0) host_.Trace("Separator printer settings not loaded: " + prs);
  const std::string text = "Printer set to: " + host_.PrinterName();
  host_.SetStatusText(text);
  if (network) host_.SendNetworkLogLine("Separator " + text);
  host_.PumpMessages();
  return true;
}

// When nothing was loaded the printer is left alone and only its name is reported, so each way out
// can call this with the flag it holds.
void SeparatorPages::Restore(bool loaded, bool network) {
  if (loaded) {
    const std::string copy = SeparatorSettingsCopy();
    if (network) host_.SendNetworkLogLine("Loading printer settings: " + copy);
    if (host_.LoadPrinterSettings(copy) != 0) host_.Trace("Printer settings not put back from: " + copy);
  }
  const std::string text = "Printer set to: " + host_.PrinterName();
  host_.SetStatusText(text);
  if (network) host_.SendNetworkLogLine(text);
}

// Sends the page, then polls the queue until its job shows up, the rounds run out, or stop, an
// error or a skip intervenes. The caller must call Restore on each of the three results.
SeparatorPages::Sent SeparatorPages::SendAndWait(const Job& job) {
  const std::string printer = host_.PrinterName();
  host_.StoreJobsForPrinter(printer);

  int result;
  // An opened script goes through DoShellExecute when waitBat is set, and a PDF through the
  // internal printing when that is on; anything else takes ShellExecute.
  if (job.verb == "open" && g_.waitBat) {
    result = host_.DoShellExecute("open", job.page, job.arguments);
  } else if (host_.InternalPdfPrinting() && EndsWith(AsciiLower(job.page), ".pdf")) {
    result = host_.DoShellExecutePDF(job.verb, job.page, job.arguments);
  } else {
    result = host_.ShellExecute(job.verb, job.page, job.arguments);
  }

  const bool after = !job.before;
  if (result <= 32) {
    host_.SetStatusText(after ? "Separator after page error. see separator page setup in option menu."
                              : "Separator page error. see separator page setup in option menu.");
    host_.Trace(std::string(after ? "Error spooling seperator after page file: " : "Error spooling seperator page file: ") +
                job.page + "\r\n");
    host_.ShowError(std::string(after ? "Error spooling seperator after page file:" : "Error spooling seperator page file:") +
                    " " + job.page + "\r\n" + host_.PrintErrorText(result));
    return Sent::kFailed;
  }

  host_.SetAction("Spooling separator");
  host_.SetStatusText("Spooling separator: " + job.page);
  if (job.before && job.row >= 0) host_.SendNetworkLogLine("Spooling separator: " + job.page);

  // A page handed to another program is printed only once its job is in the
  // queue: a program that ends without printing must not leave a log line.
  bool queued = false;
  // Added as long long because the allowance can be INT_MAX, to which timeAllow could not be added
  // in an int. With timeAllow 100 and a page of 70000 bytes the limit is 300 rounds.
  const long long rounds = static_cast<long long>(g_.timeAllow) + GetExtraTimeAllowance(job.allowanceFile);
  for (long long i = 0; i < rounds; ++i) {
    int state = host_.ListJobsForPrinter(printer, job.page);
    // Once seen, a job stays counted as queued even if it leaves the queue before the next look.
    queued = queued || state >= 0;
    if (state >= 0 || host_.StopPressed() || g_bError || host_.DontCheckSpoolerForPrintCheck()) break;
    st_.ExpectedWindowName = job.page;
    host_.GetPrintWindows();
    host_.PumpMessages();
    if (host_.SkipPressed()) return Sent::kSkipped;
    host_.Sleep(2);
  }
  // Without queue checks nothing shows when the page is through, so a fixed 20 rounds of pumping
  // and sleeping take the place of the check.
  if (host_.DontCheckSpoolerForPrintCheck() && !g_bError) {
    st_.g_didspool = 1;
    for (int i = 0; i < 20; ++i) {
      host_.PumpMessages();
      host_.Sleep(100);
    }
  } else if (job.verb == "print" && !host_.StopPressed() && !g_bStop) {
    // The queue call stands first so that it is made even when queued is already true.
    queued = host_.ListJobsForPrinter(printer, job.page) >= 0 || queued;
    st_.ExpectedWindowName = job.page;
    host_.GetPrintWindows();
    host_.PumpMessages();
    host_.SetAction("Waiting");
    host_.SetStatusText("Waiting - Checking spool queue");
    if (host_.SkipPressed()) return Sent::kSkipped;
  }
  // An opened script need not create a print job, and without queue checks none is looked for, so
  // both are logged without proof from the queue.
  if (queued || host_.DontCheckSpoolerForPrintCheck() || job.verb == "open") {
    host_.LogPrintedFile(job.page, 0, printer);
  } else {
    host_.Trace("Separator page not found in the print queue of " + printer + ": " + job.page + "\r\n");
    host_.SendNetworkLogLine("Separator page not found in the print queue: " + job.page);
  }
  host_.SetAction("");
  host_.SetStatusText("");
  return Sent::kDone;
}

SeparatorPages::Outcome SeparatorPages::PrintSeparatorBefore(int row, const SeparatorPageSettings& s) {
  bool newFolder = true;
  // Remembers the folder even if no page follows. For files in /a, /a and /b, with no folder
  // remembered yet, newFolder is true, false, true.
  if (s.dirChangeOnly) {
    ForceSingleProcess();
    std::string folder = FolderOf(st_.printFilename);
    if (folder == st_.LastSeparatorFolder) newFolder = false;
    else st_.LastSeparatorFolder = folder;
  }
  // Two separate modes: with requestedOnly a page comes only at a separator row; otherwise before
  // each row, except after a directive, since the page then stands before that directive, in an
  // unchanged folder, or where the extra options cell is "1".
  const bool wanted =
      !s.page.empty() &&
      ((!s.requestedOnly && !st_.PreviousRowWasDirective && newFolder && Cell(row, col::kExtraOptions) != "1") ||
       (s.requestedOnly && st_.printFilename == rowtext::kSeparatorName));
  if (!wanted) return Outcome::kGoOn;

  ForceSingleProcess();
  // The workers must be done before the printer settings change and the page joins the queue.
  host_.WaitForPrintWorkers();
  bool loaded = false;
  if (!s.prs.empty() && !LoadPageSettings(s.prs, row, true, loaded)) return Outcome::kSkipRow;

  if (s.generate) {
    std::string pages = Cell(row, col::kPages);
    if (g_.closeAcrobatPrs) host_.CloseAcrobat();
    const RowDocument own(st_);
    std::size_t mark = PrinterMarkAt(st_.printFilename);
    if (mark != std::string::npos) {
      // Comes after LoadPageSettings, so the printer named by a ".printer" row wins over the one
      // of the page's settings.
      host_.SetDefaultPrinter(st_.printFilename.substr(0, mark));
      const std::string text = "Printer set to: " + host_.PrinterName();
      host_.SetStatusText(text);
      host_.SendNetworkLogLine(text);
    }
    bool describesNext = false;
    if (DescribesNextRowBefore(st_.printFilename) && row + 1 < list_.GetItemCount()) {
      // The page goes before the directive row but belongs to the document after it.
      describesNext = true;
      st_.printFilename = Cell(row + 1, col::kFilename);
      host_.Trace("control file, printFilename: " + st_.printFilename);
      st_.RowExtension = GetFileExtension(st_.printFilename);
      st_.RowTypeName = AsciiUpper(st_.RowExtension);
      unsigned char converted = 0;
      st_.ConvertedFile = host_.ConvertItemToPdf(st_.printFilename, converted, row + 1);
      st_.ConvertedToPdf = converted;
      if (converted) {
        st_.printFilename = st_.ConvertedFile;
        FillPagesFromPdf(row + 1, st_.printFilename);
      }
      pages = Cell(row + 1, col::kPages);
    }
    host_.SetAction("Generating");
    host_.SetStatusText("Generating separator: " + st_.printFilename);
    host_.SendNetworkLogLine("Generating separator: " + st_.printFilename);
    host_.MakeSeparatorFromTemplate(s, false, st_.printFilename, pages);
    if (describesNext) {
      // The directive row keeps its own document, not the next row's PDF.
      own.PutBack(st_);
    } else {
      st_.printFilename = Cell(row, col::kFilename);
      if (st_.ConvertedToPdf) {
        st_.printFilename = st_.ConvertedFile;
        FillPagesFromPdf(row, st_.ConvertedFile);
      }
    }
  }

  Job job = RowPageJob(s.page, row, true);
  host_.ApplyDocumentCommandFile(s.page);
  switch (SendAndWait(job)) {
    case Sent::kFailed:
      Restore(loaded, true);
      return Outcome::kStopPass;
    case Sent::kSkipped:
      SkipRow(row);
      Restore(loaded, true);
      return Outcome::kSkipRow;
    case Sent::kDone:
      break;
  }
  Restore(loaded, true);
  return Outcome::kGoOn;
}

// The folder test runs ahead of the other conditions, so the remembered folder moves on even for
// rows that get no page. Results mean the same as in PrintSeparatorBefore.
SeparatorPages::Outcome SeparatorPages::PrintSeparatorAfter(int row, const std::string& file,
                                                            const std::string& nextFile, int useNextFilePathInfo,
                                                            bool after, const SeparatorPageSettings& s) {
  bool ok = true;
  if (s.dirChangeOnly) {
    ForceSingleProcess();
    const std::string rowFolder = FolderOf(file);
    const std::string nextFolder = FolderOf(nextFile);
    if (lastAfterFolder_.empty()) {
      lastAfterFolder_ = nextFolder;
      if (!after) lastAfterFolder_.clear();
    }
    // With `after` the next document's folder decides, otherwise the row's own: with /a remembered
    // and the next file in /b, the test passes and /b is remembered.
    const std::string& compared = after ? nextFolder : rowFolder;
    if (lastAfterFolder_ == compared) ok = false;
    else lastAfterFolder_ = compared;
  }
  // A row appended to a joint document was not printed by itself, so it gets no page.
  const bool appended = Cell(row, col::kStatus) == "Done Append" && (st_.m_appendAll || st_.m_monAppendAll);
  if (Cell(row, col::kSelected) != rowtext::kYes || appended || host_.StopPressed() || !ok || s.requestedOnly ||
      s.page.empty() || Cell(row, col::kExtraOptions) == "1")
    return Outcome::kGoOn;

  ForceSingleProcess();
  host_.WaitForPrintWorkers();
  bool loaded = false;
  if (!s.prs.empty() && !LoadPageSettings(s.prs, row, false, loaded)) return Outcome::kSkipRow;

  if (s.generate) {
    if (g_.closeAcrobatPrs) host_.CloseAcrobat();
    const RowDocument own(st_);
    std::string document = file;
    int describedRow = row;
    bool describesNext = false;
    if (DescribesNextRowAfter(file) && row + 1 < list_.GetItemCount()) {
      describesNext = true;
      describedRow = row + 1;
      document = Cell(row + 1, col::kFilename);
      // With folder changes only and useNextFilePathInfo 0, the page stays with this row's own
      // name and page count.
      if (s.dirChangeOnly && useNextFilePathInfo == 0) {
        document = Cell(row, col::kFilename);
        describedRow = row;
      }
      st_.RowExtension = GetFileExtension(document);
      st_.RowTypeName = AsciiUpper(st_.RowExtension);
      unsigned char converted = 0;
      st_.ConvertedFile = host_.ConvertItemToPdf(document, converted, row + 1);
      st_.ConvertedToPdf = converted;
      if (converted) {
        document = st_.ConvertedFile;
        // The count belongs to the document the page describes.
        FillPagesFromPdf(describedRow, document);
      }
    }
    host_.SetAction("Generating");
    host_.SetStatusText("Generating separator: " + document);
    host_.MakeSeparatorFromTemplate(s, true, document, Cell(describedRow, col::kPages));
    if (describesNext) own.PutBack(st_);
    else if (st_.ConvertedToPdf) FillPagesFromPdf(row, st_.ConvertedFile);
  }

  Job job = RowPageJob(s.page, row, false);
  host_.ApplyDocumentCommandFile(s.page);
  switch (SendAndWait(job)) {
    case Sent::kFailed:
      // g_bStop takes the state of the stop button, so it is cleared when the page failed without
      // a stop.
      g_bStop = host_.StopPressed();
      Restore(loaded, false);
      return Outcome::kStopPass;
    case Sent::kSkipped:
      SkipRow(row);
      Restore(loaded, false);
      return Outcome::kSkipRow;
    case Sent::kDone:
      break;
  }
  Restore(loaded, false);
  return Outcome::kGoOn;
}

// Returns false only when sending failed; no page, a skip and a finished page all return true.
// There is no row, so -1 stands for it throughout.
bool SeparatorPages::PrintMonitorSeparator(const MonitorSeparatorPage& page) {
  host_.SavePrinterSettings(SeparatorSettingsCopy());
  if (page.page.empty()) return true;
  ForceSingleProcess();
  bool loaded = false;
  if (!page.prs.empty() && !LoadPageSettings(page.prs, -1, false, loaded)) return true;
  if (page.generate == 1) {
    if (g_.closeAcrobatPrs) host_.CloseAcrobat();
    host_.SetAction("Generating");
    st_.printFilename = page.page;
    host_.SetStatusText("Generating separator: " + page.page);
    SeparatorPageSettings settings;
    settings.page = page.page;
    settings.prs = page.prs;
    settings.templateFile = page.templateFile;
    settings.generate = page.generate;
    host_.MakeSeparatorFromTemplate(settings, false, page.page, std::string(rowtext::kUnknownPages));
  }
  // Built by hand, since RowPageJob needs rows to take a script's arguments from.
  Job job;
  job.page = page.page;
  job.allowanceFile = page.page;
  job.row = -1;
  job.before = true;
  const Sent sent = SendAndWait(job);
  if (sent == Sent::kSkipped) SkipRow(-1);
  Restore(loaded, false);
  return sent != Sent::kFailed;
}

}  // namespace tkr
