// Which rows a print worker takes when they print through their shell verb.
#include <gtest/gtest.h>

#include "printengine/methods/worker_handled_type.h"

using namespace tkr;

namespace {

struct Case {
  const char* file;
  const char* processing;
  bool shellPdf;  // internal PDF printing switched off
  bool handled;
};

TEST(WorkerHandledType, TypesInAnyLetterCase) {
  const Case cases[] = {
      {"/docs/report.PDF", "", false, true},
      {"/docs/report.pdf", "", false, true},
      {"/docs/scan.TIFF", "", false, true},
      {"/docs/scan.tif", "", false, true},
      {"/docs/letter.ps", "", false, true},
      {"/docs/LETTER.PS", "", false, true},
      {"/docs/photo.jpeg", "", false, true},
      {"/docs/x.jpe", "", false, true},
      {"/docs/dot.png", "", false, true},
      {"/docs/raw.Cr2", "", false, true},
      {"/docs/job.spl", "", false, true},
      {"/docs/notes.txt", "", false, false},
      {"/docs/letter.doc", "", false, false},
      {"/docs/report.pdf.txt", "", false, false},
      {"/docs/archive.eps", "", false, false},
      {"/docs/no-extension", "", false, false},
      // Names shorter than the four-character endings.
      {".ps", "", false, true},
      {"ps", "", false, false},
      {"jpg", "", false, false},
      {"", "", false, false},
      {"tiff", "", false, true},
      // Non-ASCII names keep their bytes; only the ending counts.
      {"/docs/\xc3\x9c" "bersicht.PNG", "", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWorkerHandledType(c.file, c.processing, c.shellPdf), c.handled) << "\"" << c.file << "\"";
}

// A PDF printed through the shell stays in this process unless the row's
// processing parameters make a worker's job of it; other types do not care.
TEST(WorkerHandledType, APdfPrintedThroughTheShellNeedsProcessingParameters) {
  const Case cases[] = {
      {"/docs/report.pdf", "", true, false},
      {"/docs/REPORT.PDF", "", true, false},
      {"/docs/report.pdf", "-h form.ini", true, true},
      {"/docs/report.pdf", "-h form.ini", false, true},
      {"/docs/scan.tif", "", true, true},
      {"/docs/notes.txt", "-r2", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWorkerHandledType(c.file, c.processing, c.shellPdf), c.handled)
        << "\"" << c.file << "\" with \"" << c.processing << "\"";
}

}  // namespace
