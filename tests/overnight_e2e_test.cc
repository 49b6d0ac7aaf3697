// --overnight, seen from outside: a target that has passed when the run starts is the next day's,
// and the wait goes on across midnight to it, by the wait's own rules (the target shown, or passed
// unseen). The check tells the same wait. The real program on a pseudo-terminal, its clock set and
// stepped by libfaketime.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

struct Step {
  const char* set_to;  // the child's local date and time; nullptr: the clock runs on
  const char* passes;  // a clock text the wait goes on past; nullptr: the wait ends from here
};

struct Night {
  const char* name;
  const char* tz;
  const char* start;  // the child's local date and time
  const char* target;
  bool overnight;
  const char* check_says;  // the check's "run now:" line, as a regular expression
  std::vector<Step> steps;
  // The clock text on screen when the wait ends (or the one after it, on a slow machine);
  // nullptr: the run is done for today and starts BOARD at once.
  const char* ends_at;
};

void PrintTo(const Night& night, std::ostream* os) { *os << night.name; }

class Overnight : public BoardMachineTest, public testing::WithParamInterface<Night> {
 protected:
  std::vector<std::string> Arguments(bool check) const {
    std::vector<std::string> argv = {ProgramPath()};
    if (check) argv.emplace_back("--check");
    if (GetParam().overnight) argv.emplace_back("--overnight");
    return argv;
  }
};

TEST_P(Overnight, TheWaitCrossesMidnightToTheNextDaysTarget) {
  const Night& night = GetParam();
  WriteUsualFiles(night.target);
  {
    Options options = Run();
    options.argv = Arguments(true);
    options.fake_time = night.start;
    options.tz = night.tz;
    options.stdout_to_file = true;
    Session check(options);
    EXPECT_NE(check.WaitExit(), 1);
    std::string run_now;
    for (const std::string& line : LinesOf(check.StdoutBytes())) {
      if (line.starts_with("run now: ")) run_now = line.substr(9);
    }
    EXPECT_TRUE(MatchesRegex(run_now, night.check_says)) << check.StdoutBytes();
  }

  Options options = Run();
  options.argv = Arguments(false);
  options.fake_time = std::nullopt;
  options.stepped_time = night.start;
  options.tz = night.tz;
  Session run(options);
  if (night.ends_at == nullptr) {
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_EQ(run.RowText(1), "TARVELIN IS DONE FOR TODAY!!!") << run.ScreenText();
    EXPECT_TRUE(run.BoardRan());
    return;
  }
  ASSERT_TRUE(WaitForWaitScreen(run)) << run.ScreenText();
  const std::string date_line = run.RowText(9);
  for (const Step& step : night.steps) {
    if (step.set_to != nullptr) run.SetClock(step.set_to);
    if (step.passes == nullptr) break;
    EXPECT_TRUE(run.WaitUntil([&] { return ClockText(run) == step.passes; })) << run.ScreenText();
    EXPECT_TRUE(WaitForTicks(run)) << "the wait ended at " << ClockText(run);
    EXPECT_FALSE(run.BoardRan());
  }
  EXPECT_EQ(run.WaitExit(), 0) << run.ScreenText();
  EXPECT_TRUE(run.BoardRan());
  const std::string last = ClockText(run);
  std::string one_later = night.ends_at;
  ++one_later.back();
  EXPECT_TRUE(last == night.ends_at || last == one_later) << "the wait ended at " << last;
  // The date line is drawn once, with the day the run started.
  EXPECT_EQ(run.RowText(9), date_line);
  ExpectTerminalHandedBack(run);
}

// The check's clock starts a moment after the start, and the wait ends at the half second before
// the target: the wait it tells is half a second short, rounded either way.
constexpr const char* kSixNextDay =
    "waits 8 h (29 min 59|30 min 0) s, until the clock shows 06:00:00 on the next day, then starts "
    "BOARD";

INSTANTIATE_TEST_SUITE_P(
    Nights, Overnight,
    testing::Values(
        // 24:00:00 and midnight go by; the next day's 06:00:00 ends the wait.
        Night{"ShownOnTheNextDay",
              "UTC",
              "2026-12-21 21:30:00",
              "06:00:00",
              true,
              kSixNextDay,
              {{nullptr, "21:30:01"},
               {"2026-12-21 23:59:57", "00:00:01"},
               {"2026-12-22 05:59:57", nullptr}},
              "06:00:00"},
        Night{"SteppedPastMidnightAndPastTheTarget",
              "UTC",
              "2026-12-21 21:30:00",
              "06:00:00",
              true,
              kSixNextDay,
              {{"2026-12-22 07:00:00", nullptr}},
              "07:00:00"},
        // Europe/Berlin springs forward at 02:00 on 28 March 2027: 02:30:00 never comes, and the
        // wait ends at 03:00:00 as the day's rules say.
        Night{"AnHourSkippedInTheNight",
              "Europe/Berlin",
              "2027-03-27 21:30:00",
              "02:30:00",
              true,
              "waits 4 h (29 min 59|30 min 0) s, until the clock shows 03:00:00 on the next day, "
              "then "
              "starts "
              "BOARD",
              {{"2027-03-28 01:59:57", nullptr}},
              "03:00:00"},
        // It falls back at 03:00 on 31 October 2027: the night is an hour longer.
        Night{"AnHourRepeatedInTheNight",
              "Europe/Berlin",
              "2027-10-30 21:30:00",
              "06:00:00",
              true,
              "waits 9 h (29 min 59|30 min 0) s, until the clock shows 06:00:00 on the next day, "
              "then "
              "starts "
              "BOARD",
              {{"2027-10-31 05:59:57", nullptr}},
              "06:00:00"},
        // 24:00:00 never passes: it is today's, as without the option.
        Night{"TargetTwentyFourHundred",
              "UTC",
              "2026-12-21 23:59:55",
              "24:00:00",
              true,
              "waits 0 h 0 min [45] s, until the clock shows 24:00:00, then starts BOARD",
              {},
              "24:00:00"},
        Night{"WithoutTheOptionDoneForToday",
              "UTC",
              "2026-12-21 21:30:00",
              "06:00:00",
              false,
              "done for today, starts BOARD at once",
              {},
              nullptr}),
    [](const testing::TestParamInfo<Night>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin::e2e
