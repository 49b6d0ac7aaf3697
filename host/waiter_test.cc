/*
 * Runs real waits against the system clock, with no descriptors to watch.
 */
#include "host/waiter.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(PollWaiter, WakesNoEarlierThanTheInstantOfTheSystemClock) {
  PollWaiter waiter(-1, -1, -1);
  const SystemClock clock;
  // 1.5 ms is no whole poll() timeout: cut to 1 ms, it could wake early.
  for (const Nanos ahead : {Nanos{-kSecond}, Nanos{0}, Nanos{1'500'000}, Nanos{30'000'000}}) {
    const Nanos until = clock.Now() + ahead;
    EXPECT_TRUE(waiter.Wait(until));
    EXPECT_GE(clock.Now(), until) << ahead;
  }
}

}  // namespace
}  // namespace tarvelin
