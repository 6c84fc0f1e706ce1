#pragma once
// Which documents a print worker prints through their shell print verb: in
// multi-process mode such a row goes to a worker and the pass moves on to the
// next row, while any other type waits for the workers and prints here.
#include <string>

namespace tkr {

// True for the image, PDF and printer-ready types a worker prints. The test
// ignores letter case. A PDF printed through the shell (internal PDF printing
// switched off) stays in this process unless the row has processing
// parameters.
bool IsWorkerHandledType(const std::string& file, const std::string& processingParams,
                         bool dontUseInternalPdfPrinting);

}  // namespace tkr
