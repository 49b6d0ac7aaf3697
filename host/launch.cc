#include "host/launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace tarvelin {

std::string InterpreterPath(char** environment) {
  constexpr std::string_view kName = "SHELL=";
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, kName.size()) == kName) return std::string(text.substr(kName.size()));
  }
  return "/bin/sh";
}

int SpawnLauncher::Run(const std::string& interpreter, const std::string& command,
                       const std::function<void()>& interrupted) {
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
  const int error = posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error;

  int status = 0;
  exit_status_ = -1;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
    interrupted();
  }
  if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) exit_status_ = 128 + WTERMSIG(status);
  return 0;
}

}  // namespace tarvelin
