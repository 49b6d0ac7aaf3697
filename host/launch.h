// Running one command through the command interpreter and waiting for it.
#pragma once

#include <functional>
#include <string>

namespace tarvelin {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs `interpreter -c command` and waits until it ends. Returns 0 once it
  // has run, whatever its status, or the reason it could not be started.
  // `interrupted` is called whenever the wait is interrupted by a signal.
  virtual int Run(const std::string& interpreter, const std::string& command,
                  const std::function<void()>& interrupted) = 0;
  // How the command that Run last ran ended, as a shell shows it: its exit
  // status, or 128 plus the signal that ended it; -1 when unknown.
  virtual int ExitStatus() const = 0;
};

class SpawnLauncher final : public Launcher {
 public:
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<void()>& interrupted) override;
  int ExitStatus() const override { return exit_status_; }

 private:
  int exit_status_ = -1;
};

// The interpreter named by the environment entry SHELL (the name in upper
// case, the value used as it stands), else /bin/sh.
std::string InterpreterPath(char** environment);

}  // namespace tarvelin
