#pragma once
// The add-on parameter commands on the list's rows (column 7): Addon Setup on
// the highlighted rows through the plug-ins' own dialogs, Clear, Copy, and
// each type's Select All and Clear All. Widget-free: the window hands in the
// list, the bridges and the few things of its own the commands need.
#include <functional>
#include <string>

#include "printengine/methods/addon_module.h"

namespace tkr {

class ColorListCtrl;

// The 18 types with parameters, in the order Addon Setup tests them, with
// their parameter buffer size and what their dialog takes.
struct AddonSetupType {
  const char* type;
  int bufferSize;
  bool dialogTakesFile;
  bool rovadididiFirstRowOnly;  // DOC and PUB
};
extern const AddonSetupType kAddonSetupTypes[18];

struct AddonSetupHost {
  std::function<AddonModule*(const std::string& type)> module;  // null when the window has none
  std::function<std::string()> settingsFolder;                  // "" or a folder ending "/"
  // The default printer's paper size, source and orientation (-1 each when none).
  std::function<void(int& size, int& source, int& orientation)> printerPaper;
  std::function<void(const std::string& text)> message;
  std::function<bool(const std::string& question, const std::string& caption)> ask;  // true for Yes
  std::function<void(const std::string& text)> setClipboard;
  std::function<void()> openDefaultAddonDialog;  // behind the settings lock
  std::function<void(const std::string& line)> trace;
};

class AddonSetup {
 public:
  AddonSetup(ColorListCtrl& list, AddonSetupHost host) : list_(list), host_(std::move(host)) {}

  // Whether the loaded plug-in of the type claims the file (false when it is
  // not loaded or has no IsFileType).
  bool IsAddon(const std::string& type, const std::string& file) const;

  void OnAddonSetup();
  void OnClearAddonParameters();
  void OnCopyAddonParameters();
  void SelectAllAddonFiles(const std::string& type);
  void ClearAllAddonParameters(const std::string& type);

  // The MSG and PST cells' temporary folder: an empty cell names the
  // settings folder's "Temp/<MSG|PST>/", "-ZTemp\<type>" (or with "/") is
  // made absolute there; the folder is created. Other cells stay.
  static std::string WithTempFolder(const std::string& cell, const std::string& type, const std::string& settings);

 private:
  AddonModule* Loaded(const std::string& type) const;
  std::vector<int> HighlightedRows() const;

  ColorListCtrl& list_;
  AddonSetupHost host_;
};

}  // namespace tkr
