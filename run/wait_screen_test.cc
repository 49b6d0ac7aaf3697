#include "run/wait_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "run/schedule.h"
#include "testing/fakes.h"
#include "testing/zone_for_test.h"

namespace tarvelin {
namespace {

// Goes through the fake clock's own Set, so the result can be assigned to and compared with a
// machine's clock.
Nanos Instant(int day, int hour, int minute, int second, int millis = 0) {
  fakes::Clock clock;
  clock.Set(2026, 12, day, hour, minute, second, millis);
  return clock.now;
}

// The run started on Monday 21 December 2026; the clock may stand later.
constexpr std::string_view kToday = "12-21-2026";

struct Case {
  const char* what;
  Nanos start;
  const char* target;
  std::optional<Nanos> set_to;   // where the clock is set during the first sleep
  std::optional<Nanos> ends_at;  // none: only Escape ends the wait
};

TEST(WaitForReload, EndsWhenTheClockShowsOrHasPassedATargetItCanShow) {
  const Nanos escape_after = 20 * kSecond;
  // "10:00:05 AM" never equals a clock text, so that wait ends by passing: 10:00:06 is shown from
  // 10:00:05.500. At 9:00:00 on the 22nd the time is still before 10:00:05, and only the changed
  // date ends the wait. For 24:00:01 neither check applies, as 240001 is more than 240000.
  const Case cases[] = {
      {"target shown at once", Instant(21, 10, 0, 0), "10:00:00", {}, Instant(21, 10, 0, 0)},
      {"one second after the target", Instant(21, 10, 0, 1), "10:00:00", {}, Instant(21, 10, 0, 1)},
      {"one second before the target",
       Instant(21, 9, 59, 59),
       "10:00:00",
       {},
       Instant(21, 9, 59, 59, 500)},
      {"more after the time: passed one second on",
       Instant(21, 10, 0, 3),
       "10:00:05 AM",
       {},
       Instant(21, 10, 0, 5, 500)},
      {"clock set past the target", Instant(21, 10, 0, 0), "10:03:00", Instant(21, 10, 5, 0),
       Instant(21, 10, 5, 0)},
      {"clock set back: the target is still ahead", Instant(21, 10, 0, 0), "10:00:04",
       Instant(21, 9, 59, 0), Instant(21, 10, 0, 3, 500)},
      {"midnight went by unseen, target ahead by the clock", Instant(21, 10, 0, 0), "10:00:05",
       Instant(22, 9, 0, 0), Instant(22, 9, 0, 0)},
      {"24:00:00 on the next day", Instant(22, 0, 0, 3), "24:00:00", {}, Instant(22, 0, 0, 3)},
      {"24:00:00, midnight unseen", Instant(21, 23, 59, 58), "24:00:00", Instant(22, 0, 0, 2),
       Instant(22, 0, 0, 2)},
      {"24:00:01 on the next day", Instant(22, 0, 0, 3), "24:00:01", {}, {}},
      {"24:00:01 across midnight", Instant(21, 23, 59, 58), "24:00:01", {}, {}},
      {"99:99:99", Instant(21, 10, 0, 0), "99:99:99", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::Machine machine;
    machine.clock.now = c.start;
    const Nanos escape_at = c.start + escape_after;
    machine.keys.queue.push_back({escape_at, "\x1b"});
    bool stepped = false;
    machine.waiter.on_wait = [&] {
      // The exchange lets the clock be set on the first sleep only; set again on each one, it
      // could never move on to the target.
      if (c.set_to && !std::exchange(stepped, true)) machine.clock.now = *c.set_to;
    };
    Host host(machine.Parts());
    WaitForReload(host, kToday, c.target);
    if (c.ends_at) {
      // An exact match: the wait must end at the very instant the clock text turns, not at some
      // later wake-up.
      EXPECT_EQ(machine.clock.now, *c.ends_at);
      EXPECT_EQ(machine.keys.queue.size(), 1u) << "ended by itself, not by Escape";
    } else {
      EXPECT_TRUE(machine.keys.queue.empty()) << "only Escape ends it";
      EXPECT_GE(machine.clock.now, escape_at);
      EXPECT_LT(machine.clock.now, escape_at + kSecond);
    }
  }
}

// A run that starts at 21:30 with --overnight and the target 06:00:00: the target is the next
// day's. Before midnight nothing but Escape ends the wait; from midnight on the day's rules hold,
// with the next day's date in place of today's.
TEST(WaitForReload, OvernightTheTargetIsTheNextDays) {
  struct Night {
    const char* what;
    Nanos start;
    std::optional<Nanos> set_to;  // where the clock is set during the first sleep
    Nanos step_at;                // the local time an hour ahead from here on; -1: never
    Nanos ends_at;
  };
  const Night nights[] = {
      {"shown on the next day", Instant(21, 21, 30, 0), {}, -1, Instant(22, 5, 59, 59, 500)},
      {"from 24:00:00 through midnight",
       Instant(21, 23, 59, 58),
       {},
       -1,
       Instant(22, 5, 59, 59, 500)},
      {"set back before the target on the start day", Instant(21, 21, 30, 0), Instant(21, 5, 0, 0),
       -1, Instant(22, 5, 59, 59, 500)},
      {"set past midnight, the target ahead", Instant(21, 21, 30, 0), Instant(22, 3, 0, 0), -1,
       Instant(22, 5, 59, 59, 500)},
      {"set past midnight and past the target", Instant(21, 21, 30, 0), Instant(22, 7, 0, 0), -1,
       Instant(22, 7, 0, 0)},
      {"set past the next day", Instant(21, 21, 30, 0), Instant(23, 3, 0, 0), -1,
       Instant(23, 3, 0, 0)},
      {"an hour skipped in the night",
       Instant(21, 21, 30, 0),
       {},
       Instant(22, 2, 0, 0),
       Instant(22, 4, 59, 59, 500)},
  };
  for (const Night& c : nights) {
    SCOPED_TRACE(c.what);
    fakes::Machine machine;
    machine.clock.now = c.start;
    machine.clock.step_at = c.step_at;
    machine.keys.queue.push_back({c.start + 26 * 3600 * kSecond, "\x1b"});
    bool stepped = false;
    machine.waiter.on_wait = [&] {
      if (c.set_to && !std::exchange(stepped, true)) machine.clock.now = *c.set_to;
    };
    Host host(machine.Parts());
    WaitForReload(host, kToday, "06:00:00", true);
    EXPECT_EQ(machine.clock.now, c.ends_at);
    EXPECT_EQ(machine.keys.queue.size(), 1u) << "ended by itself, not by Escape";
  }
}

// The clock moves between two looks. Its text and the date come from one look: the day's
// 24:00:00 beside the next day's date, read a moment later, would be a 24:00:00 of the next day,
// past the target, and would end the wait at midnight.
TEST(WaitForReload, OvernightTheTextAndTheDateAreOfOneInstant) {
  for (Nanos start = Instant(21, 23, 59, 59); start < Instant(22, 0, 0, 0); start += kSecond / 10) {
    fakes::Machine machine;
    machine.clock.now = start;
    machine.clock.per_read = 3 * kSecond / 10;
    Host host(machine.Parts());
    WaitForReload(host, kToday, "06:00:00", true);
    EXPECT_GE(machine.clock.now, Instant(22, 5, 59, 59, 500)) << start;
    EXPECT_LT(machine.clock.now, Instant(22, 6, 0, 1)) << start;
  }
}

// The fake clock's instant with a real zone's local time, so that a wait meets the zone's own
// changes of its offset.
class ZonedClock final : public Clock {
 public:
  explicit ZonedClock(const fakes::Clock& time) : time_(time) {}
  Nanos Now() const override { return time_.Now(); }
  LocalTime Local(Nanos instant) const override { return zone_.Local(instant); }
  Nanos SteadyUntil(Nanos instant) const override { return zone_.SteadyUntil(instant); }

 private:
  const fakes::Clock& time_;
  SystemClock zone_;
};

// Across a change of the zone's offset the wait's plan is made again, from the first reading of
// the new offset on, which the last half second before the change already is.
TEST(WaitForReload, TheWaitEndsWhereTheZonesChangesBringTheTarget) {
  struct Case {
    const char* what;
    const char* zone;
    long long start;  // seconds since the epoch
    const char* target;
    long long ends_at_millis;  // since the epoch
  };
  // Berlin falls back at 2027-10-31 01:00:00 UTC and springs forward at 2027-03-28 01:00:00 UTC.
  constexpr long long kFallsBack = 1824944400, kSpringsForward = 1806195600;
  const char* const berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
  const Case cases[] = {
      {"the hour's end comes an hour later", berlin, kFallsBack - 4, "03:00:00",
       (kFallsBack + 3600) * 1000 - 500},
      {"a time of the repeated hour, the first time", berlin, kFallsBack - 3604, "02:00:01",
       (kFallsBack - 3600) * 1000 + 500},
      {"the last second of summer time", berlin, kFallsBack - 4, "02:59:59",
       (kFallsBack - 1) * 1000 - 500},
      {"a time in the gap: passed at its end", berlin, kSpringsForward - 4, "02:30:00",
       kSpringsForward * 1000 - 500},
      {"the first time after the gap", berlin, kSpringsForward - 4, "03:00:00",
       kSpringsForward * 1000 - 500},
      {"half an hour back at Lord Howe", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 1806764400 - 4,
       "02:00:00", (1806764400LL + 1800) * 1000 - 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::ZoneForTest zone(c.zone);
    fakes::Machine machine;
    machine.clock.now = c.start * kSecond;
    machine.keys.queue.push_back({machine.clock.now + 26 * 3600 * kSecond, "\x1b"});
    const ZonedClock zoned(machine.clock);
    HostParts parts = machine.Parts();
    Host host(HostParts{zoned, parts.keys, parts.display, parts.launcher, parts.signals,
                        parts.waiter, parts.out, parts.ending, parts.interpreter, true, true,
                        parts.log, parts.status});
    WaitForReload(host, DateText(zoned.Local(machine.clock.now)), c.target);
    EXPECT_EQ(machine.clock.now, c.ends_at_millis * 1'000'000);
    EXPECT_EQ(machine.keys.queue.size(), 1u) << "ended by itself, not by Escape";
  }
}

TEST(WaitForReload, ATargetCanBeShownUpTo240000ReadAsANumber) {
  // Read as numbers, these are at most 240000: "9:00:00" gives 9, the empty text 0, and the AM
  // lies beyond the eight characters used.
  for (const char* target : {"24:00:00", "23:59:59", "00:00:00", "9:00:00", "", "24:00:00 AM"}) {
    EXPECT_TRUE(ClockCanShow(target)) << target;
  }
  for (const char* target : {"24:00:01", "24:01:00", "99:99:99", "25:00:00"}) {
    EXPECT_FALSE(ClockCanShow(target)) << target;
  }
}

}  // namespace
}  // namespace tarvelin
