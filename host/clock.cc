#include "host/clock.h"

#include <cstdio>
#include <ctime>

namespace tarvelin {

namespace {

Nanos FloorTo(Nanos value, Nanos step) {
  const Nanos q = value / step;
  return (value % step < 0 ? q - 1 : q) * step;
}

// "%0*d", written by hand: the clock is formatted several times a second,
// and printf's machinery costs more than the rest of a tick together.
std::string Digits(int value, int width) {
  if (value < 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
  }
  std::string text;
  for (; value > 0 || width > 0; value /= 10, --width) text += static_cast<char>('0' + value % 10);
  return {text.rbegin(), text.rend()};
}

std::string Two(int value) { return Digits(value, 2); }

}  // namespace

Nanos SystemClock::Now() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<Nanos>(now.tv_sec) * kSecond + now.tv_nsec;
}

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
  return Two(time.month) + "-" + Two(time.day) + "-" + Digits(time.year, 4);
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
