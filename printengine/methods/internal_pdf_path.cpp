/*
 * Prints one PDF row through a worker or in this process, and leaves the outcome in the row's
 * error flags, which decide on a retry and the result.
 */
#include "printengine/methods/internal_pdf_path.h"

namespace tkr {

int RunInternalPdfPath(InternalPdfPathHost& host, InternalPdfPathRun& run, int row, const std::string& file) {
  bool handed = false;
  if (!run.singleProcess && !run.inPrintWorker && !run.directSpool) {
    handed = host.HandPdfToWorker(row, file);
    if (!handed) run.singleProcess = true;
  }
  if (!handed) {
    host.SetRowStatus(row, "Printing");
    host.PrintPdfHere(row, file, false);
  }
  // This test also follows a hand-off, where PrintPdfHere has neither set nor cleared the row's
  // error.
  if (host.PdfRowFailed()) {
    host.Trace("OnThreadPrint error\r\n");
    if (!run.dontRetry && run.monitoring) {
      host.SetRowStatus(row, "Error - Retrying in 10 seconds");
      host.PauseBeforeRetry();
      host.Trace("OnThreadPrint error retrying to print.\r\n");
      host.PrintPdfHere(row, file, true);
    }
  }
  return host.PdfRowFailed() ? kPdfPathFailed : kPdfPathPrinted;
}

}  // namespace tkr
