// TARVELIN.DAT: a target already passed or a day marked inactive ends the run with its notice
// at once, in the start colours and with no host file touched; the target reads the same in a
// locale with a decimal comma. The real program on a pseudo-terminal, its clock set by
// libfaketime to Monday 21 December 2026.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class Schedule : public BoardMachineTest {};

TEST_F(Schedule, NoticesLeaveTheStartColoursAndTouchNoBoardsFile) {
  struct Case {
    const char* schedule;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {"09:59:59\r\nN\r\n", "TARVELIN IS DONE FOR TODAY!!!"},
      {"09:59:59\r\nY\r\n", "TARVELIN IS DONE FOR TODAY!!!"},
      {"09:59:59\r\n", "TARVELIN IS DONE FOR TODAY!!!"},  // item 2 is never read
      {"10:30:00\r\nN\r\nSunday\r\nMonday\r\n", "TARVELIN IS INACTIVE TODAY!!!"},
      {"10:30:00\r\nY\r\nMonday\r\n", "TARVELIN IS INACTIVE TODAY!!!"},
      {"10:30:00\r\ny\r\nmonday\r\n", "TARVELIN IS INACTIVE TODAY!!!"},
      {"10:30:00\r\nN\r\nMONDAY\r\n", "TARVELIN IS INACTIVE TODAY!!!"},
      {"10:30:00\r\nN\r\nsaturday, mOnDaY\r\n", "TARVELIN IS INACTIVE TODAY!!!"},
      // Line feeds alone end no item: the whole file is the target, read by its digit places.
      {"09:00:00\nN\nMonday\n", "TARVELIN IS DONE FOR TODAY!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schedule);
    // No PCBOARD.DAT at all: reading it would fail the run.
    const BoardMachine machine;
    machine.dir().WriteFile("TARVELIN.DAT", c.schedule);
    Session session(machine.Run());
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.RowText(1), c.notice) << session.ScreenText();
    for (int col = 1; col <= 29; ++col) {
      const Cell cell = session.CellAt(1, col);
      EXPECT_EQ(cell.fg, 7) << "column " << col;
      EXPECT_EQ(cell.bg, 0) << "column " << col;
    }
    EXPECT_EQ(session.RowText(2), "BOARD RAN");
    EXPECT_EQ(session.BoardRuns(), 1);
    EXPECT_EQ(machine.dir().List(), std::vector<std::string>{"TARVELIN.DAT"});
    ExpectTerminalHandedBack(session);
  }
}

// ------------------------------------------------------------------- the target in any locale

// The operator's locale does not change how numbers read. In de_DE.UTF-8 the decimal point is a
// comma, yet the target's digit places still read with a point, and the date line is right.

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
