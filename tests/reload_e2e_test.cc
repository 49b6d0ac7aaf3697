// The wait ends by itself at the target even when the program never saw the target second: it
// was stopped, the clock was set, or a daylight-saving change skipped the hour. The real program
// on a pseudo-terminal, its clock stepped under it through libfaketime.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

enum class Step { kNone, kStopAcross, kSetClock };

struct Case {
  const char* what;
  const char* start;  // the child's local date and time
  const char* tz;
  const char* target;
  const char* before_step;  // the clock text to wait for before the step
  Step step;
  const char* step_to;  // local date and time
  // Where BOARD starts: the clock text on screen when the wait ends (or the one after it, on a
  // slow machine). Null: the wait goes on; then the text to watch go by before Escape.
  const char* board_at;
  const char* goes_on_past;
};

class ReloadE2e : public BoardMachineTest {};

TEST_F(ReloadE2e, TheWaitEndsOnceTheClockHasPassedATargetItCanShow) {
  const Case cases[] = {
      {"stopped across the target", "2026-12-21 10:00:00", "UTC", "10:00:03", "10:00:01",
       Step::kStopAcross, "2026-12-21 10:00:05", "10:00:05", nullptr},
      {"clock stepped past", "2026-12-21 10:00:00", "UTC", "10:03:00", "10:00:01", Step::kSetClock,
       "2026-12-21 10:05:00", "10:05:00", nullptr},
      {"clock stepped back", "2026-12-21 10:00:00", "UTC", "10:00:04", "10:00:01", Step::kSetClock,
       "2026-12-21 09:59:00", nullptr, "09:59:02"},
      {"daylight-saving gap", "2027-03-14 01:59:57", "America/New_York", "02:30:00", "01:59:58",
       Step::kNone, nullptr, "03:00:00", nullptr},
      {"more after the time", "2026-12-21 10:00:03", "UTC", "10:00:05 AM", "10:00:03", Step::kNone,
       nullptr, "10:00:06", nullptr},
      {"beyond a day", "2026-12-21 23:59:58", "UTC", "24:00:01", "23:59:58", Step::kNone, nullptr,
       nullptr, "00:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoardMachine machine;
    machine.WriteUsualFiles(c.target);
    Options options = machine.Run();
    options.fake_time = std::nullopt;
    options.stepped_time = c.start;
    options.tz = c.tz;
    Session session(options);
    const auto clock_shows = [&session](std::string_view text) {
      return session.WaitUntil([&] { return ClockText(session) == text; });
    };
    ASSERT_TRUE(clock_shows(c.before_step)) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    if (c.step == Step::kStopAcross) {
      ASSERT_TRUE(session.Stop());
      session.SetClock(c.step_to);
      session.Signal(SIGCONT);
    } else if (c.step == Step::kSetClock) {
      session.SetClock(c.step_to);
    }
    if (c.board_at != nullptr) {
      EXPECT_EQ(session.WaitExit(), 0) << session.ScreenText();
      EXPECT_TRUE(session.BoardRan());
      const std::string last = ClockText(session);
      std::string one_later = c.board_at;
      ++one_later.back();
      EXPECT_TRUE(last == c.board_at || last == one_later) << "the wait ended at " << last;
    } else {
      EXPECT_TRUE(clock_shows(c.goes_on_past)) << session.ScreenText();
      session.Settle(300ms);
      EXPECT_FALSE(session.Exited());
      EXPECT_FALSE(session.BoardRan());
      EndWithEscape(session);
    }
  }
}

}  // namespace
}  // namespace tarvelin::e2e
