#include "host/clock.h"

#include <cstdio>
#include <ctime>

namespace tarvelin {

namespace {

Nanos FloorTo(Nanos value, Nanos step) {
  const Nanos q = value / step;
  return (value % step < 0 ? q - 1 : q) * step;
}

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

LocalTime SystemClock::Local(Nanos instant) const {
  const Nanos whole = FloorTo(instant, kSecond);
  const int centisecond = static_cast<int>((instant - whole) / 10'000'000);
  for (const Known& known : known_) {
    if (known.valid && known.whole == whole) {
      LocalTime time = known.time;
      time.centisecond = centisecond;
      return time;
    }
  }
  const time_t seconds = static_cast<time_t>(whole / kSecond);
  tm local{};
  localtime_r(&seconds, &local);
  const LocalTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min,         local.tm_sec,     centisecond};
  known_[oldest_] = Known{true, whole, time};
  oldest_ = 1 - oldest_;
  return time;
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
  const bool steps = TimeTextAt(clock, now) != TimeTextAt(clock, next);
  return steps ? next : next + kSecond / 2;
}

}  // namespace tarvelin
