// The pump throttle of long loops: at most one run of the events per
// interval, the first one at once, and a zero interval inside lifts it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

#include "platform/ui/message_pump.h"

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

}  // namespace
}  // namespace tkr::ui
