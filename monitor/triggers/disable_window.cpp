/*
 * Decides whether a monitored profile may be scanned at a given time of day. Window ends are read
 * leniently from text into hours, minutes and seconds, turned into seconds since midnight and
 * compared with the clock. The profile's switches are looked at first, and its windows are tried
 * only when these leave the question open.
 */
#include "monitor/triggers/disable_window.h"

#include <cctype>
#include <climits>
#include <ctime>

#include "monitor/profiles/monitor_profiles.h"

namespace tkr::monitor {
namespace {

// One "%d" as sscanf reads it: blanks, a sign, digits (held in range).
// False when no digits follow.
bool ReadNumber(std::string_view text, size_t& i, long long& value) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t start = i;
  long long n = 0;
  // Digits past the limit are still consumed but no longer added, so a very long number cannot
  // overflow here or when it is later turned into seconds.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (n < INT_MAX) n = n * 10 + (text[i] - '0');
  if (i == start) return false;
  value = negative ? -n : n;
  return true;
}

// "%d:%d:%d", read as far as it goes.
void ReadTime(std::string_view text, long long parts[3]) {
  parts[0] = parts[1] = parts[2] = 0;
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != ':') return;
      ++i;
    }
    // A part that cannot be read keeps its 0 and ends the reading: "7:30" gives 7, 30, 0.
    if (!ReadNumber(text, i, parts[k])) return;
  }
}

long long Seconds(const long long p[3]) { return p[0] * 3600 + p[1] * 60 + p[2]; }

}  // namespace

TimeOfDay LocalTimeOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

bool IsOutsideDisableWindow(std::string_view from, std::string_view to, const TimeOfDay& now) {
  long long f[3], t[3];
  ReadTime(from, f);
  ReadTime(to, t);
  long long n[3] = {now.hour, now.minute, now.second};
  long long F = Seconds(f), T = Seconds(t), N = Seconds(n);
  // From 22:00:00 to 06:00:00, noon (43200) lies between 21600 and 79200 and is outside; 23:00:00
  // (82800) is inside.
  if (f[0] > t[0]) return T < N && N < F;  // over midnight: outside only between its ends
  return N < F || N > T;
}

bool IsOutsideDisableWindow(std::string_view from, std::string_view to, const TimeOfDayClock& clock) {
  return IsOutsideDisableWindow(from, to, clock ? clock() : LocalTimeOfDay());
}

ProfileDisable ProfileDisableState(const MonitorProfiles& profiles, int profile, const TimeOfDayClock& clock,
                                   int* window) {
  if (profiles.Get(profile, ProfileKey::MONDISABLEPROFILE) == "1") return ProfileDisable::kDisabledProfile;
  if (profiles.Get(profile, ProfileKey::MONITORDISABLEALLTIMES) == "1" ||
      profiles.Get(profile, ProfileKey::MONITORDISABLETIMEDDISABLE) != "1")
    return ProfileDisable::kRuns;
  static constexpr ProfileKey kFrom[] = {ProfileKey::MONITORDISABLESTARTTIME1, ProfileKey::MONITORDISABLESTARTTIME2,
                                         ProfileKey::MONITORDISABLESTARTTIME3};
  static constexpr ProfileKey kTo[] = {ProfileKey::MONITORDISABLEENDTIME1, ProfileKey::MONITORDISABLEENDTIME2,
                                       ProfileKey::MONITORDISABLEENDTIME3};
  // Read once, so that all three windows are judged against the same moment.
  TimeOfDay now = clock ? clock() : LocalTimeOfDay();
  for (int w = 0; w < 3; ++w) {
    const std::string& from = profiles.Get(profile, kFrom[w]);
    // An empty from-time would read as midnight and open a window nobody set.
    if (from.empty()) continue;
    if (!IsOutsideDisableWindow(from, profiles.Get(profile, kTo[w]), now)) {
      // Numbered from 1; on every other return the caller's variable is left untouched.
      if (window) *window = w + 1;
      return ProfileDisable::kInTimedWindow;
    }
  }
  return ProfileDisable::kRuns;
}

}  // namespace tkr::monitor
