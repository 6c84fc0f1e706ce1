// Saves the PDF print settings to the file named on the command line, in a
// process that has no window layer.
#include "documents/pdf/pdf_print_settings.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  tkr::PdfPrintSettings settings;
  settings.SavePdfPrintSettings(argv[1]);
  return 0;
}
