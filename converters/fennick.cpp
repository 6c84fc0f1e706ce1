// Fennick -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT -aROTATE[-f1|-f0]
// Turns a TIFF image (every page of it) into a PDF through img2pdf.
#include "converters/image_converter.h"

int main(int argc, char** argv) { return tkr::converters::RunImageConverter("Fennick", argc, argv, true); }
