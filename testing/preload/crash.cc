// Preloaded into the program under test to make it crash by its own doing, as the processor
// reports it, not by a signal sent from outside.
//
// The first time a file whose name ends in $CRASH_AFTER_OPENING is opened, the program crashes
// there as $CRASH_BY says: "trap" runs a breakpoint instruction (SIGTRAP from the processor,
// after which the program goes on if the handler returns), "overflow" recurses without end until
// the stack is used up (SIGSEGV, with no stack left for a handler but one of its own).

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "testing/preload/open_hook.h"

namespace {

volatile int depth_limit = INT_MAX;  // never reached; volatile, so that the recursion stays

__attribute__((noinline)) int Deeper(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth >= depth_limit) return frame[0];
  return Deeper(depth + 1) + frame[0];
}

void Trap() {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("int3");
#elif defined(__aarch64__)
  __asm__ volatile("brk #0");
#else
  // No breakpoint instruction known here: a signal sent to itself stands in for it.
  std::raise(SIGTRAP);
#endif
}

bool crashed = false;  // once only: a program that lives on must not meet a second crash

}  // namespace

void test_support::OpeningFile(const char* path) {
  const char* end = std::getenv("CRASH_AFTER_OPENING");
  const char* how = std::getenv("CRASH_BY");
  if (crashed || how == nullptr || !test_support::NameEndsIn(path, end)) return;
  crashed = true;
  if (std::strcmp(how, "trap") == 0) Trap();
  if (std::strcmp(how, "overflow") == 0) {
    // A small stack, so that the overflow comes soon whatever the limit was, unlimited too.
    const rlimit small{std::size_t{1} << 20, std::size_t{1} << 20};
    setrlimit(RLIMIT_STACK, &small);
    Deeper(0);
  }
}
