#pragma once

// The one driver of a program on a pseudo-terminal, for the end-to-end harness and the
// benchmarks alike: it opens the terminal, starts the program as the session leader with the
// terminal as its controlling terminal, and reaps or kills it. What is read from the terminal,
// and when, is the caller's: the harness pumps it into an emulator, the benchmarks drain it on a
// thread of their own. Free of GoogleTest; a start that fails says why in Error().

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::pty {

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the path run
  std::vector<std::string> env;   // the whole environment: nothing is inherited
  std::string cwd;
  int rows = 25;
  int cols = 80;
  std::string stdin_path{};   // empty: the terminal
  std::string stdout_path{};  // empty: the terminal
  // Standard output a pipe whose reading end is closed before the child starts: every write to
  // it fails with EPIPE (and raises SIGPIPE).
  bool stdout_closed_pipe = false;
  bool close_stdout = false;     // standard output not open at all, after all of the above
  std::optional<mode_t> mask{};  // nullopt: the parent's umask
  // libfaketime keeps its shared clock in /dev/shm under the pid of the first faked process and
  // leaves it there; a stale pair under a reused pid would break the next run. Removed before
  // the start and after the end.
  bool clean_faketime = false;
};

class Process {
 public:
  // Starts the program at once. The master end is non-blocking; the slave end stays open here,
  // so that the terminal and its modes outlive the program and reads never hit EIO.
  explicit Process(const Launch& launch);
  // Kills the program (and its process group) if it still runs, and reaps it.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Why the program did not start; "" when it did.
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  // The terminal's modes as they were just before the program started.
  const termios& ModesAtStart() const { return modes_at_start_; }

  // Reaps the program, waiting for it when `block`: its status as a shell shows it (the exit
  // code, or 128 + the signal number), or nullopt while it runs.
  std::optional<int> Reap(bool block);
  std::optional<int> Status() const { return status_; }
  bool Running() { return pid_ > 0 && !Reap(false); }
  void Kill();
  // Hangs up the terminal.
  void CloseMaster();
  // Writes what the terminal takes now, as typed keys: the count written, or -1 with errno set
  // (EAGAIN: the input queue is full).
  long Write(std::string_view bytes);

 private:
  void Start(const Launch& launch);
  void Fail(std::string_view what, int error);

  std::string error_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool clean_faketime_ = false;
  termios modes_at_start_{};
  std::optional<int> status_;
};

}  // namespace tarvelin::pty
