#pragma once
// The service runner's files that the main program edits or starts.
namespace tkr::service_files {

// The settings file beside the service runner (the main program edits the
// copy in its working folder): "key = value" lines under section headers.
inline constexpr const char* kSettingsFile = "TKVNTService.ini";
inline constexpr const char* kLogFile = "TKVNTService.log";
// The keys the main program rewrites; every other line is kept as it stands.
inline constexpr const char* kAccountUsername = "AccountUsername";
inline constexpr const char* kAccountPassword = "AccountPassword";  // protected form
inline constexpr const char* kCommandLine = "CommandLine";          // quoted, or REGISTRY / REGISTRYLOG
inline constexpr const char* kWorkingDir = "WorkingDir";            // quoted, or REGISTRY
inline constexpr const char* kUserInterface = "UserInterface";      // "Yes" or "No"
// Scripts beside the program.
inline constexpr const char* kStartScript = "TKVServiceStart.sh";
inline constexpr const char* kStartLogScript = "TKVServiceStartLog.sh";
inline constexpr const char* kKillScript = "TKVServiceKill.sh";
// The service runner's process name, for the configuration-only test.
inline constexpr const char* kServiceRunnerProgram = "TKVNTService";

}  // namespace tkr::service_files
