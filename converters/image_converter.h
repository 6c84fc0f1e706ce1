#pragma once
// The image converters' work; `tiffOnly` makes it the TIFF converter.
namespace tkr::converters {
int RunImageConverter(const char* program, int argc, char** argv, bool tiffOnly);
}
