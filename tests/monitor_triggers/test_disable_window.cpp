// The daily disable windows of a monitored folder, checked at chosen moments.
#include <gtest/gtest.h>

#include "monitor/profiles/monitor_profiles.h"
#include "monitor/triggers/disable_window.h"

namespace tkr::monitor {
namespace {

// Takes hour, minute and second in that order and checks no range, so a row must pass a real time
// of day.
TimeOfDay At(int h, int m, int s) { return {h, m, s}; }

// Each row runs through both overloads, one given the time itself and one given a clock. When the
// from-hour is later than the to-hour, as in 17:00 to 06:00, a moment is inside if it is at or
// after the start or at or before the end. Otherwise both must hold: for 12:30 to 12:10 at 12:20
// the start is not reached, so the row expects true.
TEST(DisableWindowTest, WindowTable) {
  struct Case {
    const char* from;
    const char* to;
    TimeOfDay now;
    // True means the window does not hold the folder back at that moment; false means it is
    // disabled.
    bool outside;
  };
  // In the "10:5x:30" row reading stops at the letter, giving 10:05:00. Had the 30 seconds
  // counted, 10:05:00 would lie before the window and the row would expect true. "junk" reads as
  // 00:00:00 at both ends, a window one second long.
  const Case cases[] = {
      // A lunch hour: both ends belong to the window.
      {"12:00:00", "13:00:00", At(11, 59, 59), true},
      {"12:00:00", "13:00:00", At(12, 0, 0), false},
      {"12:00:00", "13:00:00", At(12, 30, 0), false},
      {"12:00:00", "13:00:00", At(13, 0, 0), false},
      {"12:00:00", "13:00:00", At(13, 0, 1), true},
      // Over midnight: the evening and the night are off, the day prints.
      {"17:00:00", "06:00:00", At(17, 0, 0), false},
      {"17:00:00", "06:00:00", At(23, 59, 59), false},
      {"17:00:00", "06:00:00", At(0, 0, 0), false},
      {"17:00:00", "06:00:00", At(6, 0, 0), false},
      {"17:00:00", "06:00:00", At(6, 0, 1), true},
      {"17:00:00", "06:00:00", At(16, 59, 59), true},
      // Same hour with the from-time later: only hours decide "over
      // midnight", so this window never disables.
      {"12:30:00", "12:10:00", At(12, 20, 0), true},
      {"12:30:00", "12:10:00", At(12, 10, 0), true},
      {"12:30:00", "12:10:00", At(12, 30, 0), true},
      {"12:30:00", "12:10:00", At(3, 0, 0), true},
      // An empty to-time is midnight: runs only strictly between 00:00 and 08:00.
      {"08:00:00", "", At(0, 0, 0), false},
      {"08:00:00", "", At(0, 0, 1), true},
      {"08:00:00", "", At(7, 59, 59), true},
      {"08:00:00", "", At(8, 0, 0), false},
      {"08:00:00", "", At(15, 0, 0), false},
      // Texts read as far as they go: missing parts are 0.
      {"10:05", "10:06", At(10, 5, 0), false},
      {"10:05", "10:06", At(10, 4, 59), true},
      {"10:5x:30", "10:06:00", At(10, 5, 0), false},
      {"junk", "junk", At(0, 0, 0), false},
      {"junk", "junk", At(0, 0, 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOutsideDisableWindow(c.from, c.to, c.now), c.outside)
        << c.from << " to " << c.to << " at " << c.now.hour << ":" << c.now.minute << ":" << c.now.second;
    // The clock captures the row by reference, which is sound only because it is used within this
    // pass of the loop.
    TimeOfDayClock clock = [&] { return c.now; };
    EXPECT_EQ(IsOutsideDisableWindow(c.from, c.to, clock), c.outside);
  }
}

// MONDISABLEPROFILE disables the profile by itself. The windows are looked at only with
// MONITORDISABLETIMEDDISABLE on and MONITORDISABLEALLTIMES off, and the latter alone disables
// nothing.
TEST(DisableWindowTest, ProfileSwitchesAndTheThreeWindows) {
  struct Case {
    const char* name;
    std::vector<std::pair<ProfileKey, const char*>> fields;
    ProfileDisable expected;
    // Number of the window that holds, counted from 1, or 0 when the answer does not come from a
    // window.
    int window;
  };
  using K = ProfileKey;
  // The row with window 3 shows two rules at 12:30:00. If the missing from-time of window 1 were
  // read as midnight, 00:00 to 23:00 would hold and give 1. Window 3, 17:00 to 12:30, runs over
  // midnight and holds because its end belongs to it.
  const Case cases[] = {
      {"nothing set", {}, ProfileDisable::kRuns, 0},
      {"disabled profile", {{K::MONDISABLEPROFILE, "1"}}, ProfileDisable::kDisabledProfile, 0},
      {"disable at all times",
       {{K::MONITORDISABLEALLTIMES, "1"}, {K::MONDISABLEPROFILE, "1"}, {K::MONITORDISABLETIMEDDISABLE, "1"}},
       ProfileDisable::kDisabledProfile,
       0},
      {"timed off: windows do not count",
       {{K::MONITORDISABLESTARTTIME1, "12:00:00"}, {K::MONITORDISABLEENDTIME1, "13:00:00"}},
       ProfileDisable::kRuns,
       0},
      {"all times on: windows do not count",
       {{K::MONITORDISABLEALLTIMES, "1"},
        {K::MONITORDISABLETIMEDDISABLE, "1"},
        {K::MONITORDISABLESTARTTIME1, "12:00:00"},
        {K::MONITORDISABLEENDTIME1, "13:00:00"}},
       ProfileDisable::kRuns,
       0},
      {"window 1 holds now",
       {{K::MONITORDISABLETIMEDDISABLE, "1"},
        {K::MONITORDISABLESTARTTIME1, "12:00:00"},
        {K::MONITORDISABLEENDTIME1, "13:00:00"}},
       ProfileDisable::kInTimedWindow,
       1},
      {"window 1 without from-time is skipped, window 3 holds now",
       {{K::MONITORDISABLETIMEDDISABLE, "1"},
        {K::MONITORDISABLEENDTIME1, "23:00:00"},
        {K::MONITORDISABLESTARTTIME2, "08:00:00"},
        {K::MONITORDISABLEENDTIME2, "09:00:00"},
        {K::MONITORDISABLESTARTTIME3, "17:00:00"},
        {K::MONITORDISABLEENDTIME3, "12:30:00"}},
       ProfileDisable::kInTimedWindow,
       3},
      {"no window holds now",
       {{K::MONITORDISABLETIMEDDISABLE, "1"},
        {K::MONITORDISABLESTARTTIME1, "12:31:00"},
        {K::MONITORDISABLEENDTIME1, "13:00:00"},
        {K::MONITORDISABLESTARTTIME2, "17:00:00"},
        {K::MONITORDISABLEENDTIME2, "06:00:00"}},
       ProfileDisable::kRuns,
       0},
  };
  TimeOfDayClock halfPastTwelve = [] { return At(12, 30, 0); };
  for (const Case& c : cases) {
    // A new set of profiles for each row keeps fields set by one row from leaking into the next;
    // the profile has to be allocated before Set can address index 0.
    MonitorProfiles profiles;
    profiles.Alloc();
    for (const auto& [key, value] : c.fields) profiles.Set(0, key, value);
    int window = 0;
    EXPECT_EQ(ProfileDisableState(profiles, 0, halfPastTwelve, &window), c.expected) << c.name;
    EXPECT_EQ(window, c.window) << c.name;
  }
}

}  // namespace
}  // namespace tkr::monitor
