#pragma once
// The state of a print run that every step of a row reads or writes: the pass
// keeps one PrintRunState for the life of the process and hands it to the
// print methods, the spool wait, the window answering and the moves. Flags
// that every long loop of the process polls (g_bStop, g_bError, g_bErrorCode,
// g_multiThreadingDisable) live in core/mode_flags.h.
#include <string>
#include <vector>

#include "core/mode_flags.h"

namespace tkr {

// The current row is a PDF file that cannot be printed (page count 0, or what
// the PDF printing reports).
inline unsigned char badPDFFile = 0;

// 1 when the process that runs a pass prints every row itself: one process
// is asked for, or no more than one print worker may run (one worker would
// only make every row wait for the one before it, in a process of its own).
inline int PrintsInOneProcess(int oneProcessSetting, int workerSlots) {
  return oneProcessSetting != 0 || workerSlots <= 1 ? 1 : 0;
}

struct PrintRunState {
  // --- run flags
  int g_multiThreadingDisableTemporary = 0;  // forced to one process for this row only
  unsigned char RowSkipped = 0;               // Skip was pressed during this row
  int m_monitor = 0;                          // folder monitoring runs
  unsigned char printAsOne = 0;               // print the list as one merged PDF
  int m_appendAll = 0;                        // "Print pdf's as one file"
  unsigned char m_monAppendAll = 0;           // the monitored folder's merge option

  // --- the current row
  std::string printFilename;   // what is printed: column 1, converted or downloaded file
  std::string RowExtension;    // its extension, lower case
  unsigned char ConvertedToPdf = 0;
  std::string ConvertedFile;
  std::string OriginalHttpItem;
  std::string OriginalFtpItem;
  std::string RowErrorText;    // shown after "Error - "
  unsigned char RowBadFile = 0;
  unsigned char SpooledByProgram = 0;
  // A print worker took the row: its print.log or error.log line waits for
  // the worker's result, which only the worker slots learn.
  unsigned char RowHandedToWorker = 0;
  unsigned char g_wordOpenDoc = 0;
  unsigned char g_didspool = 0;
  std::string addonParams;      // column 7
  std::string processingParams; // column 10
  int RowPriority = -1;         // column 13; 0 and 100 or more read as -1
  int printDirect = 0;          // column 14

  // --- the pass
  std::string PassPrinterName;  // empty: the current printer settings' printer
  std::string DefaultSettingsCopy;
  unsigned char DefaultSettingsRestored = 0;
  int CopyNumber = 0;
  int PrintableRowCount = 0;
  // What the window's rate and end-time timers read: rows finished in the
  // current copy of the list (each repeat counts; 0 at the start of each
  // copy), and RowsDone as the last rate sample saw it (0 when a pass starts).
  int RowsDone = 0;
  int RowsDoneMark = 0;
  // The current row's print step has ended: the window's print-window check
  // stops. Cleared when a row starts printing.
  unsigned char PrintStepDone = 0;
  int FileCounter = 0;
  int RepeatCount = 0;
  std::string LastSeparatorFolder;
  int lastMinute = 0;
  int lastSecond = -1;
  std::string ExpectedWindowName = "UnknownWindowName";
  unsigned char CopiesChanged = 0;
  std::string RunStartStamp;
  std::string RunEndStamp;
  unsigned char MonitorStoppedByStop = 0;
  unsigned char WqxJobLoaded = 0;
  std::string WqxJobPath;
  std::string WqxJobMoveTo;
  std::string WqxJobFromDirectory;

  // Members added by the other steps of a row go below, each with a comment
  // saying what it is.
  std::string MovedToPath;  // where the last printed file was moved or copied to ("" when not)
  int RowCopies = 1;        // copies of the current row the copy loop prints
  unsigned char OfficePasswordSeen = 0;  // per row: an Office program showed a "Password" window
  long long OfficePasswordSeenTime = 0;  // when OfficePasswordSeen was set (seconds since 1970)
  std::string CurrentPrintFile;          // full path of the document being printed
  int printResult = 0;                   // the row's print result: above 32 started, 32 or less failed
  std::string printerToUse;              // the printer a raw send or a locked shell print goes to
  std::vector<std::string> printParameters;  // the arguments of the row's shell verb
  unsigned char AnswerPrintDialogs = 1;  // answer localized print dialogs for this row
  unsigned char intPageRange = 0;        // an internal page range is in force for this row
  int intPageFirst = 0;                  // its first page
  int intPageLast = 99999;               // its last page (99999: up to the last page)
  unsigned char retry = 0;               // the row is printed a second time through the PDF reader
  int ShellExitCode = 0;                 // exit code of the last program run to its end
  unsigned char bThreadMonTKR_overide = 0;  // a locked shell print is switching the default printer
  std::string PdfDocumentTitle;          // lower-cased PDF title the spooler query also looks for
  unsigned char RowFromOutside = 0;      // the row's file came from a monitored folder, a download, an archive or a mail
  unsigned char PhotoPrint = 0;          // the row is an image for the photo printing step
  unsigned char FirstDocumentAllowance = 0; // the first document of the pass gets TIMEALLOW once more
  int g_multiUseThreads = 0;                // print worker slots a run may use
  int g_multiUseMonThreads = 0;             // monitor worker slots
  int PrintWindowClosedCode = 0;            // 5 when the window watcher closed a print window this row
  std::string RowTypeName;                  // RowExtension in upper case
  std::string RowPrinterName;               // the printer the row prints on, after its checks
  std::string formDataPdf;                  // the PDF a form-data row names
  std::string profilingFile;                // the row's Profiling cell
  std::string profileProcessingParams;      // processing parameters a profile rule gave the row
  unsigned char PreviousRowWasDirective = 0;// the row before was a directive item
  std::string HangCheckDocument;            // the document the hang check reports
  long long HangCheckFileSize = 0;          // its size in bytes
  unsigned char PrintsToInkwarden = 0;      // the row prints to the maker's PDF printer
};

}  // namespace tkr
