#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelin {

namespace {

// A handler can reach nothing but globals; this is the only one, and it
// exists only while a Signals object does.
volatile sig_atomic_t g_write_fd = -1;

constexpr int kCaught[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGWINCH,
                           SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kStopping[] = {SIGTSTP, SIGTTIN, SIGTTOU};

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (g_write_fd >= 0) {
    const ssize_t written = ::write(g_write_fd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait must wake up to see the signal.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

bool IsTerminating(int signal) {
  return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT;
}

bool IsStopping(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

Signals::Signals() {
  int fds[2];
  if (::pipe(fds) == 0) {
    // Both ends stay out of the host's process and never block a handler or the wait.
    for (const int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  g_write_fd = write_fd_;
  for (const int signal : kCaught) Handle(signal, OnSignal);
  // A closed pipe on standard output must not end the program.
  Handle(SIGPIPE, SIG_IGN);
}

Signals::~Signals() {
  for (const int signal : kCaught) Handle(signal, SIG_DFL);
  g_write_fd = -1;
  ::close(read_fd_);
  ::close(write_fd_);
}

std::vector<int> Signals::Take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  ssize_t n;
  while ((n = ::read(read_fd_, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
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
