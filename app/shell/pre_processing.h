#pragma once
// Pre-processing of a row before it prints: the WQX module, or the processing
// module (PDF or forms) that the row's processing parameters name, gets the
// document first. Only the process that prints the row runs it.
namespace tkr {

class MainDialog;
struct PrintRunState;

// The row's print result so far: 0, what the module returned, or 2 when the
// module did not know a command of the parameters (the row then fails).
int PreProcessDocument(MainDialog& d, PrintRunState& st, int row);

}  // namespace tkr
