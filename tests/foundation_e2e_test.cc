// The program's ends seen from the operator's chair: the error report and its key prompt, the
// hand-over to BOARD through the command interpreter, the break key and a terminating signal.
// Every test also checks that the terminal comes back as it was found.

#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// The schedule's target times below are read against Monday morning, 10:00:00.
constexpr std::string_view kFarTarget = "23:00:00";     // the wait lasts until Escape
constexpr std::string_view kPassedTarget = "09:59:00";  // done for today at once

constexpr std::string_view kDone = "TARVELIN IS DONE FOR TODAY!!!";

// Matched against a whole line. "File not found in module TARVELIN at address 01AB:0C3F" gives
// "File not found" and "01AB:0C3F"; lower-case hex digits or any text after the address make it no
// report.
const std::regex kReportLine("(.+) in module TARVELIN at address ([0-9A-F]{4}:[0-9A-F]{4})");

// The message and location of a report line; empty texts when the line is not one.
struct Report {
  std::string message;
  std::string location;
};

// str() copies the groups out of the match, which itself only points into line, so the Report
// stays valid after line is gone.
Report ParseReport(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(line, match, kReportLine)) return {};
  return {match[1].str(), match[2].str()};
}

// A run with nothing written beforehand fails on the missing schedule. Tests that need to get
// further write the files first, so what is written decides how far the program comes.
class Foundation : public BoardMachineTest {
 protected:
  // Runs to the end with standard output in a file and gives the location of the report there.
  std::string LocationOfFailure() const {
    // Each call is a fresh run on whatever files the test has written so far. With standard output
    // in a file the program asks for no key, so it ends by itself.
    Options options = Run();
    options.stdout_to_file = true;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    const std::string out = session.StdoutBytes();
    // The checks here are EXPECT, since ASSERT returns without a value and cannot be used in a
    // function that gives back a string.
    EXPECT_TRUE(out.size() > 2 && out.front() == '\n' && out.back() == '\n') << out;
    // Takes off the newline at each end: "\nabc\n" has 5 characters and substr(1, 3) leaves "abc".
    // Output too short for that goes in whole, matches nothing and fails the location check below.
    const Report report = ParseReport(out.size() > 2 ? out.substr(1, out.size() - 2) : out);
    EXPECT_FALSE(report.location.empty()) << out;
    ExpectTerminalHandedBack(session);
    return report.location;
  }

  // No test writes into this directory, so a path under it names a file that does not exist.
  TempDir dir_;
};

TEST_F(Foundation, FailureAtTheTopLeftIsReportedBelowItAndAwaitsOneKey) {
  // Ctrl-C is a key like any other here, not a break.
  for (const std::string_view key : {"x", "\r", "\x03"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    Session session(Run());  // no TARVELIN.DAT
    // The prompt stands below the report, so the rows above it are read only once it has appeared.
    ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    EXPECT_EQ(session.RowText(1), "");
    const Report report = ParseReport(session.RowText(2));
    EXPECT_EQ(report.message, "File not found") << session.RowText(2);
    EXPECT_EQ(session.RowText(3), "");
    EXPECT_EQ(session.RowText(4), kPrompt);
    EXPECT_FALSE(session.Exited());

    EXPECT_EQ(PressUntilExit(session, key), 0);
    // The prompt is on row 4; leaving the cursor at the start of row 5 lets whatever writes next
    // begin on a line of its own.
    EXPECT_EQ(session.CursorRow(), 5);
    EXPECT_EQ(session.CursorCol(), 1);
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
  }
}

TEST_F(Foundation, KeyTypedBeforeThePromptDoesNotAnswerIt) {
  Session session(Run());  // no TARVELIN.DAT
  // Sent straight after the start, without waiting for any output.
  session.Type("x");
  ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
  // Well past the prompt's pause: by now an early key would have been taken.
  session.Settle(1s);
  EXPECT_FALSE(session.Exited());
  EXPECT_EQ(session.RowText(1), "");

  // A second key is needed to end the run, which shows that the early one was dropped and not kept
  // for the prompt.
  EXPECT_EQ(PressUntilExit(session, "y"), 0);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

TEST_F(Foundation, RedirectedStandardStreamsTakeAwayTheKeyWait) {
  Options to_file = Run();
  to_file.stdout_to_file = true;
  Options from_null = Run();
  from_null.stdin_null = true;
  Options from_bytes = Run();
  from_bytes.stdin_bytes = "xyz";
  struct Case {
    const char* name;
    Options options;
    bool report_on_screen;
  };
  // Redirecting either stream is enough to drop the prompt, but only redirected output moves the
  // report off the screen.
  for (const Case& c : {Case{"stdout to a file", to_file, false},
                        Case{"stdin from /dev/null", from_null, true},
                        Case{"stdin from a file", from_bytes, true}}) {
    SCOPED_TRACE(c.name);
    Session session(c.options);  // no TARVELIN.DAT
    EXPECT_EQ(session.WaitExit(), 0);  // no key typed
    EXPECT_FALSE(session.ScreenContains(kPrompt)) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    if (c.report_on_screen) {
      EXPECT_EQ(session.RowText(1), "");
      EXPECT_EQ(ParseReport(session.RowText(2)).message, "File not found")
          << session.ScreenText();
    } else {
      EXPECT_FALSE(session.ScreenContains("File not found")) << session.ScreenText();
      const std::string out = session.StdoutBytes();
      // The match covers the whole file, so a prompt or terminal control sequence written there
      // would fail it too.
      EXPECT_TRUE(std::regex_match(
          out, std::regex("\nFile not found in module TARVELIN at address "
                          "[0-9A-F]{4}:[0-9A-F]{4}\n")))
          << testing::PrintToString(out);
    }
    ExpectTerminalHandedBack(session);
  }
}

TEST_F(Foundation, FailureLocationNamesTheFailingStep) {
  const std::string schedule_missing = LocationOfFailure();
  // Two runs on the same files must agree; otherwise the difference found below could be chance
  // and not the failing step.
  EXPECT_EQ(LocationOfFailure(), schedule_missing);

  WriteSchedule(kFarTarget);  // now PCBOARD.DAT is the missing file
  const std::string host_file_missing = LocationOfFailure();
  // Checked separately because an empty location would also differ from the first one and let the
  // next check pass.
  EXPECT_FALSE(host_file_missing.empty());
  EXPECT_NE(host_file_missing, schedule_missing);
}

TEST_F(Foundation, BoardIsHandedToTheInterpreterNamedBySHELL) {
  WriteUsualFiles(kPassedTarget);
  const TempDir tools;
  const std::string log = tools.PathOf("arguments");
  tools.WriteFile("shell",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\nexec /bin/sh \"$@\"\n", 0755);
  Options options = Run();
  options.shell = tools.PathOf("shell");
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(tools.ReadFile("arguments"), "-c\nBOARD\n");
  EXPECT_EQ(session.BoardRuns(), 1);
  EXPECT_EQ(session.RowText(2), "BOARD RAN");
  ExpectTerminalHandedBack(session);
}

TEST_F(Foundation, WithoutAnUpperCaseSHELLTheDefaultInterpreterIsUsed) {
  WriteUsualFiles(kPassedTarget);
  struct Case {
    const char* name;
    std::vector<std::string> extra_env;
  };
  // The other two entries point at a path that does not exist, so BOARD can run only if the
  // program ignores them.
  for (const Case& c : {Case{"no entry", {}}, Case{"lower-case entry", {"shell=/nonexistent"}},
                        Case{"mixed-case entry", {"Shell=/nonexistent"}}}) {
    SCOPED_TRACE(c.name);
    Options options = Run();
    options.shell = std::nullopt;
    options.extra_env = c.extra_env;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), 1);
    EXPECT_EQ(session.RowText(2), "BOARD RAN") << session.ScreenText();
    ExpectTerminalHandedBack(session);
  }
}

TEST_F(Foundation, InterpreterThatIsNoFileIsReportedBelowTheNotice) {
  WriteUsualFiles(kPassedTarget);
  Options options = Run();
  options.shell = dir_.PathOf("no-such-shell");
  Session session(options);
  // The notice takes row 1 and moves everything down by one: blank row 2, report on 3, blank 4,
  // prompt on 5 and the cursor on 6 after the key.
  ASSERT_TRUE(session.WaitForText(5, kPrompt)) << session.ScreenText();
  EXPECT_EQ(session.RowText(1), kDone);
  EXPECT_EQ(session.RowText(2), "");
  EXPECT_EQ(ParseReport(session.RowText(3)).message, "Illegal function call")
      << session.ScreenText();
  EXPECT_EQ(session.RowText(4), "");

  EXPECT_EQ(PressUntilExit(session, "x"), 0);
  EXPECT_EQ(session.CursorRow(), 6);
  EXPECT_EQ(session.CursorCol(), 1);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

TEST_F(Foundation, DoneForTodayNoticeStandsAboveBoardsOutput) {
  WriteUsualFiles(kPassedTarget);
  Session session(Run());
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1), kDone);
  // Screen columns count from 1, so the loop covers exactly the notice's own cells.
  for (int col = 1; col <= static_cast<int>(kDone.size()); ++col) {
    const Cell cell = session.CellAt(1, col);
    EXPECT_EQ(cell.fg, 7) << "column " << col;
    EXPECT_EQ(cell.bg, 0) << "column " << col;
  }
  EXPECT_EQ(session.RowText(2), "BOARD RAN");
  EXPECT_EQ(session.BoardRuns(), 1);
  ExpectTerminalHandedBack(session);
}

TEST_F(Foundation, WaitEndsAtTheTargetTimeAndBoardFollowsTheClock) {
  // Three seconds after the clock's start: long enough to see the wait screen before BOARD runs,
  // short enough to sit through.
  WriteUsualFiles("10:00:03");
  Session session(Run());
  ASSERT_TRUE(session.WaitForText(22, kEscapeLine)) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  EXPECT_EQ(session.WaitExit(), 0);
  // Offset 17 counts from 0, so the clock fills columns 18 to 25. It is read after the exit and
  // must have stopped at the target, with BOARD's output on the row right below.
  EXPECT_EQ(session.RowText(14).substr(17, 8), "10:00:03") << session.ScreenText();
  EXPECT_EQ(session.RowText(15), "BOARD RAN");
  EXPECT_EQ(session.BoardRuns(), 1);
  ExpectTerminalHandedBack(session);
}

TEST_F(Foundation, CtrlCDuringTheWaitIsAnOrdinaryKey) {
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(session.WaitForText(22, kEscapeLine)) << session.ScreenText();
  session.Type("\x03");
  // The clock going on shows that the wait loop took the key and kept running.
  const std::string clock = session.RowText(14);
  EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(14) != clock; }))
      << session.ScreenText();
  EXPECT_FALSE(session.Exited());
  // The Escape line must still start at offset 22, which is column 23; had the key wiped it, find
  // would give npos.
  EXPECT_EQ(session.RowText(22).find(kEscapeLine), 22u);
  EXPECT_FALSE(session.BoardRan());

  EndWithEscapeBoardBelowClock(session);
  EXPECT_EQ(session.BoardRuns(), 1);
}

TEST_F(Foundation, TerminationDuringTheWaitGivesTheTerminalBack) {
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(session.WaitForText(22, kEscapeLine)) << session.ScreenText();
  session.Signal(SIGTERM);
  // With SIGTERM as 15 this is 143, the status a shell reports for a command ended by that signal.
  EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

}  // namespace
}  // namespace tarvelin::e2e
