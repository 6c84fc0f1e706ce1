// The C entries of Glimmerjet.so. The rotation settings hold for the next
// print request; the print engine sets them afresh before each one.
#include <atomic>

#include "helpers/glimmerjet/pdf_job.h"

namespace {

std::atomic<int> oddAngle{0};
std::atomic<int> evenAngle{0};
std::atomic<int> allAngle{0};
std::atomic<int> status{0};

const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

#define GLIMMERJET_EXPORT extern "C" __attribute__((visibility("default")))

GLIMMERJET_EXPORT int PrintPDFPages(const char* file, int scaleMode, int autoRotate, const char* password,
                                    const char* printer, int firstPage, int lastPage, int anticlockwise,
                                    int alternateRenderer) {
  tkr::glimmerjet::PdfJob job;
  job.file = Text(file);
  job.scaleMode = scaleMode;
  job.autoRotate = autoRotate != 0;
  job.password = Text(password);
  job.printer = Text(printer);
  job.firstPage = firstPage;
  job.lastPage = lastPage;
  job.anticlockwise = anticlockwise != 0;
  job.alternateRenderer = alternateRenderer != 0;
  job.oddAngle = oddAngle;
  job.evenAngle = evenAngle;
  job.allAngle = allAngle;
  int result = tkr::glimmerjet::PrintPdfJob(job);
  status = result;
  return result;
}

GLIMMERJET_EXPORT int PrintPDF(const char* file, int scaleMode, int autoRotate, const char* password,
                               const char* printer, int anticlockwise, int alternateRenderer) {
  return PrintPDFPages(file, scaleMode, autoRotate, password, printer, 0, 0, anticlockwise, alternateRenderer);
}

GLIMMERJET_EXPORT int GetStatus() { return status; }
// Printing is one synchronous submission: there is nothing running to stop,
// and pages are never normalised beyond what a request asks for.
GLIMMERJET_EXPORT void StopPrinting(int) {}
GLIMMERJET_EXPORT void NormalizeOff(int) {}
GLIMMERJET_EXPORT void NormalizeConditional(int) {}
GLIMMERJET_EXPORT void RotatePageOdd(int angle) { oddAngle = angle; }
GLIMMERJET_EXPORT void RotatePageEven(int angle) { evenAngle = angle; }
GLIMMERJET_EXPORT void RotatePageAll(int angle) { allAngle = angle; }
