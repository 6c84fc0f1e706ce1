#pragma once
// The WQX module's job and user files as insertion meets them.
namespace tkr {

class MainDialog;
struct InsertHooks;

// Joins the insertion's WQX hooks to the window's WQX module; without the
// module they stay unset and ".job" files are read as job files.
void InstallWqxJobHooks(MainDialog& dialog, InsertHooks& hooks);

}  // namespace tkr
