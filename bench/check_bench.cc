// The check on a TARVELIN.DAT of a hundred megabytes of short items, beside a run on the same
// file: each reads every item, the run to find today among the inactive days, the check as the
// run does and keeping only counts and the first few. Their peak memory and processor time, as
// wait4 gives them once each has ended (bench/cost_of.c). The target is two seconds ahead, so
// that the run, once it has read the file, waits at most that long before it starts the stand-in
// BOARD.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "bench/benchmarks.h"

#ifndef COST_OF_BINARY
#error "COST_OF_BINARY must name bench/cost_of"
#endif

namespace tarvelin::bench {
namespace {

constexpr long long kMegabyte = 1000 * 1000;
// Time enough for a slow check on a busy machine; a check that keeps every item takes minutes.
constexpr auto kLongest = std::chrono::minutes(20);

// The target, the colour flag, then items of one letter each, "x," up to the size.
bool WriteSchedule(const TempDir& space, const std::string& target, long long size) {
  const std::string name = space.PathOf("TARVELIN.DAT");
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto put = [fd](std::string_view bytes) {
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  const std::string head = target + "\r\nN\r\n";
  std::string items;
  while (items.size() < (1U << 20)) items += "x,";
  bool written = put(head);
  for (long long at = static_cast<long long>(head.size()); written && at < size;) {
    const auto part =
        static_cast<std::size_t>(std::min(static_cast<long long>(items.size()), size - at)) & ~1U;
    if (part == 0) break;
    written = put(std::string_view(items).substr(0, part));
    at += static_cast<long long>(part);
  }
  written = written && put("x\r\n");
  return ::close(fd) == 0 && written;
}

struct Cost {
  std::optional<int> status;
  double wall_seconds = 0;
  long long peak_kib = 0;
  double user_seconds = 0;
  double system_seconds = 0;
  std::string result;  // the check's last line
};

Cost Measure(const TempDir& space, bool check) {
  LaunchPlan plan = TarvelinPlan(space, {});
  const std::string cost_file = space.PathOf(check ? "check.cost" : "run.cost");
  plan.argv = {COST_OF_BINARY, cost_file, TARVELIN_BINARY};
  if (check) plan.argv.emplace_back("--check");
  std::string output;
  std::mutex mutex;
  Cost cost;
  {
    PtyProcess process(plan, [&](Nanos, std::string_view bytes) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (output.size() < 65536) output.append(bytes);
    });
    cost.status = process.WaitExit(kLongest);
    cost.wall_seconds = static_cast<double>(RealNow() - process.LaunchedAt()) / 1e9;
  }
  std::istringstream figures(ReadIfThere(space, check ? "check.cost" : "run.cost"));
  figures >> cost.peak_kib >> cost.user_seconds >> cost.system_seconds;
  const std::size_t result = output.rfind("result: ");
  if (result != std::string::npos) {
    cost.result = output.substr(result, output.find_first_of("\r\n", result) - result);
  }
  return cost;
}

std::string Row(const std::string& figure, const std::string& run, const std::string& check) {
  return "| " + figure + " | " + run + " | " + check + " |\n";
}

}  // namespace

void RunCheckBench(const Config& config) {
  const long long size = config.check_megabytes * kMegabyte;
  std::cerr << "check: a schedule of " << config.check_megabytes << " MB of short items...\n";
  TempDir space;
  const long long second_of_day = RealNow() / kNanosPerSecond % 86400;
  // The usual files, and the schedule then written anew.
  PrepareTarvelin(space, "");
  if (!WriteSchedule(space, ClockText(second_of_day + 2), size)) {
    std::cerr << "cannot write the schedule\n";
    return;
  }
  const Cost run = Measure(space, false);
  const Cost check = Measure(space, true);
  const auto status = [](const Cost& cost) {
    return cost.status ? std::to_string(*cost.status) : std::string("did not end; killed");
  };
  const auto mib = [](const Cost& cost) {
    return Format("%.2f", static_cast<double>(cost.peak_kib) / 1024);
  };
  std::cout << "\n### The check beside a run, TARVELIN.DAT of " << config.check_megabytes
            << " MB of one-letter items\n\n"
            << "| figure | a run | --check |\n|---|---|---|\n"
            << Row("exit status", status(run), status(check))
            << Row("peak resident memory (ru_maxrss), MiB", mib(run), mib(check))
            << Row("processor, user + system, s",
                   Format("%.2f", run.user_seconds) + " + " + Format("%.2f", run.system_seconds),
                   Format("%.2f", check.user_seconds) + " + " +
                       Format("%.2f", check.system_seconds))
            << Row("wall time, s (the run's includes its wait for the target)",
                   Format("%.2f", run.wall_seconds), Format("%.2f", check.wall_seconds))
            << "\nThe check's last line: " << (check.result.empty() ? "none" : check.result)
            << "\n";
}

}  // namespace tarvelin::bench
