#include "run/wait_screen.h"

#include "calendar/days1.h"
#include "run/schedule.h"

namespace tarvelin {

namespace {

// Background 15 shows as light grey: only eight colours stand behind text.
constexpr int kEscapeForeground = 0, kEscapeBackground = 15;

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

void WaitForReload(Host& host, std::string_view today, std::string_view target_time) {
  const KeyText escape(1, '\x1b');
  // A sleeping program can miss the target second (stopped, the clock set
  // forward, a daylight-saving gap), so a target that the clock can show
  // also ends the wait once the clock has gone past it; a target it cannot
  // show waits for Escape.
  const bool can_pass = ClockCanShow(target_time);
  for (;;) {
    const std::string shown = host.ClockTime();
    host.screen().SetCursor(14, 18);
    host.screen().WriteText(shown, true);
    const std::string now = host.ClockTime();
    if (now == target_time) return;
    if (can_pass && (TargetPassed(now, target_time) || host.ClockDate() != today)) return;
    if (host.PollKey() == escape) return;
    // Nothing can change before a key, a signal or the clock's next text.
    host.AwaitChange(shown);
  }
}

}  // namespace tarvelin
