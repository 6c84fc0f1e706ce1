#pragma once
// Process-wide run-mode flags. Set once by the process entry from the command
// line and the switch files; a few are changed later by the command-line
// interpreter and the print pass. Read everywhere, so kept free of any
// dependency.
#include <atomic>

namespace tkr {

inline unsigned char g_ServiceMode = 0;              // started by the service runner
inline unsigned char g_ConfigOnlyMode = 0;           // configuration only
inline unsigned char g_ConfigOnlyServiceRunning = 0; // ... because the service runner runs
inline unsigned char g_PrintWorkerMode = 0;          // this process is a print worker
inline unsigned char g_MonitorWorkerMode = 0;        // this process is a monitor worker
inline unsigned char g_NoLogs = 0;                   // write no log files
inline unsigned char g_NoMoveLog = 0;                // the "nologs" file was found
inline unsigned char g_NoConfigs = 0;                // never write a settings file
inline unsigned char g_NetworkLogging = 0;           // network logging server on
inline unsigned char g_RegistryFileHandover = 0;     // files handed over through the registry
inline int g_multiThreadingDisable = 0;              // 1: print in this process, no print workers

// Print-error state of this process and the stop request, polled by every
// long loop. The stop request is set by the window and read by the print
// thread, hence atomic.
inline std::atomic<bool> g_bStop{false};
inline unsigned char g_bError = 0;
inline int g_bErrorCode = 0;

}  // namespace tkr
