/*
 * Turns schedule entries into fixed-layout time texts and back, and tells from such a text and a
 * given time whether the entry is due. BuildScheduleTime writes the text, ParseScheduleTime takes
 * it apart by character position, and IsScheduleDue formats the current minute in the same layout
 * and compares strings. Prefixes, blanks and zero padding therefore have to agree between them. An
 * "every n days" text also carries its next run, which NextEveryNDaysTime moves on.
 */
#include "monitor/profiles/schedule_time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tkr::monitor {

namespace {

constexpr std::string_view kMonthly = "Monthly ";
constexpr std::string_view kWeekly = "Weekly ";
constexpr std::string_view kEveryDay = "Other Every Day ";
constexpr std::string_view kEveryNDays = "Other Every n Days ";
constexpr std::string_view kEveryHour = "Other Every Hour ";
// "Other Every n Days " and a once text: the part the due test compares.
constexpr std::size_t kEveryNDaysCompared = 38;
// The prefix and the once text take 19 characters each, positions 0 to 37; a blank follows at 38,
// so the two-digit count starts at 39.
constexpr std::size_t kEveryNDaysCount = 39;

std::string Format(const char* format, auto... values) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
}

// Seconds are written as 00, so a text equals the current minute whatever the second is.
std::string OnceText(int day, int month, int year, int hour, int minute) {
  return Format("%.2d-%.2d-%.4d %.2d:%.2d:%.2d", day, month, year, hour, minute, 0);
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// atoi of the characters [pos, pos + count) of the text; 0 past its end.
int NumberAt(const std::string& text, std::size_t pos, std::size_t count) {
  if (pos >= text.size()) return 0;
  return std::atoi(text.substr(pos, count).c_str());
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The month indexes the table, so it must already be 1 to 12; ReadDate tests that first.
int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A "dd-mm-yyyy" date at `pos` with digits in every place and a real day.
bool ReadDate(const std::string& text, std::size_t pos, int& day, int& month, int& year) {
  if (text.size() < pos + 10) return false;
  const std::string_view t(text);
  if (!AllDigits(t.substr(pos, 2)) || t[pos + 2] != '-' || !AllDigits(t.substr(pos + 3, 2)) ||
      t[pos + 5] != '-' || !AllDigits(t.substr(pos + 6, 4)))
    return false;
  const int d = NumberAt(text, pos, 2), m = NumberAt(text, pos + 3, 2), y = NumberAt(text, pos + 6, 4);
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(m, y)) return false;
  // Stored only after every check has passed: a failed read leaves the caller's date as it was,
  // which ParseScheduleTime relies on.
  day = d, month = m, year = y;
  return true;
}

// tm_wday starts at Sunday = 0, the name table at Monday = 0: Sunday gives (0 + 6) % 7 = 6.
int WeekdayIndex(const std::tm& now) { return (now.tm_wday + 6) % 7; }

int WeekdayFromWord(std::string_view word) {
  const auto& names = ScheduleWeekdays();
  for (int i = 0; i < 7; ++i)
    if (word == names[i]) return i;
  return 0;
}

}  // namespace

const std::array<const char*, 7>& ScheduleWeekdays() {
  static const std::array<const char*, 7> names = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
  return names;
}

bool ReadClockField(const std::string& text, int max, const char* fieldName, int& value,
                    std::string& error) {
  const auto first = text.find_first_not_of(" \t");
  const std::string_view t =
      first == std::string::npos
          ? std::string_view()
          : std::string_view(text).substr(first, text.find_last_not_of(" \t") - first + 1);
  if (t.empty()) {
    value = 0;
    return true;
  }
  // The length is tested first, so atoi sees two digits at most; "007" is refused, and value then
  // keeps what it held.
  if (t.size() > 2 || !AllDigits(t) || std::atoi(std::string(t).c_str()) > max) {
    error = std::string("The ") + fieldName + " must be a number from 0 to " + std::to_string(max) + ".";
    return false;
  }
  value = std::atoi(std::string(t).c_str());
  return true;
}

std::string BuildScheduleTime(const ScheduleTime& t) {
  const char* weekday = ScheduleWeekdays()[t.weekday >= 0 && t.weekday < 7 ? t.weekday : 0];
  switch (t.form) {
    case ScheduleForm::kOnce: return OnceText(t.day, t.month, t.year, t.hour, t.minute);
    case ScheduleForm::kMonthly: return std::string(kMonthly) + Format("%s %.2d:%.2d", weekday, t.hour, t.minute);
    case ScheduleForm::kWeekly: return std::string(kWeekly) + Format("%s %.2d:%.2d", weekday, t.hour, t.minute);
    case ScheduleForm::kEveryDay: return "Other " + Format("%s %.2d:%.2d", "Every Day", t.hour, t.minute);
    case ScheduleForm::kEveryNDays: {
      // Held to two digits because the count is read back as two characters at a fixed position: 0
      // becomes 1, 120 becomes 99.
      const int days = t.days < 1 ? 1 : (t.days > 99 ? 99 : t.days);
      const std::string next = Format("Every n Days %.2d-%.2d-%.4d %.2d:%.2d:%.2d", t.day, t.month, t.year,
                                      t.hour, t.minute, 0);
      // The clock time appears twice, as in "Other Every n Days 05-03-2024 08:30:00 03 08:30".
      return "Other " + Format("%s %.2d %.2d:%.2d", next.c_str(), days, t.hour, t.minute);
    }
    case ScheduleForm::kEveryHour: return "Other " + Format("%s %.2d", "Every Hour", t.minute);
  }
  return {};
}

ScheduleTime ParseScheduleTime(const std::string& text, ScheduleTime into) {
  // Fields that the text's form does not carry keep the caller's values; a weekly text, for
  // example, leaves the date and the day count alone.
  ScheduleTime t = into;
  t.form = ScheduleForm::kOnce;
  const auto wordAfter = [&](std::size_t pos) {
    const auto end = text.find(' ', pos);
    return std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  };
  if (StartsWith(text, "Monthly") && text.size() > 14) {
    t.form = ScheduleForm::kMonthly;
    t.weekday = WeekdayFromWord(wordAfter(kMonthly.size()));
  } else if (StartsWith(text, "Weekly") && text.size() > 14) {
    t.form = ScheduleForm::kWeekly;
    t.weekday = WeekdayFromWord(wordAfter(kWeekly.size()));
  } else if (StartsWith(text, "Other Every Day") && text.size() > 14) {
    t.form = ScheduleForm::kEveryDay;
  } else if (StartsWith(text, "Other Every Hour") && text.size() > 14) {
    t.form = ScheduleForm::kEveryHour;
  } else if (StartsWith(text, "Other Every n Days") && text.size() > 17) {
    t.form = ScheduleForm::kEveryNDays;
    t.days = NumberAt(text, kEveryNDaysCount, 2);
    // The next run is the entry's date: an Update that leaves the calendar
    // alone keeps it.
    ReadDate(text, kEveryNDays.size(), t.day, t.month, t.year);
  } else {
    ReadDate(text, 0, t.day, t.month, t.year);
  }
  const auto blank = text.rfind(' ');
  const std::string last = blank == std::string::npos ? text : text.substr(blank + 1);
  const auto colons = std::count(last.begin(), last.end(), ':');
  const std::size_t n = text.size();
  // Clock digits are found from the end of the text. "05-03-2024 08:30:00" has 19 characters, so
  // the minute is read at 14 and the hour at 11; an hourly text has no colon and ends in the bare
  // minute.
  if (colons >= 2 && n >= 8) {
    t.minute = NumberAt(text, n - 5, 2);
    t.hour = NumberAt(text, n - 8, 2);
  } else if (colons == 1 && n >= 5) {
    t.minute = NumberAt(text, n - 2, 2);
    t.hour = NumberAt(text, n - 5, 2);
  } else {
    t.minute = n >= 2 ? NumberAt(text, n - 2, 2) : 0;
    t.hour = 0;
  }
  return t;
}

bool IsDatedSchedule(const std::string& text) { return std::atoi(text.c_str()) > 0; }

bool IsScheduleDue(const std::string& text, const std::tm& now) {
  if (text.empty()) return false;
  const int year = now.tm_year + 1900, month = now.tm_mon + 1;
  const std::string once = OnceText(now.tm_mday, month, year, now.tm_hour, now.tm_min);
  if (text == once) return true;
  if (IsDatedSchedule(text)) {
    // Year, month and day in sorting order, then the clock time as written.
    const auto part = [&](std::size_t pos, std::size_t count) {
      return pos < text.size() ? text.substr(pos, count) : std::string();
    };
    const std::string moment = part(6, 4) + "-" + part(3, 2) + "-" + part(0, 2) + " " + part(11, std::string::npos);
    const std::string sortableNow =
        Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", year, month, now.tm_mday, now.tm_hour, now.tm_min, 0);
    // Zero padding makes text order equal time order, so a once entry stays due after its minute
    // has passed: one for 08:30 is still due at 09:00.
    if (sortableNow > moment) return true;
  }
  const char* weekday = ScheduleWeekdays()[WeekdayIndex(now)];
  if (text == std::string(kWeekly) + Format("%s %.2d:%.2d", weekday, now.tm_hour, now.tm_min)) return true;
  if (text == std::string(kEveryDay) + Format("%.2d:%.2d", now.tm_hour, now.tm_min)) return true;
  // Monthly: the first such weekday of the month.
  if (now.tm_mday <= 7 &&
      text == std::string(kMonthly) + Format("%s %.2d:%.2d", weekday, now.tm_hour, now.tm_min))
    return true;
  // Only the prefix and the next run are compared, not the count and clock time behind them.
  // Unlike a once entry, this form matches in that very minute only.
  const std::string nDays = std::string(kEveryNDays) + once;
  if (text.size() >= kEveryNDaysCompared && text.compare(0, nDays.size(), nDays) == 0) return true;
  return text == std::string(kEveryHour) + Format("%.2d", now.tm_min);
}

// The "every n days" form is not included: its text holds a run date that has to be replaced,
// while these texts hold none.
bool IsRecurringSchedule(const std::string& text) {
  return StartsWith(text, kMonthly) || StartsWith(text, kWeekly) || StartsWith(text, kEveryDay) ||
         StartsWith(text, kEveryHour);
}

std::string NextEveryNDaysTime(const std::string& text, const std::tm& now) {
  if (!StartsWith(text, kEveryNDays) || text.size() <= kEveryNDaysCount) return text;
  std::tm next = now;
  // The day may run past the month's end until mktime carries it over: 30 January plus 5 is day
  // 35, which becomes 4 February.
  next.tm_mday += NumberAt(text, kEveryNDaysCount, 2);
  next.tm_sec = 0;
  // Makes mktime work out daylight saving for the new date; keeping the flag of the current date
  // could shift the hour.
  next.tm_isdst = -1;
  std::mktime(&next);
  // The next run takes its clock time from now, while the count and the clock time after it are
  // carried over unchanged.
  return std::string(kEveryNDays) +
         OnceText(next.tm_mday, next.tm_mon + 1, next.tm_year + 1900, next.tm_hour, next.tm_min) + " " +
         text.substr(kEveryNDaysCount);
}

}  // namespace tkr::monitor
