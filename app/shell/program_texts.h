#pragma once
// Process-wide texts of the application shell; the program's name texts are
// core/program.h.
#include <string>

#include "core/program.h"

namespace tkr {

// The last text sent to the network log viewers (repeats are not sent again).
inline std::string g_strLastNetworkLogText = "zzz";

}  // namespace tkr
