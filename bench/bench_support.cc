#include "bench/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "testing/board_config.h"

#ifndef TARVELIN_BINARY
#error "TARVELIN_BINARY must name the program under test"
#endif

namespace tarvelin::bench {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ClockText(long long second_of_day) {
  char text[64];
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

std::string ReadIfThere(const TempDir& space, const std::string& name) {
  return space.Exists(name) ? space.ReadFile(name) : std::string();
}

std::vector<std::string> BaseEnvironment(const TempDir& space) {
  return {"PATH=/usr/bin:/bin", "HOME=" + space.Path(), "TERM=xterm-256color", "LANG=C.UTF-8",
          "TZ=UTC"};
}

// The two files the program reads, and a stand-in for the command interpreter that notes when it
// started and with what arguments.
void PrepareTarvelin(const TempDir& space, const std::string& target) {
  space.WriteFile("TARVELIN.DAT", target + "\r\nY\r\n", 0644);
  space.WriteFile("PCBOARD.DAT", test_support::BoardConfig("HANDOFF.TXT", "bench"), 0644);
  space.WriteFile("board.sh",
                  "#!/bin/sh\ndate +%s.%N > '" + space.PathOf("board.started") +
                      "'\nprintf '%s\\n' "
                      "\"$*\" > '" +
                      space.PathOf("board.args") + "'\n",
                  0755);
}

LaunchPlan TarvelinPlan(const TempDir& space, const std::vector<std::string>& extra_env) {
  LaunchPlan plan{{TARVELIN_BINARY}, BaseEnvironment(space), space.Path(), kRows, kCols};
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

namespace {

LaunchPlan FarTargetPlan(const TempDir& space) {
  PrepareTarvelin(space, FarTarget());
  return TarvelinPlan(space, {});
}

}  // namespace

WaitingTarvelin::WaitingTarvelin() : process(FarTargetPlan(space), FeedTo(watch)) {}

bool AwaitReady(const ClockWatch& watch, PtyProcess& process) {
  const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
  while (!watch.ReadyAt() && process.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return watch.ReadyAt().has_value();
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

std::string MedianMax(const std::vector<double>& values) {
  if (values.empty()) return "–";
  return Format("%.2f", Median(values)) + " / " + Format("%.2f", Max(values)) +
         " (n = " + std::to_string(values.size()) + ")";
}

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

void UpdateWatch::Feed(Nanos arrival, std::string_view bytes) {
  if (bytes.empty()) return;
  // A program that redraws once a second writes its update in one go; a pause of a tenth of a
  // second or more starts the next one.
  constexpr Nanos kPause = kNanosPerSecond / 10;
  const std::lock_guard lock(mutex_);
  if (updates_.empty() || arrival - last_ >= kPause) updates_.push_back(arrival);
  last_ = arrival;
}

std::vector<Nanos> UpdateWatch::Updates() const {
  const std::lock_guard lock(mutex_);
  return updates_;
}

std::vector<double> WholeSecondDelays(const std::vector<Nanos>& updates, Nanos from, Nanos to) {
  std::vector<double> delays;
  // The first update is the drawing of the screen, not a change.
  for (size_t at = 1; at < updates.size(); ++at) {
    if (updates[at] < from || updates[at] > to) continue;
    delays.push_back(Millis(updates[at] % kNanosPerSecond));
  }
  return delays;
}

}  // namespace tarvelin::bench
