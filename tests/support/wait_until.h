#pragma once
// Polls `done` every 5 ms until it holds or `limit` has passed; true when it
// held. The limit only stops a hang: it is not a speed bound.
#include <chrono>
#include <thread>

namespace tkr::test {

template <typename F>
bool WaitUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tkr::test
