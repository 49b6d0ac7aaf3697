#include "run/wait_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calendar/days1.h"
#include "calendar/number.h"
#include "run/schedule.h"

namespace tarvelin {

namespace {

// Background 15 shows as light grey: only eight colours stand behind text.
constexpr int kEscapeForeground = 0, kEscapeBackground = 15;

// A time text's six digits hhmmss, read as one number the way TargetPassed
// reads them, as seconds since midnight.
long SecondsOfDay(std::string_view time) {
  const double whole = std::floor(NumberFromText(TimeDigits(time)));
  const double hours = std::floor(whole / 10000);
  const double minutes = std::floor(std::fmod(whole, 10000) / 100);
  return static_cast<long>(hours * 3600 + minutes * 60 + std::fmod(whole, 100));
}

// Only called once the clock has passed a target that it can show, so both
// numbers are times of one day.
long SecondsLate(std::string_view now, std::string_view target) {
  return std::max(0L, SecondsOfDay(now) - SecondsOfDay(target));
}

constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
// A reading of the clock stands from one half second to the next: its text
// turns on the half second, its date on the whole second.
constexpr Nanos kReadingSpan = kSecond / 2;

struct WaitRules {
  std::string_view today;
  std::string_view target;
  bool next_day = false;  // the target is the next day's
  // A sleeping program can miss the target second (stopped, the clock set
  // forward, a daylight-saving gap), so a target that the clock can show
  // also ends the wait once the clock has gone past it; a target it cannot
  // show waits for Escape.
  bool can_pass = false;
};

enum class WaitEnd { kGoesOn, kShown, kPassed, kDateChanged };

// What the rules make of one reading: its time and date are of one instant,
// since the day's 24:00:00 beside the next day's date would be a midnight
// that never was.
WaitEnd EndOf(const WaitRules& rules, const ClockReading& clock) {
  // Before midnight, the time an overnight wait waits for has come and gone
  // today: neither showing it nor being past it is the next day's target.
  if (rules.next_day && clock.date == rules.today) return WaitEnd::kGoesOn;
  if (clock.time == rules.target) return WaitEnd::kShown;
  if (!rules.can_pass) return WaitEnd::kGoesOn;
  if (TargetPassed(clock.time, rules.target)) return WaitEnd::kPassed;
  const bool on_target_day = rules.next_day ? DayCount(clock.date) == DayCount(rules.today) + 1
                                            : clock.date == rules.today;
  return on_target_day ? WaitEnd::kGoesOn : WaitEnd::kDateChanged;
}

// Where the rules end the wait, worked out for a span of instants over which
// the local time runs on with the instant. There the readings only grow, and
// so do the rules' answers: once a reading ends the wait, every later one in
// the span does too (the target shown is passed a second later, and the day
// after it changes the date). The first instant that ends it is then found
// by halving, and a tick needs only to compare the clock with it. Outside
// the span (the clock set back, or set or run past the offset's next
// change) the plan is made again.
struct WaitPlan {
  Nanos from = 0, until = 0;
  Nanos end = kNever;
};

WaitPlan PlanFrom(const Clock& clock, const WaitRules& rules, Nanos now) {
  const auto ends = [&](Nanos at) {
    return EndOf(rules, ReadingAt(clock, at)) != WaitEnd::kGoesOn;
  };
  const Nanos first = FloorTo(now, kReadingSpan);
  // The last half second before the offset changes reads the second after
  // the change already.
  const Nanos limit = clock.SteadyUntil(now) - kReadingSpan;
  if (ends(first)) return WaitPlan{now, first + kReadingSpan, now};
  if (limit <= first + kReadingSpan) return WaitPlan{now, first + kReadingSpan, kNever};
  // Readings first + k * kReadingSpan for k in [0, last]: the last is the one in which `limit` lies
  // or the one before it.
  Nanos goes_on = 0, last = (limit - 1 - first) / kReadingSpan;
  if (!ends(first + last * kReadingSpan)) return WaitPlan{now, limit, kNever};
  while (last - goes_on > 1) {
    const Nanos middle = goes_on + (last - goes_on) / 2;
    (ends(first + middle * kReadingSpan) ? last : goes_on) = middle;
  }
  return WaitPlan{now, limit, first + last * kReadingSpan};
}

}  // namespace

void ShowWaitHeader(Screen& screen) {
  screen.ClearScreen();
  screen.SetCursor(3, 30);
  screen.WriteText(kTitle, true);
  screen.SetCursor(5, 23);
  screen.WriteText(kNotice, true);
}

void ShowWaitBody(Screen& screen, std::string_view today, std::string_view target_time,
                  bool colour) {
  screen.SetCursor(9, 25);
  screen.WriteText(DayName(today) + ", " + MonthName(today), false);
  screen.WriteNumber(DayNumber(today), false);
  screen.WriteNumber(YearNumber(today), true);
  screen.SetCursor(14, 48);
  screen.WriteText(target_time, true);
  screen.SetCursor(16, 16);
  screen.WriteText("System Time", true);
  screen.SetCursor(16, 41);
  screen.WriteText("Time PCBoard will reload", true);
  if (colour) screen.SetColours(kEscapeForeground, kEscapeBackground);
  screen.SetCursor(22, 23);
  screen.WriteText("Hit Escape to return to PCBoard", true);
  if (colour) screen.SetColours(kColourForeground, kColourBackground);
}

void WaitForReload(Host& host, std::string_view today, std::string_view target_time,
                   bool next_day) {
  const KeyText escape(1, '\x1b');
  const WaitRules rules{today, target_time, next_day, ClockCanShow(target_time)};
  const Clock& clock = host.clock();
  WaitPlan plan;
  for (;;) {
    const std::string shown = host.ClockTime();
    host.screen().SetCursor(14, 18);
    host.screen().WriteText(shown, true);
    const Nanos now = clock.Now();
    if (now < plan.from || now >= plan.until) plan = PlanFrom(clock, rules, now);
    if (now >= plan.end) {
      ClockReading reading = ReadingAt(clock, now);
      const std::string target(target_time);
      switch (EndOf(rules, reading)) {
        case WaitEnd::kShown: host.Tell(events::TargetShown{target}); return;
        case WaitEnd::kPassed:
          host.Tell(events::TargetPassed{target, reading.time, SecondsLate(reading.time, target)});
          return;
        case WaitEnd::kDateChanged:
          host.Tell(events::DateChanged{target, std::move(reading.date), reading.time});
          return;
        case WaitEnd::kGoesOn: break;
      }
    }
    if (host.PollKey() == escape) {
      host.Tell(events::EscapePressed{std::string(target_time), TimeTextAt(clock, now)});
      return;
    }
    // `tarvelin --now` from another terminal ends it as Escape does. The text
    // it tells is the one on the screen: no text is made on every pass.
    if (const auto asked = host.TakeEndAsked(target_time, shown)) {
      host.Tell(*asked);
      return;
    }
    // Nothing can change before a key, a signal or the clock's next text.
    host.AwaitChange(shown);
  }
}

}  // namespace tarvelin
