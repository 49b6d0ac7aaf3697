#include "bench/pty_process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "testing/pty_child.h"

namespace tarvelin::bench {
namespace {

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
  if (master_ >= 0) reader_ = std::thread([this] { ReadLoop(); });
}

PtyProcess::~PtyProcess() {
  Kill();
  if (reader_.joinable()) {
    stop_reading_ = true;
    reader_.join();
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyProcess::Start(const LaunchPlan& plan) {
  if (!pty::OpenTerminal(plan.rows, plan.cols, master_, slave_)) {
    std::perror("openpty");
    return;
  }
  std::vector<std::string> argv = plan.argv;
  std::vector<std::string> env = plan.env;
  const std::vector<char*> argv_pointers = pty::NullTerminated(argv);
  const std::vector<char*> env_pointers = pty::NullTerminated(env);
  clean_faketime_ = plan.clean_faketime;
  // No report pipe: a child that cannot start says so by its exit code alone.
  const pty::ChildPlan child{
      .argv = argv_pointers.data(),
      .env = env_pointers.data(),
      .cwd = plan.cwd.c_str(),
      .slave = slave_,
      .clean_faketime = plan.clean_faketime,
  };
  launched_at_ = RealNow();
  pid_ = fork();
  if (pid_ == 0) pty::RunChild(child);
  if (pid_ < 0) std::perror("fork");
}

void PtyProcess::ReadLoop() {
  std::vector<char> buffer(1 << 16);
  while (!stop_reading_) {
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
  status_ = pty::ReapChild(pid_, block);
  if (status_ && clean_faketime_) pty::RemoveFaketimeFiles(pid_);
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
  pty::KillWithGroup(pid_);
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
