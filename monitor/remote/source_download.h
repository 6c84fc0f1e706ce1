#pragma once
// Runs one source download (a POP3 mailbox, an FTP or SFTP folder) on a
// thread of its own while the calling thread keeps the window running.
//
// One source download runs at a time in a process. The caller waits at most
// 80000 rounds of 100 ms, letting window messages run, and stops waiting on
// a stop request or, for a profile's source, when monitoring is switched
// off; a download whose waiter gave up runs to its end on its own, and a new
// download asked for meanwhile is refused (the caller is told so).
#include <functional>
#include <memory>

#include "monitor/remote/source_host.h"

namespace tkr::monitor {

// Whether the source's thread is running ("g_SourceDownloadBusy").
bool SourceDownloadBusy();

enum class SourceRun { kFinished, kGaveUp, kRefused };

// `work` runs on the download thread with the host it is given; the host is
// kept alive until the thread ends. jobxSource: the ".jobx" source, which
// ignores the monitoring switch. `rounds` and `roundMs` bound the wait.
SourceRun RunSourceDownload(std::shared_ptr<SourceHost> host, bool jobxSource,
                            std::function<void(SourceHost&)> work, int rounds = 80000, int roundMs = 100);

}  // namespace tkr::monitor
