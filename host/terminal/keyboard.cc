/*
 * Fetches keys without waiting, from terminal bytes run through a decoder or from redirected input
 * byte by byte, and tells from a descriptor's state alone whether its input has an end. Both polls
 * ask Readable before they read. Terminal bytes stay in the decoder between polls, so one read can
 * serve several.
 */
#include "host/terminal/keyboard.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/descriptors.h"
#include "host/text.h"

namespace tarvelin {

KeyPoll TerminalKeys::Poll(Millis now) {
  if (Readable(fd_)) {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), now);
  }
  // Asked even when nothing was read: a lone ESC fed at 1000 comes out of a poll at 1050.
  return PollHeld(now);
}

KeyPoll TerminalKeys::PollHeld(Millis now) {
  auto key = decoder_.Take(now);
  // An unknown sequence also gives an empty key, so the caller sees it as no key.
  return KeyPoll{key ? std::move(*key) : KeyText{}, false};
}

void TerminalKeys::Discard() {
  tcflush(fd_, TCIFLUSH);
  decoder_.Discard();
}

InputLook LookAtInput(int fd) {
  using enum InputLook::Kind;
  struct stat status {};
  // A run gives a closed standard input the null device.
  if (::fstat(fd, &status) != 0) return {kAtEnd, 0, "closed, which a run gives the null device"};
  if (::isatty(fd) != 0) {
    const pid_t session = ::tcgetsid(fd);
    if (session >= 0 && session == ::getsid(0)) return {};
    return {kUnknown, 0, "a terminal other than the program's own"};
  }
  if (S_ISREG(status.st_mode)) {
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) return {kUnknown, 0, "a file whose offset cannot be told"};
    // The offset may lie past the end: size 1 and offset 5 give 0, not -4, and so kAtEnd.
    const long long left = std::max<long long>(0, status.st_size - offset);
    const std::string what = "a file of " + Counted(status.st_size, "byte") + ", " +
                             std::to_string(left) + " after its offset";
    return {left == 0 ? kAtEnd : kBytesLeft, left, what};
  }
  if (S_ISDIR(status.st_mode)) return {kAtEnd, 0, "a directory, which gives no byte"};
  if (S_ISCHR(status.st_mode)) {
    struct stat null {};
    // Compared by device number, so the null device is known under any path.
    if (::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
        null.st_rdev == status.st_rdev) {
      return {kAtEnd, 0, "the null device"};
    }
    return {kUnknown, 0, "a device"};
  }
  if (S_ISFIFO(status.st_mode)) return {kUnknown, 0, "a pipe"};
  if (S_ISSOCK(status.st_mode)) return {kUnknown, 0, "a socket"};
  return {kUnknown, 0, "neither a terminal nor a file"};
}

KeyPoll StreamKeys::Poll(Millis) {
  if (!Readable(fd_)) return {};
  char byte;
  ssize_t n;
  do {
    // errno counts only when n is negative, since a successful read leaves an old value there.
    n = ::read(fd_, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) return KeyPoll{KeyText(1, byte), false};
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  // End of input, or input that can no longer be read.
  return KeyPoll{{}, true};
}

}  // namespace tarvelin
