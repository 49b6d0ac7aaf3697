#include "run/schedule.h"

#include <limits>

#include "calendar/days1.h"
#include "calendar/number.h"

namespace tarvelin {

namespace {

constexpr std::string_view kScheduleFile = "TARVELIN.DAT";

// The n characters from position p (counted from 1), or fewer near the end.
std::string_view Piece(std::string_view text, std::size_t p, std::size_t n) {
  return text.size() < p ? std::string_view{} : text.substr(p - 1, n);
}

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
  std::string digits(Piece(time, 1, 2));
  digits += Piece(time, 4, 2);
  digits += Piece(time, 7, 2);
  return digits;
}

bool TargetPassed(std::string_view now, std::string_view target, At at) {
  const float present = AsFloat(NumberFromText(TimeDigits(now), at));
  const float wanted = AsFloat(NumberFromText(TimeDigits(target), at));
  return present > wanted;
}

bool ClockCanShow(std::string_view target, At at) { return !TargetPassed(target, "24:00:00", at); }

bool ColourFlagSet(std::string_view flag) { return flag == "Y" || flag == "y"; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

Schedule CheckSchedule(Host& host, std::string_view today) {
  Channels& files = host.files();
  Schedule schedule;
  files.OpenForReading(kScheduleFile, kScheduleChannel);
  schedule.target_time = files.ReadItem(kScheduleChannel);
  if (TargetPassed(host.ClockTime(), schedule.target_time)) {
    schedule.outcome = ScheduleOutcome::DoneForToday;
    return schedule;
  }
  schedule.colour_flag = files.ReadItem(kScheduleChannel);
  const std::string weekday = UpperCase(DayName(today));
  while (!files.AtEnd(kScheduleChannel)) {
    if (UpperCase(files.ReadItem(kScheduleChannel)) == weekday) {
      schedule.outcome = ScheduleOutcome::InactiveToday;
      return schedule;
    }
  }
  return schedule;
}

}  // namespace tarvelin
