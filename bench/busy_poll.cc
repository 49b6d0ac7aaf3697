// The baseline for the wait-loop benchmark: a clock loop with no pause between passes. Each pass
// reads the clock, formats hh:mm:ss, writes it with a cursor move to the terminal and polls for a
// key with a zero timeout, then starts again at once. It ends on an Escape byte or after the
// number of seconds given as its argument (30 when none is given).
//
//   busy_poll [seconds]

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

namespace tarvelin::bench {
namespace {

constexpr unsigned char kEscape = 0x1b;

struct Terminal {
  int in = 0;
  int out = 1;
  bool own = false;  // in and out are one descriptor of ours, on /dev/tty
  std::optional<termios> saved;
};

// The controlling terminal when there is one, so that the loop draws there even with standard
// output redirected; standard input and output otherwise.
Terminal OpenTerminal() {
  Terminal terminal;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) terminal = Terminal{fd, fd, true, std::nullopt};
  termios modes{};
  if (tcgetattr(terminal.in, &modes) == 0) {
    terminal.saved = modes;
    // Bytes as they come and no echo, so that a lone Escape is seen without a line end.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    tcsetattr(terminal.in, TCSANOW, &modes);
  }
  return terminal;
}

void CloseTerminal(const Terminal& terminal) {
  if (terminal.saved) tcsetattr(terminal.in, TCSANOW, &*terminal.saved);
  if (terminal.own) close(terminal.in);
}

double SecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The cursor move and the time of day to the nearest second, as a wait screen shows it.
std::string_view FormatClock(char (&buffer)[32]) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  int second = local.tm_sec + (now.tv_nsec >= 500'000'000 ? 1 : 0);
  int minute = local.tm_min;
  int hour = local.tm_hour;
  if (second >= 60) second -= 60, ++minute;
  if (minute >= 60) minute -= 60, ++hour;
  const int length =
      std::snprintf(buffer, sizeof buffer, "\x1b[14;18H%02d:%02d:%02d", hour, minute, second);
  return {buffer, length > 0 ? static_cast<size_t>(length) : 0};
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool EscapeTyped(int fd) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return false;
  unsigned char byte = 0;
  return read(fd, &byte, 1) == 1 && byte == kEscape;
}

void Spin(const Terminal& terminal, double limit) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  char buffer[32];
  while (SecondsSince(start) < limit) {
    WriteAll(terminal.out, FormatClock(buffer));
    if (EscapeTyped(terminal.in)) return;
  }
}

}  // namespace
}  // namespace tarvelin::bench

int main(int argc, char** argv) {
  const double limit = argc > 1 ? std::strtod(argv[1], nullptr) : 30.0;
  const tarvelin::bench::Terminal terminal = tarvelin::bench::OpenTerminal();
  tarvelin::bench::Spin(terminal, limit);
  tarvelin::bench::CloseTerminal(terminal);
  return 0;
}
