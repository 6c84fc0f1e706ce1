/*
 * Collects the version, command line and arguments of this process and starts the debug trace with
 * them; the keyboard route first shows a message, then starts the trace and adds the screen scale.
 */
#include "app/shell/debug_start.h"

#include <cstdio>

#include "core/argument_table.h"
#include "app/shell/program_texts.h"
#include "core/string_table.h"
#include "logs/debug_trace.h"
#include "core/support_trace.h"
#include "platform/ui/message_box.h"

namespace tkr {

void StartDebugTrace() {
  TraceStartInfo info;
  info.version = kVersion;
  info.commandLine = ProcessCommandLine();
  for (int i = 0; i < g_ArgCount; ++i) info.arguments.push_back(Argument(i));
  StartDebugTrace(info);
}

void OnDebugStart(int screenDpi, int screenDpiScale, double screenDpiPercent) {
  ui::ShowMessage(ui::MessageRequest{LoadString(str::kDebugStartedText), LoadString(str::kDebugStartedCaption),
                                     ui::Buttons::Ok, ui::Icon::Information});
  StartDebugTrace();
  // The start may not have switched the trace on, so it is checked before the scale line is built.
  if (!SupportTraceOn()) return;
  char line[160];
  std::snprintf(line, sizeof line, "g_screenDPI: %d, g_screenDPIScale: %d, g_screenDPIPercent: %lf\r\n", screenDpi,
                screenDpiScale, screenDpiPercent);
  SupportTrace(line);
}

}  // namespace tkr
