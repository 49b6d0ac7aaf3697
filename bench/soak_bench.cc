// The soak: an hour of clock time passed at sixty times speed through libfaketime; every second
// shown once and in order, the end at the target, and the memory over the whole run.

#include <algorithm>
#include <iostream>
#include <thread>

#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "bench/report.h"

#ifndef FAKETIME_LIBRARY
#error "FAKETIME_LIBRARY must name libfaketime.so.1"
#endif

namespace tarvelin::bench {
namespace {

// The soak's clock starts here (UTC) and the target lies `span` seconds later.
constexpr const char* kSoakStartDate = "2026-12-21";
constexpr int kSoakStartSecond = 10 * 3600;

std::string FakeClockOf(Nanos stamp) {
  const time_t seconds = static_cast<time_t>(stamp / kNanosPerSecond);
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(stamp % kNanosPerSecond / 1'000'000));
  return text;
}

// How long, in clock seconds, each text stood on the screen before the next one replaced it; a
// text drawn late shows as a short stay right after a long one.
void PrintStays(const std::vector<ClockChange>& changes, double speed) {
  std::vector<double> stays;
  std::vector<std::string> short_ones;
  int long_ones = 0;
  // The first text was drawn somewhere in its second: its stay says nothing.
  for (size_t at = 2; at < changes.size(); ++at) {
    const double stay = Millis(changes[at].arrival - changes[at - 1].arrival) * speed / 1000;
    stays.push_back(stay);
    if (stay > 1.5) ++long_ones;
    if (stay < 0.5 && short_ones.size() < 5) {
      short_ones.push_back(changes[at - 1].text + " for " + Format("%.3f", stay) + " s");
    }
  }
  if (stays.empty()) return;
  const auto shorter = std::count_if(stays.begin(), stays.end(), [](double v) { return v < 0.5; });
  std::cout << "- time each text stood on the screen (clock seconds, from the arrival times x"
            << Format("%g", speed) << "): min "
            << Format("%.3f", *std::min_element(stays.begin(), stays.end())) << ", median "
            << Format("%.3f", Median(stays)) << ", max " << Format("%.3f", Max(stays))
            << "; under 0.5 s: " << shorter << ", over 1.5 s (the next second drawn late or "
            << "skipped): " << long_ones << "\n";
  for (const std::string& text : short_ones) std::cout << "  - " << text << "\n";
}

struct MemoryTrace {
  std::vector<long long> rss_kib;
  ProcSample first;
  ProcSample last;
};

// Samples the program every few seconds until it ends by itself or the time is up.
MemoryTrace Watch(PtyProcess& process, std::chrono::seconds limit) {
  MemoryTrace trace;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto next = std::chrono::steady_clock::now();
  while (process.Running() && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= next) {
      const ProcSample sample = Sample(process);
      if (sample.valid) {
        if (!trace.first.valid) trace.first = sample;
        trace.last = sample;
        trace.rss_kib.push_back(sample.rss_kib);
      }
      next += 5s;
    }
    std::this_thread::sleep_for(10ms);
  }
  return trace;
}

void PrintSequence(const SequenceCheck& check, const std::string& target) {
  std::cout << "- clock texts: first " << check.first << ", last " << check.last << ", "
            << check.distinct << " distinct of " << check.expected << " from the first to "
            << target << "; missed " << check.missing << ", shown twice " << check.repeated
            << ", out of order " << check.backwards << "\n";
  if (check.last != target && check.missing == 0 && check.repeated == 0 && check.backwards == 0 &&
      check.distinct == check.expected - 1) {
    std::cout << "- the target text itself was not drawn: the target second began between the "
                 "drawing of the clock and the fresh reading that ended the wait\n";
  }
  for (const std::string& fault : check.faults) std::cout << "  - " << fault << "\n";
}

void PrintMemory(const MemoryTrace& trace) {
  if (trace.rss_kib.empty()) {
    std::cout << "- resident memory: no sample\n";
    return;
  }
  const long long peak = *std::max_element(trace.rss_kib.begin(), trace.rss_kib.end());
  std::cout << "- resident memory (VmRSS, " << trace.rss_kib.size() << " samples every 5 s): first "
            << trace.rss_kib.front() << " KiB, last " << trace.rss_kib.back() << " KiB, max "
            << peak << " KiB; peak (VmHWM) " << trace.last.peak_rss_kib << " KiB\n";
  const Figures figures = Compare(trace.first, trace.last);
  if (trace.last.at <= trace.first.at) return;
  std::cout << "- while waiting: " << Format("%.4f", figures.cpu_run_percent) << "% of one core, "
            << Format("%.1f", figures.wakeups) << " wake-ups and " << Format("%.1f", figures.bytes)
            << " bytes per real second\n";
}

}  // namespace

void RunSoak(const Config& config) {
  const double real_seconds = config.span / config.speed;
  std::cerr << "soak: " << config.span << " s of clock time at x" << config.speed << ", about "
            << Format("%.0f", real_seconds) << " s...\n";
  const std::string start = std::string(kSoakStartDate) + " " + ClockText(kSoakStartSecond);
  const std::string target = ClockText(kSoakStartSecond + config.span);
  TempDir space;
  PrepareTarvelin(space, target);
  const std::vector<std::string> fake = {
      std::string("LD_PRELOAD=") + FAKETIME_LIBRARY,
      "FAKETIME=@" + start + " x" + Format("%g", config.speed),
      // One clock for the program and for the BOARD it starts, rather than a fresh start.
      "FAKETIME_DONT_RESET=1"};
  LaunchPlan plan = TarvelinPlan(space, fake);
  plan.clean_faketime = true;
  ClockWatch watch(kRows, kCols);
  PtyProcess process(plan, FeedTo(watch));
  const auto limit = std::chrono::seconds(static_cast<long long>(real_seconds * 1.5) + 20);
  // Memory is sampled from the finished screen on, not from the moment of the fork.
  if (!AwaitReady(watch, process)) std::cerr << "tarvelin did not draw its wait screen\n";
  const MemoryTrace trace = Watch(process, limit);
  const std::optional<int> status = process.WaitExit(3s);
  const Nanos ended = RealNow();
  const std::string board = ReadIfThere(space, "board.started");
  std::string args = ReadIfThere(space, "board.args");
  if (!args.empty() && args.back() == '\n') args.pop_back();

  std::cout << "\n### Soak: " << config.span << " s of clock time at x" << config.speed
            << " (FAKETIME=\"@" << start << " x" << Format("%g", config.speed) << "\"), target "
            << target << "\n\n";
  if (status) {
    std::cout << "- ended by itself with status " << *status << " after "
              << Format("%.1f", static_cast<double>(ended - process.LaunchedAt()) / 1e9)
              << " s of real time\n";
  } else {
    std::cout << "- did NOT end by itself within " << limit.count() << " s; killed\n";
  }
  std::cout << "- BOARD "
            << (board.empty() ? "did NOT run"
                              : "ran, with the arguments \"" + args + "\", at fake time " +
                                    FakeClockOf(ParseStamp(board)))
            << "\n";
  PrintSequence(CheckSequence(watch.Changes(), ClockSeconds(target)), target);
  PrintStays(watch.Changes(), config.speed);
  PrintMemory(trace);
}

}  // namespace tarvelin::bench
