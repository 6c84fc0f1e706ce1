/*
 * Collects the folders touched by renames and removals in a set and syncs them in batches, from
 * whichever thread reaches a bound first. One mutex guards the set, the count and the deadline,
 * and one condition variable wakes both the watcher thread and callers waiting for a running sync.
 * The syncs themselves run with the mutex released, so other threads can go on noting folders.
 */
#include "platform/core/folder_syncs.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace tkr {
namespace {

std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void SyncFolderOf(const std::string& path) { SyncFolder(FolderOf(path)); }

FolderSyncBatch::FolderSyncBatch() : FolderSyncBatch(Bounds{}, {}) {}

FolderSyncBatch::FolderSyncBatch(Bounds bounds, SyncFolder sync)
    : bounds_(bounds), sync_(sync ? std::move(sync) : SyncFolder(&tkr::SyncFolder)) {}

// The watcher must be joined before the last flush, as it uses the members; the flag is set under
// the mutex so that the wake-up cannot fall between its check and its wait.
FolderSyncBatch::~FolderSyncBatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  Flush();
}

void FolderSyncBatch::NoteRename(const std::string& from, const std::string& to) {
  std::unique_lock<std::mutex> lock(mutex_);
  folders_.insert(FolderOf(from));
  folders_.insert(FolderOf(to));
  NoteLocked(lock);
}

void FolderSyncBatch::NoteRemoval(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  folders_.insert(FolderOf(path));
  NoteLocked(lock);
}

void FolderSyncBatch::NoteLocked(std::unique_lock<std::mutex>& lock) {
  if (++moves_ == 1) {
    // Only the first note sets the deadline: with notes at 0 ms and 900 ms and a `maxAge` of 1000,
    // both are synced at 1000 ms.
    due_ = std::chrono::steady_clock::now() + bounds_.maxAge;
    // Started on the first rename: a process that moves nothing keeps no
    // thread.
    if (!watcher_.joinable() && !stopping_) watcher_ = std::thread([this] { Watch(); });
    changed_.notify_all();
  }
  if (moves_ >= bounds_.maxMoves) SyncPendingLocked(lock);
}

void FolderSyncBatch::SyncFolderOfNow(const std::string& path) { sync_(FolderOf(path)); }

void FolderSyncBatch::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  SyncPendingLocked(lock);
}

std::size_t FolderSyncBatch::PendingFolders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folders_.size();
}

void FolderSyncBatch::SyncPendingLocked(std::unique_lock<std::mutex>& lock) {
  // A sync another thread runs covers folders this caller may rely on.
  changed_.wait(lock, [this] { return !syncing_; });
  if (folders_.empty()) return;
  // The batch is taken and the count reset before unlocking, so a folder noted during the sync
  // starts a new batch with its own deadline, even if the same folder is being synced now.
  std::set<std::string> folders = std::move(folders_);
  folders_.clear();
  moves_ = 0;
  syncing_ = true;
  lock.unlock();
  for (const std::string& folder : folders) sync_(folder);
  lock.lock();
  syncing_ = false;
  changed_.notify_all();
}

void FolderSyncBatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // With nothing noted `due_` is stale, so the wait has no time limit until a notification.
    if (moves_ == 0 || syncing_) {
      changed_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() >= due_)
      SyncPendingLocked(lock);
    else
      changed_.wait_until(lock, due_);
  }
}

FolderSyncBatch& MovedFileSyncs() {
  static FolderSyncBatch batch;
  return batch;
}

}  // namespace tkr
