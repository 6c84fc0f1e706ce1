#pragma once
// Which documents a print worker prints through their shell print verb, so
// the starting process hands such a row to a worker instead of waiting for
// its own print program, and leaves the move after printing to that worker.
#include <string>

namespace tkr {

// True for the image, PDF and printer-ready types a worker prints. The test
// ignores letter case. A PDF printed through the shell (internal PDF printing
// switched off) stays in this process unless the row has processing
// parameters.
bool IsWorkerHandledType(const std::string& file, const std::string& processingParams,
                         bool dontUseInternalPdfPrinting);

}  // namespace tkr
