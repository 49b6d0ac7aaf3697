#include "host/process/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "testing/fakes.h"
#include "testing/zone_for_test.h"

namespace tarvelin {
namespace {

TEST(ClockText, TimeTextRoundsToTheNearestSecondWithoutWrappingTheHour) {
  struct Case {
    int hour, minute, second, centi;
    const char* text;
  };
  for (const Case& c : {Case{12, 34, 56, 49, "12:34:56"}, Case{12, 34, 56, 50, "12:34:57"},
                        Case{12, 59, 59, 50, "13:00:00"}, Case{23, 59, 59, 50, "24:00:00"},
                        Case{23, 59, 59, 99, "24:00:00"}, Case{0, 0, 0, 20, "00:00:00"},
                        Case{9, 5, 3, 0, "09:05:03"}, Case{10, 59, 58, 50, "10:59:59"}}) {
    EXPECT_EQ(TimeText(LocalTime{1992, 1, 5, c.hour, c.minute, c.second, c.centi}), c.text);
  }
}

TEST(ClockText, DateTextIsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(DateText(LocalTime{1992, 1, 5, 23, 59, 59, 99}), "01-05-1992");
  EXPECT_EQ(DateText(LocalTime{2099, 12, 31}), "12-31-2099");
  // A year of another width keeps its digits and its sign.
  EXPECT_EQ(DateText(LocalTime{999, 3, 4}), "03-04-0999");
  EXPECT_EQ(DateText(LocalTime{12345, 3, 4}), "03-04-12345");
  EXPECT_EQ(DateText(LocalTime{-5, 3, 4}), "03-04--005");
}

Nanos At(int day, int hour, int minute, int second, int millis) {
  return ((((day * 24LL + hour) * 60 + minute) * 60 + second) * 1000 + millis) * 1'000'000;
}

TEST(ClockText, NextChangeIsTheNextHalfSecondOrAStepOfTheLocalTime) {
  const fakes::Clock clock;
  EXPECT_EQ(NextTextChange(clock, At(1, 10, 0, 0, 0)), At(1, 10, 0, 0, 500));
  EXPECT_EQ(NextTextChange(clock, At(1, 10, 0, 0, 499)), At(1, 10, 0, 0, 500));
  EXPECT_EQ(NextTextChange(clock, At(1, 10, 0, 0, 500)), At(1, 10, 0, 1, 500));
  EXPECT_EQ(NextTextChange(clock, At(1, 10, 0, 0, 900)), At(1, 10, 0, 1, 500));
  // 24:00:00 turns into 00:00:00 on the whole second.
  EXPECT_EQ(NextTextChange(clock, At(1, 23, 59, 59, 700)), At(2, 0, 0, 0, 0));
  // A step of the local time within a day is taken with the rounded second, on the half second.
  fakes::Clock stepping;
  stepping.step_at = At(1, 2, 0, 0, 0);
  EXPECT_EQ(TimeTextAt(stepping, At(1, 1, 59, 59, 600)), "03:00:00");
  EXPECT_EQ(NextTextChange(stepping, At(1, 1, 59, 59, 600)), At(1, 2, 0, 0, 500));
  // A step at 23:00 to the next day's 00:00:00 ends the day like midnight: 23:00:00 (the carry
  // of 22:59:59.60) until the whole second.
  fakes::Clock into_the_next_day;
  into_the_next_day.step_at = At(1, 23, 0, 0, 0);
  EXPECT_EQ(TimeTextAt(into_the_next_day, At(1, 22, 59, 59, 600)), "23:00:00");
  EXPECT_EQ(NextTextChange(into_the_next_day, At(1, 22, 59, 59, 600)), At(1, 23, 0, 0, 0));
  EXPECT_EQ(TimeTextAt(into_the_next_day, At(1, 23, 0, 0, 0)), "00:00:00");
}

using test_support::ZoneForTest;

// The local times the clock keeps are those of the seconds asked for, to the centisecond, in
// any order of asking: checked against a clock that has kept nothing, across a daylight-saving
// step where the same hour comes twice.
TEST(SystemClockTest, KeptLocalTimesAreThoseOfTheSecondAskedFor) {
  const ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const SystemClock clock;
  // 2026-10-25 00:59:59 UTC is 02:59:59 summer time; a second later it is 02:00:00 winter time.
  const Nanos step = 1792889999LL * kSecond;
  for (const Nanos instant :
       {step, step + 990'000'000, step + kSecond, step, step + 2 * kSecond, step + kSecond + 1,
        step + 2 * kSecond + 450'000'000, step - kSecond, step - 1}) {
    const LocalTime kept = clock.Local(instant);
    const LocalTime fresh = SystemClock().Local(instant);
    EXPECT_EQ(DateText(kept) + " " + TimeText(kept), DateText(fresh) + " " + TimeText(fresh))
        << instant;
    EXPECT_EQ(kept.second, fresh.second) << instant;
    EXPECT_EQ(kept.centisecond, fresh.centisecond) << instant;
  }
}

TEST(SystemClockTest, LocalTimeFollowsTheZoneAndItsDaylightSavingStep) {
  const ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const SystemClock clock;
  // 2026-03-29 00:59:59.600 UTC is 01:59:59.60 in winter time; a second later
  // summer time has begun.
  const Nanos before_step = 1774745999LL * kSecond + 600'000'000;
  EXPECT_EQ(TimeText(clock.Local(before_step)), "02:00:00");
  EXPECT_EQ(DateText(clock.Local(before_step)), "03-29-2026");
  EXPECT_EQ(TimeText(clock.Local(before_step + kSecond / 2)), "03:00:00");
  // The clock rounds the instant, not the local time: it shows 03:00:00 from the half second on,
  // and never the 02:00:00 that lies in the gap.
  EXPECT_EQ(TimeTextAt(clock, before_step), "03:00:00");
  EXPECT_EQ(NextTextChange(clock, before_step), before_step + 900'000'000);
  const LocalTime summer = clock.Local(1780000000LL * kSecond + 250'000'000);
  EXPECT_EQ(TimeText(summer), "22:26:40");
  EXPECT_EQ(summer.centisecond, 25);
}

// The clock's text is the local time of the instant taken to the nearest second. On the night a
// zone falls back, the last half second of summer time already shows the first second of winter
// time, and the target at the hour's end comes an hour (or half an hour) later, once. Each row
// gives the instant of the change in UTC and the texts half a second apart from a second before.
TEST(SystemClockTest, TheClockTakesTheRoundedSecondsLocalTime) {
  struct Case {
    const char* what;
    const char* zone;
    long long change;  // seconds since the epoch
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"Berlin falls back, 2027-10-31",
       "CET-1CEST,M3.5.0,M10.5.0/3",
       1824944400,
       {"02:59:59", "02:00:00", "02:00:00", "02:00:01"}},
      {"New York falls back, 2027-11-07",
       "EST5EDT,M3.2.0,M11.1.0",
       1825567200,
       {"01:59:59", "01:00:00", "01:00:00", "01:00:01"}},
      {"Lord Howe falls back half an hour, 2027-04-04",
       "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
       1806764400,
       {"01:59:59", "01:30:00", "01:30:00", "01:30:01"}},
      {"Berlin springs forward, 2027-03-28",
       "CET-1CEST,M3.5.0,M10.5.0/3",
       1806195600,
       {"01:59:59", "03:00:00", "03:00:00", "03:00:01"}},
      {"midnight keeps 24:00:00",
       "UTC0",
       1798761600,
       {"23:59:59", "24:00:00", "00:00:00", "00:00:01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoneForTest zone(c.zone);
    const SystemClock clock;
    std::vector<std::string> texts;
    for (int half = -2; half < 2; ++half) {
      texts.push_back(TimeTextAt(clock, c.change * kSecond + half * kSecond / 2));
    }
    EXPECT_EQ(texts, c.texts);
    // The texts change on the half seconds; only the day's end waits for the whole second.
    const Nanos next = NextTextChange(clock, c.change * kSecond - kSecond / 4);
    EXPECT_EQ(next, c.change * kSecond + (c.texts[1] == "24:00:00" ? 0 : kSecond / 2));
  }
}

// The clock counts the local time from the zone's offset, found once for a span of seconds: in
// any order of asking, across every change of the offset, before 1970 and far ahead, it gives the
// fields localtime_r gives.
TEST(SystemClockTest, TheCountedLocalTimeIsTheZones) {
  const char* const zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3",
                               "EST5EDT,M3.2.0,M11.1.0",
                               "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                               "<+0545>-5:45",
                               "UTC0",
                               "Europe/Berlin",
                               "Australia/Lord_Howe",
                               "America/New_York"};
  std::vector<long long> seconds;
  for (const long long change : {1824944400LL, 1825567200LL, 1806764400LL, 1806195600LL}) {
    for (long long second = change - 3; second <= change + 3; ++second) seconds.push_back(second);
  }
  // Far apart and out of order: a step of the clock either way, leap years and centuries.
  unsigned long long state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    seconds.push_back(static_cast<long long>(state >> 33) % 7'000'000'000LL - 2'200'000'000LL);
  }
  for (const char* name : zones) {
    SCOPED_TRACE(name);
    const ZoneForTest zone(name);
    const SystemClock clock;
    for (const long long second : seconds) {
      const auto t = static_cast<time_t>(second);
      tm expected{};
      localtime_r(&t, &expected);
      const LocalTime got = clock.Local(second * kSecond + 730'000'000);
      ASSERT_EQ((std::vector<int>{got.year, got.month, got.day, got.hour, got.minute, got.second}),
                (std::vector<int>{expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                                  expected.tm_hour, expected.tm_min, expected.tm_sec}))
          << second;
      ASSERT_EQ(got.centisecond, 73);
      // Up to the end of its span the offset holds.
      const Nanos steady = clock.SteadyUntil(second * kSecond);
      ASSERT_GT(steady, second * kSecond);
      const auto last = static_cast<time_t>(steady / kSecond - 1);
      tm at_end{};
      localtime_r(&last, &at_end);
      ASSERT_EQ(at_end.tm_gmtoff, expected.tm_gmtoff) << second;
    }
  }
}

// A just-booted machine with no clock of its own starts at the epoch: its first second is 1970's.
TEST(SystemClockTest, TheEpochsFirstSecondIs1970s) {
  const ZoneForTest zone("UTC0");
  const SystemClock clock;
  for (const Nanos instant : {Nanos{0}, kSecond / 2, Nanos{0}}) {
    const LocalTime time = clock.Local(instant);
    EXPECT_EQ(DateText(time) + " " + TimeText(time),
              instant == 0 ? "01-01-1970 00:00:00" : "01-01-1970 00:00:01");
    EXPECT_EQ(ReadingAt(clock, instant).date, "01-01-1970");
  }
}

// Before 1970 the instant is negative: its second is the one it lies in, counted down, not the
// one towards zero. 3600.7 s before the epoch is 22:59:59.30 on the last day of 1969.
TEST(SystemClockTest, AnInstantBefore1970LiesInTheSecondBeforeIt) {
  const ZoneForTest zone("UTC0");
  const SystemClock clock;
  const Nanos instant = -3600LL * kSecond - 700'000'000;
  const LocalTime time = clock.Local(instant);
  EXPECT_EQ(DateText(time) + " " + TimeText(time), "12-31-1969 22:59:59");
  EXPECT_EQ(time.second, 59);
  EXPECT_EQ(time.centisecond, 30);
  // Its text turns at the half second after it, 3600.5 s before the epoch.
  EXPECT_EQ(NextTextChange(clock, instant), -3600LL * kSecond - 500'000'000);
}

}  // namespace
}  // namespace tarvelin
