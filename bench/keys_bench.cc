// Keys typed within a fraction of a millisecond of the clock change: are the new seconds still
// drawn on time?

#include <algorithm>
#include <iostream>
#include <iterator>
#include <thread>

#include "bench/bench_support.h"
#include "bench/benchmarks.h"

namespace tarvelin::bench {
namespace {

// The next instant at which the clock text changes (x.50 s), seen from `now`.
Nanos NextHalfSecond(Nanos now) {
  const Nanos half = now / kNanosPerSecond * kNanosPerSecond + kNanosPerSecond / 2;
  return half > now ? half : half + kNanosPerSecond;
}

// Sleeps until shortly before `instant`, then spins to it, for a key that lands within a few
// microseconds of where it is meant to.
void WaitUntil(Nanos instant) {
  while (RealNow() < instant - 2'000'000) std::this_thread::sleep_for(500us);
  while (RealNow() < instant) {
  }
}

}  // namespace

// A key that the wait drops ("a"), typed once a second at an offset from the clock change
// that sweeps from 250 us before it to 50 us after it, where the program's pass may begin just
// before the change and end just after it.
void RunKeys(const Config& config) {
  std::cerr << "keys: " << config.key_count << " keys typed at the clock change...\n";
  WaitingTarvelin ours;
  ClockWatch& watch = ours.watch;
  PtyProcess& process = ours.process;
  if (!AwaitReady(watch, process)) {
    std::cerr << "tarvelin did not draw its wait screen\n";
    return;
  }
  const Nanos from = RealNow();
  for (int key = 0; key < config.key_count; ++key) {
    const Nanos offset = -250'000 + key % 31 * 10'000;
    WaitUntil(NextHalfSecond(RealNow() + 100'000'000) + offset);
    process.Type("a");
  }
  std::this_thread::sleep_for(1500ms);
  const std::vector<ClockChange> changes = watch.Changes();
  const std::vector<double> delays = ClockDelays(changes, from, RealNow());
  const auto late = std::count_if(delays.begin(), delays.end(), [](double ms) { return ms > 5; });
  std::vector<ClockChange> seen;
  std::copy_if(changes.begin(), changes.end(), std::back_inserter(seen),
               [from](const ClockChange& change) { return change.arrival >= from; });
  const SequenceCheck check =
      CheckSequence(seen, seen.empty() ? 0 : ClockSeconds(seen.back().text));
  std::cout << "\n### Keys typed at the clock change, " << config.key_count
            << " keys, real time\n\n- new second on screen, ms after it is due, median / max: "
            << MedianMax(delays) << "\n- drawn more than 5 ms late: " << late
            << "\n- seconds never drawn: " << check.missing << "\n";
  for (const std::string& fault : check.faults) std::cout << "  - " << fault << "\n";
  for (size_t at = 1; at < seen.size(); ++at) {
    const double delay = Millis(seen[at].arrival - ShownFrom(seen[at].text, seen[at].arrival));
    if (delay > 5) {
      std::cout << "  - " << seen[at].text << " drawn " << Format("%.1f", delay) << " ms late\n";
    }
  }
}

}  // namespace tarvelin::bench
