#pragma once

// What the benchmarks share: small figures helpers, a scratch directory, the program's files and
// launch, and the reading of the clock texts that the wait screen showed.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/clock_watch.h"
#include "bench/pty_process.h"
#include "testing/temp_dir.h"
#include "testing/wait_screen_layout.h"

namespace tarvelin::bench {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test_support::kCols;
using test_support::kRows;
inline constexpr auto kReadyTimeout = 10s;

std::string Format(const char* format, double value);
std::string ClockText(long long second_of_day);
double Millis(Nanos nanos);
double Median(std::vector<double> values);
double Max(const std::vector<double>& values);
// "median / max (n = N)" in ms, or "–" for none.
std::string MedianMax(const std::vector<double>& values);
std::string FindInPath(const std::string& name);

// The benchmarks' scratch directory.
using test_support::TempDir;
// The file's bytes, or "" when there is none (the command never ran).
std::string ReadIfThere(const TempDir& space, const std::string& name);

// "seconds.nanoseconds" as `date +%s.%N` writes it; 0 when there is none.
Nanos ParseStamp(const std::string& text);
std::vector<std::string> BaseEnvironment(const TempDir& space);

// The two files the program reads, and a stand-in for the command interpreter that notes when it
// started and with what arguments.
void PrepareTarvelin(const TempDir& space, const std::string& target);
LaunchPlan TarvelinPlan(const TempDir& space, const std::vector<std::string>& extra_env);
// A target time the clock does not reach during the run.
std::string FarTarget();
bool AwaitReady(const ClockWatch& watch, PtyProcess& process);
// A program's output, fed to a watch of its screen as it arrives.
template <typename Watch>
Sink FeedTo(Watch& watch) {
  return [&watch](Nanos arrival, std::string_view bytes) { watch.Feed(arrival, bytes); };
}

// tarvelin on its own, waiting for a target the clock does not reach, its screen read back.
struct WaitingTarvelin {
  WaitingTarvelin();
  TempDir space;
  ClockWatch watch{kRows, kCols};
  PtyProcess process;  // started last, once its files and its watch are there
};

// When the text first stands on the screen.
Nanos ShownFrom(const std::string& text, Nanos arrival);
// Delays of the new clock texts that arrived in the window, in ms.
std::vector<double> ClockDelays(const std::vector<ClockChange>& changes, Nanos from, Nanos to);

// The updates of a program whose screen is not read back: a burst of output after a pause.
class UpdateWatch {
 public:
  void Feed(Nanos arrival, std::string_view bytes);
  // When each update began to arrive.
  std::vector<Nanos> Updates() const;

 private:
  mutable std::mutex mutex_;
  Nanos last_ = 0;
  std::vector<Nanos> updates_;
};

// How late each update in the window came after the whole second it began in, in ms: for a
// clock that shows the second truncated, as tty-clock does, how long after its second began.
std::vector<double> WholeSecondDelays(const std::vector<Nanos>& updates, Nanos from, Nanos to);

struct SequenceCheck {
  std::string first;
  std::string last;
  int distinct = 0;
  int expected = 0;  // from the first text to the target, both included
  int missing = 0;
  int repeated = 0;
  int backwards = 0;
  std::vector<std::string> faults;  // the first few, for the report
};

SequenceCheck CheckSequence(const std::vector<ClockChange>& changes, int target);

}  // namespace tarvelin::bench
