#include "host/process/wake_timer.h"

#include <unistd.h>
#if defined(__linux__)
#include <sys/timerfd.h>
#endif

#include <algorithm>
#include <ctime>

namespace tarvelin {

namespace {

bool OnTheHalfSecond(Nanos instant) {
  return (instant % kSecond + kSecond) % kSecond == kSecond / 2;
}

}  // namespace

std::optional<TimerSetting> TimerPlan::SettingFor(Nanos until) const {
  if (next_ == until) return std::nullopt;
  // An instant of zero would disarm the timer instead.
  return TimerSetting{std::max<Nanos>(until, 1), OnTheHalfSecond(until)};
}

void TimerPlan::Armed(const TimerSetting& setting) {
  next_ = setting.first;
  every_second_ = setting.every_second;
}

void TimerPlan::Expired(std::uint64_t expiries, Nanos now) {
  if (!next_ || expiries == 0 || (!every_second_ && expiries != 1)) return Forget();
  const Nanos last = *next_ + static_cast<Nanos>(expiries - 1) * kSecond;
  // The count tells where the next expiry falls only while the timer runs
  // on the clock that the program reads: a clock that moved without the
  // system's knowing (as under libfaketime) shows as a wake before the
  // expiry or long after it.
  if (now < last || now - last > kTrustedLateness) return Forget();
  if (every_second_) {
    next_ = last + kSecond;
  } else {
    next_.reset();
  }
}

#if defined(__linux__)

WakeTimer::WakeTimer() : fd_(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)) {}

// Armed on the system clock's own instants, the timer fires at the instant
// to the nanosecond, where poll() would add a slack of a thousandth of its
// timeout; and it also fires when the clock is set.
bool WakeTimer::Arm(Nanos until) {
  if (!fd_.valid()) return false;
  const std::optional<TimerSetting> setting = plan_.SettingFor(until);
  if (!setting) return true;
  itimerspec due{};
  due.it_value.tv_sec = static_cast<time_t>(setting->first / kSecond);
  due.it_value.tv_nsec = static_cast<long>(setting->first % kSecond);
  due.it_interval.tv_sec = setting->every_second ? 1 : 0;
  if (timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) != 0) {
    plan_.Forget();
    return false;
  }
  plan_.Armed(*setting);
  return true;
}

void WakeTimer::Clear() {
  std::uint64_t expiries = 0;
  // ECANCELED: the clock was set, and the expiries counted so far say nothing.
  if (::read(fd_.get(), &expiries, sizeof expiries) == sizeof expiries) {
    plan_.Expired(expiries, RealtimeNow());
  } else {
    plan_.Forget();
  }
}

#else

WakeTimer::WakeTimer() = default;
bool WakeTimer::Arm(Nanos) { return false; }
void WakeTimer::Clear() {}

#endif

}  // namespace tarvelin
