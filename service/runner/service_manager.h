#pragma once
// The runner's service operations on systemd: a system unit written to (and
// removed from) the unit folder, and `systemctl` (found on PATH) for
// enabling, stopping and starting it. The restart codes for single children
// go to the running service over its control socket.
//
// The unit folder is $TKVNTSERVICE_UNIT_DIR, else /etc/systemd/system; the
// control socket lives in $TKVNTSERVICE_RUNTIME_DIR, else in the runtime
// folder systemd makes for the service (/run/<service name>).
#include <string>
#include <vector>

#include "service/runner/service_log.h"

namespace tkr::service {

std::string UnitFolder();
std::string ControlSocketPath(const std::string& serviceName);

// A name systemd accepts for a unit (and that can name no other path).
bool IsValidServiceName(const std::string& name);

// The variable of the unit that names the account when the settings name
// none: the user who installed the service.
inline constexpr const char* kInstallerAccountVar = "TKVNTSERVICE_ACCOUNT";

struct UnitAccount {
  std::string user;            // whom the runner's programs run as
  bool fromInstaller = false;  // the settings name no account: the unit records the installer
  int error = 0;               // an errno value when no unit can be written...
  std::string refused;         // ...and why, naming the setting to change
};

// Whom the service's programs run as: the account of the settings; with none,
// the user who installs it (the one behind sudo too). Root only when the
// settings name it: with no account and root installing, nothing is chosen.
// The account must exist.
UnitAccount ChooseUnitAccount(const std::string& accountName);

// The unit starts the runner as root: it opens its log and control socket
// beside the program and in the runtime folder, then takes the account before
// it starts anything, so the programs get the account's own folders and
// rights (none of systemd's sandboxing, which would make the monitored
// folders and the log read-only).
std::string UnitText(const std::string& programPath, const std::string& serviceName, const UnitAccount& account);

class ServiceManager {
 public:
  explicit ServiceManager(ServiceLog& log) : log_(log) {}

  // `refused`: why the runner's files may not be used ("" when they may).
  // True when the service was installed; a refusal is logged and gives false.
  bool Install(const std::string& programPath, const std::string& name, const std::string& account,
               const std::string& refused = "");
  void Remove(const std::string& name);
  bool Stop(const std::string& name);
  bool Run(const std::string& name);
  bool Bounce(const std::string& name, int n);

 private:
  // Runs "systemctl <args>"; the exit code, or -1 with `error` set when it
  // could not be run.
  int Systemctl(const std::vector<std::string>& args, std::string& error);
  // "OpenService": false (logged unless the service does not exist) when the
  // named unit is not installed.
  bool UnitInstalled(const std::string& name);

  ServiceLog& log_;
};

}  // namespace tkr::service
