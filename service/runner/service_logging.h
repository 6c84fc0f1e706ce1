#pragma once
// Switches the settings file's "CommandLine = REGISTRY" children to the
// network-logging form "CommandLine = REGISTRYLOG" and back.
#include <string>

#include "service/runner/service_log.h"

namespace tkr::service {

// The file is rewritten whole and atomically, or left as it was; nothing is
// written when it already has the asked form.
void SetServiceLogging(const std::string& settingsPath, bool on, ServiceLog& log);

}  // namespace tkr::service
