#pragma once
// The Time text of a schedule entry: building it from the editor's fields,
// reading it back into them, and telling whether an entry is due at a given
// minute. Weekday names and numbers are always the C locale's, whatever the
// user's locale, because the texts are stored in setup.ini and compared whole.
//
// The six forms:
//   once          "05-03-2024 09:30:00"
//   monthly       "Monthly Monday 09:30"       (the first such weekday of the month)
//   weekly        "Weekly Friday 17:05"
//   every day     "Other Every Day 06:00"
//   every n days  "Other Every n Days 05-03-2024 09:30:00 07 09:30"  (next run, n, time)
//   every hour    "Other Every Hour 30"
#include <array>
#include <ctime>
#include <string>

namespace tkr::monitor {

enum class ScheduleForm { kOnce, kMonthly, kWeekly, kEveryDay, kEveryNDays, kEveryHour };

// "Monday" .. "Sunday": the order of the editor's choice boxes (index 0 is
// Monday).
const std::array<const char*, 7>& ScheduleWeekdays();

struct ScheduleTime {
  ScheduleForm form = ScheduleForm::kOnce;
  int day = 1, month = 1, year = 2000;  // once and every n days: the (next) date
  int hour = 0, minute = 0;
  int weekday = 0;  // monthly and weekly: index into ScheduleWeekdays()
  int days = 14;    // every n days: 1..99
};

// Reads an hour (max 23) or minute (max 59) field: blanks around it are
// ignored, an empty field is 0; anything but one or two digits in range is
// refused. On refusal `error` names the field.
bool ReadClockField(const std::string& text, int max, const char* fieldName, int& value,
                    std::string& error);

// The Time text of `time` (days forced into 1..99).
std::string BuildScheduleTime(const ScheduleTime& time);

// The editor's fields for a Time text. Texts of no known form give the once
// form with the date left as it is in `into` (the caller's calendar) unless
// the text begins with a valid date. Never fails.
ScheduleTime ParseScheduleTime(const std::string& text, ScheduleTime into = {});

// True when an entry with this Time text is due at the minute of `now`
// (local broken-down time; seconds are ignored): the exact text of the form,
// and for a once entry also any moment before `now`. An empty or unknown text
// is never due.
bool IsScheduleDue(const std::string& text, const std::tm& now);

// True for a once entry (its text read as a number from its start is above 0).
bool IsDatedSchedule(const std::string& text);
// True for a recurring entry that is due at `now` and that must not run twice
// in one minute (weekly, monthly, every day, every hour).
bool IsRecurringSchedule(const std::string& text);

// For an every-n-days entry that ran at `now`: its text with the next run n
// days later at the same clock time. Other texts come back unchanged.
std::string NextEveryNDaysTime(const std::string& text, const std::tm& now);

}  // namespace tkr::monitor
