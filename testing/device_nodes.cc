/*
 * Sets up devices and watches opens through kernel calls. The terminal is unlocked and its other
 * side's path asked for, never opened. OpenWatch registers with inotify when constructed, and
 * Opened later drains the queued events into a lasting flag.
 */
#include "testing/device_nodes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarvelin::test_support {

UnopenedTerminal::UnopenedTerminal() : main_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  std::array<char, 64> name{};
  if (!main_.valid() || ::grantpt(main_.get()) != 0 || ::unlockpt(main_.get()) != 0 ||
      ::ptsname_r(main_.get(), name.data(), name.size()) != 0) {
    throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
  }
  path_ = name.data();
}

bool MakeDeviceNode(const std::string& path, mode_t kind, unsigned major, unsigned minor) {
  // The caller's `kind` gives the file type and 0666 the permissions, less the umask: 022 leaves
  // 0644.
  return ::mknod(path.c_str(), kind | 0666, makedev(major, minor)) == 0;
}

OpenWatch::OpenWatch(const std::string& path)
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_.valid() || ::inotify_add_watch(inotify_.get(), path.c_str(), IN_OPEN) < 0) {
    throw std::runtime_error("cannot watch " + path + ": " + std::strerror(errno));
  }
}

bool OpenWatch::Opened() const {
  alignas(inotify_event) std::array<char, 4096> events{};
  for (;;) {
    const ssize_t got = ::read(inotify_.get(), events.data(), events.size());
    // An empty non-blocking queue ends the loop here. Reading consumes events, so `opened_` keeps
    // a yes for later calls.
    if (got <= 0) return opened_;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      if ((event->mask & IN_OPEN) != 0) opened_ = true;
      // Records vary in size: a 16-byte header with `len` 16 moves `at` by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace tarvelin::test_support
