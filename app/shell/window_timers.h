#pragma once
// The main window's timers, by id: what a window timer is to the program.
//
// Setting a timer that runs restarts it with the new period; killing one that
// does not run does nothing. A period below 10 ms runs at 10 ms, the shortest
// a window timer ticks, so that a zero period (a heart beat of 0 minutes, say)
// never spins the processor. Every tick calls the handler with the id.
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace tkr {

class WindowTimers {
 public:
  static constexpr int kMinimumPeriodMs = 10;

  WindowTimers(QObject* owner, std::function<void(unsigned id)> onTick);
  ~WindowTimers();
  WindowTimers(const WindowTimers&) = delete;
  WindowTimers& operator=(const WindowTimers&) = delete;

  void Set(unsigned id, long long periodMs);
  void Kill(unsigned id);
  void KillAll();

  bool IsRunning(unsigned id) const;
  // The period the timer runs with; -1 when it does not run.
  int Period(unsigned id) const;
  // The ids of the running timers, in ascending order.
  std::vector<unsigned> Running() const;

 private:
  QObject* owner_;
  std::function<void(unsigned)> onTick_;
  std::map<unsigned, QTimer*> timers_;
};

}  // namespace tkr
