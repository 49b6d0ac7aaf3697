// Failures and the key prompt: each failure stops the run with its report where it happened and
// a location that names the failing step, the prompt that follows it and what answers it, a
// report that cannot be written, and memory running short at any step. The real program on a
// pseudo-terminal, its clock set by libfaketime to Monday 21 December 2026.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class Failures : public BoardMachineTest {
 protected:
  // Runs to the end with standard output in a file and gives the location of the report there.
  std::string LocationOfFailure() const;
};

struct FailureCase {
  const char* name;
  std::optional<std::string_view> schedule;
  std::optional<std::string> board_config;
  const char* message;
  int report_row;
  bool header_shown;               // the title and notice line of the wait screen
  std::vector<std::string> files;  // the working directory afterwards
  int report_fg = 7;
  int report_bg = 0;
};

std::vector<FailureCase> FailureCases() {
  const std::string_view kWait = "10:30:00\r\nN\r\n";
  const std::vector<std::string> kBoth = {"PCBOARD.DAT", "TARVELIN.DAT"};
  const std::vector<std::string> kCreated = {"HANDOFF.TXT", "PCBOARD.DAT", "TARVELIN.DAT"};
  return {
      {"no schedule file",
       std::nullopt,
       BoardConfig("HANDOFF.TXT", "text"),
       "File not found",
       2,
       false,
       {"PCBOARD.DAT"}},
      {"empty schedule file", "", BoardConfig("HANDOFF.TXT", "text"), "Input past end of file", 2,
       false, kBoth},
      {"one item, time not passed", "10:30:00\r\n", BoardConfig("HANDOFF.TXT", "text"),
       "Input past end of file", 2, false, kBoth},
      {"line feeds only, time not passed", "10:30:00\nN\nSunday\n",
       BoardConfig("HANDOFF.TXT", "text"), "Input past end of file", 2, false, kBoth},
      {"exponent in the target", "9E:99:99\r\nN\r\n", BoardConfig("HANDOFF.TXT", "text"),
       "Overflow", 2, false, kBoth},
      {"no host file", kWait, std::nullopt, "File not found", 2, false, {"TARVELIN.DAT"}},
      {"host file of 54 lines", kWait, BoardConfig("HANDOFF.TXT", "text", 54),
       "Input past end of file", 2, false, kBoth},
      {"host file of 51 lines", kWait, BoardConfig("HANDOFF.TXT", "text", 51),
       "Input past end of file", 2, false, kBoth},
      {"empty item 52", kWait, BoardConfig("", "text"), "Bad file name or number", 2, false, kBoth},
      {"item 52 in a missing directory", kWait, BoardConfig("nodir/HANDOFF.TXT", "text"),
       "Path not found", 2, false, kBoth},
      // Colour switch 1 is made, but the start screen is still in the start colours.
      {"item 55 of 127 characters", "10:30:00\r\nY\r\n",
       BoardConfig("HANDOFF.TXT", std::string(127, 'x')), "FIELD overflow", 2, false, kCreated},
      // The second write fails on the screen cleared in the display colours.
      {"item 55 of 125 characters", "10:30:00\r\nY\r\n",
       BoardConfig("HANDOFF.TXT", std::string(125, 'x')), "FIELD overflow", 7, true, kCreated, 15,
       1},
  };
}

TEST_F(Failures, FailuresStopWithTheReportWhereTheyHappen) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    if (c.schedule) machine.dir().WriteFile("TARVELIN.DAT", *c.schedule);
    if (c.board_config) machine.dir().WriteFile("PCBOARD.DAT", *c.board_config);
    Session session(machine.Run());
    const int prompt_row = c.report_row + 2;
    ASSERT_TRUE(session.WaitForText(prompt_row, kPrompt)) << session.ScreenText();
    std::map<int, std::string> rows = {{prompt_row, std::string(kPrompt)}};
    if (c.header_shown) {
      rows[3] = std::string(29, ' ') + "T A R V  E L I N";
      rows[5] = std::string(22, ' ') + "PCBoard is down until reloaded";
    }
    for (int row = 1; row <= 25; ++row) {
      if (row == c.report_row) continue;
      EXPECT_EQ(session.RowText(row), rows[row]) << "row " << row << ":\n" << session.ScreenText();
    }
    const std::string report = session.RowText(c.report_row);
    EXPECT_TRUE(MatchesRegex(report, ReportPattern(c.message))) << session.ScreenText();
    // The report takes the colours of the cells it lands on.
    for (int col = 1; col <= static_cast<int>(report.size()); ++col) {
      const Cell cell = session.CellAt(c.report_row, col);
      EXPECT_EQ(cell.fg, c.report_fg) << "column " << col;
      EXPECT_EQ(cell.bg, c.report_bg) << "column " << col;
    }
    EXPECT_EQ(AnswerPrompt(session, prompt_row), 0);
    EXPECT_EQ(session.CursorRow(), prompt_row + 1);
    EXPECT_EQ(session.CursorCol(), 1);
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(machine.dir().List(), c.files);
    if (const auto handoff = machine.dir().Stat("HANDOFF.TXT")) {
      EXPECT_EQ(handoff->st_size, 0);
    }
    ExpectTerminalHandedBack(session);
  }
}

std::string Failures::LocationOfFailure() const {
  Options options = Run();
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  const std::string out = session.StdoutBytes();
  std::smatch match;
  const std::regex report("\n.+ in module TARVELIN at address ([0-9A-F]{4}:[0-9A-F]{4})\n");
  EXPECT_TRUE(std::regex_match(out, match, report)) << testing::PrintToString(out);
  ExpectTerminalHandedBack(session);
  return match.empty() ? std::string() : match[1].str();
}

TEST_F(Failures, FailureLocationNamesTheFailingStep) {
  const std::string schedule_missing = LocationOfFailure();
  EXPECT_EQ(LocationOfFailure(), schedule_missing);

  WriteSchedule("23:00:00");  // now PCBOARD.DAT is the missing file
  const std::string board_config_missing = LocationOfFailure();
  EXPECT_FALSE(board_config_missing.empty());
  EXPECT_NE(board_config_missing, schedule_missing);
}

// ----------------------------------------------------------------------------- the key prompt

// Each run stops at the prompt, with no TARVELIN.DAT: the report on row 2, the prompt on row 4.
// Enter and Ctrl-C answer it like any other key, since the terminal is raw, with no signal keys;
// so does a key that comes as a sequence, such as F3 from rxvt or PuTTY, and Ctrl-L, after which
// the report the operator is left with is drawn whole, without what another program wrote over
// it. A key typed before the prompt could be seen does not answer it, nor does what the terminal
// sends that is no key: a sequence of no key of the table, or the overlong form of "A".
struct PromptCase {
  const char* name;
  std::string_view key;            // answers the prompt
  std::string_view typed_early{};  // typed as the run starts, long before the prompt
  std::string_view no_key{};       // typed at the key wait, before the key
  bool written_over = false;       // a broadcast message over the report, the prompt wiped
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class KeyPrompt : public BoardMachineTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(KeyPrompt, AnyKeyAnswersItAndNothingElseDoes) {
  const PromptCase& c = GetParam();
  Session session(Run());
  if (!c.typed_early.empty()) session.Type(c.typed_early);
  ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
  const std::string report = session.RowText(2);
  EXPECT_TRUE(MatchesRegex(report, ReportPattern("File not found"))) << session.ScreenText();
  if (!c.typed_early.empty()) {
    // Nothing typed is left, and the program waits for a key: had it taken the early one, it
    // would have ended instead.
    ASSERT_TRUE(WaitForKeyWait(session, 4)) << session.ScreenText();
    EXPECT_EQ(session.RowText(1), "");
  }
  if (!c.no_key.empty()) {
    ASSERT_TRUE(WaitForKeyWait(session, 4)) << session.ScreenText();
    const long long before = BytesReadBy(session.Pid());
    session.Type(c.no_key);
    // Read to the last byte and the program blocked in its wait again, or ended over it.
    EXPECT_TRUE(session.WaitUntil([&] {
      return session.Exited() ||
             (BytesReadBy(session.Pid()) >= before + static_cast<long long>(c.no_key.size()) &&
              BlockedInPoll(session.Pid()));
    }));
    EXPECT_FALSE(session.Exited())
        << "answered by " << testing::PrintToString(std::string(c.no_key));
  }
  if (c.written_over) {
    session.WriteToTerminal("\x1b[0m\x1b[2;1HBroadcast message from root\x1b[4;1H\x1b[2K");
    ASSERT_TRUE(session.WaitForText(2, "Broadcast"));
  }
  EXPECT_EQ(PressUntilExit(session, c.key), 0);
  EXPECT_EQ(session.RowText(2), report) << session.ScreenText();
  EXPECT_NE(session.RowText(4).find(kPrompt), std::string::npos) << session.ScreenText();
  EXPECT_EQ(session.CursorRow(), 5);
  EXPECT_EQ(session.CursorCol(), 1);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

INSTANTIATE_TEST_SUITE_P(Failures, KeyPrompt,
                         testing::Values(PromptCase{"x", "x"}, PromptCase{"Enter", "\r"},
                                         PromptCase{"CtrlC", "\x03"},
                                         PromptCase{"F3OfRxvt", "\x1b[13~"},
                                         PromptCase{"CtrlLOverABroadcast", "\x0c", {}, {}, true},
                                         PromptCase{"KeyTypedBeforeThePrompt", "y", "x"},
                                         PromptCase{"SequenceOfNoKey", "x", {}, "\x1b[5?~"},
                                         PromptCase{"OverlongA", "x", {}, "\xe0\x81\x81"}),
                         [](const testing::TestParamInfo<PromptCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Failures, RedirectedStandardStreamsTakeAwayTheKeyWait) {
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
  for (const Case& c :
       {Case{"stdout to a file", to_file, false}, Case{"stdin from /dev/null", from_null, true},
        Case{"stdin from a file", from_bytes, true}}) {
    SCOPED_TRACE(c.name);
    Session session(c.options);        // no TARVELIN.DAT
    EXPECT_EQ(session.WaitExit(), 0);  // no key typed
    EXPECT_FALSE(session.ScreenContains(kPrompt)) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    if (c.report_on_screen) {
      EXPECT_EQ(session.RowText(1), "");
      EXPECT_TRUE(MatchesRegex(session.RowText(2), ReportPattern("File not found")))
          << session.ScreenText();
    } else {
      EXPECT_FALSE(session.ScreenContains("File not found")) << session.ScreenText();
      EXPECT_TRUE(
          MatchesRegex(session.StdoutBytes(), "\n" + ReportPattern("File not found") + "\n"))
          << testing::PrintToString(session.StdoutBytes());
    }
    ExpectTerminalHandedBack(session);
  }
}

// ---------------------------------------------------------------------------- standard output

TEST_F(Failures, ReportToAClosedPipeIsLostButTheEndIsNot) {
  struct Case {
    const char* name;
    std::string_view schedule;  // empty: no schedule file
    std::string line55;         // empty: no host file
  };
  const std::vector<Case> cases = {
      {"no schedule file", "", "Reloaded"},
      {"no host file", kFarTarget, ""},
      {"second hand-off write", kFarTarget, std::string(125, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    if (!c.schedule.empty()) machine.WriteSchedule(c.schedule);
    if (!c.line55.empty()) machine.WriteBoardConfig(c.line55);
    Options options = machine.Run();
    options.stdout_closed_pipe = true;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    // Standard output is not the terminal, so no key is awaited.
    EXPECT_FALSE(session.ScreenContains(kPrompt)) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
  }
}

// ------------------------------------------------------------------------------------- memory

// Memory can run short at any allocation: each run below makes a different one fail, counted
// from the opening of the schedule file, until a run gets through without meeting it. Wherever
// it is before BOARD, the run must stop with Out of memory, start no BOARD and give the terminal
// back; after BOARD, it ends as usual.
TEST_F(Failures, OutOfMemoryAtAnyStepIsReportedAndTheTerminalGivenBack) {
  WriteUsualFiles(kFarTarget);
  const std::regex report(
      "\nOut of memory in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}\n");
  TempDir outside;
  int failed_runs = 0, lost_log_lines = 0;
  for (int number = 1;; ++number) {
    ASSERT_LE(number, 500) << "allocations without end";
    SCOPED_TRACE("allocation " + std::to_string(number));
    const std::string mark = outside.PathOf("failed-" + std::to_string(number));
    Options options = Run();
    options.stdout_to_file = true;  // the report in a file, and no key to wait for
    options.preload = {FAIL_NEW_LIBRARY};
    options.extra_env = {"FAIL_NEW_AFTER_OPENING=TARVELIN.DAT",
                         "FAIL_NEW_NUMBER=" + std::to_string(number), "FAIL_NEW_MARK=" + mark};
    Session session(options);
    const bool waits = session.WaitUntil([&] {
      return session.Exited() || (session.RowText(22).find(kEscapeLine) != std::string::npos &&
                                  IsTimeText(ClockText(session)));
    });
    ASSERT_TRUE(waits) << session.ScreenText();
    if (!session.Exited()) session.Type("\x1b");
    EXPECT_EQ(session.WaitExit(), 0);
    ExpectTerminalHandedBack(session);
    if (!outside.Exists("failed-" + std::to_string(number))) {
      // The run is over before that allocation: it ended as usual, and BOARD wrote to the file.
      EXPECT_EQ(session.StdoutBytes(), "BOARD RAN\n");
      EXPECT_EQ(session.BoardRuns(), 1);
      break;
    }
    if (session.BoardRuns() == 1 && session.StdoutBytes() == "BOARD RAN\n") {
      // After BOARD, only the log's last line needs memory: it is lost and the run ends as usual.
      ++lost_log_lines;
      continue;
    }
    EXPECT_EQ(lost_log_lines, 0) << "a report before BOARD, after an allocation that came later";
    ++failed_runs;
    EXPECT_TRUE(std::regex_match(session.StdoutBytes(), report))
        << testing::PrintToString(session.StdoutBytes());
    EXPECT_FALSE(session.BoardRan());
  }
  EXPECT_GT(failed_runs, 0);
  EXPECT_GT(lost_log_lines, 0);
}

}  // namespace
}  // namespace tarvelin::e2e
