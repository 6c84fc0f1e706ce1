#pragma once
// The operations of the other parts of the program that the print pass calls
// for a row, in the order a row meets them: scripts, snapshots, the spooler
// queries, conversion, the copies markers and command files, load balancing,
// the maker's PDF printer, downloads and archives, separator pages, directive
// items, pre-processing, the print method, the spool wait and the move after
// printing, and the pieces of the run's end (reports, mail, add-on entries).
// Each is named as the operation it stands for; the pass decides only when
// each runs and what it does with the outcome.
#include <string>

namespace tkr {

class PrintPassSteps {
 public:
  virtual ~PrintPassSteps() = default;

  // ----- print workers
  virtual void QueueInitThreads() = 0;
  virtual void WaitUntilPrintWorkersDone() = 0;

  // ----- merging the list into one PDF; false when the merge failed
  virtual bool PrintasOneFile() = 0;
  // The rows' Status set to "Ready", leftover merged rows removed, an
  // "appendallpdfs.control" row switches the merge mode on.
  virtual void PreparePrintList() = 0;
  // The working copy of the separator settings reset to the separator setup.
  virtual void ApplySeparatorOptions() = 0;
  // A number from the separator settings' working copy
  // ("ACTIONAFTERFILEACTIONFIRST", "USENEXTFILEPATHINFO"); 0 when not set.
  virtual int SeparatorWorkingValue(const std::string& key) = 0;
  // Empties the folder memory of the separator page after a row.
  virtual void ClearSeparatorAfterFolder() = 0;

  // ----- snapshot files of a run
  virtual void WriteSnapshotList() = 0;
  virtual void WriteSnapshotCheckpoint(int row) = 0;
  virtual void RemoveSnapshotRestoreFiles() = 0;

  // ----- scripts of the monitor profile around a row; `after` false: before
  virtual void RunItemScript(int row, const std::string& dosExeParams, bool after, const std::string& file) = 0;

  // ----- the queue of the current printer
  virtual void WaitForPrintsOnPrinter(int limit) = 0;
  virtual int CountQueueJobs(const std::string& printer) = 0;
  virtual int ListJobsForPrinter(const std::string& printer, const std::string& path) = 0;
  virtual int GetPrintWindows(int callerId) = 0;
  virtual bool DontCheckSpoolerForPrintCheck() = 0;
  virtual int GetExtraTimeAllowance(const std::string& file) = 0;

  // ----- the document of the row
  // The converted PDF and `converted` set, or "" when nothing was converted.
  virtual std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) = 0;
  virtual int GetPageCount(const std::string& file) = 0;
  // 1 with the count in `count` when the name carries the repeat marker.
  virtual int ParseRepeatCopiesMarker(const std::string& file, int& count) = 0;
  virtual int ApplyDocumentCommandFile(const std::string& file, int row) = 0;
  // The PDF a form-data file names ("" when none); the file is open for reading.
  virtual std::string FindPdfOfFdf(const std::string& formDataFile) = 0;
  // True when a profile rule changed the printer settings.
  virtual bool DoProfileSetup(const std::string& profilingFile, const std::string& file, const std::string& printer,
                              int row) = 0;

  // ----- load balancing of a row with Balanced Printers
  virtual void ParseBalancedPrinters(const std::string& balancedPrinters) = 0;
  // The printer chosen for the row ("" when no printer of the list can take it).
  virtual std::string LoadBalancePrinter(int row) = 0;

  // ----- a row that failed before its print method ran: its error.log line
  // and the error mail, with the file as the list shows it and the reason
  virtual void ReportRowFailure(int row, const std::string& file, const std::string& text) = 0;

  // ----- the maker's PDF printer
  virtual std::string GetPrinterPort(const std::string& printer) = 0;
  virtual void SetInkwardenPrintFilename(const std::string& target) = 0;
  virtual std::string GetInkwardenPrintFilename() = 0;
  virtual void ResetInkwardenTargetName() = 0;

  // ----- remote items and archives of a row
  enum class RemoteOutcome { kGoOn, kRowReplaced, kRowFailed, kStopPass };
  virtual RemoteOutcome DownloadOrExtractRow(int row) = 0;

  // ----- the Custom add-on
  virtual bool CustomModuleLoaded() = 0;
  virtual void CustomPrint() = 0;
  // May rewrite the name in place.
  virtual void CustomProc(std::string& file) = 0;
  virtual void CustomEnd() = 0;

  // ----- separator pages
  enum class SeparatorOutcome { kGoOn, kSkipRow, kStopPass };
  virtual SeparatorOutcome PrintSeparatorBefore(int row) = 0;
  virtual void PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile,
                                   int useNextFilePathInfo, int afterRow) = 0;

  // ----- directive items ("HP.printer", "a.prs", "onerrorstop.control" ...)
  // kSkipped: Skip was pressed while the row waited; the row only cleans up.
  enum class DirectiveOutcome { kNotDirective, kApplied, kAppliedAndRemoved, kSkipped };
  virtual DirectiveOutcome ApplyDirectiveRow(int row) = 0;
  // The flags that the ".control" items set, cleared at the start of a pass.
  virtual void ClearControlDirectives() = 0;
  virtual void RoundRobinStart() = 0;

  // ----- printing the row
  // The processing parameters of the row hand the document to a processing
  // module; the print result (0 when it did not print).
  virtual int PreProcessDocument(int row) = 0;
  // Chooses the print method for the row and prints; the print result.
  virtual int PrintRowByMethod(int row, int printResult) = 0;
  // Waits for the spooler, writes the Status, the logs and moves the file.
  virtual void SpoolWaitAndResult(int row, int printResult, int copy, int repeat) = 0;
  virtual void CheckForFileOnMove(const std::string& file, const std::string& moveTo, const std::string& name,
                                  const std::string& fromDirectory, int row, int copy, int repeat) = 0;
  virtual void LogPrintedFile(const std::string& file, int pages, const std::string& printer) = 0;
  virtual void CloseAcrobat() = 0;

  // ----- printer and mail options the pass reads
  // The PDF colour printers are active ("PDC_ACTIVATE").
  virtual bool PdfColorPrintersActive() = 0;
  // The mail options "JOBATTACH" (a report goes with the mail) and
  // "JOBATTACHTYPE" (the ".txt" report rather than the ".csv" one).
  virtual bool JobAttachOn() = 0;
  virtual bool JobAttachTypeOn() = 0;

  // ----- the start and the end of a run
  // The copies to print from the prompt; `dontAskAgain` when its box was ticked.
  virtual int CopiesPrompt(int copies, bool& dontAskAgain) = 0;
  virtual void SendNotificationMail(int event, const std::string& text, const std::string& attachment) = 0;
  virtual void PrintRunReport() = 0;
  virtual void WriteRunReport(const std::string& path) = 0;
};

}  // namespace tkr
