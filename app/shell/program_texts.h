#pragma once
// Process-wide texts set up when the program loads.
#include <string>

namespace tkr {

// The edition word of titles, messages, the application log and headers.
inline const std::string kEditionWord = "Rovadididi";
inline const std::string kVersion = "9.07";
// "Tarnwick " and the edition word: the caption of the program's boxes.
inline std::string ProgramCaption() { return "Tarnwick " + kEditionWord; }

// The last text sent to the network log viewers (repeats are not sent again).
inline std::string g_strLastNetworkLogText = "zzz";

// The folder of the running program (with a trailing "/"), where the worker
// programs, plug-ins and helper libraries are found.
std::string ProgramInstallFolder();
// The print and monitor worker programs in that folder.
std::string PrintWorkerExecutable();
std::string MonitorWorkerExecutable();

}  // namespace tkr
