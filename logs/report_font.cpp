/*
 * Reads and rewrites the two font size lines of misc.ini, leaving its other lines as they are.
 * Both functions find a line by its key and semicolon at the very start.
 */
#include "logs/report_font.h"

#include <cstdlib>
#include <sstream>

namespace tkr {

namespace {

bool Starts(const std::string& line, const char* key) { return line.rfind(key, 0) == 0; }

}  // namespace

ReportFont ReadReportFont(const std::string& folder) {
  ReportFont font;
  std::string text;
  if (!ReadWholeFile(folder + "misc.ini", text)) return font;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The offsets 17 and 16 are the key lengths with the semicolon. atoi stops at the carriage
    // return and gives 0 for text that is no number; of repeated keys the last one wins.
    if (Starts(line, "REPORTFONTHEIGHT;")) font.height = std::atoi(line.c_str() + 17);
    if (Starts(line, "REPORTFONTWIDTH;")) font.width = std::atoi(line.c_str() + 16);
  }
  return font;
}

WriteResult WriteReportFont(const std::string& folder, const ReportFont& font) {
  std::string old, out;
  ReadWholeFile(folder + "misc.ini", old);
  const std::string height = "REPORTFONTHEIGHT;" + std::to_string(font.height) + "\r\n";
  const std::string width = "REPORTFONTWIDTH;" + std::to_string(font.width) + "\r\n";
  bool wroteHeight = false, wroteWidth = false;
  std::size_t pos = 0;
  while (pos < old.size()) {
    std::size_t end = old.find('\n', pos);
    // The newline stays part of the line, so copied lines keep their own endings; a last line
    // without one runs to the end of the text.
    end = end == std::string::npos ? old.size() : end + 1;
    std::string line = old.substr(pos, end - pos);
    if (Starts(line, "REPORTFONTHEIGHT;")) {
      out += height;
      wroteHeight = true;
    } else if (Starts(line, "REPORTFONTWIDTH;")) {
      out += width;
      wroteWidth = true;
    } else {
      out += line;
    }
    pos = end;
  }
  // Ends an unterminated last line first, or an appended key would be glued to it and no longer
  // start a line.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  if (!wroteHeight) out += height;
  if (!wroteWidth) out += width;
  return WriteFileAtomic(folder + "misc.ini", out);
}

}  // namespace tkr
