// The schedule's time texts: the six forms built and read back, the refused
// clock fields, the due test minute by minute over a whole week, the next date
// of an every-n-days entry, and the editor's list rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "core/string_table.h"
#include "monitor/profiles/schedule_table.h"
#include "monitor/profiles/schedule_time.h"

using namespace tkr;
using namespace tkr::monitor;

namespace {

// The whole test runs in UTC, so a week has 10080 minutes and no DST jump.
class ScheduleTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

std::tm At(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
  t.tm_isdst = -1;
  std::time_t when = timegm(&t);
  gmtime_r(&when, &t);
  return t;
}

ScheduleTime Fields(ScheduleForm form, int weekday = 0, int days = 14) {
  ScheduleTime t;
  t.form = form, t.day = 5, t.month = 3, t.year = 2024, t.hour = 9, t.minute = 30;
  t.weekday = weekday, t.days = days;
  return t;
}

TEST_F(ScheduleTimeTest, BuildsTheSixFormsAndReadsThemBack) {
  struct Case {
    ScheduleTime fields;
    const char* text;
  };
  const Case cases[] = {
      {Fields(ScheduleForm::kOnce), "05-03-2024 09:30:00"},
      {Fields(ScheduleForm::kMonthly, 0), "Monthly Monday 09:30"},
      {Fields(ScheduleForm::kWeekly, 4), "Weekly Friday 09:30"},
      {Fields(ScheduleForm::kEveryDay), "Other Every Day 09:30"},
      {Fields(ScheduleForm::kEveryNDays, 0, 7), "Other Every n Days 05-03-2024 09:30:00 07 09:30"},
      {Fields(ScheduleForm::kEveryHour), "Other Every Hour 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BuildScheduleTime(c.fields), c.text);
    ScheduleTime other;  // a calendar elsewhere: a dated text moves it
    other.day = 1, other.month = 1, other.year = 1999;
    const ScheduleTime back = ParseScheduleTime(c.text, other);
    EXPECT_EQ(back.form, c.fields.form);
    EXPECT_EQ(BuildScheduleTime(back), c.text) << "a selected entry re-added unchanged keeps its text";
  }
  // Every hour: the hour reads as 00; the days are clamped into 1..99.
  const ScheduleTime hourly = ParseScheduleTime("Other Every Hour 30");
  EXPECT_EQ(hourly.hour, 0);
  EXPECT_EQ(hourly.minute, 30);
  EXPECT_EQ(BuildScheduleTime(Fields(ScheduleForm::kEveryNDays, 0, 0)).substr(39, 2), "01");
  EXPECT_EQ(BuildScheduleTime(Fields(ScheduleForm::kEveryNDays, 0, 250)).substr(39, 2), "99");
  // 7 and 5 give 07:05; the weekday names never follow the locale.
  ScheduleTime early = Fields(ScheduleForm::kWeekly, 6);
  early.hour = 7, early.minute = 5;
  EXPECT_EQ(BuildScheduleTime(early), "Weekly Sunday 07:05");
  // A text that is no form at all leaves the calendar where it was.
  ScheduleTime cal;
  cal.day = 9, cal.month = 9, cal.year = 2030;
  const ScheduleTime junk = ParseScheduleTime("31-02-2024 10:00:00", cal);
  EXPECT_EQ(junk.day, 9);
  EXPECT_EQ(junk.year, 2030);
}

TEST_F(ScheduleTimeTest, ClockFieldsOutsideTheirRangeOrNotNumbersAreRefusedNamingTheField) {
  struct Case {
    const char* text;
    int max;
    bool ok;
    int value;
  };
  const Case cases[] = {{"25", 23, false, 0}, {"70", 59, false, 0}, {"1O", 59, false, 0}, {"-1", 23, false, 0},
                        {"123", 59, false, 0}, {"", 23, true, 0},   {" 7 ", 23, true, 7}, {"23", 23, true, 23},
                        {"59", 59, true, 59},  {"00", 59, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int value = -5;
    std::string error;
    EXPECT_EQ(ReadClockField(c.text, c.max, "minute", value, error), c.ok);
    if (c.ok)
      EXPECT_EQ(value, c.value);
    else
      EXPECT_NE(error.find("minute"), std::string::npos) << error;
  }
}

// Every minute of the week from Monday 4 March 2024 00:00: the minutes at
// which each entry is due.
std::set<int> DueMinutes(const std::string& text) {
  std::set<int> due;
  for (int m = 0; m < 7 * 24 * 60; ++m) {
    std::tm now = At(2024, 3, 4, 0, 0);
    std::time_t when = timegm(&now) + m * 60;
    gmtime_r(&when, &now);
    if (IsScheduleDue(text, now)) due.insert(m);
  }
  return due;
}

int Minute(int day, int hour, int minute) { return (day - 4) * 1440 + hour * 60 + minute; }

TEST_F(ScheduleTimeTest, EachFormIsDueAtExactlyItsMinutesOverAWeek) {
  // Recurring forms: exactly their minutes.
  EXPECT_EQ(DueMinutes("Weekly Friday 17:05"), std::set<int>{Minute(8, 17, 5)});
  EXPECT_EQ(DueMinutes("Monthly Monday 09:30"), std::set<int>{Minute(4, 9, 30)}) << "the first Monday of March";
  EXPECT_TRUE(DueMinutes("Monthly Tuesday 09:30").count(Minute(5, 9, 30)));
  std::set<int> daily, hourly;
  for (int d = 4; d <= 10; ++d) {
    daily.insert(Minute(d, 6, 0));
    for (int h = 0; h < 24; ++h) hourly.insert(Minute(d, h, 30));
  }
  EXPECT_EQ(DueMinutes("Other Every Day 06:00"), daily);
  EXPECT_EQ(DueMinutes("Other Every Hour 30"), hourly);
  EXPECT_EQ(DueMinutes("Other Every n Days 06-03-2024 09:30:00 07 09:30"), std::set<int>{Minute(6, 9, 30)});
  // A one-off: from its minute on, and a passed one at once.
  const std::set<int> once = DueMinutes("05-03-2024 09:30:00");
  ASSERT_FALSE(once.empty());
  EXPECT_EQ(*once.begin(), Minute(5, 9, 30));
  EXPECT_EQ(once.size(), static_cast<size_t>(7 * 1440 - Minute(5, 9, 30)));
  EXPECT_EQ(DueMinutes("31-12-2023 23:59:00").size(), static_cast<size_t>(7 * 1440));
  // Never due: empty and unknown texts, a monthly day past the first week.
  EXPECT_TRUE(DueMinutes("").empty());
  EXPECT_TRUE(DueMinutes("Weekly Funday 10:00").empty());
  EXPECT_TRUE(DueMinutes("Other Every n Days").empty());
  EXPECT_FALSE(IsScheduleDue("Monthly Monday 09:30", At(2024, 3, 11, 9, 30)));
  // Which entries wait for the minute to pass after running.
  EXPECT_TRUE(IsRecurringSchedule("Weekly Friday 17:05"));
  EXPECT_TRUE(IsRecurringSchedule("Monthly Monday 09:30"));
  EXPECT_FALSE(IsRecurringSchedule("Other Every n Days 06-03-2024 09:30:00 07 09:30"));
  EXPECT_TRUE(IsDatedSchedule("05-03-2024 09:30:00"));
  EXPECT_FALSE(IsDatedSchedule("Other Every Hour 30"));
}

TEST_F(ScheduleTimeTest, AnEveryNDaysEntryThatRanGetsItsNextDate) {
  EXPECT_EQ(NextEveryNDaysTime("Other Every n Days 28-02-2025 06:00:00 07 06:00", At(2025, 2, 28, 6, 0)),
            "Other Every n Days 07-03-2025 06:00:00 07 06:00");
  EXPECT_EQ(NextEveryNDaysTime("Other Every n Days 31-12-2024 23:59:00 01 23:59", At(2024, 12, 31, 23, 59)),
            "Other Every n Days 01-01-2025 23:59:00 01 23:59");
  EXPECT_EQ(NextEveryNDaysTime("Weekly Friday 17:05", At(2025, 2, 28, 6, 0)), "Weekly Friday 17:05");
}

ScheduleRow Row(const std::string& printer, const std::string& job, const std::string& scan, const char* time = "t") {
  ScheduleRow r;
  r[kSchedTime] = time, r[kSchedPrinter] = printer, r[kSchedJobFile] = job, r[kSchedScanDir] = scan;
  return r;
}

TEST(ScheduleTable, AddChecksInOrderStopsAtAHundredAndDeletesMoveLaterRowsUp) {
  ScheduleTable table;
  EXPECT_EQ(table.Add(Row("", "a.job", "/scan")), LoadString(str::kScheduleNoPrinter));
  EXPECT_EQ(table.Add(Row("PDF", "a.job", "/scan")), LoadString(str::kScheduleScanAndJob));
  EXPECT_EQ(table.Add(Row("PDF", "", "")), LoadString(str::kScheduleNoJob));
  EXPECT_EQ(table.Count(), 0);
  for (int i = 0; i < kMaxScheduleEntries; ++i) ASSERT_EQ(table.Add(Row("PDF", std::to_string(i), "")), "");
  EXPECT_NE(table.Add(Row("PDF", "one more", "")), "");
  EXPECT_EQ(table.Count(), kMaxScheduleEntries);

  ScheduleTable three;
  for (const char* job : {"first", "second", "third"}) three.Add(Row("PDF", job, ""));
  three.Delete({0});
  ASSERT_EQ(three.Count(), 2);
  EXPECT_EQ(three.Rows()[0][kSchedJobFile], "second");
  EXPECT_EQ(three.Rows()[1][kSchedJobFile], "third");

  MonitorSetup setup;
  setup.scheduleCount = 3;
  setup.schedule[kSchedJobFile][2] = "stale";
  three.ToSetup(setup);
  EXPECT_EQ(setup.scheduleCount, 2);
  EXPECT_EQ(setup.schedule[kSchedJobFile][1], "third");
  EXPECT_EQ(setup.schedule[kSchedJobFile][2], "");
  EXPECT_EQ(ScheduleTable::FromSetup(setup).Rows(), three.Rows());
}

}  // namespace
