/*
 * Ties a plug-in file to a bridge object and calls the CloseApp add-on through such a bridge.
 * Construction settles the state: the file is looked for, then loaded, and the reason for a
 * failure is kept for the trace. Later calls test the load, look an entry up by name and pass
 * texts in fixed buffers.
 */
#include "printengine/methods/addon_module.h"

#include <sys/stat.h>

#include <cstring>

#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "platform/core/paths.h"

namespace tkr {

std::string AddonModule::ModulePath(const std::string& type) {
  // Our own plug-ins come from the install folder only, never from the working
  // folder, which may be any folder the user or a job file names.
  return paths::InstallFolder() + "Addons/TKVAddon" + type + ".plg";
}

// The type is copied, not moved, because the two arguments are evaluated in no fixed order and
// ModulePath still reads it.
AddonModule::AddonModule(std::string type) : AddonModule(type, ModulePath(type)) {}

AddonModule::AddonModule(std::string type, std::string path) : type_(std::move(type)), path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;  // no module: type unhandled
  library_.Load(path_, error_);
}

// The copy stops one byte short of the zeroed buffer, so a text of 255 bytes or more still ends in
// a zero.
AddonTextBuffer::AddonTextBuffer(const std::string& text) { std::strncpy(bytes, text.c_str(), sizeof bytes - 1); }

void* AddonModule::Entry(const char* name) const { return library_.Entry(name); }

std::optional<int> CloseAppEndProgram(const AddonModule& closeApp, const std::string& program,
                                      const std::string& title) {
  if (!closeApp.Loaded()) return std::nullopt;
  auto* end = closeApp.EntryAs<TkrAddonCloseProgram>("PrintFile");
  if (!end) return std::nullopt;
  AddonTextBuffer programText(program), titleText(title);
  return end(programText.bytes, titleText.bytes);
}

std::optional<bool> CloseAppProgramRuns(const AddonModule& closeApp, const std::string& program,
                                        const std::string& title) {
  if (!closeApp.Loaded()) return std::nullopt;
  // CloseApp answers under the general entry names: PrintFile ends programs, PrintFileItem tells
  // whether one runs.
  auto* runs = closeApp.EntryAs<TkrAddonProgramRunning>("PrintFileItem");
  if (!runs) return std::nullopt;
  AddonTextBuffer programText(program), titleText(title);
  return runs(programText.bytes, 0, titleText.bytes) != 0;
}

void TraceAddonLoadErrors(std::span<AddonModule* const> modules) {
  for (const AddonModule* module : modules)
    if (!module->LoadError().empty()) SupportTrace("Add-on not loaded: " + module->LoadError() + "\r\n");
}

}  // namespace tkr
