#pragma once

// Starting a program on a pseudo-terminal of its own, and reaping it: what the end-to-end
// harness and the benchmarks' process runner both need. Free of GoogleTest, so that the
// benchmarks can link it; every failure is returned to the caller, who reports it its own way.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvelin::pty {

// What the child was doing when it could not go on.
enum class Stage : int { kTerminal, kStdin, kStdout, kDirectory, kExec };
const char* StageName(Stage stage);

// What a child that cannot start writes to its report pipe.
struct ChildReport {
  Stage stage;
  int error;
};

// Everything the child of a fork needs, prepared by the parent: between fork and exec only
// async-signal-safe calls remain, so the child must not allocate.
struct ChildPlan {
  char* const* argv = nullptr;  // null-terminated; argv[0] is the path run
  char* const* env = nullptr;   // null-terminated; the whole environment
  const char* cwd = nullptr;
  int slave = -1;                     // becomes the controlling terminal and standard 0, 1 and 2
  const char* stdin_path = nullptr;   // nullptr: the terminal
  const char* stdout_path = nullptr;  // nullptr: the terminal
  int stdout_fd = -1;                 // -1: none; else made standard output (after stdout_path)
  bool close_stdout = false;          // standard output closed, after all of the above
  std::optional<mode_t> mask{};       // nullopt: the parent's umask
  bool clean_faketime = false;        // removes the files libfaketime left under the child's pid
  // The writing end of a close-on-exec pipe: a child that cannot start writes a ChildReport to
  // it and ends with 127, and the only descriptor above 2 it keeps is this one. -1: no report;
  // the child ends with 126 when it fails before exec and with 127 when exec fails.
  int report = -1;
};

// Pointers to the texts, with the closing nullptr that exec wants; they live as long as the
// texts do, unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& texts);

// A pseudo-terminal of this size, both ends close-on-exec; false with errno set when it
// cannot be opened.
bool OpenTerminal(int rows, int cols, int& master, int& slave);

// The child's side of the fork: never returns.
[[noreturn]] void RunChild(const ChildPlan& plan);

// Waits on the reading end of the report pipe (after the parent closed its writing end) until
// the child has exec'd or failed; the report when it failed.
std::optional<ChildReport> ReadReport(int fd);

// libfaketime keeps its shared clock in two files named after the first faked process and
// leaves them behind when that process is killed; a stale pair under a reused pid would make the
// next faked run fail. Unlinks the pair for this pid. Allocates nothing, so that the child of a
// fork may call it too.
void RemoveFaketimeFiles(pid_t pid);

// Reaps the child, waiting for it when `block`: its status as a shell shows it (the exit code,
// or 128 + the signal number), or nullopt when it was not reaped (it still runs, or waitpid
// failed).
std::optional<int> ReapChild(pid_t pid, bool block);

// Kills the child and its process group. Only before the child is reaped: until then the pid,
// and the group it leads, are still ours.
void KillWithGroup(pid_t pid);

}  // namespace tarvelin::pty
