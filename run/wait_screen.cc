#include "run/wait_screen.h"

#include <algorithm>
#include <cmath>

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
  // A sleeping program can miss the target second (stopped, the clock set
  // forward, a daylight-saving gap), so a target that the clock can show
  // also ends the wait once the clock has gone past it; a target it cannot
  // show waits for Escape.
  const bool can_pass = ClockCanShow(target_time);
  const auto target_day = [&today, next_day](const std::string& date) {
    return next_day ? DayCount(date) == DayCount(today) + 1 : date == today;
  };
  for (;;) {
    const std::string shown = host.ClockTime();
    host.screen().SetCursor(14, 18);
    host.screen().WriteText(shown, true);
    // The time and the date of one instant: the day's 24:00:00 beside the
    // next day's date would be a midnight that never was.
    ClockReading clock = host.ReadClock();
    const std::string& now = clock.time;
    // Before midnight, the time an overnight wait waits for has come and gone
    // today: neither showing it nor being past it is the next day's target.
    const bool rules_hold = !next_day || clock.date != today;
    if (rules_hold && now == target_time) {
      host.Tell(events::TargetShown{std::string(target_time)});
      return;
    }
    if (rules_hold && can_pass && TargetPassed(now, target_time)) {
      host.Tell(events::TargetPassed{std::string(target_time), now, SecondsLate(now, target_time)});
      return;
    }
    if (rules_hold && can_pass && !target_day(clock.date)) {
      host.Tell(events::DateChanged{std::string(target_time), std::move(clock.date), now});
      return;
    }
    if (host.PollKey() == escape) {
      host.Tell(events::EscapePressed{std::string(target_time), now});
      return;
    }
    // `tarvelin --now` from another terminal ends it as Escape does.
    if (const auto asked = host.TakeEndAsked(target_time, now)) {
      host.Tell(*asked);
      return;
    }
    // Nothing can change before a key, a signal or the clock's next text.
    host.AwaitChange(shown);
  }
}

}  // namespace tarvelin
