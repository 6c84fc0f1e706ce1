// Pellucine -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT -aROTATE[-f1|-f0]
// Turns an image into a PDF: JPEG, PNG, GIF and BMP through img2pdf, Windows
// metafiles (WMF, EMF) through LibreOffice Draw, then scaled into the page.
#include "converters/image_converter.h"

int main(int argc, char** argv) { return tkr::converters::RunImageConverter("Pellucine", argc, argv, false); }
