// Fennick -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT -aROTATE[-f1|-f0]
// Turns a TIFF image (every page of it) into a PDF through img2pdf; a TIFF of
// more than 8 bits a sample or with transparency is rewritten first as 8-bit
// RGB or grey on white paper.
#include "converters/image_converter.h"

int main(int argc, char** argv) { return tkr::converters::RunImageConverter("Fennick", argc, argv, true); }
