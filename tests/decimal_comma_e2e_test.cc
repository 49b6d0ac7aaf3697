// The operator's locale does not change how numbers read. In de_DE.UTF-8 the decimal point is a
// comma, yet the target's digit places still read with a point, and the date line is right.

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

constexpr char kCommaLocale[] = "de_DE.UTF-8";

bool LocaleInstalled(const char* name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t{});
  if (locale == locale_t{}) return false;
  freelocale(locale);
  return true;
}

class DecimalComma : public BoardMachineTest {};

TEST_F(DecimalComma, TargetDigitsReadWithAPointWhateverTheLocale) {
  if (!LocaleInstalled(kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not installed";
  struct Case {
    std::string_view target;  // its digit places make the number the clock's hhmmss is held to
    bool waits;               // the target lies ahead of 10:00:00 (100000)
  };
  const std::vector<Case> cases = {
      {"1.:5E:6", true},   // 1.5E6
      {"1,:5E:6", false},  // 1: a comma ends the number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WriteUsualFiles(c.target);
    Options options = Run();
    options.lang = kCommaLocale;
    Session session(options);
    if (c.waits) {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      // The date line is worked out from the number fields of the date.
      EXPECT_EQ(session.RowText(9), std::string(24, ' ') + "Monday, December 21  2026");
      EndWithEscape(session);
    } else {
      EXPECT_EQ(session.WaitExit(), 0);
      EXPECT_EQ(session.RowText(1), "TARVELIN IS DONE FOR TODAY!!!") << session.ScreenText();
    }
  }
}

}  // namespace
}  // namespace tarvelin::e2e
