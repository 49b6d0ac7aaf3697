// The operator's locale does not change how numbers read. In de_DE.UTF-8 the decimal point is a
// comma, yet the target's digit places still read with a point, and the date line is right.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// Compiled by the build among the test locales (testing/make_locales), found through LOCPATH.
constexpr char kCommaLocale[] = "de_DE.UTF-8";

class DecimalComma : public BoardMachineTest {};

TEST_F(DecimalComma, TargetDigitsReadWithAPointWhateverTheLocale) {
  const std::string compiled =
      std::string(TARVELIN_TEST_LOCPATH) + "/" + kCommaLocale + "/LC_NUMERIC";
  if (access(compiled.c_str(), R_OK) != 0)
    GTEST_SKIP() << "no " << compiled << " (is localedef there?)";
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
    options.extra_env = {std::string("LOCPATH=") + TARVELIN_TEST_LOCPATH};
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
