// Preloaded into the program under test to refuse it its control socket, as a sandbox or a
// security module may: a bind to an abstract name of the control's fails with EACCES, and every
// other bind goes through.

#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) noexcept {
  static const auto real =
      reinterpret_cast<int (*)(int, const sockaddr*, socklen_t)>(dlsym(RTLD_NEXT, "bind"));
  constexpr char kName[] = "tarvelin-control:";
  const auto* local = reinterpret_cast<const sockaddr_un*>(address);
  if (address != nullptr && address->sa_family == AF_UNIX &&
      length >= offsetof(sockaddr_un, sun_path) + sizeof kName && local->sun_path[0] == '\0' &&
      memcmp(local->sun_path + 1, kName, sizeof kName - 1) == 0) {
    errno = EACCES;
    return -1;
  }
  return real(fd, address, length);
}
