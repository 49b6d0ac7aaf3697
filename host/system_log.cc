#include "host/system_log.h"

#include <sys/time.h>
#include <syslog.h>

#include <csignal>
#include <string>

namespace tarvelin {

namespace {

// How long one try to hand a line over may take. syslog(3) sends on a
// blocking socket: a receiver that has stopped taking lines (a hung log
// daemon, a full queue) would hold the program there for good.
constexpr long kHandOverMicros = 250'000;
static_assert(kHandOverMicros < 1'000'000, "a timer's microseconds stay below a second");

volatile sig_atomic_t g_guard_fired = 0;
// What handled SIGALRM before the guard: the program's own handler, through
// which an alarm that someone else sends still ends the program. Written
// once, before the guard is installed.
struct sigaction g_before_guard {};

// The guard's timer is the kernel's; an alarm sent with kill() or sigqueue()
// is another program's signal, and goes where it went before.
bool FromOurTimer(const siginfo_t* info) {
#if defined(SI_KERNEL)
  return info != nullptr && info->si_code == SI_KERNEL;
#else
  return info != nullptr && info->si_code != SI_USER && info->si_code != SI_QUEUE;
#endif
}

extern "C" void OnGuard(int signal, siginfo_t* info, void* context) {
  if (FromOurTimer(info)) {
    g_guard_fired = 1;
    return;
  }
  if ((g_before_guard.sa_flags & SA_SIGINFO) != 0) {
    g_before_guard.sa_sigaction(signal, info, context);
  } else if (g_before_guard.sa_handler != SIG_IGN && g_before_guard.sa_handler != SIG_DFL) {
    g_before_guard.sa_handler(signal);
  } else if (g_before_guard.sa_handler == SIG_DFL) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

// The timer repeats, so that it also breaks into the one retry that
// syslog(3) makes after a failed send; after that it gives up the line.
void ArmGuard(long micros) {
  itimerval timer{};
  timer.it_value.tv_usec = micros;
  timer.it_interval.tv_usec = micros;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void InstallGuard() {
  struct sigaction action {};
  action.sa_sigaction = OnGuard;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the guard is there to interrupt the send.
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGALRM, &action, &g_before_guard);
}

int Level(LogPriority priority) {
  switch (priority) {
    case LogPriority::Error: return LOG_ERR;
    case LogPriority::Warning: return LOG_WARNING;
    case LogPriority::Info: return LOG_INFO;
  }
  return LOG_INFO;
}

class SilentLog final : public SystemLog {
 public:
  void Write(LogPriority /*priority*/, std::string_view /*line*/) override {}
};

}  // namespace

Syslog::Syslog() {
  InstallGuard();
  // Neither LOG_CONS nor LOG_PERROR: a line that finds no listener must not
  // land on the console or standard error, over the screen. No LOG_NDELAY:
  // nothing is opened before there is something to say.
  openlog("tarvelin", LOG_PID, LOG_DAEMON);
}

Syslog::~Syslog() {
  closelog();
  sigaction(SIGALRM, &g_before_guard, nullptr);
}

void Syslog::Write(LogPriority priority, std::string_view line) {
  if (stalled_) return;
  const std::string text(line);
  g_guard_fired = 0;
  ArmGuard(kHandOverMicros);
  syslog(Level(priority), "%s", text.c_str());
  ArmGuard(0);
  if (g_guard_fired != 0) stalled_ = true;
}

SystemLog& NoSystemLog() {
  static SilentLog log;
  return log;
}

}  // namespace tarvelin
