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

// The largest file a multi-process run still sends to the spooler itself.
inline constexpr long long kDirectSpoolHereLimit = 8LL * 1024 * 1024;

// Whether a row whose print step is a direct spool (the file goes to the
// spooler as it is: no conversion here, no outside program, no add-on)
// prints in this process although print workers could take it. A worker is
// a new copy of the program, a few hundred milliseconds of processor time,
// where such a send costs a few milliseconds here: it pays only for a file so
// large that sending it is long work. False for a file that cannot be looked
// at, so that the usual path reports it.
bool DirectSpoolPrintsHere(const std::string& file);

}  // namespace tkr
