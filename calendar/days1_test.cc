/*
 * Checks the date functions from the bottom up: first the raw numeric fields, then the weekday and
 * month names built on them, then the day counts in between. Most checks walk a table of date
 * texts with expected results and put the date in the failure message. The tables concentrate on
 * texts no clock would give, while a final sweep compares each day from 1980 to 2099 with
 * std::chrono. The tests share only constant tables and small helpers, so they can run in any
 * order.
 */
#include "calendar/days1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "testing/failure_of.h"

namespace tarvelin {
namespace {

using test_support::FailureLocationOf;
using test_support::FailureNumberOf;

// Written out again because the table in days1.cc is local to that file; a slip there cannot hide
// by being shared with the test.
constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A field's expected value, or the failure number reading it raises.
struct FieldResult {
  float value;
  // Zero means the read succeeds, so {8} in a table is simply the value 8; otherwise `value` is
  // ignored.
  int failure = 0;
};

constexpr FieldResult Fails(int number) { return {0, number}; }

struct FieldCase {
  std::string_view date;
  FieldResult month;
  FieldResult day;
  FieldResult year;
};

// Positions count from 1, so "1-5-1990" gives "1-" for the month (1), "-1" for the day (-1) and
// "90" for the year. Failure 13 comes from a "%" mark after something other than a plain integer:
// ".%" has a point and no digit, whereas "1%" passes.
const std::vector<FieldCase> kFieldCases = {
    {"08-09-1999", {8}, {9}, {1999}},
    {"12-31-2099", {12}, {31}, {2099}},
    {"01-01-1980", {1}, {1}, {1980}},
    {"", {0}, {0}, {0}},
    {"12-25-91", {12}, {25}, {91}},
    {"1-5-1990", {1}, {-1}, {90}},
    {" 8- 9-1999", {8}, {9}, {1999}},
    {"ab-cd-efgh", {0}, {0}, {0}},
    // Short texts: a field gets what is left of it, or nothing.
    {"1", {1}, {0}, {0}},
    {"12-3", {12}, {3}, {0}},
    {"12-31-", {12}, {31}, {0}},
    {"12-31-19", {12}, {31}, {19}},
    // The fields are taken by position; separators and what follows the year are not looked at.
    {"12/31/1999", {12}, {31}, {1999}},
    {"12-31-19991", {12}, {31}, {1999}},
    {"1231 1999", {12}, {1}, {999}},
    // Not from a clock: marks, fractions, radix forms, huge exponents.
    {"01-.%-1990", {1}, Fails(13), {1990}},
    {"01-01-1.5%", {1}, {1}, Fails(13)},
    {"%1-01-1990", Fails(13), {1}, {1990}},
    {"1%-1%-199%", {1}, {1}, {199}},
    {"1.-.5-2.5E", {1}, {0.5f}, {2.5f}},
    {"&7-&H-&HFF", {7}, {0}, {255}},
    {"9E-9E-3E38", {9}, {9}, {3e38f}},
    {"01-01-9E99", {1}, {1}, {kInfinity}},
    {"01-01--9E9", {1}, {1}, {-9e9f}},
    {"01-01-1E-9", {1}, {1}, {1e-9f}},
};

// A function pointer carries no default arguments, so the At is passed explicitly. Values are
// compared exactly, which also works for infinity.
void ExpectField(float (*read)(std::string_view, At), std::string_view date,
                 const FieldResult& expected) {
  if (expected.failure != 0) {
    EXPECT_EQ(FailureNumberOf([&] { read(date, At::current()); }), expected.failure);
  } else {
    EXPECT_EQ(read(date, At::current()), expected.value);
  }
}

TEST(DateFieldsTest, ReadsTheFieldsByPosition) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE("date \"" + std::string(c.date) + "\"");
    ExpectField(MonthNumber, c.date, c.month);
    ExpectField(DayNumber, c.date, c.day);
    ExpectField(YearNumber, c.date, c.year);
  }
}

// The failing call and LocationOf must stay on the same source line, because the defaulted At is
// taken where the call is written. MonthName and DayName hand that At down to the field readers,
// so the failure points here and not into days1.cc.
TEST(DateFieldsTest, FailureNamesTheCallersLine) {
  EXPECT_EQ(FailureLocationOf([] { DayNumber("01-.%-1990"); }), LocationOf(At::current()));
  EXPECT_EQ(FailureLocationOf([] { MonthName("%1-01-1990"); }), LocationOf(At::current()));
  EXPECT_EQ(FailureLocationOf([] { DayName("01-01-1.5%"); }), LocationOf(At::current()));
}

struct NameCase {
  std::string_view date;
  std::string_view name;
};

// For "12-31-1979" the count is -1; its remainder -1 becomes 6, and 6 days on from Tuesday is
// Monday. "13-01-1990", "14-01-1990" and "99-01-1990" agree because months past 12 add nothing:
// each is day 366 of 1990, the same as 1 January 1991.
TEST(DayNameTest, NamesTheWeekday) {
  const std::vector<NameCase> cases = {
      {"01-01-1980", "Tuesday"},
      {"12-31-1979", "Monday"},
      {"02-29-1980", "Friday"},
      {"03-01-1980", "Saturday"},
      {"12-25-1991", "Wednesday"},
      {"02-29-1992", "Saturday"},
      {"03-01-1992", "Sunday"},
      {"12-31-1999", "Friday"},
      {"01-01-2000", "Saturday"},
      {"02-29-2000", "Tuesday"},
      {"03-01-2000", "Wednesday"},
      {"02-29-2096", "Wednesday"},
      {"12-31-2099", "Thursday"},
      {"02-28-1900", "Wednesday"},
      {"03-01-1900", "Thursday"},
      {"01-08-1980", "Tuesday"},
      {"12-25-1979", "Tuesday"},
      {"01-01-0001", "Monday"},
      // Fields out of range are counted on, not rejected.
      {"00-15-1990", "Monday"},
      {"13-01-1990", "Tuesday"},
      {"14-01-1990", "Tuesday"},
      {"99-01-1990", "Tuesday"},
      {"03-00-1990", "Wednesday"},
      {"01-32-1990", "Thursday"},
      {"02-29-1990", "Thursday"},
      {"02-30-2000", "Wednesday"},
      // A field that is not a whole number counts as its whole part rounded down.
      {"01-.5-1980", "Monday"},
      {".5-01-1980", "Tuesday"},
      {"01-01-2E3", "Saturday"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(DayName(c.date), c.name) << "date " << c.date;
  }
}

// Only membership in the week is checked, since the point is that infinite, huge, negative and
// fractional fields still leave a usable table index.
TEST(DayNameTest, GivesAWeekdayForAnyFields) {
  constexpr std::array<std::string_view, 7> kWeekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
  for (const std::string_view date :
       {"", "ab-cd-efgh", "01-01-9E99", "01-01--9E9", "9E-9E--9E9", "01-01-3E38", ".5-.5-1.5E",
        "-9--9--999", "99-99-9999", "&7-&H-&777", "1E-1E-1E-9", "-.-.-.E-9"}) {
    const std::string name = DayName(date);
    EXPECT_NE(std::find(kWeekdays.begin(), kWeekdays.end(), name), kWeekdays.end())
        << "date " << date << " gave \"" << name << "\"";
  }
}

// Whole years repeat their weekdays every 400 years; a large year must still count exactly.
TEST(DayNameTest, CountsLargeYearsExactly) {
  // 1E13 becomes the float 9999999827968, which is 368 more than a multiple of 400.
  EXPECT_EQ(DayName("01-01-1E13"), DayName("01-01-2368"));
  // A March date also depends on the leap rule: 368 is divisible by 4 and not by 100, so both
  // years have a 29 February.
  EXPECT_EQ(DayName("03-01-1E13"), DayName("03-01-2368"));
}

// The month is compared unrounded, unlike in DayName: "1." and "1E" read as exactly 1, but ".5"
// matches no month and gives the empty text.
TEST(MonthNameTest, NamesTheMonthOrNothing) {
  const std::vector<NameCase> cases = {
      {"01-15-1990", "January"},   {"02-29-2000", "February"},
      {"09-01-1990", "September"}, {"12-31-2099", "December"},
      {" 1-01-1990", "January"},   {"1.-01-1990", "January"},
      {"1E-01-1990", "January"},   {"&7-01-1990", "July"},
      {"00-15-1990", ""},          {"13-01-1990", ""},
      {"-1-01-1990", ""},          {".5-01-1990", ""},
      {"ab-cd-efgh", ""},          {"", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(MonthName(c.date), c.name) << "date " << c.date;
  }
}

TEST(CalendarStepsTest, CountsDays) {
  struct CountCase {
    std::string_view date;
    double day_of_year;
    double days_before_year;
    double day_count;
  };
  // The last column is the sum of the two before it less 722815, the same sum for 1 January 1980:
  // for "13-01-1990", 726467 + 366 - 722815 = 4018. Years 0 and -399 show that the divisions round
  // down below year 1.
  const std::vector<CountCase> cases = {
      {"01-01-1980", 1, 722814, 0},        {"12-31-1979", 365, 722449, -1},
      {"12-31-1980", 366, 722814, 365},    {"03-01-1900", 60, 693595, -29160},
      {"03-01-2000", 61, 730119, 7365},    {"12-31-2099", 365, 766279, 43829},
      {"01-01-0001", 1, 0, -722814},       {"01-01-0000", 1, -366, -723180},
      {"01-01--399", 1, -146097, -868911}, {"13-01-1990", 366, 726467, 4018},
      {"00-15-1990", 15, 726467, 3667},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("date " + std::string(c.date));
    EXPECT_EQ(DayOfYear(c.date), c.day_of_year);
    EXPECT_EQ(DaysBeforeYear(c.date), c.days_before_year);
    EXPECT_EQ(DayCount(c.date), c.day_count);
  }
}

TEST(CalendarStepsTest, LeapYears) {
  for (const double year : {2000, 1996, 1980, 2096, 0, -4, -400, 400}) {
    EXPECT_TRUE(LeapYear(year)) << year;
  }
  for (const double year : {1900, 2100, 1999, 1981, -100, 1}) {
    EXPECT_FALSE(LeapYear(year)) << year;
  }
}

// Every date a clock gives, checked against the standard library's calendar.
TEST(CalendarStepsTest, AgreesWithChronoFrom1980To2099) {
  using namespace std::chrono;
  // Starts on Sunday because c_encoding() numbers Sunday 0, unlike kWeekdayNames, which starts on
  // Monday.
  constexpr std::array<std::string_view, 7> kByEncoding{
      "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int y = 1980; y <= 2099; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      const year_month_day_last last{year{y} / month{m} / std::chrono::last};
      for (unsigned d = 1; d <= static_cast<unsigned>(last.day()); ++d) {
        const year_month_day date{year{y}, month{m}, day{d}};
        char text[32];
        // The zero padding matters: fields are taken by position, so a one-digit month or day
        // would shift those after it.
        std::snprintf(text, sizeof text, "%02u-%02u-%04d", m, d, y);
        // ASSERT ends the sweep at the first wrong day, where EXPECT could report tens of
        // thousands.
        ASSERT_EQ(DayName(text), kByEncoding[weekday{sys_days{date}}.c_encoding()]) << text;
        ASSERT_EQ(MonthName(text), kMonthNames[m - 1]) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelin
