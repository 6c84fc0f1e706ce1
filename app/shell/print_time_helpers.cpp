#include "app/shell/print_time_helpers.h"

#include <fstream>

#include "settings/general_setup.h"

namespace tkr {

bool DontCheckSpoolerFor(const GeneralSetup& general, const std::array<std::string, 26>& types,
                         const std::string& typeName) {
  if (!general.dontCheckSpoolerForPrint) return false;
  const std::string& list = general.dontCheckTypesList;
  if (list.size() < 6) return true;
  if (list[2] != '1') return true;
  for (std::size_t i = 0; i < 25; ++i)
    if (!types[i].empty() && types[i] == typeName) return true;
  return false;
}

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
