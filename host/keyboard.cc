/*
 * Both sources ask Readable before reading; the terminal's bytes then go through the decoder,
 * stamped with the caller's time, while redirected input hands each byte straight out as a key.
 */
#include "host/keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/descriptors.h"

namespace tarvelin {

Millis MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying; 2 s and 345678901 ns give 2000 + 345 = 2345.
  return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

KeyPoll TerminalKeys::Poll(Millis now) {
  if (Readable(fd_)) {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), now);
  }
  return PollHeld(now);
}

KeyPoll TerminalKeys::PollHeld(Millis now) {
  auto key = decoder_.Take(now);
  // An empty key means either that nothing is decided yet or that an unknown sequence was
  // consumed.
  return KeyPoll{key ? std::move(*key) : KeyText{}, false};
}

void TerminalKeys::Discard() {
  tcflush(fd_, TCIFLUSH);
  decoder_.Discard();
}

KeyPoll StreamKeys::Poll(Millis) {
  if (!Readable(fd_)) return {};
  char byte;
  ssize_t n;
  do {
    n = ::read(fd_, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) return KeyPoll{KeyText(1, byte), false};
  // A read of 0 leaves errno untouched, so without the n < 0 test a stale EAGAIN would hide the
  // end of input.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  // End of input, or input that can no longer be read.
  return KeyPoll{{}, true};
}

}  // namespace tarvelin
