#include "printengine/pass/print_engine.h"

namespace tkr {

PrintEngine::PrintEngine(PassParts parts, PrintEngineOthers& others)
    : steps_(parts.steps), host_(parts.host), others_(others), pass_(parts) {}

void PrintEngine::OnButtonPrint() {
  pass_.PrintCurrentList();
  host_.UpdateStatusBar();
}

}  // namespace tkr
