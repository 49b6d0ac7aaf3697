/*
 * Gives the descriptors that system calls hand out an owner at once, and keeps writing or polling
 * when a signal interrupts the call.
 */
#include "host/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelin {

Pipe MakePipe(int flags) {
  int ends[2];
  if (::pipe2(ends, flags) != 0) return Pipe{};
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

DirStream OpenDirStream(const char* path) { return {::opendir(path), ::closedir}; }

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // The system may take fewer bytes than offered; the next turn sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace tarvelin
