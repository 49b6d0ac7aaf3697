/*
 * Runs PollWaiter on real pipes and the real clock. A timed wait must not return before its
 * instant, and an untimed one must report the one descriptor that ended it and nothing else.
 */
#include "host/process/waiter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace tarvelin {
namespace {

TEST(PollWaiter, WakesNoEarlierThanTheInstantOfTheSystemClock) {
  PollWaiter waiter(-1, -1, -1);
  const SystemClock clock;
  // The instant past and the present one must end the wait at once. 1.5 ms lies between two whole
  // milliseconds, so a timeout cut down to 1 ms would wake too early and fail here.
  for (const Nanos ahead : {Nanos{-kSecond}, Nanos{0}, Nanos{1'500'000}, Nanos{30'000'000}}) {
    const Nanos until = clock.Now() + ahead;
    EXPECT_FALSE(waiter.Wait(until).hung_up);
    EXPECT_GE(clock.Now(), until) << ahead;
  }
}

// The wait says what ended it, so that the host reads only what is there. Without a time limit
// a wait that missed its descriptor would not end.
TEST(PollWaiter, SaysWhichDescriptorEndedTheWait) {
  enum class Event { kKeyByte, kSignalByte, kTerminalGone, kTime };
  struct Case {
    Event event;
    bool hung_up, key, signal;
  };
  for (const Case& c :
       {Case{Event::kKeyByte, false, true, false}, Case{Event::kSignalByte, false, false, true},
        Case{Event::kTerminalGone, true, false, false}, Case{Event::kTime, false, false, false}}) {
    int keys[2], signals[2], terminal[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::pipe(signals), 0);
    ASSERT_EQ(::pipe(terminal), 0);
    const auto send = [](int fd) { ASSERT_EQ(::write(fd, "x", 1), 1); };
    if (c.event == Event::kKeyByte) send(keys[1]);
    if (c.event == Event::kSignalByte) send(signals[1]);
    // Closing the only writing end makes poll report a hang-up on the reading end. The -1 left in
    // its place keeps the cleanup loop from closing the same number twice.
    if (c.event == Event::kTerminalGone) ::close(std::exchange(terminal[1], -1));
    PollWaiter waiter(keys[0], signals[0], terminal[0]);
    const std::optional<Nanos> until =
        c.event == Event::kTime ? std::optional(SystemClock().Now() + 1'000'000) : std::nullopt;
    const Wake wake = waiter.Wait(until);
    EXPECT_EQ(wake.hung_up, c.hung_up) << static_cast<int>(c.event);
    EXPECT_EQ(wake.key, c.key) << static_cast<int>(c.event);
    EXPECT_EQ(wake.signal, c.signal) << static_cast<int>(c.event);
    for (const int fd : {keys[0], keys[1], signals[0], signals[1], terminal[0], terminal[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
}

}  // namespace
}  // namespace tarvelin
