/*
 * Starts a program on a pseudo-terminal of its own and tells the parent how that went.
 * OpenTerminal makes the pair, RunChild turns the child process into the program, and ReadReport,
 * ReapChild and KillWithGroup serve the parent. A step that fails in the child sends its Stage and
 * errno through the report pipe; a successful exec closes the pipe without a message.
 */
#include "testing/pty_child.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelin::pty {
namespace {

// Without a report pipe the exit code is all the parent learns: 126 says the program was never
// reached, as a shell says it.
[[noreturn]] void ChildFails(const ChildPlan& plan, Stage stage) {
  if (plan.report < 0) _exit(stage == Stage::kExec ? 127 : 126);
  // Copies errno before write can change it.
  const ChildReport message{stage, errno};
  while (write(plan.report, &message, sizeof message) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Descriptors 0 to 2 are already open here, so `fd` differs from `target` and closing it is right.
// dup2 does not copy close-on-exec, so `target` survives exec.
void Redirect(const ChildPlan& plan, const char* path, int flags, int target, Stage stage) {
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0 || dup2(fd, target) < 0) ChildFails(plan, stage);
  close(fd);
}

// Whatever the parent has open stays out of the child; only the report pipe survives, and exec
// closes that. The loop is for a kernel without close_range.
void CloseOtherDescriptors(int keep) {
  bool closed = false;
  if (keep < 0) {
    closed = close_range(3, ~0U, 0) == 0;
  } else {
    // With keep 5 this closes 3 to 4, then 6 upwards. With keep 3 the lower range would be 3 to 2,
    // which close_range rejects, so it is skipped.
    const bool below = keep == 3 || close_range(3, static_cast<unsigned>(keep - 1), 0) == 0;
    closed = below && close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0;
  }
  if (!closed) {
    for (int fd = 3; fd < 4096; ++fd) {
      if (fd != keep) close(fd);
    }
  }
}

}  // namespace

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kTerminal: return "taking the terminal";
    case Stage::kStdin: return "opening standard input";
    case Stage::kStdout: return "opening standard output";
    case Stage::kDirectory: return "entering the working directory";
    case Stage::kExec: return "exec";
  }
  return "?";
}

// The pointers lead into `texts`, which must outlive the result and stay unmodified.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool OpenTerminal(int rows, int cols, int& master, int& slave) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return true;
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  // Ignored signals and the signal mask outlive exec, so both are reset here.
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &deflt, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // A session of its own with the pseudo-terminal as its controlling terminal, so that
  // /dev/tty works and a hang-up reaches it.
  if (setsid() < 0 || ioctl(plan.slave, TIOCSCTTY, 0) < 0) ChildFails(plan, Stage::kTerminal);
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(plan.slave, fd) < 0) ChildFails(plan, Stage::kTerminal);
  }
  if (plan.stdin_path != nullptr) Redirect(plan, plan.stdin_path, O_RDONLY, 0, Stage::kStdin);
  if (plan.stdout_path != nullptr) {
    Redirect(plan, plan.stdout_path, O_WRONLY | O_TRUNC, 1, Stage::kStdout);
  }
  if (plan.stdout_fd >= 0 && dup2(plan.stdout_fd, 1) < 0) ChildFails(plan, Stage::kStdout);
  if (plan.close_stdout) close(1);
  // Comes after the redirections, so their relative paths start from the old directory, but a
  // relative argv[0] from the new one.
  if (chdir(plan.cwd) != 0) ChildFails(plan, Stage::kDirectory);
  if (plan.mask) umask(*plan.mask);
  if (plan.clean_faketime) RemoveFaketimeFiles(getpid());
  // Must follow every use of plan.slave and plan.stdout_fd, which it closes.
  CloseOtherDescriptors(plan.report);
  execve(plan.argv[0], plan.argv, plan.env);
  ChildFails(plan, Stage::kExec);
}

// Gives nullopt at end of file, which is how a successful exec shows.
std::optional<ChildReport> ReadReport(int fd) {
  ChildReport message{};
  ssize_t n;
  while ((n = read(fd, &message, sizeof message)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof message)) return std::nullopt;
  return message;
}

void RemoveFaketimeFiles(pid_t pid) {
  char digits[24];
  int length = 0;
  for (long value = pid; value > 0 && length < 23; value /= 10) {
    // Digits come out last first: 407 is stored as 7, 0, 4 and copied backwards below.
    digits[length++] = static_cast<char>('0' + value % 10);
  }
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[96];
    size_t at = 0;
    for (const char* c = prefix; *c != '\0'; ++c) path[at++] = *c;
    for (int i = length - 1; i >= 0; --i) path[at++] = digits[i];
    path[at] = '\0';
    unlink(path);
  }
}

// Gives nullopt while the child still runs, or when waitpid fails. Death by signal 9 gives 137.
std::optional<int> ReapChild(pid_t pid, bool block) {
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != pid) return std::nullopt;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The group exists only once the child has called setsid; the second kill covers the time before.
void KillWithGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace tarvelin::pty
