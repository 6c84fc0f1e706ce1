#pragma once
// The daily windows in which a monitored folder is not scanned. Only the time
// of day counts; the clock is handed in, so the windows can be checked at any
// chosen moment.
#include <functional>
#include <string_view>

namespace tkr::monitor {

class MonitorProfiles;

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};
using TimeOfDayClock = std::function<TimeOfDay()>;

// The current local time of day.
TimeOfDay LocalTimeOfDay();

// True when `now` lies outside the window from `from` to `to` ("HH:MM:SS";
// missing or unreadable parts count as 0, an empty text is 00:00:00), that is
// when the pass may run. Both ends belong to the window; a from-hour above the
// to-hour makes the window run over midnight.
bool IsOutsideDisableWindow(std::string_view from, std::string_view to, const TimeOfDay& now);
bool IsOutsideDisableWindow(std::string_view from, std::string_view to, const TimeOfDayClock& clock);

enum class ProfileDisable {
  kRuns,             // the pass may scan
  kDisabledProfile,  // MONDISABLEPROFILE is "1": never scanned
  kInTimedWindow,    // a timed window holds the current time: skipped this tick
};

// The pass's test before it scans a profile: the profile switch, then (when
// "Timed disable" is on and "Disable at all times" is not) windows 1, 2 and
// 3 in that order, each only when its from-time is set. `window`, when given,
// receives the number of the window that holds the time.
ProfileDisable ProfileDisableState(const MonitorProfiles& profiles, int profile, const TimeOfDayClock& clock,
                                   int* window = nullptr);

}  // namespace tkr::monitor
