#include "app/shell/timer_table.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace tkr {

TimerTable::TimerTable(QObject* owner, std::function<void(unsigned id)> onTick)
    : owner_(owner), onTick_(std::move(onTick)) {}

TimerTable::~TimerTable() { KillAllTimers(); }

void TimerTable::SetTimer(unsigned id, long long periodMs) {
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(owner_);
    // A tick may kill its own timer: it is stopped, never deleted, while the
    // window lives.
    QObject::connect(timer, &QTimer::timeout, owner_, [this, id] {
      if (onTick_) onTick_(id);
    });
  }
  // QTimer counts in int milliseconds: a longer period runs at the longest.
  timer->start(static_cast<int>(std::clamp<long long>(periodMs, kMinimumPeriodMs, INT_MAX)));
}

void TimerTable::KillTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

void TimerTable::KillAllTimers() {
  for (auto& entry : timers_) entry.second->stop();
}

bool TimerTable::TimerRunning(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

int TimerTable::TimerPeriod(unsigned id) const { return TimerRunning(id) ? timers_.at(id)->interval() : -1; }

}  // namespace tkr
