#pragma once
// What happens to a printed file: moved or copied into the row's Move To
// folder, deleted, sent to the Trash, or left alone, in the process that
// printed the row.
//
// Move To forms (compared exactly):
//   "tkrjobdelete..."   nothing is done to the file (the marker is for job files)
//   "tkrdelete..."      delete it; to the Trash when the text holds "recycle"
//   "copy:" "Copy:" "COPY:" + folder   copy it there
//   anything else       move it into that folder
// Folder texts may hold "[FILETITLEFIRSTn]", "[CREATED-DD-MM-YYYY]" and
// "[MODIFIED-DD-MM-YYYY]". A target is replaced only once the new file is
// whole in its place (temporary name in the target folder, synced, renamed),
// so a crash at any moment leaves the source or the target whole. With "keep
// old versions" the file that stood at the target keeps its bytes under the
// name "<name>_v1.<ext>" (the next free number). Failures are reported by
// mail and error.log, or a message box, and never stop the print run.
#include <chrono>
#include <string>

#include "printengine/moves/file_mover_host.h"
#include "printengine/run_state.h"

namespace tkr {

class GeneralSetup;

class FileMover {
 public:
  FileMover(PrintRunState& run, const GeneralSetup& settings, FileMoverHost& host, FileMoverSteps& steps);

  // Moves, copies, deletes or recycles `source` as `moveTo` says. `fileTitle`
  // is the source's file name, `fromDirectory` the row's From Directory
  // (column 8), `row` the list row (-1: none), `batchCopy` the 0-based copy of
  // the whole batch, `rowCopy` the 0-based copy of the row (-1: not inside
  // the row's copy loop).
  void CheckForFileOnMove(const std::string& source, const std::string& moveTo, const std::string& fileTitle,
                          const std::string& fromDirectory, int row, int batchCopy, int rowCopy);

  // The target text with its placeholders replaced for `source`; unchanged
  // when it holds no "[".
  static std::string ExpandMoveToPlaceholders(const std::string& target, const std::string& source);

  // The path with every run of separators after its first `keep` characters
  // reduced to one "/" (with `keep` 2 a leading "//" stays).
  static std::string CollapseDoubleBackslashes(const std::string& path, int keep);

  // Sends the file to the desktop's Trash; true when it went there.
  static bool RecycleFile(const std::string& path);

  // 1 when the file in a monitored folder is complete: its size stayed the
  // same over the profile's transfer delay, it can be opened and (unless the
  // sharing test is switched off) no process holds it open for writing where
  // the system can tell; else 0 (also on Stop).
  int CheckForSharingViolation(const std::string& path, int profile);

  // The pause between two tries of a move, copy or delete. Tests shorten it.
  std::chrono::milliseconds tryPause{250};

 private:
  bool MayMoveInThisProcess() const;
  void DeleteSource(const std::string& source, const std::string& moveTo, const std::string& fileTitle,
                    int row, bool lastBatchCopy);
  void OverwritePath(const std::string& source, const std::string& moveTo, const std::string& fileTitle,
                     const std::string& fromDirectory);
  void KeepOldVersionsPath(const std::string& source, const std::string& moveTo, const std::string& fromDirectory);
  // The tries of one move or copy; fills the last error. `limit`: at most
  // that many tries (-1: the settings' number).
  bool TryMove(const std::string& source, const std::string& destination, bool copy, int* tries, int limit = -1);
  // A word-processor document the word processor still holds: it is ended
  // through the CloseApp add-on and, when it was, the move is tried again.
  bool RetryAfterEndingWordProcessor(const std::string& source, const std::string& destination, bool copy,
                                     int* tries);
  bool ShouldKeepTrying(bool done) const;
  bool PdfAddonLoadedAndClosing() const;
  void Wait(std::chrono::milliseconds pause) const;
  void ReportFailure(const std::string& kind, const std::string& source, const std::string& secondFile,
                     const std::string& logText, const std::string& boxCaption, const std::string& boxText);
  void Trace(const char* format, ...) const;

  PrintRunState& run_;
  const GeneralSetup& settings_;
  FileMoverHost& host_;
  FileMoverSteps& steps_;

  // Per call: the last failure of a move or copy and the extra tries allowed.
  int lastError_ = 0;
  std::string lastErrorText_;
  int extraTries_ = 0;
};

}  // namespace tkr
