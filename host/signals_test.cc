#include "host/signals.h"

#include <gtest/gtest.h>

#include <csignal>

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

}  // namespace
}  // namespace tarvelin
