#pragma once
// What the shell uses of the main loop's helpers.

namespace tkr {

// Lets every pending window message of the user-interface thread run; every
// long loop calls it between its steps.
void PumpMessages();

}  // namespace tkr
