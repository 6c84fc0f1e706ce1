#pragma once
// Lets the pending events of the calling thread run: window messages, timer
// ticks, socket notifications, clicks on Stop. Every long loop of the program
// calls it between its steps, so that the window stays responsive and a stop
// request is seen. It never waits for an event; with no application object
// (a plain command-line tool) there is nothing to run.
#include <chrono>

namespace tkr::ui {

void PumpMessages();

// While one is alive, PumpMessages on this thread runs the events at most
// once per interval and returns at once in between: a loop that pumps after
// every one of many small steps (a folder of many thousand files) stays as
// responsive, without paying a look at the event queue per step. An inner
// throttle only ever makes the pumps more frequent; an interval of zero lets
// every pump run again (a wait that must see its events at once).
class PumpThrottle {
 public:
  explicit PumpThrottle(std::chrono::milliseconds interval);
  ~PumpThrottle();
  PumpThrottle(const PumpThrottle&) = delete;
  PumpThrottle& operator=(const PumpThrottle&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// True while a PumpThrottle with a non-zero interval is alive on this thread.
bool PumpsThrottled();

}  // namespace tkr::ui
