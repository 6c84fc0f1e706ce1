#pragma once
// The main window's timers, by id, each on a QTimer: what a window timer is
// to the program. The work of a tick is the main loop's (MainDialog::OnTimer).
//
// Setting a timer that runs restarts it with the new period; killing one that
// does not run does nothing. A period below 10 ms runs at 10 ms, the shortest
// a window timer ticks, so that a zero period (a heart beat of 0 minutes, say)
// never spins the processor.
#include <QObject>
#include <functional>
#include <map>

class QTimer;

namespace tkr {

class TimerTable {
 public:
  static constexpr int kMinimumPeriodMs = 10;

  TimerTable(QObject* owner, std::function<void(unsigned id)> onTick);
  ~TimerTable();
  TimerTable(const TimerTable&) = delete;
  TimerTable& operator=(const TimerTable&) = delete;

  void SetTimer(unsigned id, long long periodMs);
  void KillTimer(unsigned id);
  void KillAllTimers();

  bool TimerRunning(unsigned id) const;
  // The period the timer runs with; -1 when it does not run.
  int TimerPeriod(unsigned id) const;

 private:
  QObject* owner_;
  std::function<void(unsigned)> onTick_;
  std::map<unsigned, QTimer*> timers_;
};

}  // namespace tkr
