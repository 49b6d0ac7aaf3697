#include "calendar/days1.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "calendar/number.h"
#include "host/text.h"

namespace tarvelin {

namespace {

// 1 January 1980, a Tuesday: day count 0.
constexpr std::string_view kReferenceDate = "01-01-1980";
constexpr std::size_t kReferenceWeekday = 1;  // Tuesday's place in kWeekdayNames

constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr std::array<int, 12> kMonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Round to nearest float by hand at the top of the range: casting a double beyond the float
// range is undefined, and a four-character field such as "9E99" gets there.
float NearestFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // halfway from the largest float to 2^128
  const double magnitude = std::fabs(value);
  float rounded = 0;
  if (magnitude >= kRoundsToInfinity) {
    rounded = std::numeric_limits<float>::infinity();
  } else if (magnitude > kLargest) {
    rounded = std::numeric_limits<float>::max();
  } else {
    rounded = static_cast<float>(magnitude);
  }
  return value < 0 ? -rounded : rounded;
}

float Field(std::string_view date, std::size_t position, std::size_t count, At at) {
  return NearestFloat(NumberFromText(Piece(date, position, count), at));
}

// A field as the whole number the day counts work with (see the header).
double WholeNumber(float field) {
  if (std::isinf(field)) {
    return std::copysign(static_cast<double>(std::numeric_limits<float>::max()), field);
  }
  if (std::isnan(field)) return 0;  // no field is NaN; this keeps every count finite regardless
  return std::floor(field);
}

int MonthLength(int month, double year) {
  return month == 2 && LeapYear(year) ? 29 : kMonthLengths[month - 1];
}

std::string Owned(std::string_view name, At at) {
  try {
    return std::string(name);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

}  // namespace

float MonthNumber(std::string_view date, At at) { return Field(date, 1, 2, at); }

float DayNumber(std::string_view date, At at) { return Field(date, 4, 2, at); }

float YearNumber(std::string_view date, At at) { return Field(date, 7, 4, at); }

std::string MonthName(std::string_view date, At at) {
  const float month = MonthNumber(date, at);
  for (int k = 1; k <= 12; ++k) {
    if (month == static_cast<float>(k)) return Owned(kMonthNames[k - 1], at);
  }
  return {};
}

bool LeapYear(double year) {
  return (std::fmod(year, 4) == 0 && std::fmod(year, 100) != 0) || std::fmod(year, 400) == 0;
}

double DayOfYear(std::string_view date, At at) {
  const double month = WholeNumber(MonthNumber(date, at));
  const double day = WholeNumber(DayNumber(date, at));
  const double year = WholeNumber(YearNumber(date, at));
  double days = 0;
  for (int k = 1; k < month && k <= 12; ++k) days += MonthLength(k, year);
  return days + day;
}

double DaysBeforeYear(std::string_view date, At at) {
  const double p = WholeNumber(YearNumber(date, at)) - 1;
  return 365 * p + std::floor(p / 4) - std::floor(p / 100) + std::floor(p / 400);
}

double DayCount(std::string_view date, At at) {
  const double reference = DaysBeforeYear(kReferenceDate, at) + DayOfYear(kReferenceDate, at);
  return DaysBeforeYear(date, at) + DayOfYear(date, at) - reference;
}

std::string DayName(std::string_view date, At at) {
  double remainder = std::fmod(DayCount(date, at), 7.0);
  if (remainder < 0) remainder += 7;
  // Every count is whole and finite, so the remainder is 0 to 6; the test keeps the index safe
  // even so.
  const bool in_table = remainder >= 0 && remainder < 7;
  const std::size_t days_on = in_table ? static_cast<std::size_t>(remainder) : 0;
  return Owned(kWeekdayNames[(kReferenceWeekday + days_on) % kWeekdayNames.size()], at);
}

}  // namespace tarvelin
