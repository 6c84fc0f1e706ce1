#pragma once
// The functions the program exports for its add-on plug-ins: plain C symbols
// of the executable, which a plug-in finds by name once it is loaded. They
// work on the one main window (g_MainDialog) and are called on the
// user-interface thread, from inside an add-on entry the window called.

extern "C" {
// Returns its argument.
int TKRThreadClose(int result);
// Adds the file as list rows: `selected` 1 selects them, 9999 replaces the
// file name of the row the last call with a position named; `moveTo` is the
// Move To column. 1 when a window took the rows, else 0.
int ExInsertItemsIntoList(char* file, int selected, char* moveTo);
// The same at list position `position`; non-empty `addonParameters` then go
// into the Addon Parameters column of the row there.
int ExInsertItemsIntoListPos(char* file, int selected, char* moveTo, int position, char* addonParameters);
// Starts a print run of the current list.
void OnButtonPrint(void);
}

namespace tkr {
// Keeps the exports in every program that holds a main window, so a plug-in
// always finds them.
void KeepPluginExports();
}  // namespace tkr
