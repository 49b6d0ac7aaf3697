// TARVELIN: keeps a bulletin-board machine idle until a set time of day,
// then starts the board's host again with the command BOARD.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/descriptors.h"
#include "host/host.h"
#include "host/terminal/terminal.h"
#include "run/check.h"
#include "run/options.h"
#include "run/remote.h"
#include "run/tarvelin.h"

extern char** environ;

namespace {

// A closed standard descriptor would be taken by the next open: give it the
// null device, which reads as the end of input. The standard descriptors are
// the process's own, for its whole life, and have no other owner.
void FillStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      tarvelin::UniqueFd null(::open("/dev/null", O_RDWR));
      if (null.get() == fd) {
        static_cast<void>(null.Release());
      } else if (null.valid()) {
        dup2(null.get(), fd);
      }
    }
  }
}

constexpr const char* kUsageLines =
    "Usage: tarvelin [--overnight] [--check | --help | --version]\n"
    "       tarvelin --now [DIR...]\n"
    "       tarvelin --status [DIR...]\n";

// What --help says after the usage lines.
constexpr const char* kAbout =
    "Keeps a bulletin-board machine idle until the time of day set in TARVELIN.DAT,\n"
    "then starts the board's host with the command BOARD. Reads TARVELIN.DAT and\n"
    "PCBOARD.DAT from the current directory. Escape ends the wait early.\n"
    "\n"
    "  --check        read the files and look up the command as a run now would,\n"
    "                 report what it would do and what is wrong, and touch nothing;\n"
    "                 exit status 0 all well, 1 a run would fail, 2 warnings\n"
    "  --overnight    a target that has passed today is the next day's: the run\n"
    "                 waits across midnight instead of being done for today\n"
    "  --now [DIR...] end the wait of the run in each DIR (by default the current\n"
    "                 directory) as Escape does; exit status 0 every wait ended,\n"
    "                 1 one did not, 4 the run is another user's\n"
    "  --status [DIR...]\n"
    "                 say what the run in each DIR does; exit status 0 each DIR\n"
    "                 has a run, 3 one has none, 4 the run is another user's;\n"
    "                 only the run's own user and root may use either\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "See tarvelin(1) for the file formats and the error messages.\n";

// An answer on standard output. One that cannot be written ends with status
// 1 and a word on standard error, as cat does: on a full disk or a closed
// descriptor the operator must not take silence for an answer.
int Answer(std::string_view text, int status) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "tarvelin: write error: %s\n", std::strerror(errno));
  return 1;
}

// Nothing is read or started for a mistyped option: on a live board it
// would start a second BOARD.
int UsageError(const tarvelin::Options& options) {
  std::fprintf(stderr,
               options.clash ? "tarvelin: option '%s' cannot go with the one before it\n"
                             : "tarvelin: unknown option '%s'\n",
               options.unknown.c_str());
  std::fputs(kUsageLines, stderr);
  return 2;
}

tarvelin::PassedTarget PassedTargetRule(const tarvelin::Options& options) {
  return options.overnight ? tarvelin::PassedTarget::kNextDay
                           : tarvelin::PassedTarget::kDoneForToday;
}

// Everything but a run; the check reads the files and touches nothing.
int AnswerOptions(const tarvelin::Options& options) {
  using namespace tarvelin;
  switch (options.action) {
    case Action::kHelp: return Answer(std::string(kUsageLines) + kAbout, 0);
    case Action::kVersion: return Answer("tarvelin " TARVELIN_VERSION "\n", 0);
    case Action::kUsageError: return UsageError(options);
    case Action::kNow:
    case Action::kStatus: {
      const RemoteReport report =
          AskRuns(options.action == Action::kNow ? Ask::kNow : Ask::kStatus, options.directories);
      return Answer(report.text, report.status);
    }
    case Action::kCheck: {
      const CheckReport report =
          RunCheck(SystemClock(), environ, LookAtInput(STDIN_FILENO), PassedTargetRule(options));
      return Answer(report.text, report.status);
    }
    case Action::kRun: break;
  }
  return 0;
}

// Who the run is, as a status names it: the terminal it was started on,
// found through the standard descriptor that is that terminal.
tarvelin::RunIdentity Identity(const tarvelin::Terminal* terminal) {
  tarvelin::RunIdentity who;
  who.pid = ::getpid();
  who.uid = ::getuid();
  for (int fd = 0; terminal != nullptr && fd <= 2; ++fd) {
    if (!terminal->IsConsole(fd)) continue;
    if (const char* name = ::ttyname(fd)) {
      who.terminal = name;
      break;
    }
  }
  return who;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvelin;
  const Options options = ParseOptions(argc, argv);
  if (options.action != Action::kRun) return AnswerOptions(options);
  FillStandardDescriptors();
  std::setlocale(LC_ALL, "");

  Signals signals;
  const std::unique_ptr<Terminal> terminal = Terminal::Open();
  NoDisplay no_display;
  Display& display = terminal ? static_cast<Display&>(*terminal) : no_display;
  const bool stdin_is_terminal = terminal && terminal->IsConsole(STDIN_FILENO);
  const bool stdout_is_terminal = terminal && terminal->IsConsole(STDOUT_FILENO);

  TerminalKeys terminal_keys(terminal ? terminal->fd() : -1);
  StreamKeys stream_keys(STDIN_FILENO);
  KeySource& keys = stdin_is_terminal ? static_cast<KeySource&>(terminal_keys) : stream_keys;

  const SystemClock clock;
  SpawnLauncher launcher;
  ControlSocket control;
  PollWaiter waiter(keys.fd(), signals.fd(), terminal ? terminal->fd() : -1, control.fd());
  FdOut out(STDOUT_FILENO);
  ProcessEnding ending;
  Syslog log;
  // NOTIFY_SOCKET stays in the environment: under systemd, BOARD may be a
  // program that reports its own status, and the unit lets every process of
  // the service do so.
  NotifySocket status(std::getenv("NOTIFY_SOCKET"));
  Host host(HostParts{clock, keys, display, launcher, signals, waiter, out, ending,
                      InterpreterPath(environ), stdin_is_terminal, stdout_is_terminal, log, status,
                      &control, Identity(terminal.get())});
  if (control.error() != 0) {
    host.Tell(events::ControlNotSetUp{std::strerror(control.error())});
  } else if (control.name_was_taken()) {
    host.Tell(events::ControlNameTaken{});
  }
  RunToEnd(host, PassedTargetRule(options));
}
