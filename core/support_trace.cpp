/*
 * Passes trace lines to one replaceable writer, with a mutex guarding the writer but not its work.
 */
#include "core/support_trace.h"

#include <mutex>

#include "platform/secrets/secrets.h"

namespace tkr {

namespace {
std::mutex g_traceMutex;
std::function<void(const std::string&)> g_traceWriter;
}  // namespace

void SetSupportTrace(std::function<void(const std::string& line)> writer) {
  std::lock_guard lock(g_traceMutex);
  g_traceWriter = std::move(writer);
}

bool SupportTraceOn() {
  std::lock_guard lock(g_traceMutex);
  return static_cast<bool>(g_traceWriter);
}

void SupportTrace(const std::string& line) {
  std::function<void(const std::string&)> writer;
  {
    // Copying under the lock and calling outside it lets a writer trace or remove itself without
    // deadlock. Threads may run the writer at once, even just after its removal.
    std::lock_guard lock(g_traceMutex);
    writer = g_traceWriter;
  }
  if (writer) writer(secrets::MaskSecrets(line));
}

}  // namespace tkr
