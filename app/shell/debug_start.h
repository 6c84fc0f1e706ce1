#pragma once
// Starting the debug trace of this process: from the command line ("-D"), the
// keyboard (Ctrl+D) and the 15-minute switch file.
namespace tkr {

// The trace for this process's kind, headed by the version, the machine, the
// settings folder, the command line and the argument table.
void StartDebugTrace();

// Ctrl+D: tells the user where the trace goes, starts it, and traces the
// window's scale (dots per inch, the scale in percent and its factor).
void OnDebugStart(int screenDpi, int screenDpiScale, double screenDpiPercent);

}  // namespace tkr
