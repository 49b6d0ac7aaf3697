// Running one command through the command interpreter and waiting for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/process/clock.h"  // Millis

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
  // How long the command that Run last ran took, from its start until the
  // interpreter ended, on the monotonic clock; nothing where no command ran.
  virtual std::optional<Millis> RanFor() const = 0;
};

// On Linux this process adopts the command's processes left without a
// parent (a child subreaper) while the command runs, and reaps each as it
// ends; a signal passed on reaches every process below this one
// (host/process/descendants.h): the interpreter need not exec the command, and the
// command's own children count too. Elsewhere it reaches the interpreter
// alone.
class SpawnLauncher final : public Launcher {
 public:
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<int()>& interrupted) override;
  int ExitStatus() const override { return exit_status_; }
  std::optional<Millis> RanFor() const override { return ran_for_; }

 private:
  int exit_status_ = -1;
  std::optional<Millis> ran_for_;
};

// The interpreter named by the environment entry SHELL (the name in upper
// case, the value used as it stands), else /bin/sh.
std::string InterpreterPath(char** environment);

// The value of the first environment entry of that name, if there is one.
std::optional<std::string> EnvironmentValue(char** environment, std::string_view name);

// What the interpreter answers to `interpreter -c question`. It is started
// as SpawnLauncher starts it, every signal at its default and none blocked,
// with this program's standard error; unlike a run's, it has `environment`,
// no input, its output read, and a process group of its own, which is ended
// once it has answered or the time is up, or before a signal that ends this
// program takes its course, so that nothing it started stays behind.
// `error` is why it could not be started (0: it was); `answered`, whether
// its output ended and it ended itself within `limit_millis`; then its exit
// status as a shell shows it, and what it wrote to standard output.
struct InterpreterAnswer {
  int error = 0;
  bool answered = false;
  int status = -1;
  std::string output;
};
InterpreterAnswer AskInterpreter(const std::string& interpreter, const std::string& question,
                                 char** environment, int limit_millis);

}  // namespace tarvelin
