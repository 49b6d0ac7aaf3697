#pragma once

// The side-by-side figures of tarvelin, the floor, tty-clock and the busy poll, and how they are
// printed.

#include <cmath>
#include <string>
#include <vector>

#include "bench/pty_process.h"

namespace tarvelin::bench {

struct Figures {
  bool valid = false;
  double cpu_ticks_percent = NAN;  // utime + stime
  double cpu_run_percent = NAN;    // the scheduler's run time, to the nanosecond
  double cpu_run_micros = NAN;     // the same, as µs of processor time per second
  double wakeups = NAN;            // voluntary context switches per second
  double preemptions = NAN;        // involuntary ones per second
  double bytes = NAN;              // per second
  double peak_mib = NAN;
  double bytes_per_tick = NAN;     // per new second shown
  double syscalls_per_tick = NAN;  // per new second shown, counted apart by strace
};

// The columns of the side-by-side table, in the order of its figures.
enum Column : std::size_t { kOurs, kFloor, kTtyClock, kBusyPoll };

Figures Compare(const ProcSample& before, const ProcSample& after);

struct TarvelinExtras {
  std::vector<double> clock_delays;
  // The same delay for the others: the floor's clock is read back as ours is; tty-clock shows the
  // second truncated, so its second begins on the whole second.
  std::vector<double> floor_delays;
  std::vector<double> tty_clock_delays;
  std::vector<double> busy_poll_delays;
  // The bytes a tick needs at the least, over the ticks of the window: a cursor move to the
  // first changed digit, then the changed digits.
  double least_bytes_per_tick = NAN;
  int seconds_in_window = 0;
  int traced_seconds = 0;  // the window of strace's, after the timed one
  std::vector<double> escapes;
  std::vector<double> ready;
  double stand_in = NAN;
};

void PrintTable(const std::vector<Figures>& all, const TarvelinExtras& extras, int seconds);
void PrintGoals(const std::vector<Figures>& all, const TarvelinExtras& extras);

}  // namespace tarvelin::bench
