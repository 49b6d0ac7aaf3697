#include "host/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

extern char** environ;

namespace tarvelin {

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
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) break;
    interrupted();
  }
  return 0;
}

}  // namespace tarvelin
