/* The floor of the side-by-side benchmark: the least a program can do to show a running clock
 * as the wait screen shows it (hh:mm:ss to the nearest second, in row 14 from column 18). One
 * timer, armed once to fire each second on the half second; one poll of the timer, the terminal
 * and a pipe (where a program would hear its signals); the timer's read; one write of the changed
 * digits.
 * The time is looked up once at the start and then kept by counting the timer's expiries. It
 * ends on an Escape byte, on the end of input, or after the number of seconds given as its
 * argument (30 when none is given).
 *
 *   floor_clock [seconds]
 */

#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { kEscape = 0x1b, kRow = 14, kColumn = 18 };

static void write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= (size_t)n;
  }
}

/* "hh:mm:ss" of a second of the day, digit by digit. */
static void format_clock(long second_of_day, char text[9]) {
  const long parts[3] = {second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60};
  for (int at = 0; at < 3; ++at) {
    text[3 * at] = (char)('0' + parts[at] / 10);
    text[3 * at + 1] = (char)('0' + parts[at] % 10);
    if (at < 2) text[3 * at + 2] = ':';
  }
  text[8] = '\0';
}

/* The cursor move to the first digit that changed and the digits up to the last one. */
static void show_change(int fd, const char before[9], const char after[9]) {
  int first = 0;
  int last = 8;
  while (first < 8 && before[first] == after[first]) ++first;
  while (last > first && before[last - 1] == after[last - 1]) --last;
  if (first == last) return;
  char out[32];
  const int move = snprintf(out, sizeof out, "\x1b[%d;%dH", kRow, kColumn + first);
  memcpy(out + move, after + first, (size_t)(last - first));
  write_all(fd, out, (size_t)move + (size_t)(last - first));
}

int main(int argc, char** argv) {
  const long limit = argc > 1 ? atol(argv[1]) : 30;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) tty = STDIN_FILENO;
  struct termios saved;
  const int have_modes = tcgetattr(tty, &saved) == 0;
  if (have_modes) {
    struct termios raw = saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &raw);
  }
  int quiet[2];
  if (pipe(quiet) != 0) return 1;
  const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
  if (timer < 0) return 1;

  /* The text shows the nearest second, so it changes on the half second. */
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  time_t shown = now.tv_sec + (now.tv_nsec >= 500000000 ? 1 : 0);
  struct tm local;
  localtime_r(&shown, &local);
  long second_of_day = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  const struct itimerspec every_second = {{1, 0}, {shown, 500000000}};
  timerfd_settime(timer, TFD_TIMER_ABSTIME, &every_second, NULL);

  char text[9];
  format_clock(second_of_day, text);
  char first[64];
  const int length =
      snprintf(first, sizeof first, "\x1b[?25l\x1b[2J\x1b[%d;%dH%s", kRow, kColumn, text);
  write_all(tty, first, (size_t)length);

  struct pollfd fds[3] = {{timer, POLLIN, 0}, {tty, POLLIN, 0}, {quiet[0], POLLIN, 0}};
  for (long ticks = 0; ticks < limit;) {
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[1].revents != 0) {
      unsigned char byte = 0;
      if (read(tty, &byte, 1) != 1 || byte == kEscape) break;
    }
    if (fds[2].revents != 0) break;
    if (fds[0].revents == 0) continue;
    uint64_t expiries = 0;
    if (read(timer, &expiries, sizeof expiries) != sizeof expiries) continue;
    char next[9];
    second_of_day = (second_of_day + (long)expiries) % 86400;
    format_clock(second_of_day, next);
    show_change(tty, text, next);
    memcpy(text, next, sizeof text);
    ticks += (long)expiries;
  }

  write_all(tty, "\x1b[?25h", 6);
  if (have_modes) tcsetattr(tty, TCSANOW, &saved);
  return 0;
}
