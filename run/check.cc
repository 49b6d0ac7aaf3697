// The check's report, from what its dry runs (run/dry_run.h) read, told and met, and the text
// checks that only the check makes, on the files' own bytes: its lint.
#include "run/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/days1.h"
#include "host/failure.h"
#include "host/files/file_names.h"
#include "host/files/item_reader.h"
#include "host/process/launch.h"
#include "host/text.h"
#include "run/dry_run.h"
#include "run/handoff.h"
#include "run/remote.h"
#include "run/schedule.h"
#include "run/tarvelin.h"
#include "run/wait_screen.h"

namespace tarvelin {

namespace {

// How much of a file is looked at for its line ends and a byte-order mark:
// as much as a run takes for one item, far more than either file holds, and
// little beside what a run's reading costs in memory.
constexpr std::size_t kLookedAtBytes = ItemReader::kLongestItemInput;

constexpr int kSecondsPerDay = 86400;

// The clock's text at a second of the day; 86400 gives 24:00:00.
std::string ClockTextAt(int second) {
  LocalTime time;
  time.hour = second / 3600;
  time.minute = second / 60 % 60;
  time.second = second % 60;
  time.centisecond = 0;
  return TimeText(time);
}

// The last second of the day at which the time check still lets a run wait:
// a run later than that is done for today. Nothing when every run is. The
// check grows with the clock's text, so halving finds the edge.
std::optional<int> LastWaitingSecond(std::string_view target) {
  if (TargetPassed(ClockTextAt(0), target)) return std::nullopt;
  int waits = 0, done = kSecondsPerDay;
  if (!TargetPassed(ClockTextAt(done), target)) return done;
  while (done - waits > 1) {
    const int middle = waits + (done - waits) / 2;
    (TargetPassed(ClockTextAt(middle), target) ? done : waits) = middle;
  }
  return waits;
}

// What the time check makes of a target that is no time of the clock.
std::string ReadsAs(std::string_view target) {
  const std::optional<int> last = LastWaitingSecond(target);
  if (!last) return "it reads as less than 00:00:00, so every run is done for today";
  if (*last == kSecondsPerDay) return "it reads as 24:00:00, so no run is done for today";
  const std::string time = ClockTextAt(*last);
  return "it reads as " + time + ", so every run after " + time + " is done for today";
}

// hh:mm:ss, two digits in each field, minutes and seconds below 60.
bool WrittenAsClockTime(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text[3] <= '5' && text[6] <= '5';
}

// The start of a file as the run's open finds it; nothing when it cannot be
// read, which the run's own steps report.
std::optional<std::string> StartOf(std::string_view name) {
  try {
    UniqueFd file = OpenExistingForReading(name);
    // A pipe or a device may give no end: the runs have read what it gives.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return ReadStart(std::move(file), kLookedAtBytes);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The item that takes the first line feed without a carriage return as a
// run's reader reads the file, if it is among the first `items`.
std::optional<std::size_t> ItemWithLoneLineFeed(const std::optional<std::string>& bytes,
                                                std::size_t items) {
  if (!bytes) return std::nullopt;
  ItemReader reader = ReaderOverBytes(*bytes);
  try {
    while (reader.Lines().lone_line_feed_item == 0 && !reader.AtEnd()) reader.ReadItem();
  } catch (const Failure&) {
    // What the item took before it failed is still what the run reads.
  }
  const std::size_t item = reader.Lines().lone_line_feed_item;
  if (item == 0 || item > items) return std::nullopt;
  return item;
}

// What a run tells of the line feed, which the check follows with more.
std::string LoneLineFeedText(std::string_view file, std::size_t item) {
  return Describe(events::LoneLineFeed{std::string(file), item}).line;
}

// What a line feed alone in PCBOARD.DAT item `item` does to the two items the run takes: its own
// item runs on into the next line, and every item after it begins a line later.
std::string WhatMovesWith(std::size_t item) {
  if (item < kHandOffNameItem)
    return ", so every later item moves and items 52 and 55 are not lines 52 and 55";
  if (item == kHandOffNameItem)
    return ", so item 52 runs on into the next line and item 55 begins a line later";
  if (item < kHandOffTextItem) return ", so item 55 begins a line later";
  return ", so item 55 runs on into the next line";
}

// What the check found, and the troubles in the order met.
struct Findings {
  std::vector<std::string> troubles;
  int failures = 0, warnings = 0;

  void Warning(const std::string& text) {
    if (std::find(troubles.begin(), troubles.end(), "warning: " + text) != troubles.end()) return;
    troubles.push_back("warning: " + text);
    ++warnings;
  }
  void Failed(const std::string& text) {
    troubles.push_back("failure: " + text);
    ++failures;
  }
};

std::string FailureText(const events::Failed& failure) {
  return std::to_string(failure.number) + " " + ReportLine(failure.message, failure.location);
}

// `wait_end`: how the run's own wait ended, where a run waited to its end.
void InspectTarget(Findings& findings, std::size_t number, std::string_view target,
                   bool byte_order_mark, const std::optional<std::string>& wait_end) {
  const std::string item = "TARVELIN.DAT item " + std::to_string(number) + ": ";
  try {
    if (byte_order_mark) {
      findings.Warning(item +
                       "the file starts with a UTF-8 byte-order mark, which makes the target " +
                       Quoted(target) + " unreadable: " + ReadsAs(target));
    } else if (!ClockCanShow(target)) {
      findings.Warning(item + "the target " + Quoted(target) +
                       " is later than the clock can show: only Escape ends the wait");
    } else if (!WrittenAsClockTime(target.substr(0, 8))) {
      findings.Warning(item + "the target " + Quoted(target) +
                       " is not a time written hh:mm:ss with two digits each: " + ReadsAs(target));
    } else if (target.size() > 8) {
      findings.Warning(item + "the target " + Quoted(target) +
                       " has text after its eight characters, so the clock never shows it" +
                       (wait_end ? ": the wait ends " + *wait_end : std::string()));
    }
  } catch (const Failure&) {
    // The time check has met the same failure and reported it.
  }
}

void InspectColourFlag(Findings& findings, std::size_t number, std::string_view flag) {
  if (flag.empty() || (flag[0] != 'Y' && flag[0] != 'y') || ColourFlagSet(flag)) return;
  findings.Warning("TARVELIN.DAT item " + std::to_string(number) + ": the colour flag " +
                   Quoted(flag) + " is not exactly Y or y: the screen is light grey on black");
}

// How the run's wait ended, told from the event that ended it: nothing for a run that did not
// wait to an end the clock gives.
std::optional<std::string> WaitEnd(const DryRun& run) {
  if (Told<events::DateChanged>(run)) return "at midnight, when the date changes";
  if (const auto* passed = Told<events::TargetPassed>(run)) {
    return "once the clock has passed it, at " + passed->seen;
  }
  if (const auto* shown = Told<events::TargetShown>(run)) return "at " + shown->target;
  return std::nullopt;
}

// The start of the local day `days` after the one of `instant`.
Nanos DayStart(const Clock& clock, Nanos instant, int days) {
  Nanos then = instant + Nanos{days} * kSecondsPerDay * kSecond;
  for (int round = 0; round < 3; ++round) {
    const LocalTime local = clock.Local(then);
    const Nanos into =
        (local.hour * 3600LL + local.minute * 60LL + local.second) * kSecond + then % kSecond;
    if (into == 0) break;
    then -= into;
  }
  return then;
}

void InspectDays(Findings& findings, const DaysSeen& days) {
  for (const auto& [item, quoted] : days.unnamed) {
    findings.Warning("TARVELIN.DAT item " + std::to_string(item) + ": " + quoted +
                     " names no weekday: it makes no day inactive");
  }
  if (days.more_unnamed > 0) {
    const bool one = days.more_unnamed == 1;
    findings.Warning("TARVELIN.DAT: " + std::to_string(days.more_unnamed) +
                     (one ? " more item after these names no weekday: it makes"
                          : " more items after these name no weekday: they make") +
                     " no day inactive");
  }
}

std::vector<std::string> ScheduleFacts(const DryRun& read) {
  std::vector<std::string> facts;
  if (read.target) facts.push_back("target: " + Quoted(*read.target));
  if (read.flag) {
    facts.push_back(std::string("colour: ") + (ColourFlagSet(*read.flag) ? "yes (" : "no (") +
                    Quoted(*read.flag) + ")");
    std::string line = "inactive days:";
    bool any = false;
    for (std::size_t i = 0; i < kWeekdayNames.size(); ++i) {
      if (read.days.named[i]) {
        line += " " + std::string(kWeekdayNames[i]);
        any = true;
      }
    }
    facts.push_back(any ? line : line + " none");
  }
  return facts;
}

std::string LookText(const RecordFileLook& look) {
  switch (look.kind) {
    case RecordFileLook::Kind::kExists: return ", exists";
    case RecordFileLook::Kind::kWillBeCreated: return ", will be created empty";
    case RecordFileLook::Kind::kDevice: return ", a device";
  }
  return "";
}

// Items 52 and 55 as the run's log may tell them: an item that began on the sysop's name or
// password line is told by its length and line alone, here as there.
std::vector<std::string> HandOffFacts(const DryRun& run) {
  const auto* shifted = Told<events::BoardConfigLinesShifted>(run);
  std::vector<std::string> facts;
  if (run.look && run.item52) {
    const events::ItemText item52 =
        ShowableItem(kHandOffNameItem, *run.item52, shifted ? shifted->item52_line : 0);
    facts.push_back("hand-off file: " +
                    (std::holds_alternative<events::Withheld>(item52)
                         ? ShownItem(item52) + LookText(*run.look)
                         : Quoted(run.look->path) + LookText(*run.look) + " (PCBOARD.DAT item 52 " +
                               Quoted(*run.item52) + ")"));
  }
  if (run.item55_size) {
    const std::size_t line = shifted ? shifted->item55_line : 0;
    facts.push_back(
        "hand-off text: " + Counted(static_cast<long long>(*run.item55_size), "character") +
        ", at most " + std::to_string(kLongestHandOffText) + " (PCBOARD.DAT item 55" +
        (OnPrivateLine(line) ? ", from line " + std::to_string(line) : "") + ")");
  }
  return facts;
}

// Whether a name that exec is given leads to a file it can run.
bool ExecutableFile(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::faccessat(AT_FDCWD, name.c_str(), X_OK, AT_EACCESS) == 0;
}

// The program that a #! line names and its one argument, read as the kernel reads them: each
// ends at a blank or a tab, the line at its line feed, and blanks and tabs at its end are
// dropped; a CR is a byte like any other.
struct HashBang {
  std::string program, argument;
};

HashBang HashBangOf(std::string_view start) {
  constexpr std::string_view kBlanks = " \t";
  std::string_view line = start.substr(2, start.find('\n') - 2);
  line = line.substr(0, std::min(line.find_last_not_of(kBlanks) + 1, line.size()));
  const std::size_t from = std::min(line.find_first_not_of(kBlanks), line.size());
  const std::size_t to = std::min(line.find_first_of(kBlanks, from), line.size());
  return {std::string(line.substr(from, to - from)),
          std::string(line.substr(std::min(line.find_first_not_of(kBlanks, to), line.size())))};
}

void InspectHashBang(Findings& findings, const std::string& board, const HashBang& line) {
  const std::string named = "BOARD: " + Quoted(board) + " names the program " +
                            Quoted(line.program) + " on its first line, which ";
  if (line.program.ends_with('\r')) {
    findings.Warning("BOARD: " + Quoted(board) +
                     " has DOS line ends: its first line names the program " +
                     Quoted(line.program) +
                     " with a CR at its end, which does not exist, and the board does not start");
    return;
  }
  if (line.argument.ends_with('\r')) {
    findings.Warning("BOARD: " + Quoted(board) +
                     " has DOS line ends: its first line gives the program " +
                     Quoted(line.program) + " the argument " + Quoted(line.argument) +
                     " with a CR at its end, which the line does not mean: the board does not "
                     "start as written");
  }
  if (line.program.empty() || ExecutableFile(line.program)) return;
  struct stat status {};
  if (::stat(line.program.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    findings.Warning(named + "does not exist: the board does not start");
  } else {
    findings.Warning(named +
                     "is not an executable file: exec refuses it and the board does not start");
  }
}

// What exec makes of the start of BOARD: a script that its user cannot read, and its #! line.
void InspectBoardStart(Findings& findings, const std::string& board) {
  if (::faccessat(AT_FDCWD, board.c_str(), R_OK, AT_EACCESS) != 0) {
    findings.Warning("BOARD: " + Quoted(board) +
                     " can be run but not read: the check cannot tell whether it is a script, "
                     "which its interpreter cannot open, and then the board does not start");
    return;
  }
  const std::optional<std::string> start = StartOf(board);
  if (start && start->starts_with("#!")) InspectHashBang(findings, board, HashBangOf(*start));
}

std::vector<std::string> InspectCommand(Findings& findings, const DryLauncher& launcher,
                                        char** environment) {
  std::vector<std::string> facts;
  const std::string interpreter = InterpreterPath(environment);
  const bool from_shell = EnvironmentValue(environment, "SHELL").has_value();
  facts.push_back("interpreter: " + Quoted(interpreter) +
                  (from_shell ? " (SHELL)" : " (SHELL is not set)"));
  if (!launcher.answer || launcher.answer->error != 0) return facts;
  const InterpreterAnswer& answer = *launcher.answer;
  const std::optional<std::string> path = EnvironmentValue(environment, "PATH");
  const std::string searched = path ? "along PATH " + Quoted(*path)
                                    : "along the interpreter's own default path (PATH is not set)";
  std::string found = answer.output.substr(0, answer.output.find('\n'));
  if (!answer.answered) {
    findings.Warning("BOARD: the check cannot know where " + Quoted(interpreter) +
                     " finds BOARD, nor whether the board starts: it gave no answer within " +
                     std::to_string(kAnswerMillis / 1000) + " s, and was ended");
  } else if (answer.status != 0 || found.empty()) {
    findings.Warning("BOARD: not found " + searched +
                     ": the interpreter cannot find it and the board does not start");
  } else if (struct stat there{};
             found.find('/') == std::string::npos && ::stat(found.c_str(), &there) != 0) {
    // A shell names a function or a command of its own by its name alone; any other word is
    // not a shell's answer, and such an interpreter does not start BOARD either.
    if (found == kBoardCommand) {
      facts.push_back("BOARD: " + Quoted(found) + " (known to the interpreter itself)");
    } else {
      findings.Warning("BOARD: " + Quoted(interpreter) + " answers " + Quoted(found) +
                       " where a shell names where it finds BOARD: it is no shell, and the "
                       "board does not start");
    }
  } else {
    if (!ExecutableFile(found)) {
      findings.Warning("BOARD: " + Quoted(found) +
                       " is not an executable file: the interpreter refuses it and the board "
                       "does not start");
    } else {
      facts.push_back("BOARD: " + Quoted(found));
      InspectBoardStart(findings, found);
    }
  }
  return facts;
}

// The wait as the run waited it, its end as the event that ended it tells it.
std::string WaitText(const DryRun& run) {
  if (Told<events::EscapePressed>(run)) return "waits until Escape is pressed, then starts BOARD";
  const long long seconds = (run.ended_wait_at - run.started_at + kSecond / 2) / kSecond;
  const std::string waits = "waits " + DurationText(seconds, ZeroUnits::kWritten) + ", until ";
  if (Told<events::DateChanged>(run)) return waits + "midnight, then starts BOARD";
  const auto* passed = Told<events::TargetPassed>(run);
  const auto* shown = Told<events::TargetShown>(run);
  const auto* waiting = Told<events::Waiting>(run);
  return waits + "the clock shows " +
         (passed  ? passed->seen
          : shown ? shown->target
                  : "") +
         (waiting && waiting->next_day ? " on the next day" : "") + ", then starts BOARD";
}

std::string SilenceText(const std::string& file) {
  return file + " gave no byte for " + std::to_string(kSilenceMillis / 1000) +
         " s: a run waits here for as long as it gives none, until a signal ends it";
}

// Where a run takes its keys from standard input, what that does to its wait.
void InspectInput(Findings& findings, const DryRun& run, const InputLook& input) {
  using enum InputLook::Kind;
  const std::string start = "standard input: " + input.what + ": ";
  if (input.kind == kAtEnd && Told<events::EndOfInput>(run)) {
    findings.Warning(start +
                     "a run takes its keys from it, meets its end at the first look for one and "
                     "ends without starting BOARD");
  } else if (input.kind == kBytesLeft && Told<events::EndOfInput>(run)) {
    findings.Warning(start +
                     "a run takes those bytes as its keys at once, and they are not read here: "
                     "unless Escape is among them, it ends at their end without starting BOARD");
  } else if (input.kind == kUnknown && Told<events::Waiting>(run)) {
    findings.Warning(start +
                     "a run takes its keys from it and ends without starting BOARD at its end; "
                     "whether and when that comes is not known");
  }
}

// The text checks that only the check makes, on the bytes of the files.
void InspectText(Findings& findings, const DryRun& read,
                 const std::optional<std::string>& wait_end) {
  const std::optional<std::string> schedule_bytes = StartOf(kScheduleFile);
  const std::optional<std::size_t> item =
      ItemWithLoneLineFeed(schedule_bytes, std::numeric_limits<std::size_t>::max());
  if (item) {
    std::optional<std::string> text;
    if (*item == read.target_item) text = Quoted(read.target.value_or(""));
    if (*item == read.flag_item) text = Quoted(read.flag.value_or(""));
    for (const auto& [day, quoted] : read.days.unnamed) {
      if (day == *item) text = quoted;
    }
    const std::string told = LoneLineFeedText(kScheduleFile, *item);
    findings.Warning(text ? told + ", " + *text : told);
  }
  // Lines run together in item 1 explain what they do to the target themselves.
  if ((!item || *item != read.target_item) && read.target) {
    InspectTarget(findings, read.target_item, *read.target,
                  schedule_bytes && schedule_bytes->starts_with(kByteOrderMark), wait_end);
  }
  if (read.flag) InspectColourFlag(findings, read.flag_item, *read.flag);
  InspectDays(findings, read.days);
  const std::optional<std::string> board_config_bytes = StartOf(kBoardConfigFile);
  if (const std::optional<std::size_t> board_config_item =
          ItemWithLoneLineFeed(board_config_bytes, kHandOffTextItem)) {
    findings.Warning(LoneLineFeedText(kBoardConfigFile, *board_config_item) +
                     WhatMovesWith(*board_config_item));
  }
  if (board_config_bytes && board_config_bytes->starts_with(kByteOrderMark)) {
    findings.Warning(
        "PCBOARD.DAT item 1: the file starts with a UTF-8 byte-order mark, which PCBoard never "
        "writes: an editor has saved the file, and a run reads the mark as the start of item 1");
  }
}

CheckReport Finish(const std::vector<std::string>& facts, const Findings& findings) {
  std::vector<std::string> lines = facts;
  lines.insert(lines.end(), findings.troubles.begin(), findings.troubles.end());
  lines.push_back("result: " + Counted(findings.failures, "failure") + ", " +
                  Counted(findings.warnings, "warning"));
  CheckReport report;
  for (const std::string& line : lines) report.text += line + "\n";
  report.status = findings.failures > 0   ? kCheckFailure
                  : findings.warnings > 0 ? kCheckWarnings
                                          : kCheckClean;
  return report;
}

}  // namespace

CheckReport RunCheck(const Clock& clock, char** environment, const InputLook& input,
                     PassedTarget passed) {
  const Nanos instant = clock.Now();
  const ClockReading reading = ReadingAt(clock, instant);
  const std::string clock_line =
      "clock: " + reading.time + ", " + DayName(reading.date) + " " + reading.date;

  DryLauncher launcher(environment);
  const DryRun run = RunDry(clock, instant, environment, launcher, input, passed);

  // A run now that gives BOARD the night at once reads no further: a run on
  // another day or before the target does, and what it meets is a warning.
  std::optional<DryRun> waiting;
  // The facts of the files come from the run that read the most of them. An
  // inactive run reads the days only up to its own, so with every weekday
  // named the last of the week's runs may have read one day alone.
  std::optional<DryRun> furthest;
  const auto items_read = [](const DryRun& dry) { return dry.days.count + (dry.flag ? 1 : 0); };
  const bool done = Told<events::DoneForToday>(run) != nullptr;
  const bool inactive = Told<events::InactiveToday>(run) != nullptr;
  if (!run.failure && !run.silent && (done || inactive)) {
    for (int day = done ? 0 : 1; day <= 7; ++day) {
      DryRun other =
          RunDry(clock, DayStart(clock, instant, day), environment, launcher, input, passed);
      if (Told<events::DoneForToday>(other)) break;
      const bool other_inactive = Told<events::InactiveToday>(other) != nullptr;
      if (!furthest || items_read(other) > items_read(*furthest)) furthest = other;
      waiting = std::move(other);
      if (!other_inactive) break;
    }
  }

  Findings findings;
  if (run.failure) {
    findings.Failed(run.step + ": " + FailureText(*run.failure));
  } else if (run.silent) {
    findings.Failed(run.step + ": " + SilenceText(*run.silent));
  } else if (waiting && waiting->failure) {
    findings.Warning(waiting->step +
                     ": a run that waits stops here: " + FailureText(*waiting->failure));
  } else if (waiting && waiting->silent) {
    findings.Warning(waiting->step +
                     ": a run that waits meets this: " + SilenceText(*waiting->silent));
  }
  InspectInput(findings, run, input);
  for (const std::string& warning : run.warnings) findings.Warning(warning);
  if (waiting) {
    // A waiting run starts at the day's first second, so a target it passed unseen there says
    // nothing of a run that waits; every other warning of it does.
    const auto* passed = Told<events::TargetPassed>(*waiting);
    const std::string unseen = passed ? Describe(RunEvent(*passed)).line : std::string();
    for (const std::string& warning : waiting->warnings) {
      if (warning != unseen) findings.Warning(warning);
    }
  }
  const DryRun& read = furthest && items_read(*furthest) >= items_read(run) ? *furthest : run;
  Findings text;
  InspectText(text, read, WaitEnd(waiting ? *waiting : run));
  std::vector<std::string> facts = ScheduleFacts(read);
  facts.push_back(clock_line);
  facts.push_back("standard input: " + input.what);
  std::string run_now = "run now: ";
  if (run.failure) {
    run_now += "stops with a failure report at " + run.step + "; BOARD is not started";
  } else if (run.silent) {
    run_now += "waits at " + run.step + " for as long as " + *run.silent +
               " gives no byte; BOARD is not started before it gives one";
  } else if (Told<events::EndOfInput>(run)) {
    run_now += input.kind == InputLook::Kind::kBytesLeft
                   ? "takes the bytes left on standard input as keys at once: Escape among them "
                     "starts BOARD, and otherwise it ends at their end without starting BOARD"
                   : "meets the end of standard input at its first look for a key and ends "
                     "without starting BOARD";
  } else if (done) {
    run_now += "done for today, starts BOARD at once";
  } else if (const auto* day = Told<events::InactiveToday>(run)) {
    run_now += "inactive today, " + day->weekday + ", starts BOARD at once";
  } else {
    run_now += WaitText(run);
  }
  facts.push_back(run_now);
  // A run that already waits here would start BOARD of its own.
  const std::vector<std::string> runs = RunsHere();
  if (runs.empty()) facts.emplace_back("run already here: none");
  for (const std::string& here : runs) facts.push_back("run already here: " + here);
  const DryRun& handed_off = waiting ? *waiting : run;
  if (handed_off.look && !handed_off.look->unknown.empty()) {
    findings.Warning("opening the hand-off file of PCBOARD.DAT item 52: " +
                     handed_off.look->unknown);
  }
  const std::vector<std::string> hand_off = HandOffFacts(handed_off);
  facts.insert(facts.end(), hand_off.begin(), hand_off.end());
  const std::vector<std::string> command = InspectCommand(findings, launcher, environment);
  facts.insert(facts.end(), command.begin(), command.end());
  // The text checks come first among the troubles, as the files are read.
  Findings all = text;
  for (const std::string& trouble : findings.troubles) all.troubles.push_back(trouble);
  all.failures += findings.failures;
  all.warnings += findings.warnings;
  return Finish(facts, all);
}

}  // namespace tarvelin
