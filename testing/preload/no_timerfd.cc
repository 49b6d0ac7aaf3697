// Preloaded into the program under test to take its timer away, as on a system without
// timerfd (a kernel built without it, or a sandbox that refuses the call): timerfd_create fails
// with ENOSYS, and the program's wait must keep time without it.

#include <errno.h>

extern "C" int timerfd_create(int /*clock*/, int /*flags*/) noexcept {
  errno = ENOSYS;
  return -1;
}
