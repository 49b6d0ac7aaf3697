// The wait for a key, a signal, a hang-up of the console or an instant of
// the system clock, and its real implementation on poll() and a timer.
#pragma once

#include <optional>

#include "host/clock.h"

namespace tarvelin {

// Blocks until a descriptor of interest may be readable, a signal has come,
// or the system clock reaches an instant.
class Waiter {
 public:
  virtual ~Waiter() = default;
  // `until` is an instant of the system clock, as SystemClock::Now gives it;
  // without one the wait has no time limit. Returns false when the console
  // has hung up.
  virtual bool Wait(std::optional<Nanos> until) = 0;
};

class PollWaiter final : public Waiter {
 public:
  // key_fd and signal_fd may be -1; console_fd is watched for a hang-up.
  PollWaiter(int key_fd, int signal_fd, int console_fd);
  ~PollWaiter() override;
  PollWaiter(const PollWaiter&) = delete;
  PollWaiter& operator=(const PollWaiter&) = delete;
  bool Wait(std::optional<Nanos> until) override;

 private:
  int key_fd_, signal_fd_, console_fd_;
  // A timer on the system clock, where the system has one: it wakes at the
  // instant to the nanosecond, and at once when the clock is set.
  int timer_fd_ = -1;
};

}  // namespace tarvelin
