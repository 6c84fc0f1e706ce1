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

struct UnitAccount {
  std::string user;          // "User=" value; "" with dynamicUser
  bool dynamicUser = false;  // systemd makes a dedicated unprivileged user
};

// Whom the unit runs as: the account of the settings; with none, the user who
// installs it (the one behind sudo too), or a dedicated user when that is root.
// Root only when the settings name it.
UnitAccount ChooseUnitAccount(const std::string& accountName);

std::string UnitText(const std::string& programPath, const std::string& serviceName, const UnitAccount& account);

class ServiceManager {
 public:
  explicit ServiceManager(ServiceLog& log) : log_(log) {}

  void Install(const std::string& programPath, const std::string& name, const std::string& account);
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
