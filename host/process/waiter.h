// The wait for a key, a signal, a hang-up of the terminal or an instant of
// the system clock, and its real implementation on poll() and a timer.
#pragma once

#include <optional>

#include "host/process/clock.h"
#include "host/process/wake_timer.h"

namespace tarvelin {

// What a wait saw as it ended. What a waiter cannot tell, it reports as
// there, so that the host looks.
struct Wake {
  bool hung_up = false;  // the terminal has hung up
  bool key = true;       // the key descriptor can be read without blocking
  bool signal = true;    // a signal has come
  bool control = true;   // a request from another terminal may have come
};

// Blocks until a descriptor of interest may be readable, a signal has come,
// or the system clock reaches an instant.
class Waiter {
 public:
  virtual ~Waiter() = default;
  // `until` is an instant of the system clock, as SystemClock::Now gives it;
  // without one the wait has no time limit.
  virtual Wake Wait(std::optional<Nanos> until) = 0;
};

class PollWaiter final : public Waiter {
 public:
  // key_fd, signal_fd and control_fd may be -1; terminal_fd is watched for a hang-up.
  PollWaiter(int key_fd, int signal_fd, int terminal_fd, int control_fd = -1)
      : key_fd_(key_fd),
        signal_fd_(signal_fd),
        terminal_fd_(terminal_fd),
        control_fd_(control_fd) {}
  Wake Wait(std::optional<Nanos> until) override;

 private:
  int key_fd_, signal_fd_, terminal_fd_, control_fd_;
  // Where the system has one: it wakes at the instant to the nanosecond,
  // and at once when the clock is set.
  WakeTimer timer_;
};

}  // namespace tarvelin
