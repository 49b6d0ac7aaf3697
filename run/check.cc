#include "run/check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "calendar/days1.h"
#include "host/failure.h"
#include "host/file_names.h"
#include "host/item_reader.h"
#include "host/launch.h"
#include "host/textfiles.h"
#include "run/handoff.h"
#include "run/schedule.h"
#include "run/tarvelin.h"

namespace tarvelin {

namespace {

// The record holds the hand-off text and two line ends, CR LF each.
constexpr std::size_t kLongestHandOffText = kRecordLength - 4;
// How much of a file is looked at for its line ends: far more than either
// file holds.
constexpr std::size_t kLookedAtBytes = 1 << 20;
constexpr int kSecondsPerDay = 86400;
constexpr char kCtrlZ = '\x1a';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kLongestQuoted = 80;
// Items that name no weekday are each told up to this many; the rest are
// counted.
constexpr std::size_t kMostUnnamedDays = 10;
// The week that starts on this Monday gives the seven weekday names.
constexpr std::string_view kMonday = "12-21-2026";

// A text from a file as the report shows it: in double quotes, each byte
// that is not printable ASCII as \xNN, so that no byte of a file reaches a
// terminal raw.
// A text too long for one line of the report (a file without CR reads as
// one item) is cut, and its length given.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text.substr(0, kLongestQuoted)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(byte));
      quoted += hex;
    }
  }
  quoted += '"';
  if (text.size() > kLongestQuoted) {
    quoted += "... (" + std::to_string(text.size()) + " characters)";
  }
  return quoted;
}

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

double SecondsOfDay(const LocalTime& time) {
  return time.hour * 3600.0 + time.minute * 60.0 + time.second + time.centisecond / 100.0;
}

bool SameDate(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// How long from `now` until the local time of day reaches `second`
// (86400 is the coming midnight), by the clock's own time zone: a change of
// its offset on the way, as at a daylight-saving change, counts.
Nanos UntilSecondOfDay(const Clock& clock, Nanos now, double second) {
  const LocalTime start = clock.Local(now);
  const auto seconds_of = [&start](const LocalTime& time) {
    return SecondsOfDay(time) + (SameDate(time, start) ? 0.0 : kSecondsPerDay);
  };
  Nanos then = now + static_cast<Nanos>((second - SecondsOfDay(start)) * kSecond);
  then += static_cast<Nanos>((second - seconds_of(clock.Local(then))) * kSecond);
  return std::max<Nanos>(then - now, 0);
}

std::string Duration(Nanos span) {
  const long long seconds = (span + kSecond / 2) / kSecond;
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min " +
         std::to_string(seconds % 60) + " s";
}

std::optional<Failure> Attempt(const std::function<void()>& step) {
  try {
    step();
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure;
  }
}

// What the check found, fact by fact, and the troubles in the order met.
struct Findings {
  std::vector<std::string> troubles;
  int failures = 0, warnings = 0;
  std::string stopped_at;  // the first step at which a run now fails

  void Warning(const std::string& text) {
    troubles.push_back("warning: " + text);
    ++warnings;
  }
  // A failure met at a step: a run now meets it there and stops, or only a
  // run that waits would.
  void Met(const std::string& step, bool now, const Failure& failure) {
    const std::string report = std::to_string(failure.number()) + " " + ReportLine(failure);
    if (!now) {
      Warning(step + ": a run that waits stops here: " + report);
      return;
    }
    troubles.push_back("failure: " + step + ": " + report);
    if (failures++ == 0) stopped_at = step;
  }
};

// The schedule as read; whatever could not be read is missing.
struct ScheduleRead {
  std::optional<std::string> target, flag;
  std::vector<std::string> days;  // the items after the flag
  bool done = false;              // by the time check
  // Where in `days` today's weekday first stands.
  std::optional<std::size_t> today_at;
  bool stopped = false;  // a run now fails in the schedule
};

// The steps of CheckSchedule as a run meets them, and then the rest of the
// file, which a run on another day or before the target reads.
ScheduleRead ReadSchedule(Findings& findings, std::string_view now, std::string_view today) {
  Channels files;
  ScheduleRead read;
  const auto step = [&](const std::string& name, bool reached, const std::function<void()>& body) {
    const std::optional<Failure> failure = Attempt(body);
    if (failure) findings.Met(name, reached, *failure);
    read.stopped = read.stopped || (failure && reached);
    return !failure;
  };
  if (!step("opening TARVELIN.DAT", true, [&] { OpenSchedule(files); }) ||
      !step("reading TARVELIN.DAT item 1, the target", true,
            [&] { read.target = ReadTarget(files); }) ||
      !step("the time check of TARVELIN.DAT item 1", true,
            [&] { read.done = TimeCheckDone(now, *read.target); })) {
    return read;
  }
  const bool waits = !read.done;
  if (!step("reading TARVELIN.DAT item 2, the colour flag", waits,
            [&] { read.flag = ReadColourFlag(files); })) {
    return read;
  }
  const std::string weekday = UpperCase(DayName(today));
  const auto collect = [&read, &weekday](const std::string& item) {
    if (!read.today_at && UpperCase(item) == weekday) read.today_at = read.days.size();
    read.days.push_back(item);
    return false;
  };
  if (const std::optional<Failure> failure = Attempt([&] { ScanDays(files, collect); })) {
    const bool reached = waits && !read.today_at;
    findings.Met(
        "reading TARVELIN.DAT item " + std::to_string(read.days.size() + 3) + ", an inactive day",
        reached, *failure);
    read.stopped = reached;
  }
  return read;
}

std::vector<std::string> WeekdayNames() {
  std::vector<std::string> names;
  for (int day = 0; day < 7; ++day) {
    std::string date(kMonday);
    date[4] = static_cast<char>(date[4] + day);
    names.push_back(DayName(date));
  }
  return names;
}

std::optional<std::string> NamedWeekday(std::string_view item) {
  for (const std::string& name : WeekdayNames()) {
    if (UpperCase(item) == UpperCase(name)) return name;
  }
  return std::nullopt;
}

// The first line feed that follows no carriage return, in the data an item
// reader takes (up to a Ctrl-Z).
std::optional<std::size_t> LoneLineFeed(std::string_view bytes) {
  const std::size_t end = std::min(bytes.find(kCtrlZ), bytes.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return i;
  }
  return std::nullopt;
}

// The item, counted from 1, in which the byte at `offset` is read.
std::size_t ItemHolding(std::string_view bytes, std::size_t offset) {
  ItemReader reader = ReaderOverBytes(std::string(bytes.substr(0, offset + 1)));
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    reader.ReadItem();
    ++count;
  }
  return count;
}

// The start of a file as the run's open finds it; nothing when it cannot be
// read, which the run's own steps report.
std::optional<std::string> StartOf(std::string_view name) {
  try {
    return ReadStart(OpenExistingForReading(name), kLookedAtBytes);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The item that holds a line feed without a carriage return, if one does
// among the first `items`.
std::optional<std::size_t> ItemWithLoneLineFeed(const std::optional<std::string>& bytes,
                                                std::size_t items) {
  if (!bytes) return std::nullopt;
  const std::optional<std::size_t> offset = LoneLineFeed(*bytes);
  if (!offset) return std::nullopt;
  try {
    const std::size_t item = ItemHolding(*bytes, *offset);
    if (item <= items) return item;
  } catch (const Failure&) {
  }
  return std::nullopt;
}

constexpr std::string_view kLoneLineFeed =
    ": a line ends in LF without CR, and a line feed alone does not end an item: ";

// Whether item 1 holds a lone line feed.
bool CheckScheduleLineEnds(Findings& findings, const std::optional<std::string>& bytes,
                           const ScheduleRead& read) {
  const std::optional<std::size_t> item =
      ItemWithLoneLineFeed(bytes, std::numeric_limits<std::size_t>::max());
  if (!item) return false;
  std::optional<std::string> text;
  if (*item == 1) text = read.target;
  if (*item == 2) text = read.flag;
  if (*item >= 3 && *item - 3 < read.days.size()) text = read.days[*item - 3];
  findings.Warning("TARVELIN.DAT item " + std::to_string(*item) + std::string(kLoneLineFeed) +
                   (text ? "a run reads the lines up to the next CR as one item, " + Quoted(*text)
                         : "a run reads the lines up to the next CR as one item"));
  return *item == 1;
}

void CheckTarget(Findings& findings, std::string_view target, bool byte_order_mark) {
  const std::string item = "TARVELIN.DAT item 1: ";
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
      const int last = LastWaitingSecond(target).value_or(0);
      findings.Warning(item + "the target " + Quoted(target) +
                       " has text after its eight characters, so the clock never shows it: " +
                       (last == kSecondsPerDay
                            ? "the wait ends at midnight, when the date changes"
                            : "the wait ends a second later, at " + ClockTextAt(last + 1)));
    }
  } catch (const Failure&) {
    // The time check has met the same failure and reported it.
  }
}

void CheckColourFlag(Findings& findings, std::string_view flag) {
  if (flag.empty() || (flag[0] != 'Y' && flag[0] != 'y') || ColourFlagSet(flag)) return;
  findings.Warning("TARVELIN.DAT item 2: the colour flag " + Quoted(flag) +
                   " is not exactly Y or y: the screen is light grey on black");
}

void CheckDays(Findings& findings, const std::vector<std::string>& days) {
  std::size_t told = 0, untold = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (NamedWeekday(days[i])) continue;
    if (told == kMostUnnamedDays) {
      ++untold;
      continue;
    }
    ++told;
    findings.Warning("TARVELIN.DAT item " + std::to_string(i + 3) + ": " + Quoted(days[i]) +
                     " names no weekday: it makes no day inactive");
  }
  if (untold > 0) {
    findings.Warning("TARVELIN.DAT: " + std::to_string(untold) +
                     " more items after these name no weekday: they make no day inactive");
  }
}

std::vector<std::string> ScheduleFacts(const ScheduleRead& read) {
  std::vector<std::string> facts;
  if (read.target) facts.push_back("target: " + Quoted(*read.target));
  if (read.flag) {
    facts.push_back(std::string("colour: ") + (ColourFlagSet(*read.flag) ? "yes (" : "no (") +
                    Quoted(*read.flag) + ")");
    std::vector<std::string> named;
    for (const std::string& day : read.days) {
      const std::optional<std::string> name = NamedWeekday(day);
      if (name && std::find(named.begin(), named.end(), *name) == named.end()) {
        named.push_back(*name);
      }
    }
    std::string line = "inactive days:";
    for (const std::string& name : named) line += " " + name;
    facts.push_back(named.empty() ? line + " none" : line);
  }
  return facts;
}

std::string LookText(const RecordFileLook& look) {
  switch (look.kind) {
    case RecordFileLook::Kind::kExists: return Quoted(look.path) + ", exists";
    case RecordFileLook::Kind::kWillBeCreated: return Quoted(look.path) + ", will be created empty";
    case RecordFileLook::Kind::kDevice: return Quoted(look.path) + ", a device";
  }
  return Quoted(look.path);
}

// Items 52 and 55 of PCBOARD.DAT and the hand-off, as a run that waits meets
// them. `now`: whether a run now is such a run.
std::vector<std::string> CheckHandOff(Findings& findings, bool now) {
  std::vector<std::string> facts;
  const std::optional<std::string> bytes = StartOf(kHostFile);
  if (const std::optional<std::size_t> item = ItemWithLoneLineFeed(bytes, 55)) {
    findings.Warning("PCBOARD.DAT item " + std::to_string(*item) + std::string(kLoneLineFeed) +
                     "a run reads the lines up to the next CR as one item, so every later item "
                     "moves and items 52 and 55 are not lines 52 and 55");
  }
  Channels files;
  HostItems items;
  if (const auto failure = Attempt([&] { items = ReadHostItems(files); })) {
    findings.Met("reading PCBOARD.DAT for items 52 and 55", now, *failure);
    return facts;
  }
  RecordFileLook look;
  if (const auto failure = Attempt([&] { look = LookUpHandOffFile(files, items.item52); })) {
    findings.Met("opening the hand-off file of PCBOARD.DAT item 52", now, *failure);
  } else {
    facts.push_back("hand-off file: " + LookText(look) + " (PCBOARD.DAT item 52 " +
                    Quoted(items.item52) + ")");
  }
  facts.push_back("hand-off text: " + std::to_string(items.item55.size()) +
                  " characters, at most " + std::to_string(kLongestHandOffText) +
                  " (PCBOARD.DAT item 55)");
  if (const auto failure = Attempt([&] {
        OpenHandOffBuffer(files);
        PlaceHandOffText(files, items.item55);
      })) {
    findings.Met("the first hand-off write, PCBOARD.DAT item 55", now, *failure);
  } else if (const auto second = Attempt([&] { PlaceEmptyLine(files); })) {
    findings.Met("the second hand-off write, PCBOARD.DAT item 55", now, *second);
  }
  return facts;
}

// The interpreter and where it finds BOARD, looked up without starting
// either.
std::vector<std::string> CheckCommand(Findings& findings, char** environment) {
  std::vector<std::string> facts;
  const std::string interpreter = InterpreterPath(environment);
  const bool from_shell = EnvironmentValue(environment, "SHELL").has_value();
  facts.push_back("interpreter: " + Quoted(interpreter) +
                  (from_shell ? " (SHELL)" : " (SHELL is not set)"));
  if (!CanStart(interpreter)) {
    findings.Met("starting BOARD with " + Quoted(interpreter), true,
                 Failure(FailureNumber::IllegalFunctionCall, kLaunchStep));
  }
  const std::optional<std::string> path = EnvironmentValue(environment, "PATH");
  const CommandSearch search =
      FindCommand(kBoardCommand, path ? std::string_view(*path) : kShellDefaultPath);
  const std::string searched =
      path ? "PATH " + Quoted(*path) : "the default PATH " + Quoted(kShellDefaultPath);
  switch (search.kind) {
    case CommandSearch::Kind::kFound: facts.push_back("BOARD: " + Quoted(search.path)); break;
    case CommandSearch::Kind::kCannotRun:
      findings.Warning("BOARD: " + Quoted(search.path) +
                       " is not an executable file: the interpreter refuses it and the board "
                       "does not start");
      break;
    case CommandSearch::Kind::kMissing:
      findings.Warning("BOARD: not found along " + searched +
                       ": the interpreter cannot find it and the board does not start");
      break;
  }
  return facts;
}

std::string WaitText(const Clock& clock, Nanos now, std::string_view target) {
  if (!ClockCanShow(target)) return "waits until Escape is pressed, then starts BOARD";
  const int last = LastWaitingSecond(target).value_or(0);
  // The clock's text turns half a second before the whole second; the date
  // at midnight itself.
  double end = 0;
  std::string until;
  if (target == ClockTextAt(last)) {
    end = last - 0.5;
    until = "the clock shows " + ClockTextAt(last);
  } else if (last == kSecondsPerDay) {
    end = kSecondsPerDay;
    until = "midnight";
  } else {
    end = last + 0.5;
    until = "the clock shows " + ClockTextAt(last + 1);
  }
  return "waits " + Duration(UntilSecondOfDay(clock, now, end)) + ", until " + until +
         ", then starts BOARD";
}

std::string Plural(int count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

CheckReport RunCheck(const Clock& clock, char** environment) {
  const Nanos instant = clock.Now();
  const LocalTime local = clock.Local(instant);
  const std::string today = DateText(local);
  const std::string now = TimeText(local);

  Findings findings;
  const ScheduleRead schedule = ReadSchedule(findings, now, today);
  const std::optional<std::string> schedule_bytes = StartOf(kScheduleFile);
  // Lines run together explain what they do to the target themselves.
  if (!CheckScheduleLineEnds(findings, schedule_bytes, schedule) && schedule.target) {
    CheckTarget(findings, *schedule.target,
                schedule_bytes && schedule_bytes->starts_with(kByteOrderMark));
  }
  if (schedule.flag) CheckColourFlag(findings, *schedule.flag);
  CheckDays(findings, schedule.days);

  const bool notice = !schedule.stopped && (schedule.done || schedule.today_at);
  const std::vector<std::string> hand_off = CheckHandOff(findings, !notice);
  const std::vector<std::string> command = CheckCommand(findings, environment);

  std::vector<std::string> lines = ScheduleFacts(schedule);
  lines.push_back("clock: " + now + ", " + DayName(today) + " " + today);
  std::string run = "run now: ";
  if (findings.failures > 0) {
    run += "stops with a failure report at " + findings.stopped_at + "; BOARD is not started";
  } else if (schedule.done) {
    run += "done for today, starts BOARD at once";
  } else if (schedule.today_at) {
    run += "inactive today, " + DayName(today) + ", starts BOARD at once";
  } else {
    run += WaitText(clock, instant, *schedule.target);
  }
  lines.push_back(run);
  lines.insert(lines.end(), hand_off.begin(), hand_off.end());
  lines.insert(lines.end(), command.begin(), command.end());
  lines.insert(lines.end(), findings.troubles.begin(), findings.troubles.end());
  lines.push_back("result: " + Plural(findings.failures, "failure") + ", " +
                  Plural(findings.warnings, "warning"));

  CheckReport report;
  for (const std::string& line : lines) report.text += line + "\n";
  report.status = findings.failures > 0   ? kCheckFailure
                  : findings.warnings > 0 ? kCheckWarnings
                                          : kCheckClean;
  return report;
}

}  // namespace tarvelin
