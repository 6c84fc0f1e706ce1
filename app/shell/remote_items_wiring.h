#pragma once
// The print pass's stage for "DL;" rows, with the window's downloaders and
// archive extraction.
#include "printengine/pass/print_pass_steps.h"

namespace tkr {

class MainDialog;

PrintPassSteps::RemoteOutcome DownloadOrExtractWindowRow(MainDialog& d, PrintPassSteps& steps, int row);

}  // namespace tkr
