// Running one command through the command interpreter and waiting for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs `interpreter -c command` and waits until it ends. Returns 0 once it
  // has run, whatever its status, or the reason it could not be started.
  // `interrupted` is called once the command has started and whenever the
  // wait is interrupted by a signal; it gives a signal to pass on to the
  // command, or 0. Once one is passed on, the wait lasts until the
  // interpreter and every process it started, however deep, have ended.
  virtual int Run(const std::string& interpreter, const std::string& command,
                  const std::function<int()>& interrupted) = 0;
  // How the command that Run last ran ended, as a shell shows it: its exit
  // status, or 128 plus the signal that ended it; -1 when unknown.
  virtual int ExitStatus() const = 0;
};

// On Linux this process adopts the command's processes left without a
// parent (a child subreaper) while the command runs, and reaps each as it
// ends; a signal passed on reaches every process below this one
// (host/descendants.h): the interpreter need not exec the command, and the
// command's own children count too. Elsewhere it reaches the interpreter
// alone.
class SpawnLauncher final : public Launcher {
 public:
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<int()>& interrupted) override;
  int ExitStatus() const override { return exit_status_; }

 private:
  int exit_status_ = -1;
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
