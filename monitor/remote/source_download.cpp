#include "monitor/remote/source_download.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tkr::monitor {

namespace {

std::atomic<bool> g_SourceDownloadBusy{false};

struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

}  // namespace

bool SourceDownloadBusy() { return g_SourceDownloadBusy.load(); }

SourceRun RunSourceDownload(std::shared_ptr<SourceHost> host, bool jobxSource, std::function<void(SourceHost&)> work,
                            int rounds, int roundMs) {
  bool expected = false;
  if (!g_SourceDownloadBusy.compare_exchange_strong(expected, true)) {
    host->Trace("source download refused: an earlier download still runs\r\n");
    return SourceRun::kRefused;
  }
  // The switches are read here, on the caller's thread, where the window
  // keeps them current: a new process's download thread could otherwise see
  // them as they stood before the settings were read.
  const bool go = !host->StopRequested() && (jobxSource || host->MonitoringOn());
  if (!go) host->Trace("source download skipped: a stop was requested or monitoring is off\r\n");
  auto completion = std::make_shared<Completion>();
  std::thread([host, go, work = std::move(work), completion] {
    if (go) work(*host);
    {
      std::lock_guard<std::mutex> lock(completion->mutex);
      completion->finished = true;
    }
    g_SourceDownloadBusy = false;
    completion->done.notify_all();
  }).detach();

  for (int round = 0; round < rounds; ++round) {
    if (host->StopRequested() || (!jobxSource && !host->MonitoringOn())) break;
    host->PumpMessages();
    std::unique_lock<std::mutex> lock(completion->mutex);
    if (completion->done.wait_for(lock, std::chrono::milliseconds(roundMs), [&] { return completion->finished; })) {
      lock.unlock();
      // What the thread handed to the window (log lines, status) is done
      // before the caller goes on, or a worker that ends after its pass
      // would drop it.
      host->PumpMessages();
      return SourceRun::kFinished;
    }
  }
  std::lock_guard<std::mutex> lock(completion->mutex);
  return completion->finished ? SourceRun::kFinished : SourceRun::kGaveUp;
}

}  // namespace tkr::monitor
