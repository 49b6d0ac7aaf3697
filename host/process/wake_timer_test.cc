#include "host/process/wake_timer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <vector>

#include "testing/open_descriptors.h"

namespace tarvelin {
namespace {

// 2026-12-21 23:59:50 UTC, a whole second.
constexpr Nanos kBase = Nanos{1'798'156'790} * kSecond;
constexpr Nanos kHalf = kSecond / 2;
constexpr Nanos kLate = 200'000;  // how long after its expiry an ordinary wake comes

// One wait: the instant asked for, the setting that it needs (none: the timer already fires
// there), then how the wait ended.
struct Step {
  Nanos until;
  std::optional<TimerSetting> setting;
  enum End { kTimer, kKey, kClockSet } end = kTimer;
  std::uint64_t expiries = 1;
  Nanos woke = kLate;  // after `until`
};

TimerSetting Beat(Nanos first) { return {first, true}; }
TimerSetting Once(Nanos first) { return {first, false}; }

struct Case {
  const char* what;
  std::vector<Step> steps;
};

// The timer is set once for the beat of the half seconds, and again only where a wait asks for
// an instant off that beat or where its expiries no longer tell where the next one falls.
TEST(TimerPlan, SetsTheTimerOnlyWhereItWouldNotFireAtTheInstant) {
  const Nanos h = kBase + kHalf;  // hh:mm:50.5
  const Case cases[] = {
      {"ordinary ticks: set once, on the half second, every second",
       {{h, Beat(h)}, {h + kSecond, {}}, {h + 2 * kSecond, {}}, {h + 3 * kSecond, {}}}},
      {"midnight: 24:00:00 turns to 00:00:00 on the whole second, then the beat again",
       {{h + 8 * kSecond, Beat(h + 8 * kSecond)},
        {kBase + 10 * kSecond, Once(kBase + 10 * kSecond)},
        {h + 10 * kSecond, Beat(h + 10 * kSecond)},
        {h + 11 * kSecond, {}}}},
      {"a key's deadline between two ticks, then the beat again",
       {{h, Beat(h)}, {h + kSecond / 3, Once(h + kSecond / 3)}, {h + kSecond, Beat(h + kSecond)}}},
      {"woken by a key before the expiry: the timer still stands",
       {{h, Beat(h)}, {h + kSecond, {}, Step::kKey}, {h + kSecond, {}}, {h + 2 * kSecond, {}}}},
      {"the clock was set: set again, even for the instant it was set for",
       {{h, Beat(h)}, {h + kSecond, {}, Step::kClockSet}, {h + kSecond, Beat(h + kSecond)}}},
      {"stopped across three expiries: their count says where the next falls",
       {{h, Beat(h)}, {h + kSecond, {}, Step::kTimer, 3}, {h + 4 * kSecond, {}}}},
      {"a wake before the expiry it counted: the clock went back unseen",
       {{h, Beat(h)},
        {h + kSecond, {}, Step::kTimer, 1, -kSecond / 4},
        {h + kSecond, Beat(h + kSecond)}}},
      {"a wake long after its expiry: the clock went forward unseen",
       {{h, Beat(h)},
        {h + kSecond, {}, Step::kTimer, 1, TimerPlan::kTrustedLateness + 1},
        {h + 2 * kSecond, Beat(h + 2 * kSecond)}}},
      {"a one-shot fires once: the same instant again is set again",
       {{kBase + kSecond / 3, Once(kBase + kSecond / 3)},
        {kBase + kSecond / 3, Once(kBase + kSecond / 3)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimerPlan plan;
    for (size_t at = 0; at < c.steps.size(); ++at) {
      const Step& step = c.steps[at];
      const std::optional<TimerSetting> setting = plan.SettingFor(step.until);
      EXPECT_EQ(setting, step.setting) << "step " << at;
      if (setting) plan.Armed(*setting);
      const Nanos last = step.until + static_cast<Nanos>(step.expiries - 1) * kSecond;
      if (step.end == Step::kTimer) plan.Expired(step.expiries, last + step.woke);
      if (step.end == Step::kClockSet) plan.Forget();
    }
  }
}

// On the system's own timer: an instant on the half second is followed by the next without the
// timer being set again. Were it set for one expiry only, the second wait would not end.
TEST(WakeTimer, FiresEachSecondOnTheHalfSecondOnceArmedForOne) {
  WakeTimer timer;
  if (timer.fd() < 0) GTEST_SKIP() << "no timerfd on this system";
  const SystemClock clock;
  const Nanos first = (clock.Now() / kSecond + 1) * kSecond + kHalf;
  for (const Nanos until : {first, first + kSecond}) {
    ASSERT_TRUE(timer.Arm(until));
    pollfd p{timer.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the timer did not fire";
    timer.Clear();
    EXPECT_GE(clock.Now(), until);
  }
}

// The timer's descriptor never reaches BOARD, and goes with the timer.
TEST(WakeTimer, ItsDescriptorNeitherReachesACommandNorOutlivesIt) {
  const std::size_t before = test_support::OpenDescriptors();
  {
    const WakeTimer timer;
    if (timer.fd() < 0) GTEST_SKIP() << "no timerfd on this system";
    EXPECT_EQ(test_support::OpenDescriptors(), before + 1);
    EXPECT_NE(::fcntl(timer.fd(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(test_support::OpenDescriptors(), before);
}

}  // namespace
}  // namespace tarvelin
