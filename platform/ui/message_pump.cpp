/*
 * Runs the thread's pending Qt events, but skips calls that come too soon while a throttle is
 * alive. Throttles nest through thread-local state: each saves the interval it found and puts it
 * back, so they must end in reverse order of creation.
 */
#include "platform/ui/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tkr::ui {

namespace {

using Clock = std::chrono::steady_clock;

// The throttles alive on this thread, and the interval they leave.
thread_local int t_throttles = 0;
thread_local std::chrono::milliseconds t_interval{0};
thread_local Clock::time_point t_lastRun{};

}  // namespace

void PumpMessages() {
  if (!QCoreApplication::instance()) return;
  if (t_throttles > 0 && t_interval.count() > 0) {
    const Clock::time_point now = Clock::now();
    if (now - t_lastRun < t_interval) return;
    t_lastRun = now;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PumpsThrottled() { return t_throttles > 0 && t_interval.count() > 0; }

PumpThrottle::PumpThrottle(std::chrono::milliseconds interval) : previous_(t_interval) {
  if (t_throttles == 0) t_lastRun = Clock::now() - interval;  // the first pump runs
  // Inside a 50 ms throttle, an inner 200 leaves 50 and an inner 0 lifts the limit.
  if (t_throttles == 0 || interval < t_interval) t_interval = interval;
  ++t_throttles;
}

PumpThrottle::~PumpThrottle() {
  --t_throttles;
  t_interval = previous_;
}

}  // namespace tkr::ui
