#include "run/schedule.h"

#include <limits>

#include "calendar/days1.h"
#include "calendar/number.h"
#include "host/text.h"

namespace tarvelin {

namespace {

// Numbers are compared as 32-bit floats; beyond a float's range they are
// infinite.
float AsFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (value > kLargest) return kInfinity;
  if (value < -kLargest) return -kInfinity;
  return static_cast<float>(value);
}

}  // namespace

std::string TimeDigits(std::string_view time) {
  char digits[6];  // put together in place: the wait reads the clock's digits every second
  std::size_t size = 0;
  for (const std::size_t from : {1, 4, 7}) size += Piece(time, from, 2).copy(digits + size, 2);
  return std::string(digits, size);
}

bool TargetPassed(std::string_view now, std::string_view target, At at) {
  const float present = AsFloat(NumberFromText(TimeDigits(now), at));
  const float wanted = AsFloat(NumberFromText(TimeDigits(target), at));
  return present > wanted;
}

bool ClockCanShow(std::string_view target, At at) { return !TargetPassed(target, "24:00:00", at); }

bool ColourFlagSet(std::string_view flag) { return flag == "Y" || flag == "y"; }

// The steps of CheckSchedule, in its order, each failing call on a line of
// its own. A failure's address is the line of its call: moving a step to
// another line moves its address, and the documents show the open's, so the
// steps stay where they stand.
//
static void OpenSchedule(Channels& files) { files.OpenForReading(kScheduleFile, kScheduleChannel); }

static std::string ReadTarget(Channels& files) {
  return files.ReadItem(kScheduleChannel, kTargetRole);
}

static bool TimeCheckDone(std::string_view now, std::string_view target) {
  return TargetPassed(now, target);
}

static std::string ReadColourFlag(Channels& files) {
  return files.ReadItem(kScheduleChannel, kColourFlagRole);
}

static bool ScanDays(Channels& files, const std::function<bool(const std::string&)>& stop) {
  while (!files.AtEnd(kScheduleChannel, kDayRole)) {
    if (stop(files.ReadItem(kScheduleChannel, kDayRole))) return true;
  }
  return false;
}

// Told once, right after the item that took the line feed: before any later
// step fails on what that item swallowed.
static void TellLoneLineFeed(Host& host) {
  const LinesRead& lines = host.files().LinesOf(kScheduleChannel);
  if (lines.lone_line_feed_item != 0 && lines.lone_line_feed_item == lines.items) {
    host.Tell(events::LoneLineFeed{std::string(kScheduleFile), lines.items});
  }
}

Schedule CheckSchedule(Host& host, std::string_view today, PassedTarget passed) {
  Channels& files = host.files();
  Schedule schedule;
  OpenSchedule(files);
  schedule.target_time = ReadTarget(files);
  TellLoneLineFeed(host);
  if (TimeCheckDone(host.ClockTime(), schedule.target_time)) {
    if (passed == PassedTarget::kDoneForToday) {
      schedule.outcome = ScheduleOutcome::DoneForToday;
      return schedule;
    }
    schedule.next_day = true;
  }
  schedule.colour_flag = ReadColourFlag(files);
  TellLoneLineFeed(host);
  const std::string weekday = DayName(today);
  const auto is_today = [&host, &weekday](const std::string& item) {
    TellLoneLineFeed(host);
    return NamesWeekday(item, weekday);
  };
  if (ScanDays(files, is_today)) schedule.outcome = ScheduleOutcome::InactiveToday;
  return schedule;
}

// After CheckSchedule: the steps above keep their lines, and so their addresses.
bool NamesWeekday(std::string_view item, std::string_view weekday) {
  return SameApartFromCase(item, weekday);
}

}  // namespace tarvelin
