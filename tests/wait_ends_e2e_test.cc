// Every way a wait ends, seen from outside: at the target, at a target the clock passed unseen
// (stopped, set, or a daylight-saving change), with Escape or not with other keys, with keys from
// redirected input, and with a hang-up. Signals have their home in signals_e2e_test.cc. The real
// program on a pseudo-terminal, its clock set by libfaketime (Monday 21 December 2026 unless a
// test says otherwise).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class WaitEnds : public BoardMachineTest {};

// --------------------------------------------------------------------------------- the target

// The fake BOARD that also prints the time it started, as hh:mm:ss.nnnnnnnnn.
constexpr char kBoardPrintsTime[] = "echo \"BOARD RAN $(date +%T.%N)\"";

// The time BOARD printed on row 15, in seconds since midnight; nullopt when there is none.
std::optional<double> BoardTime(const Session& session) {
  const std::string text = session.RowText(15);
  if (!MatchesRegex(text, "BOARD RAN [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]+")) {
    ADD_FAILURE() << "no time from BOARD on row 15:\n" << session.ScreenText();
    return std::nullopt;
  }
  const std::string time = text.substr(10);
  return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
         std::stod(time.substr(6));
}

TEST_F(WaitEnds, WaitEndsAtTheTargetTime) {
  WriteUsualFiles("10:00:03");
  Options options = Run();
  options.board_script = kBoardPrintsTime;
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  // BOARD writes below the clock, and the wait screen stays.
  // The wait ends with the target second drawn.
  EXPECT_EQ(ClockText(session), "10:00:03") << session.ScreenText();
  EXPECT_EQ(session.RowText(22), std::string(22, ' ') + std::string(kEscapeLine));
  // The clock reads 10:00:03 from 10:00:02.50 on; the slack above is for starting BOARD.
  if (const std::optional<double> started = BoardTime(session)) {
    EXPECT_GE(*started, 10 * 3600 + 2.5);
    EXPECT_LT(*started, 10 * 3600 + 5.0);
  }
  ExpectTerminalHandedBack(session);
}

// Where the system has no timer to sleep on (timerfd_create fails), the wait keeps time with
// poll's own timeout: the clock goes on second by second, and the wait ends at the target.
TEST_F(WaitEnds, WithoutATimerTheClockGoesOnAndTheWaitEndsOnTime) {
  WriteUsualFiles("10:00:03");
  Options options = Run();
  options.board_script = kBoardPrintsTime;
  options.preload = {NO_TIMERFD_LIBRARY};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_TRUE(WaitForTicks(session)) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  EXPECT_EQ(ClockText(session), "10:00:03") << session.ScreenText();
  if (const std::optional<double> started = BoardTime(session)) {
    EXPECT_GE(*started, 10 * 3600 + 2.5);
    EXPECT_LT(*started, 10 * 3600 + 5.0);
  }
  ExpectTerminalHandedBack(session);
}

TEST_F(WaitEnds, TargetTwentyFourHundredEndsHalfASecondBeforeMidnight) {
  WriteUsualFiles("24:00:00");
  Options options = Run("23:59:58");
  options.board_script = kBoardPrintsTime;  // the fake clock runs on into BOARD
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  ASSERT_TRUE(session.BoardRan());
  if (std::optional<double> started = BoardTime(session)) {
    if (*started < 12 * 3600) *started += 24 * 3600;  // past midnight
    EXPECT_GE(*started, 24 * 3600 - 0.5);
    EXPECT_LT(*started, 24 * 3600 + 1.5);
  }
  EXPECT_TRUE(MatchesRegex(ClockText(session), "24:00:00|23:59:59")) << ClockText(session);
  ExpectTerminalHandedBack(session);
}

TEST_F(WaitEnds, MidnightDuringTheWaitKeepsTheStartDate) {
  WriteUsualFiles("24:00:01");
  Session session(Run("23:59:58"));
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  std::vector<std::string> seen;
  const bool reached = session.WaitUntil([&] {
    const std::string clock = ClockText(session);
    if (seen.empty() || seen.back() != clock) seen.push_back(clock);
    return clock == "00:00:01";
  });
  ASSERT_TRUE(reached) << testing::PrintToString(seen);
  // 24:00:00 from 23:59:59.50 to midnight, then the new day from 00:00:00.
  const std::vector<std::string> ending = {"23:59:59", "24:00:00", "00:00:00", "00:00:01"};
  ASSERT_GE(seen.size(), ending.size()) << testing::PrintToString(seen);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 4, seen.end()), ending)
      << testing::PrintToString(seen);
  EXPECT_EQ(session.RowText(9), std::string(24, ' ') + std::string(kDateLine));
  EXPECT_FALSE(session.Exited());
  EndWithEscapeBoardBelowClock(session);
}

// --------------------------------------------------------------------- a target passed unseen

// The wait ends by itself at the target even when the program never saw the target second: it
// was stopped, the clock was set, or a daylight-saving change skipped the hour. The real program
// on a pseudo-terminal, its clock stepped under it through libfaketime.

enum class Step { kNone, kStopAcross, kSetClock };

struct Case {
  const char* name;
  const char* start;  // the child's local date and time
  const char* tz;
  const char* target;
  const char* before_step;  // the clock text to wait for before the step
  Step step;
  const char* step_to;  // local date and time
  // Where BOARD starts: the clock text on screen when the wait ends (or the one after it, on a
  // slow machine). Null: the wait goes on; then the text to watch go by before Escape.
  const char* board_at;
  const char* goes_on_past;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each row waits in real time, so each is a test of its own, run beside the others.
class PassedTarget : public BoardMachineTest, public testing::WithParamInterface<Case> {};

TEST_P(PassedTarget, TheWaitEndsOnceTheClockHasPassedATargetItCanShow) {
  const Case& c = GetParam();
  WriteUsualFiles(c.target);
  Options options = Run();
  options.fake_time = std::nullopt;
  options.stepped_time = c.start;
  options.tz = c.tz;
  Session session(options);
  const auto clock_shows = [&session](std::string_view text) {
    return session.WaitUntil([&] { return ClockText(session) == text; });
  };
  ASSERT_TRUE(clock_shows(c.before_step)) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  if (c.step == Step::kStopAcross) {
    ASSERT_TRUE(session.Stop());
    session.SetClock(c.step_to);
    session.Signal(SIGCONT);
  } else if (c.step == Step::kSetClock) {
    session.SetClock(c.step_to);
  }
  if (c.board_at != nullptr) {
    EXPECT_EQ(session.WaitExit(), 0) << session.ScreenText();
    EXPECT_TRUE(session.BoardRan());
    const std::string last = ClockText(session);
    std::string one_later = c.board_at;
    ++one_later.back();
    EXPECT_TRUE(last == c.board_at || last == one_later) << "the wait ended at " << last;
  } else {
    EXPECT_TRUE(clock_shows(c.goes_on_past)) << session.ScreenText();
    // It goes on past that text, as the next tick shows.
    EXPECT_TRUE(WaitForTicks(session)) << session.ScreenText();
    EXPECT_FALSE(session.Exited());
    EXPECT_FALSE(session.BoardRan());
    EndWithEscape(session);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WaitEnds, PassedTarget,
    testing::Values(Case{"StoppedAcrossTheTarget", "2026-12-21 10:00:00", "UTC", "10:00:03",
                         "10:00:01", Step::kStopAcross, "2026-12-21 10:00:05", "10:00:05", nullptr},
                    Case{"ClockSteppedPast", "2026-12-21 10:00:00", "UTC", "10:03:00", "10:00:01",
                         Step::kSetClock, "2026-12-21 10:05:00", "10:05:00", nullptr},
                    Case{"ClockSteppedBack", "2026-12-21 10:00:00", "UTC", "10:00:04", "10:00:01",
                         Step::kSetClock, "2026-12-21 09:59:00", nullptr, "09:59:02"},
                    Case{"DaylightSavingGap", "2027-03-14 01:59:57", "America/New_York", "02:30:00",
                         "01:59:58", Step::kNone, nullptr, "03:00:00", nullptr},
                    Case{"MoreAfterTheTime", "2026-12-21 10:00:03", "UTC", "10:00:05 AM",
                         "10:00:03", Step::kNone, nullptr, "10:00:06", nullptr},
                    Case{"BeyondADay", "2026-12-21 23:59:58", "UTC", "24:00:01", "23:59:58",
                         Step::kNone, nullptr, nullptr, "00:00:01"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------------------- keys

TEST_F(WaitEnds, KeysEndTheWaitOnlyWithEscape) {
  struct Case {
    const char* name;
    const char* keys;  // typed in one write
  };
  const std::vector<Case> cases = {
      {"Escape", "\x1b"},
      {"letters typed ahead", "abc\x1b"},
      {"Up and F1 typed ahead", "\x1b[A\x1bOP\x1b"},
      {"Alt-1 typed ahead",
       "\x1b"
       "1\x1b"},
      // The character it cuts short is no key; the Escape is one.
      {"a UTF-8 lead byte before it", "\xc3\x1b"},
      // Taken one a pass, without waiting for the clock between them.
      {"a line typed ahead", "the quick brown fox jumps over the lazy dog\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.WriteUsualFiles("10:30:00");
    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    session.Type(c.keys);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.RowText(15), "BOARD RAN") << session.ScreenText();
    EXPECT_EQ(session.BoardRuns(), 1);
    ExpectTerminalHandedBack(session);
  }
}

TEST_F(WaitEnds, BreakKeysAndOtherKeysDoNotEndTheWait) {
  WriteUsualFiles("10:30:00");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S, Up, F1, Alt-x, Enter: none is Escape.
  for (const char* keys : {"\x03", "\x1c", "\x1a", "\x13", "\x1b[A", "\x1bOP", "\x1bx", "\r"}) {
    session.Type(keys);
  }
  // The clock going on proves the wait goes on with them taken.
  const std::string before = ClockText(session);
  EXPECT_TRUE(session.WaitUntil([&] { return ClockText(session) > before; }));
  EXPECT_FALSE(session.Exited());
  EXPECT_FALSE(session.BoardRan());
  EXPECT_EQ(session.RowText(22), std::string(22, ' ') + std::string(kEscapeLine));
  EndWithEscapeBoardBelowClock(session);
}

TEST_F(WaitEnds, RedirectedStandardInputIsTheKeyboard) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: /dev/null
    bool board;
  };
  const std::vector<Case> cases = {
      {"used up", std::string("abc\r"), false},
      {"empty", std::nullopt, false},
      {"holding Escape",
       std::string("ab\x1b"
                   "cd"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.WriteUsualFiles("10:30:00");
    Options options = machine.Run();
    options.stdin_bytes = c.bytes;
    options.stdin_null = !c.bytes.has_value();
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRan(), c.board);
    // The wait was reached: the screen is drawn and the hand-off file made.
    EXPECT_TRUE(session.ScreenContains(kEscapeLine)) << session.ScreenText();
    EXPECT_TRUE(machine.dir().Exists("HANDOFF.TXT"));
    EXPECT_EQ(session.RowText(15), c.board ? "BOARD RAN" : "") << session.ScreenText();
    EXPECT_FALSE(session.ScreenContains(kPrompt));
    ExpectTerminalHandedBack(session);
  }
}

// ---------------------------------------------------------------------------------- a hang-up

// A hang-up reaches the program as SIGHUP when it leads the terminal's session; behind a shell
// that leads it instead, only the terminal itself tells, also when the keys come from elsewhere.
TEST_F(WaitEnds, HangUpEndsTheProgramPromptly) {
  struct Case {
    const char* name;
    bool behind_shell;
    bool prompt;
    bool keys_from_a_pipe = false;  // standard input a pipe that stays open and silent
  };
  const std::vector<Case> cases = {
      {"wait", false, false},
      {"prompt", false, true},
      {"wait, behind a shell", true, false},
      {"prompt, behind a shell", true, true},
      {"wait, behind a shell, keys from a pipe", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside;
    WriteSchedule(kFarTarget);
    if (c.prompt) {
      unlink(dir().PathOf("PCBOARD.DAT").c_str());
    } else {
      WriteBoardConfig();
    }
    Options options = Run();
    if (c.behind_shell) {
      // A FIFO opened for reading and writing never reaches its end and never has data.
      const std::string keys =
          c.keys_from_a_pipe ? " 0<>'" + outside.PathOf("keys") + "'" : std::string();
      if (c.keys_from_a_pipe) {
        ASSERT_EQ(mkfifo(outside.PathOf("keys").c_str(), 0600), 0);
      }
      options.argv = {"/bin/sh", "-c",
                      "trap '' HUP; '" + ProgramPath() + "'" + keys + "; echo $? > '" +
                          outside.PathOf("status") + "'"};
    }
    Session session(options);
    if (c.prompt) {
      ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    } else {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    }
    session.NoHandBackCheck();  // hung up: there is no terminal left to hand back
    session.CloseMaster();
    // One that missed the hang-up would wake every second for ever, or spin.
    const int status = session.WaitExit();
    if (c.behind_shell) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(outside.ReadFile("status"), "129\n");
    } else {
      EXPECT_EQ(status, 128 + SIGHUP);
    }
    EXPECT_FALSE(session.BoardRan());
  }
}

}  // namespace
}  // namespace tarvelin::e2e
