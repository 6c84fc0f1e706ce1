#pragma once
// The print pass's stage for "DL;" rows, with the window's downloaders and
// archive extraction.
#include "printengine/pass/print_pass_steps.h"

namespace tkr {

class MainDialog;

PrintPassSteps::RemoteOutcome DownloadOrExtractWindowRow(MainDialog& d, PrintPassSteps& steps, int row);

// A row that failed before it printed (its download, its load balancing):
// the error.log line and the error mail with the file and the reason.
void ReportWindowRowFailure(MainDialog& d, PrintPassSteps& steps, const std::string& file, const std::string& text);

}  // namespace tkr
