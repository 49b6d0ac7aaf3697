// The check's dry engine: RunTarvelin itself, run to its end on dry parts of the host that go no
// further than a run may go without touching anything, and what one such dry run did. The check
// (run/check.cc) makes its report from these runs; nothing here judges what they met.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calendar/days1.h"
#include "host/files/channels.h"
#include "host/process/clock.h"
#include "host/process/launch.h"
#include "host/record/run_events.h"
#include "host/terminal/keyboard.h"
#include "run/schedule.h"

namespace tarvelin {

// A read of a pipe or a device that gets no byte for this long ends the dry run: a run would
// wait there as long as it gives none. A regular file is never silent.
inline constexpr int kSilenceMillis = 2000;

// How long the interpreter may take to say where it finds BOARD.
inline constexpr int kAnswerMillis = 5000;

// The interpreter is started as the launch starts it, asked where it finds
// the command, and never given the command itself. Asked once for every run
// of one check.
class DryLauncher final : public Launcher {
 public:
  explicit DryLauncher(char** environment) : environment_(environment) {}
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<int()>& /*interrupted*/) override;
  int ExitStatus() const override { return 0; }
  // The command is never run.
  std::optional<Millis> RanFor() const override { return std::nullopt; }
  bool started = false;
  std::optional<InterpreterAnswer> answer;

 private:
  char** environment_;
};

// The weekday items a dry run read.
struct DaysSeen {
  std::array<bool, kWeekdayNames.size()> named{};  // by the weekday's place in kWeekdayNames
  std::vector<std::pair<std::size_t, std::string>> unnamed;  // the first few, quoted
  std::size_t more_unnamed = 0;
  std::size_t count = 0;
};

// What one dry run read, told and met.
struct DryRun {
  std::optional<events::Failed> failure;  // as the run's error stop told it
  std::optional<std::string> silent;      // the file that gave no byte
  std::string step;                       // where the failure was met
  std::optional<std::string> target, flag;
  std::size_t target_item = 0, flag_item = 0;  // where they were read
  DaysSeen days;
  std::optional<RecordFileLook> look;
  std::optional<std::string> item52;
  std::optional<std::size_t> item55_size;
  std::vector<RunEvent> events;
  Nanos started_at = 0, ended_wait_at = 0;
  std::vector<std::string> warnings;
  bool launched = false;
  // PCBOARD.DAT's item 1, and the line its item 52 began on, once read.
  std::optional<std::string> board_config_first;
  std::size_t item52_line = 0;
};

// The first event of its kind that the dry run told, if it told one.
template <typename Event>
const Event* Told(const DryRun& run) {
  for (const RunEvent& event : run.events) {
    if (const auto* found = std::get_if<Event>(&event)) return found;
  }
  return nullptr;
}

// RunTarvelin on dry parts of the host, from `start`: the dry clock starts there and each wait
// moves it on; `input` is what standard input is, as a run would take its keys from it.
DryRun RunDry(const Clock& real, Nanos start, char** environment, DryLauncher& launcher,
              const InputLook& input, PassedTarget passed);

}  // namespace tarvelin
