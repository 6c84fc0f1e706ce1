#pragma once
// A window update (a status text, a progress window's texts) that a loop over
// many files asks for after every step. Outside such a loop it is applied at
// once. While the message pumps are throttled (a pass over a folder of many
// files, see message_pump.h) it is applied at most once per interval: a
// request inside the interval is kept, and the newest one is applied by a
// timer when the interval ends, so the window always comes to show the
// latest state. Applying cost more than the rest of a small file's step.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tkr::ui {

class PacedUpdate {
 public:
  explicit PacedUpdate(std::function<void()> apply,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(50));

  // Applies now, or when the interval ends (see above).
  void Request();
  // Applies a kept request now; nothing when none is kept.
  void Flush();
  bool Pending() const { return timer_.isActive(); }

 private:
  void Apply();

  std::function<void()> apply_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
  QTimer timer_;
};

}  // namespace tkr::ui
