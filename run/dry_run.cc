#include "run/dry_run.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <variant>

#include "host/host.h"
#include "host/record/service_status.h"
#include "host/text.h"
#include "run/handoff.h"
#include "run/tarvelin.h"

namespace tarvelin {

namespace {

// A wait that nothing but a key ends: the dry keys press Escape once the dry
// clock has run this long, past any day and its daylight-saving change.
constexpr Nanos kEscapeAfter = Nanos{26} * 3600 * kSecond;

// Items that name no weekday are each told up to this many; the rest are
// counted.
constexpr std::size_t kMostUnnamedDays = 10;

// The place in kWeekdayNames of the weekday an item names, as a run compares it.
std::optional<std::size_t> NamedWeekday(std::string_view item) {
  for (std::size_t day = 0; day < kWeekdayNames.size(); ++day) {
    if (NamesWeekday(item, kWeekdayNames[day])) return day;
  }
  return std::nullopt;
}

// ---- The dry parts of the host -------------------------------------------

// The present instant at first; a wait moves it on to the instant waited for.
class DryClock final : public Clock {
 public:
  explicit DryClock(const Clock& real, Nanos start) : real_(real), now_(start) {}
  Nanos Now() const override { return now_; }
  LocalTime Local(Nanos instant) const override { return real_.Local(instant); }
  Nanos SteadyUntil(Nanos instant) const override { return real_.SteadyUntil(instant); }
  void MoveTo(Nanos instant) { now_ = std::max(now_, instant); }

 private:
  const Clock& real_;
  Nanos now_;
};

class DryWaiter final : public Waiter {
 public:
  explicit DryWaiter(DryClock& clock) : clock_(clock) {}
  Wake Wait(std::optional<Nanos> until) override {
    clock_.MoveTo(until ? *until : clock_.Now() + kSecond);
    return Wake{false, true, false};
  }

 private:
  DryClock& clock_;
};

// No key, until a wait has lasted longer than any target can keep it.
// From standard input where a run would take its keys from it, the end of it at the first look
// where that is its end, or where what is left of it is not read here.
class DryKeys final : public KeySource {
 public:
  DryKeys(const DryClock& clock, Nanos start, const InputLook& input)
      : clock_(clock), start_(start), input_(input) {}
  KeyPoll Poll(Millis /*now*/) override {
    using enum InputLook::Kind;
    if (input_.kind == kAtEnd || input_.kind == kBytesLeft) return {{}, true};
    if (clock_.Now() - start_ < kEscapeAfter) return {};
    escaped = true;
    return {"\x1b", false};
  }
  KeyPoll PollHeld(Millis now) override { return Poll(now); }
  int fd() const override { return -1; }
  std::optional<Millis> Deadline() const override { return std::nullopt; }
  void Discard() override {}
  bool escaped = false;

 private:
  const DryClock& clock_;
  Nanos start_;
  const InputLook& input_;
};

class DryDisplay final : public Display {
 public:
  void Show(const Screen& /*screen*/) override {}
  void HandBack(const Screen& /*screen*/) override {}
  void Reclaim() override {}
  void DrawWholeNext() override {}
};

class DrySignals final : public SignalSource {
 public:
  int fd() const override { return -1; }
  std::vector<int> Take() override { return {}; }
  void HandOver(bool /*to_command*/) override {}
  void Stop(int /*signal*/) override {}
};

class DryOut final : public TextOut {
 public:
  void Write(std::string_view /*text*/) override {}
};

// How a dry run ends other than by a failure, each thrown to the dry run's own catch: the end
// the run itself makes (at the end of its input)...
struct DryEnd {};
// ...and a file that gave no byte for as long as the check waits for one.
struct Silence {
  std::string file;
};

class DryEnding final : public Ending {
 public:
  [[noreturn]] void Exit(int /*status*/) override { throw DryEnd{}; }
};

class DryLog final : public SystemLog {
 public:
  void Write(LogPriority priority, std::string_view line) override {
    if (priority == LogPriority::Warning) warnings.emplace_back(line);
  }
  std::vector<std::string> warnings;
};

// Where a run is, from the last step its channels told and what the run said it does there.
std::string StepOf(const FileStep& step) {
  using enum FileStep::Kind;
  if (step.channel == kHandOffChannel) {
    if (step.kind == kOpenRecords) {
      return "opening the hand-off file of PCBOARD.DAT item " + std::to_string(kHandOffNameItem);
    }
    return std::string(step.role);
  }
  if (step.name == kBoardConfigFile)
    return "reading PCBOARD.DAT " + std::string(kBoardConfigPassRole);
  if (step.kind == kOpenForReading) return "opening " + std::string(step.name);
  const std::string item = "TARVELIN.DAT item " + std::to_string(step.number);
  // Once the target is read, the time check comes.
  if (step.done && step.role == kTargetRole) return "the time check of " + item;
  return "reading " + item + ", " + std::string(step.role);
}

void NoteDay(DaysSeen& days, std::size_t item, std::string_view text) {
  ++days.count;
  if (const std::optional<std::size_t> day = NamedWeekday(text)) {
    days.named[*day] = true;
    return;
  }
  if (days.unnamed.size() < kMostUnnamedDays) {
    days.unnamed.emplace_back(item, Quoted(text));
  } else {
    ++days.more_unnamed;
  }
}

}  // namespace

int DryLauncher::Run(const std::string& interpreter, const std::string& command,
                     const std::function<int()>& /*interrupted*/) {
  started = true;
  if (!answer)
    answer = AskInterpreter(interpreter, "command -v " + command, environment_, kAnswerMillis);
  return answer->error;
}

DryRun RunDry(const Clock& real, Nanos start, char** environment, DryLauncher& launcher,
              const InputLook& input, PassedTarget passed) {
  DryRun run;
  run.started_at = start;
  DryClock clock(real, start);
  DryKeys keys(clock, start, input);
  DryDisplay display;
  DrySignals signals;
  DryWaiter waiter(clock);
  DryOut out;
  DryLog log;
  NotifySocket status(nullptr);  // sends nothing
  FileStep last;
  std::string last_name;
  DryEnding ending;
  launcher.started = false;
  Host host(HostParts{clock, keys, display, launcher, signals, waiter, out, ending,
                      InterpreterPath(environment), false, false, log, status});
  // The lines of the board's file read when it ended inside a quoted item, taken before the error
  // stop closes its channel.
  std::optional<LinesRead> board_config_lines;
  host.TellAlso([&](const RunEvent& event) {
    run.events.push_back(event);
    run.ended_wait_at = clock.Now();
    if (const auto* failed = std::get_if<events::Failed>(&event)) {
      run.failure = *failed;
      if (failed->number == static_cast<int>(FailureNumber::InputPastEndOfFile) &&
          last.channel == kBoardConfigChannel) {
        board_config_lines = host.files().LinesOf(kBoardConfigChannel);
      }
    }
  });
  host.files().MakeDry(DryFiles{[&](const FileStep& step) {
                                  // The error stop closes the files: the run was where it
                                  // failed.
                                  if (run.failure) return;
                                  last = step;
                                  last_name = std::string(step.name);
                                  if (!step.done) return;
                                  if (step.kind == FileStep::Kind::kOpenRecords) {
                                    run.look = step.look;
                                    run.item52 = std::string(step.name);
                                  } else if (step.role == kHandOffTextRole) {
                                    run.item55_size = step.text.size();
                                  } else if (step.role == kTargetRole) {
                                    run.target = std::string(step.text);
                                    run.target_item = step.number;
                                  } else if (step.role == kColourFlagRole) {
                                    run.flag = std::string(step.text);
                                    run.flag_item = step.number;
                                  } else if (step.role == kDayRole) {
                                    NoteDay(run.days, step.number, step.text);
                                  } else if (step.role == kBoardConfigPassRole) {
                                    if (step.number == 1)
                                      run.board_config_first = std::string(step.text);
                                    if (step.number == kHandOffNameItem) {
                                      run.item52_line =
                                          host.files().LinesOf(kBoardConfigChannel).item_line;
                                    }
                                  }
                                },
                                kSilenceMillis, [&] { throw Silence{last_name}; }});
  try {
    RunToEnd(host, passed);
  } catch (const Silence& silence) {
    run.silent = silence.file;
  } catch (const DryEnd&) {
    // The run ended as its host ends it, its error stop among the ends; what it told says why.
  }
  run.launched = launcher.started;
  if (run.failure || run.silent) {
    run.step = launcher.started ? "starting BOARD with " + Quoted(InterpreterPath(environment))
                                : StepOf(last);
  }
  run.warnings = std::move(log.warnings);
  // The text checks tell a line feed alone with what its item reads as.
  for (const RunEvent& event : run.events) {
    if (std::holds_alternative<events::LoneLineFeed>(event)) {
      std::erase(run.warnings, Describe(event).line);
    }
  }
  // A run tells which lines moved the items once it has them; a file that ends inside a quoted
  // item, opened on one of those lines, stops it before that. The lines read say the same.
  if (board_config_lines && run.board_config_first) {
    if (const auto shifted =
            ShiftedLines(*run.board_config_first, *board_config_lines, run.item52_line, 0)) {
      run.warnings.push_back(Describe(*shifted).line);
    }
  }
  return run;
}

}  // namespace tarvelin
