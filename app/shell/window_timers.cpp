#include "app/shell/window_timers.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace tkr {

WindowTimers::WindowTimers(QObject* owner, std::function<void(unsigned id)> onTick)
    : owner_(owner), onTick_(std::move(onTick)) {}

WindowTimers::~WindowTimers() { KillAll(); }

void WindowTimers::Set(unsigned id, long long periodMs) {
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(owner_);
    QObject::connect(timer, &QTimer::timeout, owner_, [this, id] {
      // A tick may kill its own timer (and so this QTimer's slot owner stays
      // alive: the timer is only stopped, never deleted, while it ticks).
      if (onTick_) onTick_(id);
    });
  }
  // QTimer counts in int milliseconds: a longer period runs at the longest.
  timer->start(static_cast<int>(std::clamp<long long>(periodMs, kMinimumPeriodMs, INT_MAX)));
}

void WindowTimers::Kill(unsigned id) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second) it->second->stop();
}

void WindowTimers::KillAll() {
  for (auto& [id, timer] : timers_)
    if (timer) timer->stop();
}

bool WindowTimers::IsRunning(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second && it->second->isActive();
}

int WindowTimers::Period(unsigned id) const {
  return IsRunning(id) ? timers_.at(id)->interval() : -1;
}

std::vector<unsigned> WindowTimers::Running() const {
  std::vector<unsigned> ids;
  for (const auto& [id, timer] : timers_)
    if (timer && timer->isActive()) ids.push_back(id);
  return ids;
}

}  // namespace tkr
