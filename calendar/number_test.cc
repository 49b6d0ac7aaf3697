#include "calendar/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "testing/failure_of.h"

namespace tarvelin {
namespace {

using test_support::FailureLocationOf;
using test_support::FailureNumberOf;

struct NumberCase {
  std::string text;
  double value;     // when failure is 0
  int failure = 0;  // the expected failure number, 0 for none
};

constexpr double kLargestDouble = std::numeric_limits<double>::max();
constexpr double kSmallestDenormal = std::numeric_limits<double>::denorm_min();

// 2^53 + 1 is the halfway point between two neighbouring doubles, so the digits after it decide
// the rounding: ties go to even (2^53), anything above goes up. The long runs of zeros push the
// deciding digit past the digits the conversion keeps.
const std::string kHalfway = "9007199254740993" + std::string(1000, '0');

const std::vector<NumberCase> kNumberCases = {
    // Blanks and signs.
    {"", 0},
    {" \t\r\n", 0},
    {"42", 42},
    {" \t\r\n42", 42},
    {"4 2", 42},
    {"\t1\n2\r3", 123},
    {"+7", 7},
    {"-7", -7},
    {" - 7", -7},
    {"-0", 0},
    {"--7", 0},
    {"+-7", 0},
    {"7-", 7},
    // Leading zeros are decimal, never octal.
    {"08", 8},
    {"09", 9},
    {"0010", 10},
    // Decimal points.
    {"1.5", 1.5},
    {".5", 0.5},
    {"5.", 5},
    {"1.2.3", 1.2},
    {"1 . 2 5", 1.25},
    {".", 0},
    {"-.", 0},
    // Exponents: E or D, either case, blanks allowed, sign and digits optional.
    {"1E3", 1000},
    {"1e3", 1000},
    {"1D3", 1000},
    {"1d-3", 0.001},
    {"2.5E+2", 250},
    {"12E-1", 1.2},
    {"1 E - 2", 0.01},
    {"1E", 1},
    {"1E+", 1},
    {"1E+-2", 1},
    {"1E2E3", 100},
    {"1E2.5", 100},
    // No digit ahead of the exponent letter, or none at all.
    {"E5", 0},
    {".E5", 0},
    {"-D5", 0},
    {"abc", 0},
    {"$5", 0},
    // The number ends at the first character that cannot continue it.
    {"12abc", 12},
    {"1,5", 1},
    {"1-5", 1},
    // Correct rounding.
    {"0.1", 0.1},
    {"123456789012345678901234567890", 1.2345678901234568e29},
    // Up to 15 digits a double holds every step of the value exactly; beyond, the digits taken
    // one by one would round more than once, and only the correctly rounded value is right.
    {"999999999999999", 999999999999999},
    {"000000000000000000007", 7},
    {"99194658529411694", 9.91946585294117e16},
    {"1.7976931348623157E308", kLargestDouble},
    {"4.9E-324", kSmallestDenormal},
    {"2.4703282292062328E-324", kSmallestDenormal},
    {"2.4703282292062327E-324", 0},
    {kHalfway + "E-1000", 9007199254740992.0},
    {kHalfway + "1E-1001", 9007199254740994.0},
    {"0." + std::string(400, '0') + "1E401", 1},
    {"1" + std::string(2000, '0') + "E-2000", 1},
    // Huge exponents: overflow only where the value is beyond the largest double.
    {"1E308", 1e308},
    {"0.0001E312", 1e308},
    {"1.8E308", 0, 6},
    {"-1.8E308", 0, 6},
    {"1" + std::string(309, '0'), 0, 6},
    {"1E99999999999", 0, 6},
    {"1E999999999999999999999999", 0, 6},
    {"0E99999", 0},
    {"0E99999999999999999999", 0},
    {"1E-99999", 0},
    {"-1E-99999", 0},
    {"1E-99999999999999999999", 0},
    // Radix forms.
    {"&H10", 16},
    {"&h1f", 31},
    {"&HfF", 255},
    {"&O17", 15},
    {"&o17", 15},
    {"&17", 15},
    {" &H10", 16},
    {"&H7FFF", 32767},
    {"&H8000", -32768},
    {"&HFFFF", -1},
    {"&O177777", -1},
    {"&177777", -1},
    {"&H10000", 65536},
    {"&200000", 65536},
    {"&H7FFFFFFF", 2147483647},
    {"&H80000000", -2147483648.0},
    {"&HFFFFFFFF", -1},
    // Beyond 32 bits the low 32 bits count, read as signed 32-bit.
    {"&H100000000", 0},
    {"&H1FFFFFFFF", -1},
    {"&H10000FFFF", 65535},
    {"&H123456789", 0x23456789},
    {"&H" + std::string(100, 'F'), -1},
    // The digits end at the first non-digit of the radix; no blanks inside.
    {"&H1G", 1},
    {"&H1 0", 1},
    {"&H 1", 0},
    {"&O8", 0},
    {"&8", 0},
    {"&9", 0},
    {"&H", 0},
    {"&", 0},
    {"&X", 0},
    // Type marks that pass.
    {"5!", 5},
    {"5#", 5},
    {"1.5!", 1.5},
    {"1.5#", 1.5},
    {"1E2#", 100},
    {"!", 0},
    {"#", 0},
    {"12%", 12},
    {"0%", 0},
    {"007%", 7},
    {"1 %", 1},
    {"12%%", 12},
    {"12%junk", 12},
    {"32767%", 32767},
    {"-32768%", -32768},
    {"2147483647&", 2147483647},
    {"-2147483648&", -2147483648.0},
    {"&HFFFF&", 65535},
    {"&177777&", 65535},
    {"&HFFFF%", -1},
    {"&HFFFF!", -1},
    {"&HFFFFFFFF&", -1},
    {"&H7FFF%", 32767},
    // Type marks that fail: no digit, a decimal point, an exponent, out of range.
    {"%", 0, 13},
    {"-%", 0, 13},
    {".%", 0, 13},
    {"E%", 0, 13},
    {"1.%", 0, 13},
    {"1.5%", 0, 13},
    {"1E2%", 0, 13},
    {"32768%", 0, 13},
    {"-32769%", 0, 13},
    {"1.0&", 0, 13},
    {"2147483648&", 0, 13},
    {"-2147483649&", 0, 13},
    {"&H%", 0, 13},
    {"&&", 0, 13},
    {"&H10000%", 0, 13},
    {"&H80000000%", 0, 13},
    {"-&H10", 0, 13},  // a sign makes it decimal: "-" with no digit, then the mark "&"
    // An overflowing number fails as an overflow whatever mark follows it.
    {"1E400%", 0, 6},
    // Date fields as the calendar cuts them out.
    {"1999", 1999},
    {" 8", 8},
    {"1-", 1},
    {"-1", -1},
    {"90", 90},
    {"ab", 0},
    {"efgh", 0},
    {"9E99", 9e99},
};

void ExpectEveryCase() {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    if (c.failure != 0) {
      EXPECT_EQ(FailureNumberOf([&] { NumberFromText(c.text); }), c.failure);
      continue;
    }
    const double value = NumberFromText(c.text);
    EXPECT_EQ(value, c.value);
    if (c.value == 0) {
      EXPECT_FALSE(std::signbit(value)) << "negative zero";
    }
  }
}

TEST(NumberFromTextTest, ReadsTheLeadingNumber) { ExpectEveryCase(); }

// The program runs in the operator's locale; one whose decimal point is a comma must change
// nothing. The build compiles de_DE.UTF-8 among the test locales (testing/make_locales).
TEST(NumberFromTextTest, ReadsTheSameInALocaleWithADecimalComma) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  setenv("LOCPATH", TARVELIN_TEST_LOCPATH, 1);
  const bool found = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  if (!found) {
    GTEST_SKIP() << "de_DE.UTF-8 not found in " << TARVELIN_TEST_LOCPATH
                 << " (is localedef there?)";
  }
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  ExpectEveryCase();
  std::setlocale(LC_ALL, before.c_str());
}

TEST(NumberFromTextTest, FailureNamesTheCallersLine) {
  const std::string first = FailureLocationOf([] { NumberFromText("1.5%"); });
  const std::string second = FailureLocationOf([] { NumberFromText("1E999"); });
  EXPECT_NE(first, second);
  EXPECT_EQ(FailureLocationOf([] { NumberFromText("%"); }), LocationOf(At::current()));
}

}  // namespace
}  // namespace tarvelin
