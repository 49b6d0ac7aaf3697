// Running one command through the command interpreter and waiting for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs `interpreter -c command` and waits until it ends. Returns 0 once it
  // has run, whatever its status, or the reason it could not be started.
  // `interrupted` is called whenever the wait is interrupted by a signal.
  virtual int Run(const std::string& interpreter, const std::string& command,
                  const std::function<void()>& interrupted) = 0;
};

class SpawnLauncher final : public Launcher {
 public:
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<void()>& interrupted) override;
};

// The interpreter named by the environment entry SHELL (the name in upper
// case, the value used as it stands), else /bin/sh.
std::string InterpreterPath(char** environment);

// The value of the first environment entry of that name, if there is one.
std::optional<std::string> EnvironmentValue(char** environment, std::string_view name);

// Whether a program could be started from this path as the launch starts
// the interpreter, with no search along PATH: an executable regular file.
bool CanStart(const std::string& program);

// Where a shell finds a command along the value of PATH: in each directory
// in turn (an empty entry is the current directory), the first executable
// regular file of that name. A name with a slash is not searched for.
struct CommandSearch {
  enum class Kind { kFound, kCannotRun, kMissing };
  Kind kind = Kind::kMissing;
  // Where it was found; with kCannotRun, the first file of that name, which
  // the shell refuses to run.
  std::string path;
};
CommandSearch FindCommand(std::string_view command, std::string_view search_path);

// What a shell searches when PATH is not set: the default of Debian's
// /bin/sh (dash).
inline constexpr std::string_view kShellDefaultPath =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace tarvelin
