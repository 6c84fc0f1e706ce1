#pragma once
// The Scanning window of a folder scan, as the main window holds it.
#include <string>

#include "filelist/dialogs/list_tool_dialogs.h"

namespace tkr {

class MainDialog;

// One folder scan's Scanning window: shown and named in the window while the
// scope lives; the page counters open no window of their own meanwhile.
class ScanWindowScope {
 public:
  ScanWindowScope(MainDialog& window, const std::string& folder, bool hideHint);
  ~ScanWindowScope();
  ScanWindowScope(const ScanWindowScope&) = delete;
  ScanWindowScope& operator=(const ScanWindowScope&) = delete;

 private:
  MainDialog& window_;
};

// What the folder scanner asks before each folder: true when the user
// pressed "&Stop"; otherwise the folder is shown and messages run.
bool ScanFolderOrStop(MainDialog& window, const std::string& folder);

}  // namespace tkr
