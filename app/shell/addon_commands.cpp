/*
 * Binds the window's add-on menu commands to the code that carries them out. The batch file
 * commands go to the window's file list service. The setup, copy, select and clear commands each
 * build a fresh AddonSetup, whose host callbacks reach back into the window for modules, printer
 * paper, prompts and the default dialog.
 */
#include "app/shell/addon_commands.h"

#include "printengine/methods/addon_setup.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_prompts.h"
#include "core/message_box.h"
#include "filelist/file_list_service.h"
#include "core/settings_folder.h"
#include "core/support_trace.h"
#include "printers/main_printer_services.h"

namespace tkr {

namespace {
constexpr int kLoadAob = 32845;
constexpr int kAppendAob = 32846;
constexpr int kSaveAob = 32847;
constexpr int kSaveAobAs = 32848;

// Null when the window has no list services or they are of another kind; the batch file commands
// then do nothing.
FileListService* ListOf(MainDialog& d) { return dynamic_cast<FileListService*>(d.m_pFileListServices.get()); }

// The per-type Select All and Clear All commands of the "Addons" menu.
struct TypeCommands {
  // The command numbers follow no common step between types, so each pair is written out: 32841
  // selects for "PDF" and 32842 clears for it.
  const char* type;
  int select;
  int clear;
};
constexpr TypeCommands kTypeCommands[] = {
    {"HTML", 32838, 32836},  {"TIFF", 32839, 32840},      {"PDF", 32841, 32842},       {"MSG", 32849, 32850},
    {"PST", 33120, 33121},   {"IMG", 32852, 32853},       {"DOC", 32858, 32859},       {"EXCEL", 32860, 32861},
    {"SolidEdge", 32872, 32873}, {"eDrawings", 32997, 32896}, {"EML", 32876, 32877}, {"XML", 32888, 32889},
    {"FAX", 32898, 32899},   {"DWF", 32901, 32902},       {"PPT", 32903, 32904},       {"PUB", 33167, 33168},
    {"INDD", 33033, 33034},
};
}  // namespace

// The callbacks hold the window by reference and the file list is dereferenced at once, so the
// window must have its list and must outlive the returned object.
AddonSetup WindowAddonSetup(MainDialog& d) {
  AddonSetupHost h;
  // The type must match exactly, letter case included; the first module that has it is used, and
  // null means there is none.
  h.module = [&d](const std::string& type) -> AddonModule* {
    for (AddonModule* module : d.Addons())
      if (module->Type() == type) return module;
    return nullptr;
  };
  h.settingsFolder = [] { return g_SettingsPath; };
  h.printerPaper = [&d](int& size, int& source, int& orientation) {
    // All three are set to -1 first, so the caller gets defined values even when the window has no
    // main printer services.
    size = source = orientation = -1;
    auto* services = dynamic_cast<printers::MainPrinterServices*>(d.m_pPrinterServices.get());
    if (!services) return;
    size = services->Object().GetPaperSize();
    source = services->Object().GetPaperSource();
    orientation = services->Object().GetOrientation();
  };
  SetWindowPrompts(h);
  // The dialog asks for the settings lock like its menu command does.
  h.openDefaultAddonDialog = [&d] { d.m_Commands.Run(32851); };
  h.trace = [](const std::string& line) { SupportTrace(line); };
  return AddonSetup(*d.m_pFileList, std::move(h));
}

void InstallAddonCommands(MainDialog& window) {
  MainDialog* w = &window;
  window.m_Commands.SetHandler(kLoadAob, [w] {
    if (FileListService* list = ListOf(*w)) list->OnLoadAob();
  });
  window.m_Commands.SetHandler(kAppendAob, [w] {
    if (FileListService* list = ListOf(*w)) list->OnAppendAob();
  });
  window.m_Commands.SetHandler(kSaveAob, [w] {
    if (FileListService* list = ListOf(*w)) list->OnSaveAob();
  });
  window.m_Commands.SetHandler(kSaveAobAs, [w] {
    if (FileListService* list = ListOf(*w)) list->OnSaveAobAs();
  });
  window.m_Commands.SetHandler(32835, [w] { WindowAddonSetup(*w).OnAddonSetup(); });
  window.m_Commands.SetHandler(32900, [w] { WindowAddonSetup(*w).OnClearAddonParameters(); });
  // Two menu entries with different numbers run the same copy command.
  for (int copy : {32854, 32886}) window.m_Commands.SetHandler(copy, [w] { WindowAddonSetup(*w).OnCopyAddonParameters(); });
  for (const TypeCommands& t : kTypeCommands) {
    // The handler runs long after this loop has ended, so it captures its own copy of the type
    // name.
    std::string type = t.type;
    window.m_Commands.SetHandler(t.select, [w, type] { WindowAddonSetup(*w).SelectAllAddonFiles(type); });
    window.m_Commands.SetHandler(t.clear, [w, type] { WindowAddonSetup(*w).ClearAllAddonParameters(type); });
  }
}

}  // namespace tkr
