// The calendar, under the name its module has always had, DAYS1: the numeric fields of a date
// text (mm-dd-yyyy), and the English names of its weekday and month, which the wait screen's date
// line and the schedule's inactive days are written in. Everything here is a pure function of
// its argument; the fields are taken by position alone and read afresh on every call.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/failure.h"

namespace tarvelin {

// NumberFromText of the 2 characters from position 1 (month), 2 from position 4 (day) and 4
// from position 7 (year), rounded to the nearest float. A text too short for a field gives the
// field's remaining characters, or none.
float MonthNumber(std::string_view date, At at = At::current());
float DayNumber(std::string_view date, At at = At::current());
float YearNumber(std::string_view date, At at = At::current());

// "January" to "December", or the empty text unless the month number is exactly 1 to 12.
std::string MonthName(std::string_view date, At at = At::current());

// The seven weekday names, the week from Monday on.
inline constexpr std::array<std::string_view, 7> kWeekdayNames{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// One of kWeekdayNames for any date, by the Gregorian calendar.
std::string DayName(std::string_view date, At at = At::current());

// The steps of DayName. Counts are whole numbers held in a double: exact for every year below
// about 10^13 in magnitude (a four-character year field gets beyond that only through an
// exponent) and still whole, finite and usable by DayName beyond it. A field that is not a whole
// number (a decimal point or exponent inside it) counts as its whole part rounded down, and an
// infinite year (such as "9E99") as the largest float of its sign.

// The sum of the lengths of the months before the month field (months past 12 add nothing),
// plus the day field: 1 for 1 January, 366 for 31 December of a leap year.
double DayOfYear(std::string_view date, At at = At::current());
// The days from 1 January of year 1 to 1 January of the year field, Gregorian rule throughout:
// 0 for year 1, negative for year 0 and before.
double DaysBeforeYear(std::string_view date, At at = At::current());
// The signed days from 1 January 1980 (a Tuesday) to the date.
double DayCount(std::string_view date, At at = At::current());

bool LeapYear(double year);

}  // namespace tarvelin
