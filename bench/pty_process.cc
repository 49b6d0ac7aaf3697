#include "bench/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tarvelin::bench {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The two names libfaketime gives its shared clock, for one pid.
std::array<std::string, 2> FaketimeFiles(pid_t pid) {
  const std::string digits = std::to_string(pid);
  return {"/dev/shm/faketime_shm_" + digits, "/dev/shm/sem.faketime_sem_" + digits};
}

// Only async-signal-safe calls between fork and exec: everything is prepared by the parent.
struct ChildPlan {
  char** argv;
  char** env;
  const char* cwd;
  int slave;
  bool clean_faketime;
};

// The same names as FaketimeFiles, built without allocating, for the child of a fork.
void RemoveOwnFaketimeFiles() {
  char digits[24];
  int length = 0;
  for (long value = getpid(); value > 0 && length < 23; value /= 10) {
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

[[noreturn]] void RunChild(const ChildPlan& plan) {
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &deflt, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A session of its own with the terminal as its controlling terminal, so that /dev/tty works.
  if (setsid() < 0 || ioctl(plan.slave, TIOCSCTTY, 0) < 0) _exit(126);
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(plan.slave, fd) < 0) _exit(126);
  }
  if (chdir(plan.cwd) != 0) _exit(126);
  if (plan.clean_faketime) RemoveOwnFaketimeFiles();
  close_range(3, ~0U, 0);
  execve(plan.argv[0], plan.argv, plan.env);
  _exit(127);
}

long long FieldAfter(const std::string& text, const std::string& name) {
  const size_t at = text.find(name);
  if (at == std::string::npos) return 0;
  return std::atoll(text.c_str() + at + name.size());
}

std::string ReadProc(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// utime and stime are fields 14 and 15; the name in field 2 may hold blanks and parentheses,
// so counting starts after its closing parenthesis.
bool ReadTicks(pid_t pid, long long& ticks) {
  const std::string stat = ReadProc(pid, "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::atoll(field.c_str());
    if (number == 15) stime = std::atoll(field.c_str());
  }
  ticks = utime + stime;
  return true;
}

}  // namespace

Nanos RealNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<Nanos>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

double SecondsPerTick() { return 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

PtyProcess::PtyProcess(const LaunchPlan& plan, Sink sink) : sink_(std::move(sink)) {
  Start(plan);
  if (master_ >= 0) reader_ = std::jthread([this](const std::stop_token& stop) { ReadLoop(stop); });
}

PtyProcess::~PtyProcess() {
  Kill();
  if (reader_.joinable()) {
    reader_.request_stop();
    reader_.join();
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyProcess::Start(const LaunchPlan& plan) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(plan.rows);
  size.ws_col = static_cast<unsigned short>(plan.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> argv = plan.argv;
  std::vector<std::string> env = plan.env;
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> env_pointers = Pointers(env);
  clean_faketime_ = plan.clean_faketime;
  const ChildPlan child{argv_pointers.data(), env_pointers.data(), plan.cwd.c_str(), slave_,
                        plan.clean_faketime};
  launched_at_ = RealNow();
  pid_ = fork();
  if (pid_ == 0) RunChild(child);
  if (pid_ < 0) std::perror("fork");
}

void PtyProcess::ReadLoop(const std::stop_token& stop) {
  std::vector<char> buffer(1 << 16);
  while (!stop.stop_requested()) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    const Nanos arrival = RealNow();
    if (n <= 0) {
      if (n < 0 && errno != EINTR && errno != EAGAIN) poll(nullptr, 0, 10);
      continue;
    }
    bytes_ += static_cast<std::uint64_t>(n);
    if (sink_) sink_(arrival, std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
}

Nanos PtyProcess::Type(std::string_view bytes) {
  const Nanos at = RealNow();
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return at;
}

void PtyProcess::Reap(bool block) {
  if (pid_ <= 0 || status_) return;
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != pid_) return;
  status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  if (clean_faketime_) {
    for (const std::string& stale : FaketimeFiles(pid_)) unlink(stale.c_str());
  }
}

bool PtyProcess::Running() {
  Reap(false);
  return pid_ > 0 && !status_;
}

std::optional<int> PtyProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 1);
  return status_;
}

void PtyProcess::Kill() {
  if (!Running()) return;
  // Not reaped yet, so the pid and its process group are still ours.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  Reap(true);
}

ProcSample Sample(const PtyProcess& process) {
  ProcSample sample;
  sample.at = RealNow();
  sample.bytes = process.BytesRead();
  const pid_t pid = process.Pid();
  if (pid <= 0 || !ReadTicks(pid, sample.cpu_ticks)) return sample;
  const std::string status = ReadProc(pid, "status");
  sample.voluntary = FieldAfter(status, "\nvoluntary_ctxt_switches:");
  sample.involuntary = FieldAfter(status, "\nnonvoluntary_ctxt_switches:");
  sample.peak_rss_kib = FieldAfter(status, "\nVmHWM:");
  sample.rss_kib = FieldAfter(status, "\nVmRSS:");
  sample.run_nanos = std::atoll(ReadProc(pid, "schedstat").c_str());
  sample.valid = !status.empty();
  return sample;
}

}  // namespace tarvelin::bench
