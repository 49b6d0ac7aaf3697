// The timer the wait sleeps on. The clock's text changes on the half
// second, so the timer is armed once to fire each second on the half
// second, and an ordinary tick only reads it: it is set again only for an
// instant off that beat (midnight's whole second, a key's deadline), or
// when it cannot be trusted to fire where it should, as after the
// system clock was set.
#pragma once

#include <cstdint>
#include <optional>

#include "host/descriptors.h"
#include "host/process/clock.h"

namespace tarvelin {

struct TimerSetting {
  Nanos first = 0;            // an instant of the system clock
  bool every_second = false;  // and again each second after it
  bool operator==(const TimerSetting&) const = default;
};

// What the program knows of its timer's next expiry, kept without asking
// the system.
class TimerPlan {
 public:
  // A wake that comes later than this after its expiry is not taken as
  // proof of where the next one falls. Far above a wake's usual lateness
  // (a tenth of a millisecond), even on a loaded machine or under a tracer.
  static constexpr Nanos kTrustedLateness = 50'000'000;

  // How to set the timer so that its next expiry falls at `until`; nothing
  // when it already does.
  std::optional<TimerSetting> SettingFor(Nanos until) const;
  void Armed(const TimerSetting& setting);
  // A read of the timer at `now` counted `expiries` since the last read.
  void Expired(std::uint64_t expiries, Nanos now);
  // The timer may fire anywhere now (the clock was set, a read failed): the
  // next wait sets it again.
  void Forget() { next_.reset(); }

 private:
  std::optional<Nanos> next_;
  bool every_second_ = false;
};

// A timerfd on the system clock. Where the system has none, Arm says so and
// the caller falls back to poll()'s own timeout.
class WakeTimer {
 public:
  WakeTimer();

  int fd() const { return fd_.get(); }
  // Makes the next expiry fall at `until`; false without a timer.
  bool Arm(Nanos until);
  // Takes the expiries after poll() reported the timer readable, so that
  // they cannot cut a later wait short.
  void Clear();

 private:
  UniqueFd fd_;
  TimerPlan plan_;
};

}  // namespace tarvelin
