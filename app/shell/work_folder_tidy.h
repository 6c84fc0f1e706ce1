#pragma once
// What the program's processes leave in the private work folder
// ($XDG_RUNTIME_DIR/TarnwickRovadididi/): each process takes away what is its
// own when its print run or its life ends, and the main program also what
// ended processes (a worker that was killed, a crash) left behind. After the
// last process has ended the folder is empty.
namespace tkr {

class MainDialog;

// After a print run of this process: a worker's copy of the separator
// printer settings goes; once no print worker of this process runs any more
// (`workersDone`), so do the merged files it made that were not printed (a
// pass that ended early, a merged file that failed), with their rows.
void TidyAfterPrintRun(MainDialog& window, bool workersDone);

// At the main program's start: what ended processes left, and the memory of
// the profile whose page came before the last monitored batch (a new run
// starts without one).
void TidyWorkFolderAtStart();

// As a process ends: its own files and folders; in the main program also
// what its ended workers left; the folders of flags and sockets when empty.
void TidyWorkFolderAtExit();

}  // namespace tkr
