#include "host/clock.h"

#include <cstdio>
#include <ctime>

namespace tarvelin {

namespace {

Nanos FloorTo(Nanos value, Nanos step) {
  const Nanos q = value / step;
  return (value % step < 0 ? q - 1 : q) * step;
}

std::string Two(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

Nanos SystemClock::Now() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<Nanos>(now.tv_sec) * kSecond + now.tv_nsec;
}

LocalTime SystemClock::Local(Nanos instant) const {
  const Nanos whole = FloorTo(instant, kSecond);
  const time_t seconds = static_cast<time_t>(whole / kSecond);
  tm local{};
  localtime_r(&seconds, &local);
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>((instant - whole) / 10'000'000)};
}

std::string DateText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.month, time.day, time.year);
  return text;
}

std::string TimeText(const LocalTime& time) {
  int second = time.second + (time.centisecond >= 50 ? 1 : 0);
  int minute = time.minute;
  int hour = time.hour;
  // A leap second (60) counts like any other: it carries on.
  if (second >= 60) second -= 60, ++minute;
  if (minute >= 60) minute -= 60, ++hour;
  return Two(hour) + ":" + Two(minute) + ":" + Two(second);
}

Nanos NextTextChange(const Clock& clock, Nanos now) {
  const Nanos whole = FloorTo(now, kSecond);
  const Nanos half = whole + kSecond / 2;
  if (now < half) return half;
  // In the second half of a second the text already shows the next second;
  // it changes again at the next whole second only where the local time
  // steps there.
  const Nanos next = whole + kSecond;
  const bool steps = TimeText(clock.Local(now)) != TimeText(clock.Local(next));
  return steps ? next : next + kSecond / 2;
}

}  // namespace tarvelin
