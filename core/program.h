#pragma once
// The program's name texts and where its own files are found.
#include <string>

namespace tkr {

// The edition word of titles, messages, the application log and headers.
inline const std::string kEditionWord = "Rovadididi";
inline const std::string kVersion = "9.07";
// "Tarnwick " and the edition word: the caption of the program's boxes.
inline std::string ProgramCaption() { return "Tarnwick " + kEditionWord; }

// The worker program file names, found in the install folder.
inline constexpr const char* kPrintWorkerProgram = "TKVPrintThread";
inline constexpr const char* kMonitorWorkerProgram = "TKVMonitorThread";
// The window title of a print worker, by which the CloseApp add-on finds it.
inline constexpr const char* kPrintWorkerTitle = "TKV Print Thread";

// The folder of the running program (with a trailing "/"), where the worker
// programs, plug-ins and helper libraries are found.
std::string ProgramInstallFolder();
// The print and monitor worker programs in that folder.
std::string PrintWorkerExecutable();
std::string MonitorWorkerExecutable();

}  // namespace tkr
