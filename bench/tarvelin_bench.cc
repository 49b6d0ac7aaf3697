// Measures what the wait screen costs while it stands idle, side by side with tty-clock and with
// a loop that never pauses, each on a pseudo-terminal of 80 by 25; then a soak run that passes an
// hour of clock time through libfaketime at sixty times speed. The side-by-side run times each new
// second of all three on screen, and counts the bytes each of them writes for it. Prints Markdown;
// asserts nothing.
//
//   tarvelin_bench [all|run|soak|keys|check] [--seconds N] [--escapes N] [--speed X]
//                  [--span S] [--keys N] [--megabytes N]
//
//   run     the three programs side by side for N seconds (default 30), then N Escape trials
//           (default 5) for the delay from the key to BOARD
//   soak    S seconds of clock time (default 3600) at X times speed (default 60)
//   keys    N keys (default 60), one a second, each typed within a fraction of a millisecond of
//           the instant the clock text changes: are the new seconds still drawn on time?
//   check   --check beside a run, on a TARVELIN.DAT of N MB of one-letter items (default 100):
//           peak memory and processor time of each
//   all     all four (the default)

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "bench/benchmarks.h"

namespace tarvelin::bench {
namespace {

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << why
            << "\nusage: tarvelin_bench [all|run|soak|keys|check] [--seconds N] [--escapes N]"
            << " [--speed X] [--span S] [--keys N] [--megabytes N]\n";
  std::exit(2);
}

Config ParseArguments(int argc, char** argv) {
  Config config;
  for (int at = 1; at < argc; ++at) {
    const std::string word = argv[at];
    const auto value = [&]() -> double {
      if (at + 1 >= argc) Usage(word + " needs a value");
      return std::strtod(argv[++at], nullptr);
    };
    if (word == "all") {
      config.run = config.soak = config.keys = config.check = true;
    } else if (word == "run" || word == "soak" || word == "keys" || word == "check") {
      config.run = word == "run";
      config.soak = word == "soak";
      config.keys = word == "keys";
      config.check = word == "check";
    } else if (word == "--seconds") {
      config.seconds = std::max(1, static_cast<int>(value()));
    } else if (word == "--escapes") {
      config.escapes = std::max(1, static_cast<int>(value()));
    } else if (word == "--keys") {
      config.key_count = std::max(1, static_cast<int>(value()));
    } else if (word == "--megabytes") {
      config.check_megabytes = std::max(1, static_cast<int>(value()));
    } else if (word == "--speed") {
      config.speed = std::max(1.0, value());
    } else if (word == "--span") {
      config.span = std::clamp(static_cast<int>(value()), 10, 12 * 3600);
    } else {
      Usage("unknown argument " + word);
    }
  }
  return config;
}

void PrintMachine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string model;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ifstream release("/proc/sys/kernel/osrelease");
  std::string kernel;
  std::getline(release, kernel);
  std::cout << "Machine: " << std::thread::hardware_concurrency() << " processors, " << model
            << ", kernel " << kernel << "\n";
}

}  // namespace
}  // namespace tarvelin::bench

int main(int argc, char** argv) {
  const tarvelin::bench::Config config = tarvelin::bench::ParseArguments(argc, argv);
  tarvelin::bench::PrintMachine();
  if (config.run) tarvelin::bench::RunSideBySide(config);
  if (config.soak) tarvelin::bench::RunSoak(config);
  if (config.keys) tarvelin::bench::RunKeys(config);
  if (config.check) tarvelin::bench::RunCheckBench(config);
  return 0;
}
