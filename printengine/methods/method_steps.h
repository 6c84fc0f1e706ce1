#pragma once
// What choosing and carrying out a row's print method calls in other parts of
// the program: the add-on plug-in modules, the print workers, the internal PDF
// printing, the colour split, the spooler queries, the window answering and a
// few settings of other subsystems. The program joins the real operations to
// this interface; tests use a recording fake.
#include <string>
#include <vector>

#include "printengine/workers/worker_command_line.h"

namespace tkr {

// The add-on plug-in modules the print methods try, by type.
enum class AddonType {
  HTML, XML, DWF, eDrawings, DWGTrueView, INDD, SolidEdge, EML, MSG, PST,
  DOC, PUB, PPT, EXCEL, TIFF, IMG, FAX, PDF,
};

class PrintMethodSteps {
 public:
  virtual ~PrintMethodSteps() = default;

  // --- add-on plug-in modules
  // True when the module is loaded and its claim test accepts the file.
  virtual bool IsAddon(AddonType type, const std::string& file) = 0;
  virtual void SetRovadididi(AddonType type, int value) = 0;
  virtual void SetParams(AddonType type, const std::string& params) = 0;
  virtual int PrintFile(AddonType type, const std::string& file) = 0;
  virtual int PrintFileToPrinter(AddonType type, const std::string& file, const std::string& printer) = 0;
  // The e-mail and mailbox add-ons unpack the row's document into new rows.
  virtual void PrintEmailAddon(AddonType type, int row) = 0;
  // The thread that answers Office password prompts while an add-on prints.
  virtual void StartOfficePasswordWatcher() = 0;
  virtual void StopOfficePasswordWatcher() = 0;
  // The drawing viewer's last-used printer.
  virtual void SetVisViewPrinter(const std::string& printer) = 0;

  // --- print workers
  // 33 when a worker took the raw send, -99 when none could.
  virtual int DoDirectPrint(int row, const std::string& file) = 0;
  // The worker command line of an add-on row.
  virtual WorkerCommand ProcessFileCreateParams(int row, const std::string& file) = 0;
  // The worker command line of a raw row, without its empty add-on marker.
  virtual WorkerCommand DirectPrintCommandLine(int row, const std::string& file) = 0;
  // -99 when no worker could take the row.
  virtual int ProcessFile(const WorkerCommand& command, int row) = 0;
  virtual void WaitUntilPrintWorkersDone() = 0;

  // --- PDF printing and colour split
  virtual int DoShellExecutePDF(const std::string& verb, const std::string& file,
                                const std::vector<std::string>& parameters, int row) = 0;
  virtual int DoSplitPDFOnColor(const std::string& verb, const std::string& file,
                                const std::vector<std::string>& parameters, bool internal, int row) = 0;
  virtual bool IsWorkerHandledType(const std::string& file, const std::string& processingParams) = 0;
  virtual std::string GetPdfDocumentTitle(const std::string& file) = 0;
  // The PDF reader's print command; empty when there is none.
  virtual std::string FindAcrobatReaderCommand() = 0;
  virtual void CloseAcrobat() = 0;

  // --- before and while printing
  virtual void ApplyDocumentCommandFile(const std::string& file, int row) = 0;
  virtual void StoreJobsForPrinter(const std::string& printer) = 0;
  virtual int ListJobsForPrinter(const std::string& printer, const std::string& file) = 0;
  // One cycle of answering other programs' windows, expecting `windowName`.
  virtual void GetPrintWindows(const std::string& windowName) = 0;
  virtual int GetExtraTimeAllowance(const std::string& file) = 0;
  virtual bool DontCheckSpoolerForPrintCheck() = 0;
  virtual std::string GetHtmlPrintCommand() = 0;

  // --- default printer
  virtual std::string GetDefaultPrinterName() = 0;
  virtual void DPSetDefaultPrinter(const std::string& printer) = 0;
};

}  // namespace tkr
