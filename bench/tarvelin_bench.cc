// Measures what the wait screen costs while it stands idle, side by side with tty-clock and with
// a loop that never pauses, each on a pseudo-terminal of 80 by 25; then a soak run that passes an
// hour of clock time through libfaketime at sixty times speed. Prints Markdown; asserts nothing.
//
//   tarvelin_bench [all|run|soak|keys] [--seconds N] [--escapes N] [--speed X] [--span S]
//                  [--keys N]
//
//   run     the three programs side by side for N seconds (default 30), then N Escape trials
//           (default 5) for the delay from the key to BOARD
//   soak    S seconds of clock time (default 3600) at X times speed (default 60)
//   keys    N keys (default 60), one a second, each typed within a fraction of a millisecond of
//           the instant the clock text changes: are the new seconds still drawn on time?
//   all     all three (the default)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock_watch.h"
#include "bench/pty_process.h"

#ifndef TARVELIN_BINARY
#error "TARVELIN_BINARY must name the program under test"
#endif
#ifndef BUSY_POLL_BINARY
#error "BUSY_POLL_BINARY must name the busy-poll baseline"
#endif
#ifndef FAKETIME_LIBRARY
#error "FAKETIME_LIBRARY must name libfaketime.so.1"
#endif

extern char** environ;

namespace tarvelin::bench {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr auto kWarmUp = 1s;
constexpr auto kReadyTimeout = 10s;
constexpr const char* kTtyClock = "tty-clock";
// The soak's clock starts here (UTC) and the target lies `span` seconds later.
constexpr const char* kSoakStartDate = "2026-12-21";
constexpr int kSoakStartSecond = 10 * 3600;

struct Config {
  bool run = true;
  bool soak = true;
  bool keys = true;
  int key_count = 60;
  int seconds = 30;
  int escapes = 5;
  double speed = 60;
  int span = 3600;
};

// ------------------------------------------------------------------------------------ helpers

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << why << "\nusage: tarvelin_bench [all|run|soak|keys] [--seconds N] [--escapes N]"
            << " [--speed X] [--span S] [--keys N]\n";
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
      config.run = config.soak = config.keys = true;
    } else if (word == "run" || word == "soak" || word == "keys") {
      config.run = word == "run";
      config.soak = word == "soak";
      config.keys = word == "keys";
    } else if (word == "--seconds") {
      config.seconds = std::max(1, static_cast<int>(value()));
    } else if (word == "--escapes") {
      config.escapes = std::max(1, static_cast<int>(value()));
    } else if (word == "--keys") {
      config.key_count = std::max(1, static_cast<int>(value()));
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

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ClockText(long long second_of_day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", second_of_day / 3600,
                second_of_day / 60 % 60, second_of_day % 60);
  return text;
}

double Millis(Nanos nanos) { return static_cast<double>(nanos) / 1e6; }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A fresh directory, removed with everything in it at the end.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "tarvelin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

  void Write(const std::string& name, const std::string& bytes, fs::perms mode) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
    fs::permissions(PathOf(name), mode);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  fs::path path_;
};

// "seconds.nanoseconds" as `date +%s.%N` writes it; 0 when there is none.
Nanos ParseStamp(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return 0;
  const Nanos seconds = std::atoll(text.substr(0, dot).c_str());
  std::string fraction = text.substr(dot + 1, 9);
  while (!fraction.empty() && (fraction.back() < '0' || fraction.back() > '9')) fraction.pop_back();
  fraction.resize(9, '0');
  return seconds * kNanosPerSecond + std::atoll(fraction.c_str());
}

std::vector<std::string> BaseEnvironment(const Workspace& space) {
  return {"PATH=/usr/bin:/bin", "HOME=" + space.Path().string(), "TERM=xterm-256color",
          "LANG=C.UTF-8", "TZ=UTC"};
}

// ------------------------------------------------------------------------------------ tarvelin

// The two files the program reads, and a stand-in for the command interpreter that notes when it
// started and with what arguments.
void PrepareTarvelin(const Workspace& space, const std::string& target) {
  space.Write("TARVELIN.DAT", target + "\r\nY\r\n", fs::perms(0644));
  std::string host;
  for (int line = 1; line <= 56; ++line) {
    if (line == 52) {
      host += "HANDOFF.TXT";
    } else if (line == 55) {
      host += "bench";
    } else {
      host += "LINE " + std::to_string(line);
    }
    host += "\r\n";
  }
  space.Write("PCBOARD.DAT", host, fs::perms(0644));
  space.Write("board.sh",
              "#!/bin/sh\ndate +%s.%N > '" + space.PathOf("board.started") + "'\nprintf '%s\\n' "
              "\"$*\" > '" + space.PathOf("board.args") + "'\n",
              fs::perms(0755));
}

LaunchPlan TarvelinPlan(const Workspace& space, const std::vector<std::string>& extra_env) {
  LaunchPlan plan{{TARVELIN_BINARY}, BaseEnvironment(space), space.Path().string(), kRows, kCols};
  plan.env.push_back("SHELL=" + space.PathOf("board.sh"));
  plan.env.insert(plan.env.end(), extra_env.begin(), extra_env.end());
  return plan;
}

// A target time the clock does not reach during the run: two hours from now, past 24 when that
// runs over midnight, which keeps the start check happy and is never shown.
std::string FarTarget() {
  const long long second_of_day = RealNow() / kNanosPerSecond % 86400;
  return ClockText(second_of_day + 2 * 3600);
}

bool AwaitReady(const ClockWatch& watch, PtyProcess& process) {
  const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
  while (!watch.ReadyAt() && process.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return watch.ReadyAt().has_value();
}

// The delay from the Escape byte to the start of BOARD, in ms; NAN when BOARD did not start.
double PressEscape(PtyProcess& process, const Workspace& space) {
  const Nanos typed = process.Type("\x1b");
  process.WaitExit(5s);
  const Nanos started = ParseStamp(space.Read("board.started"));
  return started > 0 ? Millis(started - typed) : NAN;
}

// When the text first stands on the screen: half a second before the whole second it shows,
// since the text is rounded; but "00:00:00" follows "24:00:00" at midnight itself.
Nanos ShownFrom(const std::string& text, Nanos arrival) {
  constexpr Nanos kDay = 86400 * kNanosPerSecond;
  const Nanos midnight = arrival / kDay * kDay;
  const Nanos half = text == "00:00:00" ? 0 : kNanosPerSecond / 2;
  Nanos from = midnight + ClockSeconds(text) * kNanosPerSecond - half;
  if (from - arrival > kDay / 2) from -= kDay;
  if (arrival - from > kDay / 2) from += kDay;
  return from;
}

// Delays of the new clock texts that arrived in the window; the first text of all is the
// drawing of the screen, not a change.
std::vector<double> ClockDelays(const std::vector<ClockChange>& changes, Nanos from, Nanos to) {
  std::vector<double> delays;
  for (size_t at = 1; at < changes.size(); ++at) {
    const ClockChange& change = changes[at];
    if (change.arrival < from || change.arrival > to) continue;
    delays.push_back(Millis(change.arrival - ShownFrom(change.text, change.arrival)));
  }
  return delays;
}

// How long the stand-in interpreter itself takes from its start to its time stamp.
double StandInOverhead(const Workspace& space) {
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
    overheads.push_back(Millis(ParseStamp(space.Read("board.started")) - start));
  }
  return Median(overheads);
}

// ------------------------------------------------------------------------------------ figures

struct Figures {
  bool valid = false;
  double cpu_ticks_percent = NAN;  // utime + stime
  double cpu_run_percent = NAN;    // the scheduler's run time, to the nanosecond
  double wakeups = NAN;            // voluntary context switches per second
  double preemptions = NAN;        // involuntary ones per second
  double bytes = NAN;              // per second
  double peak_mib = NAN;
};

Figures Compare(const ProcSample& before, const ProcSample& after) {
  Figures figures;
  if (!before.valid || !after.valid) return figures;
  const double seconds = static_cast<double>(after.at - before.at) / 1e9;
  figures.valid = true;
  figures.cpu_ticks_percent =
      100.0 * static_cast<double>(after.cpu_ticks - before.cpu_ticks) * SecondsPerTick() / seconds;
  figures.cpu_run_percent =
      100.0 * static_cast<double>(after.run_nanos - before.run_nanos) / 1e9 / seconds;
  figures.wakeups = static_cast<double>(after.voluntary - before.voluntary) / seconds;
  figures.preemptions = static_cast<double>(after.involuntary - before.involuntary) / seconds;
  figures.bytes = static_cast<double>(after.bytes - before.bytes) / seconds;
  figures.peak_mib = static_cast<double>(after.peak_rss_kib) / 1024.0;
  return figures;
}

struct TarvelinExtras {
  std::vector<double> clock_delays;
  int seconds_in_window = 0;
  std::vector<double> escapes;
  std::vector<double> ready;
  double stand_in = NAN;
};

// tarvelin's figure against another's: "1/N" below one, "N×" above.
std::string Ratio(double ours, double theirs) {
  if (std::isnan(ours) || std::isnan(theirs) || theirs <= 0) return "–";
  if (ours <= 0) return "0 (none measured)";
  const double ratio = ours / theirs;
  if (ratio >= 1) return Format("%.2f×", ratio);
  return ratio > 0.1 ? Format("%.2f×", ratio) : "1/" + Format("%.0f", 1 / ratio);
}

std::string Cell(const Figures& figures, double value, const char* format) {
  if (!figures.valid || std::isnan(value)) return "–";
  return Format(format, value);
}

void PrintRow(const std::string& name, const std::vector<Figures>& all, double Figures::*field,
              const char* format) {
  std::cout << "| " << name;
  for (const Figures& figures : all) std::cout << " | " << Cell(figures, figures.*field, format);
  std::cout << " | " << Ratio(all[0].*field, all[1].*field) << " | "
            << Ratio(all[0].*field, all[2].*field) << " |\n";
}

std::string MedianMax(const std::vector<double>& values) {
  if (values.empty()) return "–";
  return Format("%.2f", Median(values)) + " / " + Format("%.2f", Max(values)) + " (n = " +
         std::to_string(values.size()) + ")";
}

void PrintTable(const std::vector<Figures>& all, const TarvelinExtras& extras, int seconds) {
  std::cout << "\n### Side by side, " << seconds << " s, pseudo-terminals of 80×25\n\n"
            << "| figure | tarvelin | tty-clock -s | busy_poll | tarvelin ÷ tty-clock | "
               "tarvelin ÷ busy_poll |\n|---|---|---|---|---|---|\n";
  PrintRow("processor, % of one core (utime+stime)", all, &Figures::cpu_ticks_percent, "%.4f");
  PrintRow("processor, % of one core (scheduler run time)", all, &Figures::cpu_run_percent,
           "%.5f");
  PrintRow("wake-ups per second (voluntary switches)", all, &Figures::wakeups, "%.2f");
  PrintRow("preemptions per second (involuntary switches)", all, &Figures::preemptions, "%.2f");
  PrintRow("bytes to the terminal per second", all, &Figures::bytes, "%.1f");
  PrintRow("peak resident memory (VmHWM), MiB", all, &Figures::peak_mib, "%.2f");
  std::cout << "| new second on screen, ms after it began, median / max | "
            << MedianMax(extras.clock_delays) << " | – | – | | |\n"
            << "| Escape to BOARD, ms, median / max | " << MedianMax(extras.escapes)
            << " | – | – | | |\n"
            << "| launch to finished wait screen, ms, median / max | " << MedianMax(extras.ready)
            << " | – | – | | |\n";
  std::cout << "\nClock texts seen in the window: " << extras.clock_delays.size() << " in "
            << extras.seconds_in_window << " s. The stand-in BOARD takes "
            << Format("%.2f", extras.stand_in)
            << " ms (median) from its own start to its time stamp; that is part of the Escape "
               "figure.\n";
}

struct Verdict {
  bool met;
  std::string text;
};

void PrintGoals(const std::vector<Figures>& all, const TarvelinExtras& extras) {
  const Figures& ours = all[0];
  const double cpu = ours.cpu_run_percent;
  const double busy_times = cpu > 0 ? all[2].cpu_run_percent / cpu : INFINITY;
  const std::vector<Verdict> verdicts = {
      {cpu < 0.1, "under 0.1% of one core while waiting: " + Format("%.5f%%", cpu)},
      {busy_times > 1000, "over 1000× below the busy poll: " + Format("%.0f×", busy_times)},
      {all[1].valid && cpu < all[1].cpu_run_percent,
       "below tty-clock: " + Format("%.5f%%", cpu) + " against " +
           Format("%.5f%%", all[1].cpu_run_percent)},
      {ours.wakeups <= 2.2, "at most ~2 wake-ups/s: " + Format("%.2f/s", ours.wakeups)},
      {ours.bytes <= 100, "a few dozen bytes/s: " + Format("%.1f bytes/s", ours.bytes)},
      {Max(extras.clock_delays) <= 5,
       "new second on screen within 5 ms: max " + Format("%.2f ms", Max(extras.clock_delays))},
      {Max(extras.escapes) <= 80,
       "Escape to BOARD within 80 ms: max " + Format("%.2f ms", Max(extras.escapes))},
      {ours.peak_mib <= 8, "a few MiB of memory: " + Format("%.2f MiB", ours.peak_mib)},
  };
  std::cout << "\nGoals, from the side-by-side run:\n";
  for (const Verdict& verdict : verdicts) {
    std::cout << "- " << (verdict.met ? "met" : "NOT met") << ": " << verdict.text << "\n";
  }
}

// ------------------------------------------------------------------------------------ run

// One more tarvelin on its own: launch, wait for the screen, a pause that falls somewhere in a
// second, Escape.
void EscapeTrial(int trial, TarvelinExtras& extras) {
  Workspace space;
  PrepareTarvelin(space, FarTarget());
  ClockWatch watch(kRows, kCols);
  PtyProcess process(TarvelinPlan(space, {}),
                     [&watch](Nanos arrival, std::string_view bytes) { watch.Feed(arrival, bytes); });
  if (!AwaitReady(watch, process)) {
    std::cerr << "escape trial " << trial << ": the wait screen did not appear\n";
    return;
  }
  extras.ready.push_back(Millis(*watch.ReadyAt() - process.LaunchedAt()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300 + 173 * trial % 700));
  extras.escapes.push_back(PressEscape(process, space));
}

LaunchPlan PeerPlan(const Workspace& space, std::vector<std::string> argv) {
  return LaunchPlan{std::move(argv), BaseEnvironment(space), space.Path().string(), kRows, kCols};
}

void Stop(PtyProcess& process, std::string_view key) {
  if (!process.Running()) return;
  process.Type(key);
  if (!process.WaitExit(3s)) process.Kill();
}

void RunSideBySide(const Config& config) {
  std::cerr << "side by side for " << config.seconds << " s...\n";
  Workspace ours;
  Workspace theirs;
  PrepareTarvelin(ours, FarTarget());
  const std::string tty_clock = FindInPath(kTtyClock);
  if (tty_clock.empty()) std::cerr << "tty-clock is not installed; its column stays empty\n";

  ClockWatch watch(kRows, kCols);
  PtyProcess tarvelin(TarvelinPlan(ours, {}), [&watch](Nanos arrival, std::string_view bytes) {
    watch.Feed(arrival, bytes);
  });
  PtyProcess peer(PeerPlan(theirs, tty_clock.empty() ? std::vector<std::string>{"/bin/false"}
                                                      : std::vector<std::string>{tty_clock, "-s"}),
                  nullptr);
  PtyProcess busy(PeerPlan(theirs, {BUSY_POLL_BINARY, std::to_string(config.seconds + 20)}),
                  nullptr);
  TarvelinExtras extras;
  if (!AwaitReady(watch, tarvelin)) std::cerr << "tarvelin did not draw its wait screen\n";
  if (watch.ReadyAt()) extras.ready.push_back(Millis(*watch.ReadyAt() - tarvelin.LaunchedAt()));
  std::this_thread::sleep_for(kWarmUp);

  const std::vector<ProcSample> before = {Sample(tarvelin), Sample(peer), Sample(busy)};
  std::this_thread::sleep_for(std::chrono::seconds(config.seconds));
  const std::vector<ProcSample> after = {Sample(tarvelin), Sample(peer), Sample(busy)};
  std::vector<Figures> figures;
  for (size_t at = 0; at < before.size(); ++at) figures.push_back(Compare(before[at], after[at]));

  extras.escapes.push_back(PressEscape(tarvelin, ours));
  Stop(peer, "q");
  Stop(busy, "\x1b");
  extras.clock_delays = ClockDelays(watch.Changes(), before[0].at, after[0].at);
  extras.seconds_in_window = static_cast<int>((after[0].at - before[0].at) / kNanosPerSecond);
  for (int trial = 1; trial < config.escapes; ++trial) EscapeTrial(trial, extras);
  extras.stand_in = StandInOverhead(ours);
  PrintTable(figures, extras, config.seconds);
  PrintGoals(figures, extras);
}

// ------------------------------------------------------------------------------------ soak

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

SequenceCheck CheckSequence(const std::vector<ClockChange>& changes, int target) {
  SequenceCheck check;
  if (changes.empty()) return check;
  check.first = changes.front().text;
  check.last = changes.back().text;
  check.expected = target - ClockSeconds(check.first) + 1;
  std::set<std::string> seen;
  const auto note = [&check](const std::string& fault) {
    if (check.faults.size() < 10) check.faults.push_back(fault);
  };
  for (size_t at = 0; at < changes.size(); ++at) {
    const std::string& text = changes[at].text;
    if (!seen.insert(text).second) {
      ++check.repeated;
      note(text + " shown again");
    }
    if (at == 0) continue;
    const int step = ClockSeconds(text) - ClockSeconds(changes[at - 1].text);
    if (step > 1) {
      check.missing += step - 1;
      note(changes[at - 1].text + " then " + text + ": " + std::to_string(step - 1) + " missed");
    } else if (step < 1) {
      ++check.backwards;
      note(changes[at - 1].text + " then " + text + ": out of order");
    }
  }
  check.distinct = static_cast<int>(seen.size());
  return check;
}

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
            << Format("%g", speed) << "): min " << Format("%.3f", *std::min_element(
                                                       stays.begin(), stays.end()))
            << ", median " << Format("%.3f", Median(stays)) << ", max " << Format("%.3f", Max(stays))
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
  std::cout << "- while waiting: " << Format("%.4f", figures.cpu_run_percent)
            << "% of one core, " << Format("%.1f", figures.wakeups) << " wake-ups and "
            << Format("%.1f", figures.bytes) << " bytes per real second\n";
}

void RunSoak(const Config& config) {
  const double real_seconds = config.span / config.speed;
  std::cerr << "soak: " << config.span << " s of clock time at x" << config.speed << ", about "
            << Format("%.0f", real_seconds) << " s...\n";
  const std::string start = std::string(kSoakStartDate) + " " + ClockText(kSoakStartSecond);
  const std::string target = ClockText(kSoakStartSecond + config.span);
  Workspace space;
  PrepareTarvelin(space, target);
  const std::vector<std::string> fake = {
      std::string("LD_PRELOAD=") + FAKETIME_LIBRARY,
      "FAKETIME=@" + start + " x" + Format("%g", config.speed),
      // One clock for the program and for the BOARD it starts, rather than a fresh start.
      "FAKETIME_DONT_RESET=1"};
  LaunchPlan plan = TarvelinPlan(space, fake);
  plan.clean_faketime = true;
  ClockWatch watch(kRows, kCols);
  PtyProcess process(plan, [&watch](Nanos arrival, std::string_view bytes) {
    watch.Feed(arrival, bytes);
  });
  const auto limit = std::chrono::seconds(static_cast<long long>(real_seconds * 1.5) + 20);
  // Memory is sampled from the finished screen on, not from the moment of the fork.
  if (!AwaitReady(watch, process)) std::cerr << "tarvelin did not draw its wait screen\n";
  const MemoryTrace trace = Watch(process, limit);
  const std::optional<int> status = process.WaitExit(3s);
  const Nanos ended = RealNow();
  const std::string board = space.Read("board.started");
  std::string args = space.Read("board.args");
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
  std::cout << "- BOARD " << (board.empty() ? "did NOT run" : "ran, with the arguments \"" +
                                                  args + "\", at fake time " +
                                                  FakeClockOf(ParseStamp(board)))
            << "\n";
  PrintSequence(CheckSequence(watch.Changes(), ClockSeconds(target)), target);
  PrintStays(watch.Changes(), config.speed);
  PrintMemory(trace);
}

// ------------------------------------------------------------------------------------ keys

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

// A key that the wait drops ("a"), typed once a second at an offset from the clock change
// that sweeps from 250 us before it to 50 us after it, where the program's pass may begin just
// before the change and end just after it.
void RunKeys(const Config& config) {
  std::cerr << "keys: " << config.key_count << " keys typed at the clock change...\n";
  Workspace space;
  PrepareTarvelin(space, FarTarget());
  ClockWatch watch(kRows, kCols);
  PtyProcess process(TarvelinPlan(space, {}), [&watch](Nanos arrival, std::string_view bytes) {
    watch.Feed(arrival, bytes);
  });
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
            << " keys, real time\n\n- new second on screen, ms after it began, median / max: "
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
  return 0;
}
