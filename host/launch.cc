#include "host/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <string_view>

#include "host/descriptors.h"
#include "host/keyboard.h"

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

std::optional<pid_t> NumberOf(std::string_view text) {
  pid_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// Every process of the system with its parent, as /proc shows them now;
// empty where there is no /proc.
std::vector<std::pair<pid_t, pid_t>> ReadParents() {
  std::vector<std::pair<pid_t, pid_t>> parents;
  DIR* const proc = ::opendir("/proc");
  if (proc == nullptr) return parents;
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<pid_t> pid = NumberOf(entry->d_name);
    if (!pid) continue;
    const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // ended meanwhile
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0) continue;
    if (const auto parent = ParentInStat(std::string_view(text, static_cast<std::size_t>(n)))) {
      parents.emplace_back(*pid, *parent);
    }
  }
  ::closedir(proc);
  return parents;
}

// Sends the signal to every process below us, the interpreter among them,
// then SIGCONT, so that a stopped one acts on it too. /proc is read again
// until a reading finds none that has not had it: a process forked while
// its parent got the signal gets it as well.
void SignalEveryDescendant(pid_t interpreter, bool interpreter_ended, int signal) {
  std::set<pid_t> sent;
  const auto send = [&sent, signal](pid_t pid) {
    if (!sent.insert(pid).second) return false;
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    return true;
  };
  // Not yet waited for, the interpreter's number is still its own.
  if (!interpreter_ended) send(interpreter);
  for (bool more = true; more;) {
    more = false;
    for (const pid_t pid : DescendantsOf(::getpid(), ReadParents())) more = send(pid) || more;
  }
}

}  // namespace

std::optional<pid_t> ParentInStat(std::string_view stat) {
  // "pid (name) state ppid ...": the name ends at the last parenthesis.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  for (int field = 0; field < 2; ++field) {
    const std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    if (field == 1) return NumberOf(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::vector<pid_t> DescendantsOf(pid_t root, const std::vector<std::pair<pid_t, pid_t>>& parents) {
  std::vector<pid_t> below;
  std::set<pid_t> known = {root};
  // Each pass takes in the children of those already found, a generation deeper.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [pid, parent] : parents) {
      if (known.count(parent) != 0 && known.insert(pid).second) {
        below.push_back(pid);
        more = true;
      }
    }
  }
  return below;
}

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
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    answer.error = errno;
    return answer;
  }
  const UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string name = interpreter, flag = "-c", text = question;
  char* argv[] = {name.data(), flag.data(), text.data(), nullptr};
  pid_t child = 0;
  answer.error = posix_spawn(&child, interpreter.c_str(), &actions, nullptr, argv, environment);
  posix_spawn_file_actions_destroy(&actions);
  if (answer.error != 0) return answer;
  // Our copy goes, so that the end of the interpreter's output is seen.
  write_end.Reset();
  const Millis deadline = MonotonicMillis() + limit_millis;
  for (;;) {
    const Millis left = deadline - MonotonicMillis();
    pollfd fd{read_end.get(), POLLIN, 0};
    const int ready = left <= 0 ? 0 : ::poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char block[4096];
    const ssize_t count = ::read(read_end.get(), block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      answer.answered = true;
      break;
    }
    if (answer.output.size() < 65536) answer.output.append(block, static_cast<std::size_t>(count));
  }
  if (!answer.answered) ::kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  answer.status = ShellStatus(status);
  return answer;
}

int SpawnLauncher::Run(const std::string& interpreter, const std::string& command,
                       const std::function<int()>& interrupted) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The command starts with every signal at its default and none blocked,
  // whatever this program set for itself.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string name = interpreter, flag = "-c", text = command;
  char* argv[] = {name.data(), flag.data(), text.data(), nullptr};
  pid_t child = 0;
  exit_status_ = -1;
  AdoptOrphans(true);
  const int error = posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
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
  // The interpreter alone is waited for, as system() does, until a signal
  // is passed on; from then on every process of ours.
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(passed_on ? -1 : child, &status, 0);
    if (ended < 0 && errno == EINTR) {
      take_signals();
      continue;
    }
    if (ended == child) {
      interpreter_ended = true;
      exit_status_ = ShellStatus(status);
    }
    // None left (ECHILD), or the interpreter has ended with no signal passed on.
    if (ended < 0 || !passed_on) break;
  }
  AdoptOrphans(false);
  return 0;
}

}  // namespace tarvelin
