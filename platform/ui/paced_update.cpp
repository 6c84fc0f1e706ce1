/*
 * Applies a window update at once, or holds it on a single-shot timer while pumps are throttled
 * and the last run is recent. The timer's active state is itself the record that a request is
 * waiting.
 */
#include "platform/ui/paced_update.h"

#include <utility>

#include "platform/ui/message_pump.h"

namespace tkr::ui {

PacedUpdate::PacedUpdate(std::function<void()> apply, std::chrono::milliseconds interval)
    : apply_(std::move(apply)), interval_(interval) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Apply(); });
}

void PacedUpdate::Request() {
  const auto now = std::chrono::steady_clock::now();
  if (!PumpsThrottled() || now - last_ >= interval_) {
    timer_.stop();
    Apply();
    return;
  }
  // A running timer is left alone, so steady requests cannot postpone it. With a 50 ms interval
  // and 20 ms gone, it starts with 30.
  if (!timer_.isActive())
    timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval_ - (now - last_)));
}

void PacedUpdate::Flush() {
  if (!timer_.isActive()) return;
  timer_.stop();
  Apply();
}

void PacedUpdate::Apply() {
  last_ = std::chrono::steady_clock::now();
  apply_();
}

}  // namespace tkr::ui
