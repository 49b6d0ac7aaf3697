// The schedule file, TARVELIN.DAT: the target time, the colour flag and the
// weekdays on which the program does nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace tarvelin {

enum class ScheduleOutcome { DoneForToday, InactiveToday, Proceed };

// What a run does with a target that has passed when it starts: the board's
// night is over for today, or (--overnight, for an evening event) the wait
// is for the target of the next day.
enum class PassedTarget { kDoneForToday, kNextDay };

struct Schedule {
  ScheduleOutcome outcome = ScheduleOutcome::Proceed;
  std::string target_time;  // exactly as read
  std::string colour_flag;  // exactly as read
  bool next_day = false;    // the target had passed, and the wait is for the next day's
};

inline constexpr std::string_view kScheduleFile = "TARVELIN.DAT";
inline constexpr int kScheduleChannel = 2;
// What each read of CheckSchedule takes, as a dry run's steps tell it.
inline constexpr std::string_view kTargetRole = "the target";
inline constexpr std::string_view kColourFlagRole = "the colour flag";
inline constexpr std::string_view kDayRole = "an inactive day";

// Whether an item names the weekday, as the schedule compares them: in any letter case.
bool NamesWeekday(std::string_view item, std::string_view weekday);

// A step of every run, the first after today's date is taken, and nothing
// of --check's own (the check runs the run, this step with it): it checks
// the schedule against the clock and today's weekday. Reads the schedule on
// its channel and leaves the channel open. The time check comes right after
// the first item, so that a target time that has passed needs no second item
// when the run is done for today. The weekdays are those of `today`, for a
// wait into the next day too.
Schedule CheckSchedule(Host& host, std::string_view today,
                       PassedTarget passed = PassedTarget::kDoneForToday);

// The six time digits of an hh:mm:ss text, joined: fewer where it is short.
std::string TimeDigits(std::string_view time);
// Whether the present time is later than the target, compared as numbers.
bool TargetPassed(std::string_view now, std::string_view target, At at = At::current());
// Whether the clock can show a time as late as the target, compared the
// same way: the target is at most 24:00:00.
bool ClockCanShow(std::string_view target, At at = At::current());
bool ColourFlagSet(std::string_view flag);

}  // namespace tarvelin
