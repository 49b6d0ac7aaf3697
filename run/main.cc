// TARVELIN: keeps a bulletin-board machine idle until a set time of day,
// then starts the board's host again with the command BOARD.

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/host.h"
#include "host/terminal.h"
#include "run/tarvelin.h"

extern char** environ;

namespace {

// A closed standard descriptor would be taken by the next open: give it the
// null device, which reads as the end of input.
void FillStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
      }
    }
  }
}

constexpr const char* kUsage =
    "Usage: tarvelin\n"
    "Keeps a bulletin-board machine idle until the time of day set in TARVELIN.DAT,\n"
    "then starts the board's host with the command BOARD. Reads TARVELIN.DAT and\n"
    "PCBOARD.DAT from the current directory. Escape ends the wait early.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See tarvelin(1) for the file formats and the error messages.\n";

// An operator asking for help must not have the board restarted under them;
// any other argument is ignored.
bool AnsweredQuestion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tarvelin %s\n", TARVELIN_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvelin;
  if (AnsweredQuestion(argc, argv)) return 0;
  FillStandardDescriptors();
  std::setlocale(LC_ALL, "");

  Signals signals;
  const std::unique_ptr<Terminal> terminal = Terminal::Open();
  NoDisplay no_display;
  Display& display = terminal ? static_cast<Display&>(*terminal) : no_display;
  const bool stdin_is_console = terminal && terminal->IsConsole(STDIN_FILENO);
  const bool stdout_is_console = terminal && terminal->IsConsole(STDOUT_FILENO);

  TerminalKeys console_keys(terminal ? terminal->fd() : -1);
  StreamKeys stream_keys(STDIN_FILENO);
  KeySource& keys = stdin_is_console ? static_cast<KeySource&>(console_keys) : stream_keys;

  const SystemClock clock;
  SpawnLauncher launcher;
  PollWaiter waiter(keys.fd(), signals.fd(), terminal ? terminal->fd() : -1);
  FdOut out(STDOUT_FILENO);
  ProcessEnding ending;
  Syslog log;
  // NOTIFY_SOCKET stays in the environment: under systemd, BOARD may be a
  // program that reports its own status, and the unit lets every process of
  // the service do so.
  NotifySocket status(std::getenv("NOTIFY_SOCKET"));
  Host host(HostParts{clock, keys, display, launcher, signals, waiter, out, ending,
                      InterpreterPath(environ), stdin_is_console, stdout_is_console, log, status});
  try {
    RunTarvelin(host);
    host.EndProgram();
  } catch (const Failure& failure) {
    host.ErrorStop(failure);
  } catch (const std::bad_alloc&) {
    host.ErrorStop(OutOfMemoryAt());
  }
}
