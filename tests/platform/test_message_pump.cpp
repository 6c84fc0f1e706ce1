// The pump throttle of long loops: at most one run of the events per
// interval, the first one at once, and a zero interval inside lifts it. And
// the window updates paced by it: never more often than their interval while
// the pumps are throttled, and the newest one always shown in the end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ui/message_pump.h"
#include "platform/ui/paced_update.h"

namespace tkr::ui {
namespace {

TEST(MessagePump, ThrottledPumpsRunTheEventsOncePerIntervalAndAZeroIntervalLiftsIt) {
  QCoreApplication* app = QCoreApplication::instance();  // the test program's own
  ASSERT_NE(app, nullptr);
  PumpMessages();
  int ran = 0;
  auto post = [&] { QMetaObject::invokeMethod(app, [&ran] { ++ran; }, Qt::QueuedConnection); };

  post();
  PumpMessages();
  EXPECT_EQ(ran, 1);
  {
    PumpThrottle hour(std::chrono::hours(1));
    post();
    PumpMessages();
    EXPECT_EQ(ran, 2) << "the first pump under a throttle runs";
    post();
    PumpMessages();
    EXPECT_EQ(ran, 2) << "a second pump within the interval does not";
    {
      PumpThrottle every(std::chrono::milliseconds(0));
      PumpMessages();
      EXPECT_EQ(ran, 3) << "a zero interval lets every pump run";
      PumpThrottle slower(std::chrono::hours(2));
      post();
      PumpMessages();
      EXPECT_EQ(ran, 4) << "an inner throttle never makes pumps rarer";
    }
    post();
    PumpMessages();
    EXPECT_EQ(ran, 4) << "the outer throttle holds again";
  }
  PumpMessages();
  EXPECT_EQ(ran, 5) << "without a throttle every pump runs";
}

TEST(PacedUpdate, AppliesAtOnceUnthrottledAndTheNewestRequestWithinTheIntervalWhenThrottled) {
  std::string shown, wanted;
  int applied = 0;
  PacedUpdate pace(
      [&] {
        shown = wanted;
        ++applied;
      },
      std::chrono::milliseconds(100));
  for (const char* text : {"a", "b"}) {
    wanted = text;
    pace.Request();
    EXPECT_EQ(shown, text) << "without a throttle every request shows at once";
  }
  {
    PumpThrottle pumps(std::chrono::milliseconds(1));
    const int before = applied;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
      wanted = "file " + std::to_string(i);
      pace.Request();
    }
    EXPECT_LE(applied - before, 1) << "many requests within the interval: at most one shown";
    EXPECT_TRUE(pace.Pending());
    while (pace.Pending() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown, "file 49") << "the newest request is shown when the interval ends";

    wanted = "stopped";
    pace.Request();
    pace.Flush();
    EXPECT_EQ(shown, "stopped") << "a flush shows a kept request now";
    EXPECT_FALSE(pace.Pending());
  }
  wanted = "done";
  pace.Request();
  EXPECT_EQ(shown, "done");
}

}  // namespace
}  // namespace tkr::ui
