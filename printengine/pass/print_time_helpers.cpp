#include "printengine/pass/print_time_helpers.h"

#include <fstream>

namespace tkr {

std::string ErrorMessageText(const std::string& folder) {
  std::string text = "\r\n\r\n";
  std::ifstream in(folder + "msgerrorprint.txt", std::ios::binary);
  if (!in) return text;
  std::string raw;
  while (std::getline(in, raw)) {
    // Lines are taken in pieces of at most 1022 characters; what is left of
    // a CR LF end (up to two characters below 14) goes.
    if (!in.eof()) raw += '\n';
    for (std::size_t at = 0; at < raw.size(); at += 1022) {
      std::string line = raw.substr(at, 1022);
      for (int k = 0; k < 2 && !line.empty() && static_cast<unsigned char>(line.back()) < 14; ++k) line.pop_back();
      text += line + "\r\n";
    }
  }
  return text;
}

}  // namespace tkr
