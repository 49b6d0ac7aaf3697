#include "host/waiter.h"

#include <poll.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/timerfd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>

namespace tarvelin {

namespace {

Nanos RealtimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<Nanos>(now.tv_sec) * kSecond + now.tv_nsec;
}

// poll() counts whole milliseconds: rounded up, so that the wake-up falls
// just after the instant, not before.
int MillisFromNow(Nanos until) {
  const Nanos left = until - RealtimeNow();
  // With 1 ns left this gives 1; a past instant clamps to 0, so poll() returns at once.
  return static_cast<int>(std::clamp<Nanos>((left + 999'999) / 1'000'000, 0, INT_MAX));
}

int OpenTimer() {
#if defined(__linux__)
  return timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
#else
  return -1;
#endif
}

// Arms the timer for an instant of the system clock. The timer fires at the
// instant itself, where poll() would add a slack of a thousandth of its
// timeout; and armed this way it also fires when the clock is set.
bool ArmTimer([[maybe_unused]] int timer_fd, [[maybe_unused]] Nanos until) {
#if defined(__linux__)
  if (timer_fd < 0) return false;
  itimerspec due{};
  // An instant of zero would disarm the timer instead.
  const Nanos at = std::max<Nanos>(until, 1);
  due.it_value.tv_sec = static_cast<time_t>(at / kSecond);
  due.it_value.tv_nsec = static_cast<long>(at % kSecond);
  return timerfd_settime(timer_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) == 0;
#else
  return false;
#endif
}

}  // namespace

PollWaiter::PollWaiter(int key_fd, int signal_fd, int console_fd)
    : key_fd_(key_fd), signal_fd_(signal_fd), console_fd_(console_fd), timer_fd_(OpenTimer()) {}

PollWaiter::~PollWaiter() {
  if (timer_fd_ >= 0) ::close(timer_fd_);
}

bool PollWaiter::Wait(std::optional<Nanos> until) {
  pollfd fds[4];
  nfds_t count = 0;
  for (const int fd : {key_fd_, signal_fd_}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  if (console_fd_ >= 0 && console_fd_ != key_fd_) fds[count++] = pollfd{console_fd_, 0, 0};
  const bool timed = until && ArmTimer(timer_fd_, *until);
  if (timed) fds[count++] = pollfd{timer_fd_, POLLIN, 0};
  const int timeout_ms = timed || !until ? -1 : MillisFromNow(*until);
  const int ready = ::poll(fds, count, timeout_ms);
  if (timed) {
    // Taken now, so that this expiry or clock change cannot cut a later wait short.
    std::uint64_t expiries = 0;
    [[maybe_unused]] const ssize_t got = ::read(timer_fd_, &expiries, sizeof expiries);
  }
  if (ready <= 0) return true;  // time up, or a signal
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd == console_fd_ && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
      return false;
  }
  return true;
}

}  // namespace tarvelin
