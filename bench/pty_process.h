#pragma once

// A program run on a pseudo-terminal of its own for the benchmarks (by testing's driver, the one
// the end-to-end harness uses), with a reader thread that drains the terminal as fast as the
// program writes, counts the bytes and hands each chunk, with the time it arrived, to a sink.
// Also the few /proc figures the benchmarks compare.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/pty_process.h"

namespace tarvelin::bench {

// Nanoseconds since the epoch (CLOCK_REALTIME), the clock the programs under test show.
using Nanos = std::int64_t;
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;
Nanos RealNow();

struct LaunchPlan {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // the whole environment: nothing is inherited
  std::string cwd;
  int rows = 25;
  int cols = 80;
  // libfaketime keeps its shared clock in /dev/shm under the pid of the first faked process and
  // leaves it there; a stale pair under a reused pid would break the next run.
  bool clean_faketime = false;
};

// Called on the reader thread with every chunk read from the terminal, stamped right after the
// read returned.
using Sink = std::function<void(Nanos arrival, std::string_view bytes)>;

class PtyProcess {
 public:
  // Starts the program at once; Started() says whether the fork worked.
  PtyProcess(const LaunchPlan& plan, Sink sink);
  // Kills the program (and its process group) if it still runs, and reaps it.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool Started() const { return Pid() > 0; }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }
  Nanos LaunchedAt() const { return launched_at_; }
  std::uint64_t BytesRead() const { return bytes_.load(); }

  // Writes the bytes as typed keys; gives the time just before the write.
  Nanos Type(std::string_view bytes);
  // The exit status as a shell shows it, once the program has ended; waits up to `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  bool Running();
  void Kill();

 private:
  void Start(const LaunchPlan& plan);
  void ReadLoop();

  Sink sink_;
  std::optional<pty::Process> process_;
  int master_ = -1;  // the process's, read on the reader thread
  Nanos launched_at_ = 0;
  std::atomic<std::uint64_t> bytes_{0};
  // std::thread, not std::jthread, which libc++ 14 lacks.
  std::atomic<bool> stop_reading_{false};
  std::thread reader_;
};

// What /proc says about one process at one moment.
struct ProcSample {
  bool valid = false;
  Nanos at = 0;
  long long cpu_ticks = 0;     // utime + stime, in clock ticks
  long long run_nanos = 0;     // time on a processor according to the scheduler
  long long voluntary = 0;     // context switches: the process blocked (a wake-up follows)
  long long involuntary = 0;   // context switches: the process was preempted
  long long peak_rss_kib = 0;  // VmHWM
  long long rss_kib = 0;       // VmRSS
  std::uint64_t bytes = 0;     // written to its terminal so far
};

ProcSample Sample(const PtyProcess& process);

// The length of one clock tick of utime and stime.
double SecondsPerTick();

}  // namespace tarvelin::bench
