#include "host/launch.h"

#include <fcntl.h>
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
#include <string_view>

#include "host/descendants.h"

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

bool CanStart(const std::string& program) {
  struct stat status {};
  return ::stat(program.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::faccessat(AT_FDCWD, program.c_str(), X_OK, AT_EACCESS) == 0;
}

CommandSearch FindCommand(std::string_view command, std::string_view search_path) {
  if (command.find('/') != std::string_view::npos) {
    const std::string path(command);
    return {CanStart(path) ? CommandSearch::Kind::kFound : CommandSearch::Kind::kMissing, path};
  }
  CommandSearch refused;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    std::string path(search_path.substr(start, end - start));
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += command;
    struct stat status {};
    if (CanStart(path)) return {CommandSearch::Kind::kFound, path};
    if (refused.kind == CommandSearch::Kind::kMissing && ::stat(path.c_str(), &status) == 0) {
      refused = {CommandSearch::Kind::kCannotRun, path};
    }
    if (end == search_path.size()) return refused;
    start = end + 1;
  }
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
    }
    // None left (ECHILD), or the interpreter has ended with no signal passed on.
    if (ended < 0 || (interpreter_ended && !passed_on)) break;
  }
  AdoptOrphans(false);
  return 0;
}

}  // namespace tarvelin
