#pragma once
// The steps of other parts of the engine that the spool wait and the spooler
// queries call: answering other programs' windows, the move after printing,
// the spooler exemptions and allowances, the colour split and the add-ons.
// The engine joins the real ones; tests record the calls.
#include <string>

namespace tkr {

class SpoolWaitSteps {
 public:
  virtual ~SpoolWaitSteps() = default;

  // One sweep over other programs' print windows; 5 when a print window was
  // answered.
  virtual int GetPrintWindows(int timerId) = 0;
  // Moves, copies or deletes a printed row's file. rowCopy -1: not inside
  // the copy loop.
  virtual void CheckForFileOnMove(const std::string& source, const std::string& moveTo, const std::string& title,
                                  const std::string& fromDirectory, int row, int batchCopy, int rowCopy) = 0;

  // The row's type needs no spooler confirmation.
  virtual bool DontCheckSpoolerForPrintCheck() = 0;
  // A print worker prints (and moves) rows of this type.
  virtual bool IsWorkerHandledType(const std::string& file) = 0;
  // PDF files print through the shell association, not internally.
  virtual bool pdfPrintSettingsInForce() = 0;
  // PDF colour splitting is on for the current row.
  virtual bool PdfColorSplitActive() = 0;
  // A window of the PDF reader names the file title.
  virtual bool FindFileInAcrobatWindows(const std::string& title) = 0;
  // The title stored in a PDF file ("" when none).
  virtual std::string GetPdfDocumentTitle(const std::string& path) = 0;

  // --- add-ons; each answers as "not loaded" when it is not
  virtual void CustomSpoolStatus(int jobId, const std::string& documentName, int totalPages, int pagesPrinted,
                                 int status) = 0;
  virtual bool HtmlAddonLoaded() = 0;
  virtual bool XmlAddonLoaded() = 0;
  // The WQX add-on's language to print; -1 when it is not loaded.
  virtual int GetLanguageToPrint() = 0;
  virtual bool ProcessingPdfLoaded() = 0;
  // The forms processing add-on is loaded and claims the file.
  virtual bool IsFormsProcessingFile(const std::string& path) = 0;
  // The document the processing add-on's last processed file was made from
  // ("" when it names none); forms: the forms add-on's answer, else the PDF
  // processing add-on's.
  virtual std::string GetOrigFilename(bool forms) = 0;
};

}  // namespace tkr
