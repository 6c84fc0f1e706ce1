/*
 * Runs the conversion decision on the window's own options, with a trace function that drops its
 * lines while the support trace is off.
 */
#include "app/shell/conversion_wiring.h"

#include "app/shell/main_dialog.h"
#include "core/support_trace.h"

namespace tkr {

bool CheckToConvert(MainDialog& window, const std::string& fileType, const std::string& fileName, int kind) {
  auto trace = [](const std::string& line) {
    if (SupportTraceOn()) SupportTrace(line);
  };
  return CheckToConvert(window.m_ConversionOptions, fileType, fileName, kind, trace);
}

}  // namespace tkr
