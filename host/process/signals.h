// Signals turned into bytes on a pipe, so that the program notices them
// where it waits instead of inside a handler.
#pragma once

#include <csignal>
#include <memory>
#include <vector>

#include "host/descriptors.h"

namespace tarvelin {

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  // The descriptor that becomes readable when a signal has arrived, or -1.
  virtual int fd() const = 0;
  // The signals that arrived since the last call, oldest first.
  virtual std::vector<int> Take() = 0;
  // While a command runs, Ctrl-C and Ctrl-\ on its terminal are the
  // command's business, not ours; and a stop of its job stops us with it by
  // the default action, for the terminal is already the command's.
  virtual void HandOver(bool to_command) = 0;
  // Stops the process as the signal's default action does, and returns once
  // it is continued (at once where the system drops the stop, as it does in
  // a process group that no shell controls).
  virtual void Stop(int signal) = 0;
};

// Every signal that ends the program by default goes through the pipe,
// the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) aside: their handler gives the terminal back and lets the
// process die as the signal's default action has it, core dump and all.
class Signals final : public SignalSource {
 public:
  Signals();
  ~Signals() override;
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  int fd() const override { return pipe_.read_end.get(); }
  std::vector<int> Take() override;
  void HandOver(bool to_command) override;
  void Stop(int signal) override;

 private:
  Pipe pipe_;
  std::unique_ptr<char[]> crash_stack_;  // the crash handlers' own, when we set one
};

// The signals that end the program in order: 128 plus the number is its
// status. Every signal whose default action ends the process, the crash
// signals and SIGKILL aside: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals. SIGPIPE is ignored.
bool IsTerminating(int signal);
// The job-control signals that stop the program: SIGTSTP, SIGTTIN, SIGTTOU.
bool IsStopping(int signal);

}  // namespace tarvelin
