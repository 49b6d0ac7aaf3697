#include "host/process/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "testing/open_descriptors.h"

namespace tarvelin {
namespace {

bool EndsTheProcessByDefault(int signal) {
  switch (signal) {
    case SIGKILL:  // cannot be caught
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:  // stop
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:  // ignored
      return false;
    default: return true;
  }
}

// No signal that would end the process is left to its default action, which would leave the
// terminal raw and the cursor hidden: it is caught, or ignored (SIGPIPE). Those that are caught
// for the pipe end the program in order; the crash signals are not among them, for they die in
// their handler.
TEST(Signals, NoSignalThatEndsTheProcessIsLeftAtItsDefault) {
  const Signals signals;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    // The C library keeps those between the standard and the real-time signals for itself.
    if (signal > SIGSYS && signal < SIGRTMIN) continue;
    if (!EndsTheProcessByDefault(signal)) continue;
    struct sigaction now {};
    ASSERT_EQ(sigaction(signal, nullptr, &now), 0) << signal;
    EXPECT_NE(now.sa_handler, SIG_DFL) << signal;
    const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGABRT || signal == SIGSYS ||
                       signal == SIGTRAP;
    EXPECT_EQ(IsTerminating(signal), !crash && signal != SIGPIPE) << signal;
  }
}

// The pipe's ends go with the Signals; the end the wait reads neither blocks a read of an empty
// pipe nor reaches BOARD.
TEST(Signals, ThePipeNeitherBlocksNorOutlivesThem) {
  const std::size_t before = test_support::OpenDescriptors();
  {
    Signals signals;
    ASSERT_GE(signals.fd(), 0);
    EXPECT_EQ(test_support::OpenDescriptors(), before + 2);
    EXPECT_NE(::fcntl(signals.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(signals.fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(signals.Take().empty());
  }
  EXPECT_EQ(test_support::OpenDescriptors(), before);
}

// A stack overflow leaves no stack for a handler: the crash handlers have a stack of their own,
// set while the Signals live and taken away with them (unless one was set before, such as a
// sanitizer's).
TEST(Signals, CrashHandlersRunOnAStackOfTheirOwn) {
  stack_t before{};
  ASSERT_EQ(sigaltstack(nullptr, &before), 0);
  {
    const Signals signals;
    stack_t now{};
    ASSERT_EQ(sigaltstack(nullptr, &now), 0);
    EXPECT_EQ(now.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(now.ss_size, std::size_t{16384});
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
      struct sigaction action {};
      ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
      EXPECT_NE(action.sa_flags & SA_ONSTACK, 0) << signal;
    }
  }
  stack_t after{};
  ASSERT_EQ(sigaltstack(nullptr, &after), 0);
  EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
}

// With no descriptor left for the pipe, the signals have none to go to, and their bytes must
// not go to a descriptor that is another's: descriptor 0 here, a pipe the test reads, which
// stays empty. In a child of its own, for the limit on descriptors.
TEST(Signals, WithoutAPipeNoSignalIsWrittenAnywhere) {
  // One made while descriptors are plenty: UndefinedBehaviorSanitizer checks the type of an
  // object at its first use through a pipe of its own, which the limit would deny it.
  { const Signals first; }
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(ends[1], 0);
    ::close_range(3, ~0U, 0);
    // 0, 1 and 2 are open: the pipe's two ends cannot both be had.
    const rlimit four{4, 4};
    if (::setrlimit(RLIMIT_NOFILE, &four) != 0) ::_exit(3);
    {
      Signals signals;
      if (signals.fd() != -1) ::_exit(4);
      ::raise(SIGUSR1);
      ::raise(SIGWINCH);
      if (!signals.Take().empty()) ::_exit(5);
    }
    // Descriptor 0 is still open after the Signals are gone.
    ::_exit(::fcntl(0, F_GETFD) < 0 ? 6 : 0);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char byte;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0) << "a signal's byte went to descriptor 0";
  ::close(ends[0]);
}

}  // namespace
}  // namespace tarvelin
