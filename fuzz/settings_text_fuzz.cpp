// Feeds arbitrary bytes to the readers of text the program finds on disk:
// settings lines, list values, print.log lines and shortcut files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logs/log_writers.h"
#include "platform/core/shortcut.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t limit : {std::size_t{1}, std::size_t{7}, tkr::settings::kLineLimitSmall}) {
    for (const std::string& line : tkr::settings::SplitLines(bytes, limit)) {
      if (line.size() > limit) __builtin_trap();
      tkr::settings::SettingsLine parsed = tkr::settings::ParseLine(line);
      for (std::size_t i = 0; i < parsed.values.size(); ++i) (void)parsed.IntValue(i);
      tkr::settings::SplitListElements(tkr::settings::AcceptLoneListSeparators(line));
    }
  }
  tkr::PrintLogEntry entry;
  if (tkr::ParsePrintLogLine(bytes, entry) && (entry.created.size() != 22 || entry.printer.size() != 120))
    __builtin_trap();
  tkr::LnkTargetPath(bytes);
  tkr::DesktopLinkTarget(bytes);
  return 0;
}
