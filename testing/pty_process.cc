/*
 * Starts a program on a new pseudo-terminal and keeps the descriptors, pid and exit status that
 * the other methods work from. The constructor runs Start, which opens the terminal, forks, and
 * waits on a report pipe to learn whether exec succeeded. Failures end up in the error text
 * instead of being thrown, so the destructor also tidies up after a start that stopped halfway.
 * Kill and Running both go through Reap, which remembers the status.
 */
#include "testing/pty_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testing/pty_child.h"

namespace tarvelin::pty {
namespace {

// A pipe whose ends the program does not inherit.
bool PipeClosedOnExec(int (&fds)[2]) {
  if (pipe(fds) != 0) return false;
  for (const int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return true;
}

const char* PathOrNull(const std::string& path) { return path.empty() ? nullptr : path.c_str(); }

}  // namespace

Process::Process(const Launch& launch) : clean_faketime_(launch.clean_faketime) { Start(launch); }

Process::~Process() {
  // Killing and reaping come first, so that the program has ended before the files kept under its
  // pid are unlinked.
  Kill();
  if (pid_ > 0 && clean_faketime_) RemoveFaketimeFiles(pid_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void Process::Fail(std::string_view what, int error) {
  error_ = std::string(what) + ": " + std::strerror(error);
}

void Process::Start(const Launch& launch) {
  if (!OpenTerminal(launch.rows, launch.cols, master_, slave_)) return Fail("openpty", errno);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(slave_, &modes_at_start_);
  int report[2];
  if (!PipeClosedOnExec(report)) return Fail("pipe", errno);
  int closed_pipe[2] = {-1, -1};
  if (launch.stdout_closed_pipe) {
    if (!PipeClosedOnExec(closed_pipe)) {
      close(report[0]);
      close(report[1]);
      return Fail("pipe", errno);
    }
    close(closed_pipe[0]);  // no reader, from before the child's first write
  }
  // Copies, because NullTerminated takes non-const strings; they must stay unchanged until the
  // fork, since the plan points into them.
  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> env = launch.env;
  const std::vector<char*> argv_pointers = NullTerminated(argv);
  const std::vector<char*> env_pointers = NullTerminated(env);
  const ChildPlan plan{
      .argv = argv_pointers.data(),
      .env = env_pointers.data(),
      .cwd = launch.cwd.c_str(),
      .slave = slave_,
      .stdin_path = PathOrNull(launch.stdin_path),
      .stdout_path = PathOrNull(launch.stdout_path),
      .stdout_fd = closed_pipe[1],
      .close_stdout = launch.close_stdout,
      .mask = launch.mask,
      .clean_faketime = launch.clean_faketime,
      .report = report[1],
  };
  pid_ = fork();
  if (pid_ == 0) RunChild(plan);
  // Saved at once, as the closes below may overwrite errno.
  const int fork_error = errno;
  // While the parent held this end, ReadReport would never see end of file after a successful
  // exec.
  close(report[1]);
  if (closed_pipe[1] >= 0) close(closed_pipe[1]);
  if (pid_ < 0) {
    close(report[0]);
    return Fail("fork", fork_error);
  }
  const std::optional<ChildReport> failed = ReadReport(report[0]);
  close(report[0]);
  if (failed) {
    Fail("cannot start " + launch.argv[0] + ": " + StageName(failed->stage), failed->error);
    // The failed child is ending already; reaping it here leaves no zombie and makes Status()
    // available.
    Reap(true);
  }
}

std::optional<int> Process::Reap(bool block) {
  // A pid is waited for once only: after that the system may give it to another process.
  if (pid_ <= 0 || status_) return status_;
  status_ = ReapChild(pid_, block);
  return status_;
}

void Process::Kill() {
  // Running() reaps a program that has already ended, so the kill reaches only a pid that is still
  // unreaped.
  if (!Running()) return;
  KillWithGroup(pid_);
  Reap(true);
}

void Process::CloseMaster() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

long Process::Write(std::string_view bytes) {
  if (master_ < 0) {
    errno = EBADF;
    return -1;
  }
  return static_cast<long>(write(master_, bytes.data(), bytes.size()));
}

}  // namespace tarvelin::pty
