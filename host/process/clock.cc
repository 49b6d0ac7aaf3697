#include "host/process/clock.h"

#include <cstdio>
#include <ctime>

namespace tarvelin {

Millis MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

namespace {

// "%0*d" written at `at`, by hand: the clock is formatted several times a
// tick, and printf's machinery, or a string grown digit by digit, costs more
// than the rest of a tick together. Gives the end of what it wrote.
char* PutDigits(char* at, int value, int width) {
  int limit = 1;
  for (int place = 0; place < width; ++place) limit *= 10;
  if (value < 0 || value >= limit) {
    // Room for any int: a sign and ten digits, or `width` digits.
    return at + std::snprintf(at, 16, "%0*d", width, value);
  }
  for (char* digit = at + width; digit > at; value /= 10)
    *--digit = static_cast<char>('0' + value % 10);
  return at + width;
}

// Two numbers of two digits and a third of `last_width`, a separator between each.
std::string Fields(int first, int second, int third, char separator, int last_width) {
  char text[3 * 16];
  char* end = PutDigits(text, first, 2);
  *end++ = separator;
  end = PutDigits(end, second, 2);
  *end++ = separator;
  end = PutDigits(end, third, last_width);
  return std::string(text, end);
}

bool LaterDay(const LocalTime& later, const LocalTime& earlier) {
  if (later.year != earlier.year) return later.year > earlier.year;
  if (later.month != earlier.month) return later.month > earlier.month;
  return later.day > earlier.day;
}

}  // namespace

Nanos RealtimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<Nanos>(now.tv_sec) * kSecond + now.tv_nsec;
}

Nanos SystemClock::Now() const { return RealtimeNow(); }

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// How far the local time of day stands from the second's universal time, as
// localtime_r gives it: the zone's offset, less the leap seconds of a zone
// that counts them (the "right/" zones).
std::int64_t OffsetAt(std::int64_t second) {
  const auto seconds = static_cast<time_t>(second);
  tm local{};
  localtime_r(&seconds, &local);
  return static_cast<std::int64_t>(timegm(&local)) - second;
}

// The Gregorian date of a day counted from 1970-01-01 (Howard Hinnant's
// days-to-civil, in 400-year eras).
void SetDate(LocalTime& time, std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const std::int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * of_year + 2) / 153;
  time.day = static_cast<int>(of_year - (153 * shifted_month + 2) / 5 + 1);
  time.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  time.year = static_cast<int>(year_of_era + era * 400 + (time.month <= 2 ? 1 : 0));
}

}  // namespace

// A day ahead at most: no zone changes its offset twice within a day, so
// one look a day ahead, and a halving where that look differs, finds the
// next change.
const SystemClock::Span& SystemClock::SpanOf(std::int64_t second) const {
  if (second >= span_.from && second < span_.until) return span_;
  const std::int64_t offset = OffsetAt(second);
  std::int64_t same = second, other = second + kSecondsPerDay;
  if (OffsetAt(other) == offset) {
    same = other;
  } else {
    while (other - same > 1) {
      const std::int64_t middle = same + (other - same) / 2;
      (OffsetAt(middle) == offset ? same : other) = middle;
    }
  }
  span_ = Span{second, same + 1, offset};
  return span_;
}

LocalTime SystemClock::Local(Nanos instant) const {
  const Nanos whole = FloorTo(instant, kSecond);
  const std::int64_t second = whole / kSecond;
  const int centisecond = static_cast<int>((instant - whole) / 10'000'000);
  for (const Counted& counted : counted_) {
    if (counted.second == second) {
      LocalTime time = counted.time;
      time.centisecond = centisecond;
      return time;
    }
  }
  const std::int64_t local = second + SpanOf(second).offset;
  const std::int64_t days = FloorDiv(local, kSecondsPerDay);
  const auto of_day = static_cast<int>(local - days * kSecondsPerDay);
  LocalTime time;
  SetDate(time, days);
  time.hour = of_day / 3600;
  time.minute = of_day / 60 % 60;
  time.second = of_day % 60;
  time.centisecond = centisecond;
  counted_[oldest_] = Counted{second, time};
  oldest_ = 1 - oldest_;
  return time;
}

Nanos SystemClock::SteadyUntil(Nanos instant) const {
  return SpanOf(FloorTo(instant, kSecond) / kSecond).until * kSecond;
}

std::string DateText(const LocalTime& time) {
  return Fields(time.month, time.day, time.year, '-', 4);
}

std::string TimeText(const LocalTime& time) {
  int second = time.second + (time.centisecond >= 50 ? 1 : 0);
  int minute = time.minute;
  int hour = time.hour;
  // A leap second (60) counts like any other: it carries on.
  if (second >= 60) second -= 60, ++minute;
  if (minute >= 60) minute -= 60, ++hour;
  return Fields(hour, minute, second, ':', 2);
}

std::string TimeTextAt(const Clock& clock, Nanos instant) {
  const LocalTime here = clock.Local(instant);
  if (here.centisecond < 50) return TimeText(here);
  const LocalTime next = clock.Local(FloorTo(instant, kSecond) + kSecond);
  return TimeText(LaterDay(next, here) ? here : next);
}

ClockReading ReadingAt(const Clock& clock, Nanos instant) {
  return ClockReading{DateText(clock.Local(instant)), TimeTextAt(clock, instant)};
}

Nanos NextTextChange(const Clock& clock, Nanos now) {
  const Nanos whole = FloorTo(now, kSecond);
  const Nanos half = whole + kSecond / 2;
  if (now < half) return half;
  // In the second half of a second the text already shows the next second;
  // it changes again at the next whole second only where the day turns there
  // (24:00:00 to 00:00:00, or to the time a zone change at midnight brings).
  const Nanos next = whole + kSecond;
  const LocalTime here = clock.Local(now), there = clock.Local(next);
  const bool steps = LaterDay(there, here) && TimeText(here) != TimeText(there);
  return steps ? next : next + kSecond / 2;
}

}  // namespace tarvelin
