#pragma once
// The folder syncs of many renames, done together within a short bound.
//
// A rename within one file system loses nothing without a sync of its
// folders: after a power cut the file is in one folder or the other. The sync
// only keeps a file that was printed and moved away from coming back into its
// folder and printing again. Syncing both folders after every rename costs
// more than the rest of a monitor pass together, so a pass notes the folders
// and they are synced together: once the oldest noted rename is `maxAge` old
// (a background thread watches the time), once `maxMoves` renames are noted,
// and whenever Flush() is called (the end of a pass, before a worker reports
// its row, at exit). Both folders are synced: on a file system without a
// journal the target folder's sync does not make the source's removal
// durable.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace tkr {

// fsync of the folder holding `path` ("." for a bare name); errors are not
// reported, as a folder sync that fails has nothing left to save.
void SyncFolderOf(const std::string& path);

class FolderSyncBatch {
 public:
  using SyncFolder = std::function<void(const std::string& folder)>;

  struct Bounds {
    std::chrono::milliseconds maxAge{1000};
    std::size_t maxMoves = 256;
  };

  // Within a second or 256 moves, each folder synced with fsync.
  FolderSyncBatch();
  // `sync` syncs one folder (an fsync of it when empty).
  FolderSyncBatch(Bounds bounds, SyncFolder sync);
  ~FolderSyncBatch();  // syncs what is still noted
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

  // Notes the folders of a rename from `from` to `to`; syncs them all at
  // once when the count bound is reached.
  void NoteRename(const std::string& from, const std::string& to);

  // Notes the folder of a removed file.
  void NoteRemoval(const std::string& path);

  // Syncs the folder of `path` now, through the same sync as the batch (for
  // steps that must be durable before the next, such as a copy before its
  // source is removed).
  void SyncFolderOfNow(const std::string& path);

  // Syncs every noted folder; returns once they are synced, also those a
  // background sync had already taken.
  void Flush();

  // The folders noted and not yet synced.
  std::size_t PendingFolders() const;

 private:
  void NoteLocked(std::unique_lock<std::mutex>& lock);
  void SyncPendingLocked(std::unique_lock<std::mutex>& lock);
  void Watch();

  const Bounds bounds_;
  const SyncFolder sync_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> folders_;
  std::size_t moves_ = 0;
  std::chrono::steady_clock::time_point due_;
  bool syncing_ = false;
  bool stopping_ = false;
  std::thread watcher_;
};

// The process's own batch, used by the moves of printed files; synced at
// exit too.
FolderSyncBatch& MovedFileSyncs();

}  // namespace tkr
