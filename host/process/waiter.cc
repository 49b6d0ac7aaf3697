#include "host/process/waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace tarvelin {

namespace {

// poll() counts whole milliseconds: rounded up, so that the wake-up falls
// just after the instant, not before.
int MillisFromNow(Nanos until) {
  const Nanos left = until - RealtimeNow();
  return static_cast<int>(std::clamp<Nanos>((left + 999'999) / 1'000'000, 0, INT_MAX));
}

}  // namespace

Wake PollWaiter::Wait(std::optional<Nanos> until) {
  pollfd fds[5];
  nfds_t count = 0;
  const auto watch = [&fds, &count](int fd, short events) {
    if (fd < 0) return -1;
    fds[count] = pollfd{fd, events, 0};
    return static_cast<int>(count++);
  };
  const int key = watch(key_fd_, POLLIN);
  const int signal = watch(signal_fd_, POLLIN);
  const int terminal = terminal_fd_ == key_fd_ ? key : watch(terminal_fd_, 0);
  // Read only when poll finds a request there: an ordinary tick asks nothing of it.
  const int control = watch(control_fd_, POLLIN);
  const bool timed = until && timer_.Arm(*until);
  const int timer = timed ? watch(timer_.fd(), POLLIN) : -1;
  const int timeout_ms = timed || !until ? -1 : MillisFromNow(*until);
  const int ready = ::poll(fds, count, timeout_ms);
  if (ready < 0) return Wake{};  // a signal, most likely
  const auto seen = [&fds](int at, short events) {
    return at >= 0 && (fds[at].revents & events) != 0;
  };
  if (seen(timer, POLLIN)) timer_.Clear();
  constexpr short kReadable = POLLIN | POLLHUP | POLLERR | POLLNVAL;
  return Wake{seen(terminal, POLLHUP | POLLERR | POLLNVAL), seen(key, kReadable),
              seen(signal, kReadable), seen(control, kReadable)};
}

}  // namespace tarvelin
