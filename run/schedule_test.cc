/*
 * Feeds CheckSchedule one schedule file and one clock time per case and compares the outcome, the
 * failure number and the items it read. Check serves the table-driven tests: it writes the file
 * into a temporary current directory, sets a fake clock and turns a thrown Failure into its
 * number. The tables follow the order of the reads: the target with its time check, the colour
 * flag, then the weekdays. The last test calls CheckSchedule directly, since Check always writes a
 * file.
 */
#include "run/schedule.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

constexpr const char* kMonday = "12-21-2026";

struct Outcome {
  ScheduleOutcome outcome = ScheduleOutcome::Proceed;
  // Zero means that no Failure was thrown; after one, the other fields keep their defaults.
  int failure = 0;
  std::string target, flag;
  bool next_day = false;
};

class ScheduleTest : public testing::Test {
 protected:
  Outcome Check(const std::string& file, int hour, int minute, int second, int millis = 0,
                const char* today = kMonday, PassedTarget passed = PassedTarget::kDoneForToday) {
    directory_.WriteFile("TARVELIN.DAT", file);
    fakes::Machine machine;
    // The clock's date stays December 21 whatever `today` says, so a test can set the two apart.
    machine.clock.Set(2026, 12, 21, hour, minute, second, millis);
    Host host(machine.Parts());
    Outcome result;
    try {
      const Schedule schedule = CheckSchedule(host, today, passed);
      result = {schedule.outcome, 0, schedule.target_time, schedule.colour_flag, schedule.next_day};
    } catch (const Failure& failure) {
      result.failure = failure.number();
    }
    // A check that succeeds leaves the channel open, on an early return too; after a failure
    // either state will do.
    EXPECT_TRUE(host.files().IsOpen(kScheduleChannel) || result.failure != 0);
    return result;
  }
  test_support::TempDir directory_;
  test_support::CurrentDirectory in_directory_{directory_.Path()};
};

using enum ScheduleOutcome;

TEST_F(ScheduleTest, TargetTimes) {
  struct Case {
    std::string target;
    int hour, minute, second, millis;
    ScheduleOutcome outcome;
  };
  // The digits are compared as one number, and the clock text turns to the next second at the
  // half: 23:30:00.499 gives 233000, not later than the target's 233000, and .500 gives 233001,
  // which is. The latest text, 24:00:00 from 23:59:59.5 on, only equals a target of 240000. "noon"
  // yields the pieces "no", "n" and nothing, which read as 0. A blank kept before 06:00:00 would
  // shift all three pieces.
  const std::vector<Case> cases = {
      {"23:30:00", 23, 29, 59, 0, Proceed},
      {"23:30:00", 23, 30, 0, 0, Proceed},
      {"23:30:00", 23, 30, 1, 0, DoneForToday},
      {"23:30:00", 23, 30, 0, 499, Proceed},
      {"23:30:00", 23, 30, 0, 500, DoneForToday},
      // Not zero-padded: the pieces "9:", "0:" and "0" read as 9.
      {"9:00:00", 0, 0, 9, 0, Proceed},
      {"9:00:00", 0, 0, 10, 0, DoneForToday},
      // Without seconds 12:00 reads as 00:12:00.
      {"12:00", 0, 12, 0, 0, Proceed},
      {"12:00", 0, 12, 1, 0, DoneForToday},
      {"", 0, 0, 0, 0, Proceed},
      {"", 0, 0, 1, 0, DoneForToday},
      {"noon", 0, 0, 0, 0, Proceed},
      {"noon", 12, 0, 0, 0, DoneForToday},
      {"24:00:00", 23, 59, 59, 400, Proceed},
      {"24:00:00", 23, 59, 59, 600, Proceed},
      {"99:99:99", 23, 59, 59, 0, Proceed},
      {" 06:00:00 ", 5, 0, 0, 0, Proceed},
      {"06:00:00 AM", 5, 0, 0, 0, Proceed},
  };
  for (const Case& c : cases) {
    const Outcome got = Check(c.target + "\r\nN\r\n", c.hour, c.minute, c.second, c.millis);
    EXPECT_EQ(got.failure, 0) << c.target;
    EXPECT_EQ(got.outcome, c.outcome) << "'" << c.target << "' at " << c.hour << ":" << c.minute
                                      << ":" << c.second << "." << c.millis;
  }
}

TEST_F(ScheduleTest, TargetTimesThatBreakTheNumberConversion) {
  struct Case {
    std::string target;
    int failure;
  };
  // The joined digits are "9E9999", beyond a double, then "1.%000", which does not convert, and
  // "1E300". The last fits a double and turns infinite only as a float, so the comparison still
  // works and nothing fails.
  for (const Case& c : {Case{"9E:99:99", 6}, Case{"1.:%0:00", 13}, Case{"1E:30:0", 0}}) {
    EXPECT_EQ(Check(c.target + "\r\nN\r\n", 10, 0, 0).failure, c.failure) << c.target;
  }
}

TEST_F(ScheduleTest, WeekdayScanAndColourFlag) {
  struct Case {
    std::string file;
    ScheduleOutcome outcome;
    std::string flag;
  };
  // Blanks around an item are dropped but a tab stays part of it, the weekday has to match whole,
  // and a comma parts items as a line end does. In the last row the scan stops at Monday, before
  // the byte that follows.
  const std::vector<Case> cases = {
      {"23:00:00\r\nY\r\n", Proceed, "Y"},
      {"23:00:00\r\ny\r\nSunday\r\n", Proceed, "y"},
      {"23:00:00\r\nN\r\nMonday\r\n", InactiveToday, "N"},
      {"23:00:00\r\nN\r\nMONDAY\r\n", InactiveToday, "N"},
      {"23:00:00\r\nN\r\nmonday\r\n", InactiveToday, "N"},
      {"23:00:00\r\nN\r\n  Monday  \r\n", InactiveToday, "N"},
      {"23:00:00\r\nN\r\nMonday\t\r\n", Proceed, "N"},
      {"23:00:00\r\nN\r\nMon\r\n", Proceed, "N"},
      {"23:00:00\r\nN\r\nMonday.\r\n", Proceed, "N"},
      {"23:00:00\r\nN\r\nSaturday,Monday\r\n", InactiveToday, "N"},
      {"23:00:00\r\nN\r\n\r\nFriday\r\nMonday\r\nMonday\r\n", InactiveToday, "N"},
      // A comma in the first line: the rest of it is the colour flag.
      {"23:00:00,Y\r\nMonday\r\n", InactiveToday, "Y"},
      {"23:00:00\r\n\r\nTuesday\r\n", Proceed, ""},
      {"23:00:00\r\nYes\r\n", Proceed, "Yes"},
      {"23:00:00\r\nN", Proceed, "N"},
      {"23:00:00\r\nN\r\nMonday\r\n\x1a"
       "garbage",
       InactiveToday, "N"},
  };
  for (const Case& c : cases) {
    const Outcome got = Check(c.file, 10, 0, 0);
    EXPECT_EQ(got.failure, 0) << testing::PrintToString(c.file);
    EXPECT_EQ(got.outcome, c.outcome) << testing::PrintToString(c.file);
    if (c.outcome == Proceed) {
      EXPECT_EQ(got.flag, c.flag) << testing::PrintToString(c.file);
      EXPECT_EQ(got.target, "23:00:00");
    }
  }
}

TEST_F(ScheduleTest, TheWeekdayIsTodaysFromTheStartOfTheRun) {
  // The clock may say Tuesday by now; the date taken at the start says Monday.
  EXPECT_EQ(Check("23:59:59\r\nN\r\nMonday\r\n", 0, 0, 1, 0, kMonday).outcome, InactiveToday);
  // Only the date handed in differs from the check above: 12-22-2026 is a Tuesday.
  EXPECT_EQ(Check("23:59:59\r\nN\r\nMonday\r\n", 0, 0, 1, 0, "12-22-2026").outcome, Proceed);
}

// With --overnight a target that has passed is the next day's: the file is read on, and the
// weekdays are still those of the day the run starts. A target not passed is today's, and one the
// clock cannot show is never passed.
TEST_F(ScheduleTest, OvernightAPassedTargetIsTheNextDays) {
  struct Case {
    const char* file;
    int hour, minute;
    ScheduleOutcome outcome;
    bool next_day;
  };
  // At 21:30 the clock's 213000 is over 60000, so next_day is set before the flag and the weekdays
  // are read, and an InactiveToday result carries it too. At 23:59 its 235900 is still below
  // 240000 and 999999.
  const Case cases[] = {
      {"06:00:00\r\nY\r\n", 21, 30, Proceed, true},
      {"06:00:00\r\nY\r\nMonday\r\n", 21, 30, InactiveToday, true},
      {"06:00:00\r\nY\r\nTuesday\r\n", 21, 30, Proceed, true},
      {"06:00:00\r\nY\r\n", 5, 0, Proceed, false},
      {"24:00:00\r\nY\r\n", 23, 59, Proceed, false},
      {"99:99:99\r\nY\r\n", 23, 59, Proceed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    const Outcome got = Check(c.file, c.hour, c.minute, 0, 0, kMonday, PassedTarget::kNextDay);
    EXPECT_EQ(got.failure, 0);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.next_day, c.next_day);
    if (c.outcome == Proceed) {
      EXPECT_EQ(got.flag, "Y");
    }
  }
  // Without the option the same start is done for today.
  EXPECT_EQ(Check("06:00:00\r\nY\r\n", 21, 30, 0).outcome, DoneForToday);
}

TEST_F(ScheduleTest, ShortAndBrokenFiles) {
  struct Case {
    std::string file;
    int hour;
    int failure;
    ScheduleOutcome outcome;
  };
  // The time check stands between the first and second reads: at 10:00 a target of 09:00:00
  // returns before the missing flag is asked for, while 11:00:00 goes on and fails. With line
  // feeds alone, the digits still come from the first eight characters, whatever trails them.
  const std::vector<Case> cases = {
      {"", 10, 62, Proceed},
      {"   ", 10, 62, Proceed},
      // One item is enough when the target has passed.
      {"09:00:00\r\n", 10, 0, DoneForToday},
      {"11:00:00\r\n", 10, 62, Proceed},
      // Blanks after the last line end: more data, but no item.
      {"11:00:00\r\nN\r\n  ", 10, 62, Proceed},
      // Line feeds alone run everything into the first item.
      {"11:00:00\nN\nMonday\n", 10, 62, Proceed},
      {"09:00:00\nN\nMonday\n", 10, 0, DoneForToday},
  };
  for (const Case& c : cases) {
    const Outcome got = Check(c.file, c.hour, 0, 0);
    EXPECT_EQ(got.failure, c.failure) << testing::PrintToString(c.file);
    // The Proceed in the failing rows is a filler and is not compared.
    if (c.failure == 0) {
      EXPECT_EQ(got.outcome, c.outcome) << testing::PrintToString(c.file);
    }
  }
}

TEST_F(ScheduleTest, AMissingScheduleIsFileNotFound) {
  fakes::Machine machine;
  Host host(machine.Parts());
  try {
    CheckSchedule(host, kMonday);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 53);
  }
}

}  // namespace
}  // namespace tarvelin
