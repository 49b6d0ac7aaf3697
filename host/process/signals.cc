#include "host/process/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>

#include "host/terminal/terminal.h"

namespace tarvelin {

namespace {

// A handler can reach nothing but globals. This file has two: the number of
// the pipe's writing end, which the Signals object owns (-1 while there is
// none), and what the crash signals did before (below). The terminal's state
// for a crash is kept by the Terminal (host/terminal/terminal.cc).
volatile sig_atomic_t g_write_fd = -1;

// Every signal whose default action ends the process, apart from the crash
// signals below and the real-time ones, counted at run time. Each ends the
// program the same orderly way, terminal given back; SIGKILL alone cannot be
// caught, and SIGPIPE is ignored.
constexpr int kTerminating[] = {
    SIGTERM,   SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#if defined(SIGIO)
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};
constexpr int kStopping[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kRedrawing[] = {SIGWINCH, SIGCONT};
// A request from another terminal while BOARD runs (host/record/control.h).
constexpr int kWaking[] = {SIGURG};
// A crash cannot wait for the program to notice it: the process dies of it
// as soon as the handler has given the terminal back.
constexpr int kCrash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// What each crash signal did before we took it: the default action, or a
// sanitizer's handler, which then gets the signal after us. Written once,
// when the handlers are installed, before any can run.
struct sigaction g_before_crash[std::size(kCrash)];

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (g_write_fd >= 0) {
    const ssize_t written = ::write(g_write_fd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

extern "C" void OnCrash(int signal, siginfo_t* info, void* /*context*/) {
  GiveTerminalBackInHandler();
  const auto* const found = std::find(std::begin(kCrash), std::end(kCrash), signal);
  sigaction(signal, &g_before_crash[found - std::begin(kCrash)], nullptr);
  // A fault of the processor comes again at the same instruction once the
  // handler returns, with its own address for the core dump; a signal sent
  // to us, an abort or a refused system call has to be raised again.
  const bool faults_again =
      (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
      info != nullptr && info->si_code > 0;
  // Blocked until the handler returns; then delivered as it was before us.
  if (!faults_again) raise(signal);
}

// Crash handlers run on a stack of their own, so that a stack overflow is
// handled too, unless one is set already (a sanitizer's).
void InstallCrashHandlers(std::unique_ptr<char[]>& stack) {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    constexpr std::size_t kStackSize = std::size_t{64} * 1024;
    stack = std::make_unique<char[]>(kStackSize);
    stack_t own{};
    own.ss_sp = stack.get();
    own.ss_size = kStackSize;
    if (sigaltstack(&own, nullptr) != 0) stack.reset();
  }
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // One crash at a time: a second one waits until the first is done.
  sigemptyset(&action.sa_mask);
  for (const int signal : kCrash) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < std::size(kCrash); ++i) {
    sigaction(kCrash[i], &action, &g_before_crash[i]);
  }
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait must wake up to see the signal.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

// Every signal that goes through the pipe.
template <typename Action>
void ForEachCaught(Action action) {
  for (const int signal : kTerminating) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
  for (const int signal : kStopping) action(signal);
  for (const int signal : kRedrawing) action(signal);
  for (const int signal : kWaking) action(signal);
}

}  // namespace

bool IsTerminating(int signal) {
  return std::find(std::begin(kTerminating), std::end(kTerminating), signal) !=
             std::end(kTerminating) ||
         (signal >= SIGRTMIN && signal <= SIGRTMAX);
}

bool IsStopping(int signal) {
  return std::find(std::begin(kStopping), std::end(kStopping), signal) != std::end(kStopping);
}

// Both ends stay out of the host's process and never block a handler or the wait.
Signals::Signals() : pipe_(MakePipe(O_CLOEXEC | O_NONBLOCK)) {
  g_write_fd = pipe_.write_end.get();
  ForEachCaught([](int signal) { Handle(signal, OnSignal); });
  // A closed pipe on standard output must not end the program.
  Handle(SIGPIPE, SIG_IGN);
  InstallCrashHandlers(crash_stack_);
}

Signals::~Signals() {
  ForEachCaught([](int signal) { Handle(signal, SIG_DFL); });
  for (std::size_t i = 0; i < std::size(kCrash); ++i) {
    sigaction(kCrash[i], &g_before_crash[i], nullptr);
  }
  if (crash_stack_) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  // Before the pipe closes with the members: no handler may write to a
  // number that the next open can take.
  g_write_fd = -1;
}

std::vector<int> Signals::Take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  ssize_t n;
  while ((n = ::read(pipe_.read_end.get(), bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) signals.push_back(bytes[i]);
  }
  return signals;
}

void Signals::HandOver(bool to_command) {
  Handle(SIGINT, to_command ? SIG_IGN : OnSignal);
  Handle(SIGQUIT, to_command ? SIG_IGN : OnSignal);
  // Caught, a stop would leave the command stopped and us waiting for it:
  // the shell would never see its job stop.
  for (const int signal : kStopping) Handle(signal, to_command ? SIG_DFL : OnSignal);
}

void Signals::Stop(int signal) {
  Handle(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // Delivered before raise returns: the process stops here, and goes on
  // from here when continued.
  raise(signal);
  Handle(signal, OnSignal);
}

}  // namespace tarvelin
