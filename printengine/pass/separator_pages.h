#pragma once
// Separator pages: the page printed before a row, the page printed after a
// row, and the page printed before a monitored batch. Each is a ready file, a
// script (".bat", ".vbs") run with the file names of the rows around it, or a
// page written from a template with the facts of the document it goes with.
//
// A page may print with printer settings of its own; whatever way its step
// ends (printed, skipped, failed, timed out) the settings in force before it
// are put back from this process's own copy, so one process never restores
// another's.
#include <string>
#include <vector>

#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;
class GeneralSetup;

// The values one kind of page reads (before a row, or after a row). Page,
// printer settings, template and generate flag come from the working copy of
// the separator setup, so that a monitored row's own values hold.
struct SeparatorPageSettings {
  std::string page;          // SEPARATORFILENAME(AFTER): no page when empty
  std::string prs;           // SEPARATORPRS(AFTER): the page's printer settings
  std::string templateFile;  // TEMPLATEFILENAME(AFTER)
  int generate = 0;          // GENERATEONTHEFLY(AFTER)
  int dirChangeOnly = 0;     // PRINTONDIRCHANGEONLY(AFTER)
  int requestedOnly = 0;     // SEPARATORREQUESTEDONLY
};

// The page before a monitored batch (PRINTSEPPARAMS of the profile).
struct MonitorSeparatorPage {
  int generate = 0;
  std::string page;
  std::string prs;
  std::string templateFile;
};

// Fills the first four fields (generate flag, page, printer settings,
// template) from a profile's separator text "%d |%s |%s |%s |%d ": split at
// "|" and line feeds, texts without trailing blanks; the first missing field
// and those after it keep what they held. At most 255 characters are read.
void ApplyMonitorSeparatorOptions(const std::string& options, MonitorSeparatorPage& page);

// The extra spool-wait rounds a document gets: its size in bytes / 350, or
// 50000 for a server page (".asp", ".php", ".jsp", ".aspx"); 0 when the
// file cannot be opened (a web address, a missing file).
int GetExtraTimeAllowance(const std::string& file);

// This process's copy of the printer settings a page step puts back:
// "temp.prs" of the settings folder in the main program, a file of its own
// in a worker's private folder.
std::string SeparatorSettingsCopy();
// Removes a worker's own copy once its run is over (the main program's
// "temp.prs" stays in the settings folder).
void RemoveSeparatorSettingsCopy();
// Removes the copies in `folder` ("separator-<pid>.prs") of workers that
// have ended. Returns how many went.
int RemoveStaleSeparatorCopies(const std::string& folder);

// The profile the last page before a monitored batch was printed for, kept
// where the next monitor worker finds it (each worker lives for one pass);
// -1 when none is known.
int LastMonitorSeparatorProfile();
void RememberMonitorSeparatorProfile(int profile);
// Forgets it: the main program's start and end, so a new run begins with
// none (-1).
void ForgetMonitorSeparatorProfile();

// What the page steps need of the program around them.
class SeparatorPageHost {
 public:
  virtual ~SeparatorPageHost() = default;

  // ----- what the user sees; the progress window's buttons
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetAction(const std::string& text) = 0;
  virtual bool StopPressed() = 0;
  virtual bool SkipPressed() = 0;
  virtual void ClearSkip() = 0;
  // The error box ("Print Error!"); not shown when the program runs as a service.
  virtual void ShowError(const std::string& text) = 0;
  virtual void ColorRow(int row) = 0;
  virtual void PumpMessages() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void Trace(const std::string& line) = 0;
  virtual void SendNetworkLogLine(const std::string& line) = 0;

  // ----- the printer
  virtual std::string PrinterName() = 0;
  // 0 when loaded: that printer is the default with those settings.
  virtual int LoadPrinterSettings(const std::string& prs) = 0;
  virtual int SavePrinterSettings(const std::string& prs) = 0;
  virtual bool SetDefaultPrinter(const std::string& printer) = 0;
  // Rows that print workers still print come out before the page.
  virtual void WaitForPrintWorkers() = 0;

  // ----- the spooler and other programs' windows
  virtual int CountQueueJobs(const std::string& printer) = 0;
  virtual void StoreJobsForPrinter(const std::string& printer) = 0;
  virtual int ListJobsForPrinter(const std::string& printer, const std::string& document) = 0;
  virtual void GetPrintWindows() = 0;
  virtual bool DontCheckSpoolerForPrintCheck() = 0;

  // ----- documents
  virtual void CloseAcrobat() = 0;
  virtual std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) = 0;
  virtual int GetPageCount(const std::string& file) = 0;
  // Writes `settings.page` from `settings.templateFile` with the facts of
  // `document`; failures are reported by the expander and the old page stays.
  virtual void MakeSeparatorFromTemplate(const SeparatorPageSettings& settings, bool after,
                                         const std::string& document, const std::string& pages) = 0;
  // The command file beside the page.
  virtual void ApplyDocumentCommandFile(const std::string& file) = 0;

  // ----- sending; results above 32 mean sent
  // "open" run to its end within the time limit of outside programs.
  virtual int DoShellExecute(const std::string& verb, const std::string& file,
                             const std::vector<std::string>& arguments) = 0;
  // The program's own PDF printing.
  virtual int DoShellExecutePDF(const std::string& verb, const std::string& file,
                                const std::vector<std::string>& arguments) = 0;
  // The verb through the association table, not waited for.
  virtual int ShellExecute(const std::string& verb, const std::string& file,
                           const std::vector<std::string>& arguments) = 0;
  // PDF files print through the program's own PDF printing (DONTUSEINTPRINTINGPDF off).
  virtual bool InternalPdfPrinting() = 0;
  virtual std::string PrintErrorText(int result) = 0;
  virtual void LogPrintedFile(const std::string& file, int pages, const std::string& printer) = 0;
};

class SeparatorPages {
 public:
  SeparatorPages(PrintRunState& state, const GeneralSetup& settings, ColorListCtrl& list, SeparatorPageHost& host);

  enum class Outcome { kGoOn, kSkipRow, kStopPass };

  // The page before `row`; kStopPass when it could not be sent.
  Outcome PrintSeparatorBefore(int row, const SeparatorPageSettings& settings);
  // The page after `row` (before it when `after` is clear); `useNextFilePathInfo`
  // is the working USENEXTFILEPATHINFO.
  Outcome PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile, int useNextFilePathInfo,
                              bool after, const SeparatorPageSettings& settings);
  // The page before a monitored batch; false when it could not be sent (the
  // batch prints all the same). The caller opens and closes the progress window.
  bool PrintMonitorSeparator(const MonitorSeparatorPage& page);

  // The folder memories of the page before and after a row.
  void ClearAfterFolder() { lastAfterFolder_.clear(); }
  const std::string& LastAfterFolder() const { return lastAfterFolder_; }

  // The part of `path` before its last "\" or "/" (the whole text when it has none).
  static std::string FolderOf(const std::string& path);

 private:
  enum class Sent { kDone, kSkipped, kFailed };
  struct Job {
    std::string page;
    std::string verb = "print";
    std::vector<std::string> arguments;
    std::string allowanceFile;
    int row = -1;  // -1: the page of a monitored batch
    bool before = true;
  };
  void ForceSingleProcess();
  // The WAITFORPRINTER wait and the page's printer settings; false on Skip.
  bool LoadPageSettings(const std::string& prs, int row, bool network, bool& loaded);
  // The page before (or after) a row; a script page gets the names of the
  // row before and of the row as its two arguments.
  Job RowPageJob(const std::string& page, int row, bool before) const;
  Sent SendAndWait(const Job& job);
  void Restore(bool loaded, bool network);
  void SkipRow(int row);
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);
  void FillPagesFromPdf(int row, const std::string& pdf);

  PrintRunState& st_;
  const GeneralSetup& g_;
  ColorListCtrl& list_;
  SeparatorPageHost& host_;
  std::string lastAfterFolder_;
};

}  // namespace tkr
