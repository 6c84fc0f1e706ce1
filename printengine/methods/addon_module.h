#pragma once
// A bridge to one add-on plug-in module: "Addons/TKVAddon<Type>.plg" in the
// install folder. The module is loaded when the bridge is built and released
// when it is destroyed. A module that is missing or does not load leaves the
// bridge marked not loaded, without a message: its type is then unhandled, and
// callers use an entry only while the bridge is loaded.
#include <optional>
#include <span>
#include <string>

#include "platform/core/helper_module.h"

namespace tkr {

class AddonModule {
 public:
  explicit AddonModule(std::string type);
  // A module of that type from the given file (the install folder's for the
  // constructor above).
  AddonModule(std::string type, std::string path);
  ~AddonModule() = default;
  AddonModule(const AddonModule&) = delete;
  AddonModule& operator=(const AddonModule&) = delete;

  bool Loaded() const { return library_.Loaded(); }
  const std::string& Type() const { return type_; }
  const std::string& Path() const { return path_; }
  // Why the module did not load or was refused (a file or folder that
  // belongs to another user or that others may write), for the debug trace;
  // empty when loaded or when there is no module file.
  const std::string& LoadError() const { return error_; }

  // An entry looked up by name (C calling convention); null when the bridge is
  // not loaded or the module lacks it.
  void* Entry(const char* name) const;
  template <typename Fn>
  Fn* EntryAs(const char* name) const {
    return reinterpret_cast<Fn*>(Entry(name));
  }

  // "<install folder>/Addons/TKVAddon<type>.plg"
  static std::string ModulePath(const std::string& type);

 private:
  std::string type_;
  std::string path_;
  std::string error_;
  CheckedLibrary library_;
};

// A text in the 255-character buffer that the add-on entries take (a longer
// text is cut there).
struct AddonTextBuffer {
  explicit AddonTextBuffer(const std::string& text);
  char bytes[256] = {};
};

// The CloseApp add-on's two services. Ending the running programs of that
// file name whose window carries that title: its answer (999: one was found
// and ended). Whether such a program runs. Both none when the add-on is not
// loaded or lacks the entry.
std::optional<int> CloseAppEndProgram(const AddonModule& closeApp, const std::string& program,
                                      const std::string& title);
std::optional<bool> CloseAppProgramRuns(const AddonModule& closeApp, const std::string& program,
                                        const std::string& title);

// One debug-trace line for each module that was there but did not load or
// was refused.
void TraceAddonLoadErrors(std::span<AddonModule* const> modules);

// The add-on types, in the order the main window builds their bridges.
inline constexpr const char* kAddonTypes[24] = {
    "HTML", "XML",       "TIFF",  "PDF",       "DOC",         "PUB", "EXCEL", "FAX",
    "MSG",  "IMG",       "Custom", "SolidEdge", "EML",        "eDrawings", "DWGTrueView", "DWF",
    "PPT",  "INDD",      "PST",   "WQX",       "WebLog",      "ProcessingForms", "ProcessingPDF",
    "CloseApp"};

}  // namespace tkr
