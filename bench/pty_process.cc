/*
 * Launches a program on a pseudo-terminal and measures it from two threads. The constructor starts
 * the program and only then the reader thread, which polls the master, counts each chunk and
 * passes it to the sink until the destructor sets the stop flag. Typing, waiting and killing
 * happen on the caller's thread, so a sink that shares data with the caller has to guard it.
 * Sample works apart from this loop: it takes the byte count from the object and the rest from
 * /proc.
 */
#include "bench/pty_process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tarvelin::bench {
namespace {

// The first match wins, so callers put a newline before the name; without it
// "voluntary_ctxt_switches:" could match inside "nonvoluntary_ctxt_switches:". atoll skips the
// blanks after the colon and stops at a unit; an absent name gives 0.
long long FieldAfter(const std::string& text, const std::string& name) {
  const size_t at = text.find(name);
  if (at == std::string::npos) return 0;
  return std::atoll(text.c_str() + at + name.size());
}

std::string ReadProc(pid_t pid, const char* what) {
  // If the process is gone the stream does not open and the result is an empty string.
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
  // The reader sees the flag after at most one 50 ms poll once its sink has returned. process_ is
  // destroyed after this body, so it outlives the reader.
  Kill();
  if (reader_.joinable()) {
    stop_reading_ = true;
    reader_.join();
  }
}

void PtyProcess::Start(const LaunchPlan& plan) {
  const pty::Launch launch{
      .argv = plan.argv,
      .env = plan.env,
      .cwd = plan.cwd,
      .rows = plan.rows,
      .cols = plan.cols,
      .clean_faketime = plan.clean_faketime,
  };
  // Taken before the fork, so that launch delays include starting the program.
  launched_at_ = RealNow();
  process_.emplace(launch);
  if (!process_->Error().empty()) std::fprintf(stderr, "%s\n", process_->Error().c_str());
  master_ = process_->Master();
}

void PtyProcess::ReadLoop() {
  std::vector<char> buffer(1 << 16);
  while (!stop_reading_) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    const Nanos arrival = RealNow();
    if (n <= 0) {
      // After the program's side closes, poll returns at once and read fails with EIO on Linux;
      // the pause keeps the loop from spinning until it is stopped.
      if (n < 0 && errno != EINTR && errno != EAGAIN) poll(nullptr, 0, 10);
      continue;
    }
    bytes_ += static_cast<std::uint64_t>(n);
    if (sink_) sink_(arrival, std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
}

// The terminal is non-blocking: a full input queue is waited out.
Nanos PtyProcess::Type(std::string_view bytes) {
  const Nanos at = RealNow();
  while (!bytes.empty() && process_) {
    const long n = process_->Write(bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd writable{master_, POLLOUT, 0};
      poll(&writable, 1, 10);
      continue;
    }
    if (n <= 0) break;
    // A write may take only part of the bytes; the rest goes round again.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return at;
}

bool PtyProcess::Running() { return process_ && process_->Running(); }

std::optional<int> PtyProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 1);
  return process_ ? process_->Status() : std::nullopt;
}

void PtyProcess::Kill() {
  if (process_) process_->Kill();
}

ProcSample Sample(const PtyProcess& process) {
  ProcSample sample;
  sample.at = RealNow();
  sample.bytes = process.BytesRead();
  const pid_t pid = process.Pid();
  // An early return leaves valid false, with only the time and byte count filled in.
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
