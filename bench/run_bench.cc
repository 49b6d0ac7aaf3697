// The side-by-side run: tarvelin, the floor, tty-clock and the busy poll at the same time, each on
// its own pseudo-terminal, then Escape trials for the delay from the key to BOARD.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "bench/report.h"
#include "bench/syscall_count.h"

#ifndef BUSY_POLL_BINARY
#error "BUSY_POLL_BINARY must name the busy-poll baseline"
#endif
#ifndef FLOOR_CLOCK_BINARY
#error "FLOOR_CLOCK_BINARY must name the least clock, the floor"
#endif

extern char** environ;

namespace tarvelin::bench {
namespace {

constexpr auto kWarmUp = 1s;
constexpr int kLongestTrace = 10;  // seconds
constexpr const char* kTtyClockName = "tty-clock";

// The delay from the Escape byte to the start of BOARD, in ms; NAN when BOARD did not start.
double PressEscape(PtyProcess& process, const TempDir& space) {
  const Nanos typed = process.Type("\x1b");
  process.WaitExit(5s);
  const Nanos started = ParseStamp(ReadIfThere(space, "board.started"));
  return started > 0 ? Millis(started - typed) : NAN;
}

// How long the stand-in interpreter itself takes from its start to its time stamp.
double StandInOverhead(const TempDir& space) {
  std::vector<double> overheads;
  for (int trial = 0; trial < 5; ++trial) {
    std::vector<std::string> args = {space.PathOf("board.sh"), "-c", "BOARD"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const Nanos start = RealNow();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return NAN;
    int status = 0;
    waitpid(pid, &status, 0);
    overheads.push_back(Millis(ParseStamp(ReadIfThere(space, "board.started")) - start));
  }
  return Median(overheads);
}

// One more tarvelin on its own: launch, wait for the screen, a pause that falls somewhere in a
// second, Escape.
void EscapeTrial(int trial, TarvelinExtras& extras) {
  WaitingTarvelin ours;
  if (!AwaitReady(ours.watch, ours.process)) {
    std::cerr << "escape trial " << trial << ": the wait screen did not appear\n";
    return;
  }
  extras.ready.push_back(Millis(*ours.watch.ReadyAt() - ours.process.LaunchedAt()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300 + 173 * trial % 700));
  extras.escapes.push_back(PressEscape(ours.process, ours.space));
}

// "\x1b[14;CCH" and the digits from the first that changed to the last.
double LeastBytesPerTick(const std::vector<ClockChange>& changes, Nanos from, Nanos to) {
  double bytes = 0;
  int ticks = 0;
  for (size_t at = 1; at < changes.size(); ++at) {
    if (changes[at].arrival < from || changes[at].arrival > to) continue;
    const std::string& before = changes[at - 1].text;
    const std::string& after = changes[at].text;
    size_t first = 0;
    size_t last = after.size();
    while (first < after.size() && before[first] == after[first]) ++first;
    while (last > first && before[last - 1] == after[last - 1]) --last;
    bytes += 8 + static_cast<double>(last - first);
    ++ticks;
  }
  return ticks > 0 ? bytes / ticks : NAN;
}

LaunchPlan PeerPlan(const TempDir& space, std::vector<std::string> argv) {
  return LaunchPlan{std::move(argv), BaseEnvironment(space), space.Path(), kRows, kCols};
}

// The three clocks that sleep, and how each one's new seconds are seen.
struct Sleepers {
  const PtyProcess& tarvelin;
  const ClockWatch& watch;
  const PtyProcess& floor;
  const ClockWatch& floor_watch;
  const PtyProcess& peer;
  const UpdateWatch& peer_updates;
};

// The system calls of the three per new second, in a window of their own after the one that is
// timed: strace slows every call it sees.
void CountCallsPerTick(const Sleepers& sleepers, std::vector<Figures>& figures,
                       TarvelinExtras& extras, int seconds) {
  extras.traced_seconds = std::min(seconds, kLongestTrace);
  // On the whole second, as the timed window, and a second away for strace to attach.
  const Nanos from = (RealNow() / kNanosPerSecond + 2) * kNanosPerSecond;
  const Nanos to = from + extras.traced_seconds * kNanosPerSecond;
  const std::vector<long> calls =
      CountSyscalls({sleepers.tarvelin.Pid(), sleepers.floor.Pid(), sleepers.peer.Pid()}, from, to);
  const size_t ticks[] = {ClockDelays(sleepers.watch.Changes(), from, to).size(),
                          ClockDelays(sleepers.floor_watch.Changes(), from, to).size(),
                          WholeSecondDelays(sleepers.peer_updates.Updates(), from, to).size()};
  const Column columns[] = {kOurs, kFloor, kTtyClock};
  for (size_t at = 0; at < calls.size(); ++at) {
    if (calls[at] < 0 || ticks[at] == 0) continue;
    figures[columns[at]].syscalls_per_tick =
        static_cast<double>(calls[at]) / static_cast<double>(ticks[at]);
  }
}

void Stop(PtyProcess& process, std::string_view key) {
  if (!process.Running()) return;
  process.Type(key);
  if (!process.WaitExit(3s)) process.Kill();
}

}  // namespace

void RunSideBySide(const Config& config) {
  std::cerr << "side by side for " << config.seconds << " s...\n";
  TempDir ours;
  TempDir theirs;
  PrepareTarvelin(ours, FarTarget());
  const std::string tty_clock = FindInPath(kTtyClockName);
  if (tty_clock.empty()) std::cerr << "tty-clock is not installed; its column stays empty\n";

  ClockWatch watch(kRows, kCols);
  PtyProcess tarvelin(TarvelinPlan(ours, {}), FeedTo(watch));
  UpdateWatch peer_updates;
  PtyProcess peer(PeerPlan(theirs, tty_clock.empty() ? std::vector<std::string>{"/bin/false"}
                                                     : std::vector<std::string>{tty_clock, "-s"}),
                  FeedTo(peer_updates));
  // The floor lives long enough for the window, the strace window and the first Escape.
  ClockWatch floor_watch(kRows, kCols);
  const int floor_seconds = config.seconds + kLongestTrace + 20;
  PtyProcess floor(PeerPlan(theirs, {FLOOR_CLOCK_BINARY, std::to_string(floor_seconds)}),
                   FeedTo(floor_watch));
  // The busy poll's screen goes through the same chain as ours: the floor of the lateness.
  ClockWatch busy_watch(kRows, kCols);
  PtyProcess busy(PeerPlan(theirs, {BUSY_POLL_BINARY, std::to_string(config.seconds + 20)}),
                  FeedTo(busy_watch));
  TarvelinExtras extras;
  if (!AwaitReady(watch, tarvelin)) std::cerr << "tarvelin did not draw its wait screen\n";
  if (watch.ReadyAt()) extras.ready.push_back(Millis(*watch.ReadyAt() - tarvelin.LaunchedAt()));
  std::this_thread::sleep_for(kWarmUp);
  // The window starts and ends on a whole second, half a second away from tarvelin's ticks, so
  // that reading /proc for the figures never falls on a tick it times.
  const Nanos now = RealNow();
  std::this_thread::sleep_for(std::chrono::nanoseconds(kNanosPerSecond - now % kNanosPerSecond));

  // In the order of the columns (kOurs, kFloor, kTtyClock, kBusyPoll).
  const std::vector<ProcSample> before = {Sample(tarvelin), Sample(floor), Sample(peer),
                                          Sample(busy)};
  std::this_thread::sleep_for(std::chrono::seconds(config.seconds));
  const std::vector<ProcSample> after = {Sample(tarvelin), Sample(floor), Sample(peer),
                                         Sample(busy)};
  std::vector<Figures> figures;
  for (size_t at = 0; at < before.size(); ++at) figures.push_back(Compare(before[at], after[at]));
  CountCallsPerTick(Sleepers{tarvelin, watch, floor, floor_watch, peer, peer_updates}, figures,
                    extras, config.seconds);

  extras.escapes.push_back(PressEscape(tarvelin, ours));
  Stop(floor, "\x1b");
  Stop(peer, "q");
  Stop(busy, "\x1b");
  const Nanos from = before[kOurs].at;
  const Nanos to = after[kOurs].at;
  extras.clock_delays = ClockDelays(watch.Changes(), from, to);
  extras.floor_delays = ClockDelays(floor_watch.Changes(), from, to);
  extras.tty_clock_delays = WholeSecondDelays(peer_updates.Updates(), from, to);
  extras.busy_poll_delays = ClockDelays(busy_watch.Changes(), from, to);
  extras.least_bytes_per_tick = LeastBytesPerTick(watch.Changes(), from, to);
  const size_t ticks[] = {extras.clock_delays.size(), extras.floor_delays.size(),
                          extras.tty_clock_delays.size(), extras.busy_poll_delays.size()};
  for (size_t at = 0; at < figures.size(); ++at) {
    if (ticks[at] == 0) continue;
    figures[at].bytes_per_tick =
        static_cast<double>(after[at].bytes - before[at].bytes) / static_cast<double>(ticks[at]);
  }
  extras.seconds_in_window = static_cast<int>((to - from) / kNanosPerSecond);
  for (int trial = 1; trial < config.escapes; ++trial) EscapeTrial(trial, extras);
  extras.stand_in = StandInOverhead(ours);
  PrintTable(figures, extras, config.seconds);
  PrintGoals(figures, extras);
}

}  // namespace tarvelin::bench
