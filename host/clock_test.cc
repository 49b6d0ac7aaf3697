#include "host/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "testing/fakes.h"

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
  fakes::Clock stepping;
  stepping.step_at = At(1, 2, 0, 0, 0);
  EXPECT_EQ(NextTextChange(stepping, At(1, 1, 59, 59, 600)), At(1, 2, 0, 0, 0));
}

// Sets TZ for the life of the object. A POSIX rule needs no time zone files.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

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
  EXPECT_EQ(NextTextChange(clock, before_step), before_step + 400'000'000);
  const LocalTime summer = clock.Local(1780000000LL * kSecond + 250'000'000);
  EXPECT_EQ(TimeText(summer), "22:26:40");
  EXPECT_EQ(summer.centisecond, 25);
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
