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
  auto completion = std::make_shared<Completion>();
  std::thread([host, jobxSource, work = std::move(work), completion] {
    if (!host->StopRequested() && (jobxSource || host->MonitoringOn())) work(*host);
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
    if (completion->done.wait_for(lock, std::chrono::milliseconds(roundMs), [&] { return completion->finished; }))
      return SourceRun::kFinished;
  }
  std::lock_guard<std::mutex> lock(completion->mutex);
  return completion->finished ? SourceRun::kFinished : SourceRun::kGaveUp;
}

}  // namespace tkr::monitor
