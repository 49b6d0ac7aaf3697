#pragma once

// The benchmarks; each prints its part of the Markdown report.

namespace tarvelin::bench {

struct Config {
  bool run = true;
  bool soak = true;
  bool keys = true;
  bool check = true;
  int check_megabytes = 100;
  int key_count = 60;
  int seconds = 30;
  int escapes = 5;
  double speed = 60;
  int span = 3600;
};

// The three programs side by side, then Escape trials.
void RunSideBySide(const Config& config);
// Clock time passed at a higher speed through libfaketime.
void RunSoak(const Config& config);
// Keys typed at the instant the clock text changes.
void RunKeys(const Config& config);
// --check beside a run, on a schedule of many megabytes of short items.
void RunCheckBench(const Config& config);

}  // namespace tarvelin::bench
