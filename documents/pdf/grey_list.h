#pragma once
// The grey list: colour values a user has trained to count as grey or
// black-and-white when PDF pages are sorted into colour and black-and-white
// parts. It is the file "PDFPageColorGray.csv" in the settings folder, shared
// by the training dialog and the colour library.
//
// The file is UTF-8 text, lines ending "\r\n":
//   Red,Green,Blue        <- the header line, always first when written
//   128,128,130           <- one colour per line: three decimal numbers 0..255
// Written lines are sorted by their 0xRRGGBB value and hold no duplicates.
// A reader accepts "\n" endings, blank lines and a file without the header;
// any other line makes the whole file unreadable (with its line number), and
// nothing is then written over it, so a damaged list is never lost.
// A missing file is an empty list.
//
// This file needs only platform/core (the atomic rewrite), so a helper
// library may compile it in.
//
// A helper library is loaded into the program and cannot see its settings
// folder: the program hands it the list's full path through the library
// entry kGreyListPathEntry (void(const char* path)) before it asks it to
// train or to split.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/atomic_file.h"

namespace tkr {

inline constexpr std::string_view kGreyListFileName = "PDFPageColorGray.csv";
inline constexpr const char* kGreyListPathEntry = "SetGrayListFile";
inline constexpr std::string_view kGreyListHeader = "Red,Green,Blue";

// A colour as 0xRRGGBB.
using GreyColour = std::uint32_t;

constexpr GreyColour MakeGreyColour(unsigned r, unsigned g, unsigned b) {
  return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

// "<settings folder><file name>"; the folder is "" or ends in "/".
std::string GreyListPath(std::string_view settingsFolder);

// Parses the file's bytes into sorted, unique colours. False with the reason
// (in the program's words, naming the line) when a line is not a colour.
bool ParseGreyList(std::string_view bytes, std::vector<GreyColour>& colours, std::string& error);

// The file's bytes for these colours (sorted and made unique here).
std::string FormatGreyList(std::vector<GreyColour> colours);

// Reads the list at `path`; a missing file gives an empty list. False with
// the reason when the file cannot be read or is damaged.
bool ReadGreyList(const std::string& path, std::vector<GreyColour>& colours, std::string& error);

// Replaces the list at `path` atomically; the old file stays as it was on
// failure.
WriteResult WriteGreyList(const std::string& path, const std::vector<GreyColour>& colours);

// Merges `added` into the list at `path` and rewrites it when anything is
// new. Returns how many colours were new (0: nothing added, the file is left
// alone), or -1 with the reason in `error` when the list could not be read
// or written (the old file is then unchanged).
int AddToGreyList(const std::string& path, const std::vector<GreyColour>& added, std::string& error);

}  // namespace tkr
