#include "host/process/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <string_view>

#include "host/descriptors.h"
#include "host/process/clock.h"
#include "host/process/descendants.h"
#include "host/process/signals.h"

extern char** environ;

namespace tarvelin {

namespace {

// As a shell shows how a process ended: its exit status, or 128 plus the
// signal that ended it.
int ShellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// What becomes of the command's processes whose parent ends: with `adopt`,
// they are handed to us rather than to init, so that we can wait for them.
void AdoptOrphans([[maybe_unused]] bool adopt) {
#if defined(__linux__)
  prctl(PR_SET_CHILD_SUBREAPER, adopt ? 1 : 0, 0, 0, 0);
#endif
}

// Starts `interpreter -c text` with `environment`, as every start of the
// interpreter does: every signal at its default and none blocked, whatever
// this program set for itself, and the descriptors `actions` gives. With
// `own_group` it leads a process group of its own, so that all it starts can
// be ended together. Returns 0, or the reason it could not be started.
int StartInterpreter(pid_t& child, const std::string& interpreter, const std::string& text,
                     const posix_spawn_file_actions_t* actions, bool own_group,
                     char** environment) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  std::string name = interpreter, flag = "-c", command = text;
  char* argv[] = {name.data(), flag.data(), command.data(), nullptr};
  const int error =
      posix_spawn(&child, interpreter.c_str(), actions, &attributes, argv, environment);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// While the interpreter answers, a signal that would end this program is held, so that the
// interpreter's group is ended before the signal takes its course: a Ctrl-C or a SIGTERM would
// otherwise leave it running with all it started. Only the signals not blocked already are held;
// one that came takes its course when they are let through again.
class HeldEndings {
 public:
  HeldEndings() {
    sigemptyset(&held_);
#if defined(__linux__)
    sigset_t blocked;
    ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      if (IsTerminating(signal) && sigismember(&blocked, signal) == 0) sigaddset(&held_, signal);
    }
    ::sigprocmask(SIG_BLOCK, &held_, nullptr);
    fd_ = UniqueFd(::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK));
#endif
  }
  ~HeldEndings() { ::sigprocmask(SIG_UNBLOCK, &held_, nullptr); }
  HeldEndings(const HeldEndings&) = delete;
  HeldEndings& operator=(const HeldEndings&) = delete;

  // Readable while one of them waits, which is left pending; -1 where none can be watched, and
  // then one waits until the answer's deadline.
  int fd() const { return fd_.get(); }

 private:
  sigset_t held_;
  UniqueFd fd_;
};

// Waits for `fd` to be readable until `deadline`, or `interval` at most; whether a signal held
// in `held` came instead (nothing ready, then, is false for both).
constexpr Millis kUntilTheDeadline = std::numeric_limits<Millis>::max();
struct Ready {
  bool fd = false;
  bool signal = false;
};
Ready PollUntil(int fd, const HeldEndings& held, Millis deadline, Millis interval) {
  for (;;) {
    const Millis left = std::min(deadline - MonotonicMillis(), interval);
    if (left <= 0) return {};
    std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{held.fd(), POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {};
    return {(fds[0].revents & (POLLIN | POLLHUP)) != 0, (fds[1].revents & POLLIN) != 0};
  }
}

// Whether `child` has ended by `deadline`, no signal held in `held` having come first; it is left
// unreaped, so that its number still names its group. Output that has ended says nothing of the
// process: an interpreter may close it and go on.
bool EndedBy(pid_t child, const HeldEndings& held, Millis deadline) {
  // Readable once the child has ended. Where the kernel gives none, poll ignores the -1 and the
  // loop looks again every 10 ms.
  int number = -1;
#if defined(__linux__) && defined(SYS_pidfd_open)
  number = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#endif
  const UniqueFd ended(number);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child) {
      return true;
    }
    if (MonotonicMillis() >= deadline) return false;
    const Ready ready =
        PollUntil(ended.get(), held, deadline, ended.valid() ? kUntilTheDeadline : 10);
    if (ready.signal) return false;
  }
}

}  // namespace

std::string InterpreterPath(char** environment) {
  return EnvironmentValue(environment, "SHELL").value_or("/bin/sh");
}

std::optional<std::string> EnvironmentValue(char** environment, std::string_view name) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

InterpreterAnswer AskInterpreter(const std::string& interpreter, const std::string& question,
                                 char** environment, int limit_millis) {
  InterpreterAnswer answer;
  Pipe output = MakePipe(O_CLOEXEC);
  if (!output.read_end.valid()) {
    answer.error = errno;
    return answer;
  }
  // Standard error is the program's, as in a run, so that what the
  // interpreter has to say reaches whoever reads the check; its input is
  // none, since the check reads none either.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output.write_end.get(), STDOUT_FILENO);
  const HeldEndings held;
  pid_t child = 0;
  answer.error = StartInterpreter(child, interpreter, question, &actions, true, environment);
  posix_spawn_file_actions_destroy(&actions);
  if (answer.error != 0) return answer;
  // Our copy goes, so that the end of the interpreter's output is seen.
  output.write_end.Reset();
  const Millis deadline = MonotonicMillis() + limit_millis;
  for (;;) {
    const Ready ready = PollUntil(output.read_end.get(), held, deadline, kUntilTheDeadline);
    if (ready.signal || !ready.fd) break;
    char block[4096];
    const ssize_t count = ::read(output.read_end.get(), block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      answer.answered = true;
      break;
    }
    if (answer.output.size() < 65536) answer.output.append(block, static_cast<std::size_t>(count));
  }
  // An answer is whole once the interpreter has ended too, within the same limit.
  answer.answered = answer.answered && EndedBy(child, held, deadline);
  // Whatever the interpreter started and left behind goes with it. Its
  // group is ended before the interpreter is reaped: until then its number,
  // which names the group, cannot be another's. One that has not answered
  // is ended itself too, should it have left its group.
  if (!answer.answered) ::kill(child, SIGKILL);
  ::kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  answer.status = ShellStatus(status);
  return answer;
}

int SpawnLauncher::Run(const std::string& interpreter, const std::string& command,
                       const std::function<int()>& interrupted) {
  pid_t child = 0;
  exit_status_ = -1;
  ran_for_.reset();
  AdoptOrphans(true);
  const Millis start = MonotonicMillis();
  // It stays in this program's process group, the terminal's: BOARD takes
  // the terminal over, and its keys and signals with it.
  const int error = StartInterpreter(child, interpreter, command, nullptr, false, environ);
  if (error != 0) {
    AdoptOrphans(false);
    return error;
  }

  bool passed_on = false, interpreter_ended = false;
  const auto take_signals = [&] {
    if (const int signal = interrupted(); signal != 0) {
      SignalEveryDescendant(child, interpreter_ended, signal);
      passed_on = true;
    }
  };
  take_signals();  // one that came just before the start
  // Every child that ends is reaped at once, the interpreter or one of the
  // orphans handed to us: a BOARD that starts background jobs would
  // otherwise leave each as a zombie until it ends. Once the interpreter has
  // ended the wait is over, unless a signal was passed on: then it lasts
  // until none is left. Orphans still running then stay as they are.
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) {
      take_signals();
      continue;
    }
    if (ended == child) {
      interpreter_ended = true;
      exit_status_ = ShellStatus(status);
      ran_for_ = MonotonicMillis() - start;
    }
    // None left (ECHILD), or the interpreter has ended with no signal passed on.
    if (ended < 0 || (interpreter_ended && !passed_on)) break;
  }
  AdoptOrphans(false);
  return 0;
}

}  // namespace tarvelin
