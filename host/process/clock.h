// The clock as the program reads it: the local date and time of day, as two
// fixed-form texts.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace tarvelin {

// Nanoseconds since the epoch.
using Nanos = std::int64_t;
inline constexpr Nanos kSecond = 1'000'000'000;
// Milliseconds on the monotonic clock, which no setting of the time moves.
using Millis = std::int64_t;

// The present instant of the monotonic clock.
Millis MonotonicMillis();

struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int centisecond = 0;  // truncated, 0..99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() const = 0;
  // The local time at `instant`, following the time zone and its
  // daylight-saving changes.
  virtual LocalTime Local(Nanos instant) const = 0;
  // The first instant after `instant` at which the zone's offset may change:
  // until then the local time runs on with the instant, second for second.
  virtual Nanos SteadyUntil(Nanos instant) const = 0;
};

// The quotient rounded down, before the epoch too, and `value` rounded down
// to a whole number of `step`s.
inline std::int64_t FloorDiv(std::int64_t value, std::int64_t step) {
  const std::int64_t q = value / step;
  return value % step < 0 ? q - 1 : q;
}
inline Nanos FloorTo(Nanos value, Nanos step) { return FloorDiv(value, step) * step; }

// The present instant of the system clock (CLOCK_REALTIME), for what needs
// it without a Clock: the waits measure their instants on it.
Nanos RealtimeNow();

class SystemClock final : public Clock {
 public:
  Nanos Now() const override;
  LocalTime Local(Nanos instant) const override;
  Nanos SteadyUntil(Nanos instant) const override;

 private:
  // The seconds [from, until) since the epoch over which the zone's offset
  // from universal time holds: the local time there is counted, as the
  // offset added to the second, with no look at the zone's rules, which cost
  // more than the rest of a tick. The span is found again by localtime_r
  // for a second outside it: past the next change, or after the clock was
  // set. The program never changes its zone once it runs.
  struct Span {
    std::int64_t from = 0, until = 0;  // empty at first
    std::int64_t offset = 0;           // seconds east of universal time
  };
  const Span& SpanOf(std::int64_t second) const;
  mutable Span span_;
  // The local times of the last two seconds counted: a tick asks for the
  // second it shows and the one after it, several times over.
  struct Counted {
    std::int64_t second = std::numeric_limits<std::int64_t>::min();  // none yet
    LocalTime time;
  };
  mutable Counted counted_[2];
  mutable int oldest_ = 0;
};

// mm-dd-yyyy.
std::string DateText(const LocalTime& time);
// hh:mm:ss to the nearest second. The carry never wraps the hour, so from
// 23:59:59.50 until midnight the text is 24:00:00.
std::string TimeText(const LocalTime& time);

// The clock's text at `instant`: the instant taken to the nearest second,
// and then the local time of that second. Rounding the local time instead
// would show, in the last half second before the clock falls back, a time
// an hour (or half an hour) ahead of the wall clock. Only where the rounding
// carries into the next day does the local time carry, as TimeText does:
// the last half second of a day reads 24:00:00.
std::string TimeTextAt(const Clock& clock, Nanos instant);

// The date and the time text of one instant: a date read at another instant
// than the time would pair the day's 24:00:00 with the next day's date.
struct ClockReading {
  std::string date;
  std::string time;
};
ClockReading ReadingAt(const Clock& clock, Nanos instant);

// The next instant after `now` at which the time text may change: normally
// the next half second, but a whole second where the day turns, as at
// midnight (24:00:00 to 00:00:00). A daylight-saving change moves the text on
// the half second like any other second.
Nanos NextTextChange(const Clock& clock, Nanos now);

}  // namespace tarvelin
