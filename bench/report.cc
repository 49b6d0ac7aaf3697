/*
 * Turns two samples of a process into per-second figures, then prints the figures of four programs
 * as a Markdown table and checks tarvelin's against fixed goals. Compare runs first; its caller
 * fills in the two per-tick figures, which it leaves at NAN, before PrintTable and PrintGoals get
 * the vector. Both printers index that vector by Column without a bounds check, so it must hold
 * all four entries in that order, even for a program that could not be measured. NAN stands for
 * "not measured" throughout and shows as a dash in the table's figure cells.
 */
#include "bench/report.h"

#include <cmath>
#include <iostream>

#include "bench/bench_support.h"

namespace tarvelin::bench {

// The samples must be in time order and some time apart: the elapsed seconds are the divisor, and
// bytes is unsigned, so a swapped pair would wrap round. If either sample is invalid, every figure
// stays NAN.
Figures Compare(const ProcSample& before, const ProcSample& after) {
  Figures figures;
  if (!before.valid || !after.valid) return figures;
  const double seconds = static_cast<double>(after.at - before.at) / 1e9;
  figures.valid = true;
  // Ticks become seconds, then a share of the elapsed time: 3 more ticks of 0.01 s over 10 s give
  // 100 × 0.03 / 10 = 0.3%.
  figures.cpu_ticks_percent =
      100.0 * static_cast<double>(after.cpu_ticks - before.cpu_ticks) * SecondsPerTick() / seconds;
  // The same share from nanoseconds: 5,000,000 ns over 10 s give 0.05%, which the next figure
  // states as 500 µs per second.
  figures.cpu_run_percent =
      100.0 * static_cast<double>(after.run_nanos - before.run_nanos) / 1e9 / seconds;
  figures.cpu_run_micros = static_cast<double>(after.run_nanos - before.run_nanos) / 1e3 / seconds;
  figures.wakeups = static_cast<double>(after.voluntary - before.voluntary) / seconds;
  figures.preemptions = static_cast<double>(after.involuntary - before.involuntary) / seconds;
  figures.bytes = static_cast<double>(after.bytes - before.bytes) / seconds;
  // The peak is a high-water mark since the program began, so it is taken from the later sample
  // and not as a difference.
  figures.peak_mib = static_cast<double>(after.peak_rss_kib) / 1024.0;
  return figures;
}

// tarvelin's figure against another's: "1/N" below one, "N×" above.

namespace {

std::string Ratio(double ours, double theirs) {
  if (std::isnan(ours) || std::isnan(theirs) || theirs <= 0) return "–";
  if (ours <= 0) return "0 (none measured)";
  const double ratio = ours / theirs;
  if (ratio >= 1) return Format("%.2f×", ratio);
  return ratio > 0.1 ? Format("%.2f×", ratio) : "1/" + Format("%.0f", 1 / ratio);
}

// The format goes to Format as it stands, so it must take exactly one double.
std::string Cell(const Figures& figures, double value, const char* format) {
  if (!figures.valid || std::isnan(value)) return "–";
  return Format(format, value);
}

// The member pointer picks one figure, so a single function serves every plain row. The cells
// follow the order of the vector and the three ratios the order of the loop; both must agree with
// the header in PrintTable.
void PrintRow(const std::string& name, const std::vector<Figures>& all, double Figures::*field,
              const char* format) {
  std::cout << "| " << name;
  for (const Figures& figures : all) std::cout << " | " << Cell(figures, figures.*field, format);
  for (const Column other : {kFloor, kTtyClock, kBusyPoll}) {
    std::cout << " | " << Ratio(all[kOurs].*field, all[other].*field);
  }
  std::cout << " |\n";
}

}  // namespace

void PrintTable(const std::vector<Figures>& all, const TarvelinExtras& extras, int seconds) {
  std::cout << "\n### Side by side, " << seconds << " s, pseudo-terminals of 80×25\n\n"
            << "| figure | tarvelin | floor_clock | tty-clock -s | busy_poll | tarvelin ÷ floor | "
               "tarvelin ÷ tty-clock | tarvelin ÷ busy_poll |\n|---|---|---|---|---|---|---|---|\n";
  // Ticks are coarse: at 100 a second, one tick in a 60 s window is already 0.0167%. The
  // scheduler's time resolves far smaller loads, hence the extra decimal in the next row and its
  // use in PrintGoals.
  PrintRow("processor, % of one core (utime+stime)", all, &Figures::cpu_ticks_percent, "%.4f");
  PrintRow("processor, % of one core (scheduler run time)", all, &Figures::cpu_run_percent, "%.5f");
  PrintRow("processor, µs per second (scheduler run time)", all, &Figures::cpu_run_micros, "%.1f");
  PrintRow("wake-ups per second (voluntary switches)", all, &Figures::wakeups, "%.2f");
  PrintRow("preemptions per second (involuntary switches)", all, &Figures::preemptions, "%.2f");
  PrintRow("bytes to the terminal per second", all, &Figures::bytes, "%.1f");
  PrintRow("bytes to the terminal per new second shown", all, &Figures::bytes_per_tick, "%.1f");
  PrintRow("system calls per new second shown (strace, apart)", all, &Figures::syscalls_per_tick,
           "%.2f");
  PrintRow("peak resident memory (VmHWM), MiB", all, &Figures::peak_mib, "%.2f");
  // The delay rows come from vectors of samples and not from a field of Figures, so they are put
  // together by hand and must keep to the same eight columns. The Escape and launch rows exist for
  // tarvelin alone and leave the others blank or dashed.
  const double ours = Median(extras.clock_delays);
  std::cout << "| new second on screen, ms after it is due, median / max | "
            << MedianMax(extras.clock_delays) << " | " << MedianMax(extras.floor_delays) << " | "
            << MedianMax(extras.tty_clock_delays) << " | " << MedianMax(extras.busy_poll_delays)
            << " | " << Ratio(ours, Median(extras.floor_delays)) << " | "
            << Ratio(ours, Median(extras.tty_clock_delays)) << " | "
            << Ratio(ours, Median(extras.busy_poll_delays)) << " |\n"
            << "| Escape to BOARD, ms, median / max | " << MedianMax(extras.escapes)
            << " | – | – | – | | | |\n"
            << "| launch to finished wait screen, ms, median / max | " << MedianMax(extras.ready)
            << " | – | – | – | | | |\n";
  std::cout << "\nClock texts seen in the window: " << extras.clock_delays.size() << " in "
            << extras.seconds_in_window << " s. The stand-in BOARD takes "
            << Format("%.2f", extras.stand_in)
            << " ms (median) from its own start to its time stamp; that is part of the Escape "
               "figure. The system calls were counted by strace in "
            << extras.traced_seconds
            << " s of their own after the timed window, since strace slows every call it sees; "
               "the busy poll is not traced. The floor is the least program that shows the same "
               "clock: one timer armed once, one poll, the timer's read and one write a second, "
               "the time kept by counting (floor_clock.c).\n";
}

// One goal: whether it was reached, and its text with the measured value already formatted in.
struct Verdict {
  bool met;
  std::string text;
};

void PrintGoals(const std::vector<Figures>& all, const TarvelinExtras& extras) {
  const Figures& ours = all[kOurs];
  const Figures& tty_clock = all[kTtyClock];
  const double cpu = ours.cpu_run_percent;
  const double busy_times = cpu > 0 ? all[kBusyPoll].cpu_run_percent / cpu : INFINITY;
  // Without a valid peer the quotient is NAN, and since any comparison with NAN is false, its goal
  // below counts as not met.
  const double of_tty_clock = tty_clock.valid ? cpu / tty_clock.cpu_run_percent : NAN;
  const double of_floor = all[kFloor].valid ? cpu / all[kFloor].cpu_run_percent : NAN;
  // Some limits carry a margin of 0.005, half of the last printed decimal: 3.004 system calls
  // print as "3.00" and pass, 3.01 fail. The delays and Escape times are in milliseconds. Typical
  // lateness is judged by the median, while the 1 ms and 80 ms limits apply to the worst sample.
  const std::vector<Verdict> verdicts = {
      {cpu < 0.1, "under 0.1% of one core while waiting: " + Format("%.5f%%", cpu)},
      {busy_times > 1000, "over 1000× below the busy poll: " + Format("%.0f×", busy_times)},
      {of_floor <= 1.10,
       "processor time at most 1.10× the floor's, in the same run: " + Format("%.2f×", of_floor)},
      {tty_clock.valid && cpu < tty_clock.cpu_run_percent,
       "below tty-clock: " + Format("%.5f%%", cpu) + " against " +
           Format("%.5f%%", tty_clock.cpu_run_percent)},
      {of_tty_clock <= 0.35, "processor time at most 0.35 of tty-clock's, in the same run: " +
                                 Format("%.2f", of_tty_clock)},
      {ours.wakeups <= 2.2, "at most ~2 wake-ups/s: " + Format("%.2f/s", ours.wakeups)},
      {ours.syscalls_per_tick <= 3.005,
       "at most 3 system calls a new second: " + Format("%.2f", ours.syscalls_per_tick)},
      {ours.bytes <= 100, "a few dozen bytes/s: " + Format("%.1f bytes/s", ours.bytes)},
      {ours.bytes_per_tick <= extras.least_bytes_per_tick + 0.005,
       "the least bytes a tick (a cursor move and the changed digits): " +
           Format("%.2f bytes", ours.bytes_per_tick) + ", the least for these ticks " +
           Format("%.2f", extras.least_bytes_per_tick)},
      {Median(extras.clock_delays) <= 0.3, "new second on screen within 0.3 ms (median): " +
                                               Format("%.3f ms", Median(extras.clock_delays))},
      {Max(extras.clock_delays) <= 1,
       "new second on screen within 1 ms (max): " + Format("%.3f ms", Max(extras.clock_delays))},
      {Max(extras.escapes) <= 80,
       "Escape to BOARD within 80 ms: max " + Format("%.2f ms", Max(extras.escapes))},
      {ours.peak_mib <= 8, "a few MiB of memory: " + Format("%.2f MiB", ours.peak_mib)},
  };
  std::cout << "\nGoals, from the side-by-side run:\n";
  // A missed goal changes only the printed word; nothing is returned to the caller.
  for (const Verdict& verdict : verdicts) {
    std::cout << "- " << (verdict.met ? "met" : "NOT met") << ": " << verdict.text << "\n";
  }
}

}  // namespace tarvelin::bench
