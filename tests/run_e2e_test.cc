// Every way a run ends, seen from outside: the real program on a pseudo-terminal with its clock
// set by libfaketime (Monday 21 December 2026 unless a test says otherwise), the files it leaves
// behind, whether BOARD ran, and the terminal it hands back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

constexpr std::string_view kDateLine = "Monday, December 21  2026";

class RunE2e : public BoardMachineTest {
 protected:
  // Runs to the end with standard output in a file and gives the location of the report there.
  std::string LocationOfFailure() const;
};

bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

std::string ReportPattern(std::string_view message) {
  return std::string(message) + " in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}";
}

// ------------------------------------------------------------------------------ the notices

TEST_F(RunE2e, NoticesLeaveTheStartColoursAndTouchNoHostFile) {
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

// The fake BOARD that also prints the time it started, as hh:mm:ss.nnnnnnnnn.
constexpr char kBoardPrintsTime[] = "echo \"BOARD RAN $(date +%T.%N)\"";

// The time BOARD printed on row 15, in seconds since midnight; nullopt when there is none.
std::optional<double> BoardTime(const Session& session) {
  const std::string text = session.RowText(15);
  if (!Matches(text, "BOARD RAN [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]+")) {
    ADD_FAILURE() << "no time from BOARD on row 15:\n" << session.ScreenText();
    return std::nullopt;
  }
  const std::string time = text.substr(10);
  return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
         std::stod(time.substr(6));
}

// ------------------------------------------------------------------------------ the wait

TEST_F(RunE2e, WaitEndsAtTheTargetTime) {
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

TEST_F(RunE2e, KeysEndTheWaitOnlyWithEscape) {
  struct Case {
    const char* name;
    const char* keys;  // typed in one write
  };
  const std::vector<Case> cases = {
      {"Escape", "\x1b"},
      {"letters typed ahead", "abc\x1b"},
      {"Up and F1 typed ahead", "\x1b[A\x1bOP\x1b"},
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

TEST_F(RunE2e, BreakKeysAndOtherKeysDoNotEndTheWait) {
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

TEST_F(RunE2e, RedirectedStandardInputIsTheKeyboard) {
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

TEST_F(RunE2e, TargetTwentyFourHundredEndsHalfASecondBeforeMidnight) {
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
  EXPECT_TRUE(Matches(ClockText(session), "24:00:00|23:59:59")) << ClockText(session);
  ExpectTerminalHandedBack(session);
}

TEST_F(RunE2e, MidnightDuringTheWaitKeepsTheStartDate) {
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

// BOARD may rewrite any of the files while it runs; the program holds none of them open then.
TEST_F(RunE2e, BoardRunsWithEveryFileOfTheRunClosed) {
  struct Case {
    const char* name;
    const char* schedule;
    bool wait;  // the wait screen comes, and Escape ends it
  };
  const std::vector<Case> cases = {
      {"done for today", "09:59:59\r\nN\r\n", false},
      {"inactive today", "10:30:00\r\nN\r\nMonday\r\n", false},
      {"after the wait", "10:30:00\r\nN\r\n", true},
  };
  const std::string program = std::filesystem::canonical(ProgramPath()).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside;
    const BoardMachine machine;
    machine.dir().WriteFile("TARVELIN.DAT", c.schedule);
    machine.WriteHostConfig();
    Options options = machine.Run();
    // BOARD finds the program among its forebears and lists what it holds open.
    options.board_script =
        "p=$PPID; while [ \"$p\" -gt 1 ] && [ \"$(readlink /proc/$p/exe)\" != '" + program +
        "' ]; do p=$(awk '/^PPid:/ {print $2}' /proc/$p/status); done; "
        "{ readlink /proc/$p/exe; ls -l /proc/$p/fd; } > '" +
        outside.PathOf("held") + "'";
    Session session(options);
    if (c.wait) {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      session.Type("\x1b");
    }
    EXPECT_EQ(session.WaitExit(), 0);
    ASSERT_EQ(session.BoardRuns(), 1);
    const std::string held = outside.ReadFile("held");
    const std::string files = std::filesystem::canonical(machine.dir().Path()).string() + "/";
    EXPECT_TRUE(held.starts_with(program + "\n")) << "not the program's list:\n" << held;
    EXPECT_EQ(held.find(files), std::string::npos) << held;
  }
}

// ------------------------------------------------------------------------------ the failures

struct FailureCase {
  const char* name;
  std::optional<std::string_view> schedule;
  std::optional<std::string> host_config;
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
       HostConfig("HANDOFF.TXT", "text"),
       "File not found",
       2,
       false,
       {"PCBOARD.DAT"}},
      {"empty schedule file", "", HostConfig("HANDOFF.TXT", "text"), "Input past end of file", 2,
       false, kBoth},
      {"one item, time not passed", "10:30:00\r\n", HostConfig("HANDOFF.TXT", "text"),
       "Input past end of file", 2, false, kBoth},
      {"line feeds only, time not passed", "10:30:00\nN\nSunday\n",
       HostConfig("HANDOFF.TXT", "text"), "Input past end of file", 2, false, kBoth},
      {"exponent in the target", "9E:99:99\r\nN\r\n", HostConfig("HANDOFF.TXT", "text"), "Overflow",
       2, false, kBoth},
      {"no host file", kWait, std::nullopt, "File not found", 2, false, {"TARVELIN.DAT"}},
      {"host file of 54 lines", kWait, HostConfig("HANDOFF.TXT", "text", 54),
       "Input past end of file", 2, false, kBoth},
      {"host file of 51 lines", kWait, HostConfig("HANDOFF.TXT", "text", 51),
       "Input past end of file", 2, false, kBoth},
      {"empty item 52", kWait, HostConfig("", "text"), "Bad file name or number", 2, false, kBoth},
      {"item 52 in a missing directory", kWait, HostConfig("nodir/HANDOFF.TXT", "text"),
       "Path not found", 2, false, kBoth},
      // Colour switch 1 is made, but the start screen is still in the start colours.
      {"item 55 of 127 characters", "10:30:00\r\nY\r\n",
       HostConfig("HANDOFF.TXT", std::string(127, 'x')), "FIELD overflow", 2, false, kCreated},
      // The second write fails on the screen cleared in the display colours.
      {"item 55 of 125 characters", "10:30:00\r\nY\r\n",
       HostConfig("HANDOFF.TXT", std::string(125, 'x')), "FIELD overflow", 7, true, kCreated, 15,
       1},
  };
}

TEST_F(RunE2e, FailuresStopWithTheReportWhereTheyHappen) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    if (c.schedule) machine.dir().WriteFile("TARVELIN.DAT", *c.schedule);
    if (c.host_config) machine.dir().WriteFile("PCBOARD.DAT", *c.host_config);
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
    EXPECT_TRUE(Matches(report, ReportPattern(c.message))) << session.ScreenText();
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

// Enter and Ctrl-C answer the prompt like any other key: the terminal is raw, with no signal keys.
// So does a key that comes as a sequence, such as F3 from rxvt or PuTTY.
TEST_F(RunE2e, AnyKeyAnswersThePrompt) {
  for (const std::string_view key : {"x", "\r", "\x03", "\x1b[13~"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    Session session(Run());  // no TARVELIN.DAT
    ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    EXPECT_FALSE(session.Exited());
    EXPECT_EQ(PressUntilExit(session, key), 0);
    EXPECT_EQ(session.CursorRow(), 5);
    EXPECT_EQ(session.CursorCol(), 1);
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
  }
}

TEST_F(RunE2e, KeyTypedBeforeThePromptDoesNotAnswerIt) {
  Session session(Run());  // no TARVELIN.DAT
  session.Type("x");
  ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
  // Well past the prompt's pause: by now an early key would have been taken.
  session.Settle(1s);
  EXPECT_FALSE(session.Exited());
  EXPECT_EQ(session.RowText(1), "");

  EXPECT_EQ(PressUntilExit(session, "y"), 0);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

TEST_F(RunE2e, RedirectedStandardStreamsTakeAwayTheKeyWait) {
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
      EXPECT_TRUE(Matches(session.RowText(2), ReportPattern("File not found")))
          << session.ScreenText();
    } else {
      EXPECT_FALSE(session.ScreenContains("File not found")) << session.ScreenText();
      EXPECT_TRUE(Matches(session.StdoutBytes(), "\n" + ReportPattern("File not found") + "\n"))
          << testing::PrintToString(session.StdoutBytes());
    }
    ExpectTerminalHandedBack(session);
  }
}

std::string RunE2e::LocationOfFailure() const {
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

TEST_F(RunE2e, FailureLocationNamesTheFailingStep) {
  const std::string schedule_missing = LocationOfFailure();
  EXPECT_EQ(LocationOfFailure(), schedule_missing);

  WriteSchedule("23:00:00");  // now PCBOARD.DAT is the missing file
  const std::string host_file_missing = LocationOfFailure();
  EXPECT_FALSE(host_file_missing.empty());
  EXPECT_NE(host_file_missing, schedule_missing);
}

TEST_F(RunE2e, HandOffTextOf124CharactersFits) {
  WriteSchedule("10:30:00");
  WriteHostConfig(std::string(124, 'x'));
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_EQ(session.RowText(9), std::string(24, ' ') + std::string(kDateLine));
  EndWithEscapeBoardBelowClock(session);
  EXPECT_EQ(dir().ReadFile("HANDOFF.TXT"), "");
}

// ------------------------------------------------------------------------------ the hand-off file

TEST_F(RunE2e, MissingHandOffFileIsCreatedEmpty) {
  struct Case {
    const char* line52;
    const char* created;
  };
  const std::vector<Case> cases = {
      {"HANDOFF.TXT", "HANDOFF.TXT"},          {"   HANDOFF.TXT   ", "HANDOFF.TXT"},
      {"\t HANDOFF.TXT ", "HANDOFF.TXT"},      {"\"HANDOFF.TXT\"", "HANDOFF.TXT"},
      {"  \"HANDOFF.TXT\"  ", "HANDOFF.TXT"},  {"sub/HANDOFF.TXT", "sub/HANDOFF.TXT"},
      {"sub\\HANDOFF.TXT", "sub/HANDOFF.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line52);
    const BoardMachine machine;
    machine.WriteSchedule("10:30:00");
    machine.WriteHostConfig("PCBOARD hand-off text", c.line52);
    if (std::string_view(c.created).starts_with("sub/")) machine.dir().MakeDir("sub");
    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EndWithEscapeBoardBelowClock(session);
    const std::optional<struct stat> st = machine.dir().Stat(c.created);
    ASSERT_TRUE(st.has_value()) << testing::PrintToString(machine.dir().List());
    EXPECT_TRUE(S_ISREG(st->st_mode));
    EXPECT_EQ(st->st_size, 0);
    EXPECT_EQ(st->st_mode & 07777, 0644u);  // 0666 less the umask 022
    // Nothing else was made: no name with the blanks or quotes still on it.
    EXPECT_EQ(machine.dir().List().size(), 3u) << testing::PrintToString(machine.dir().List());
  }
}

// ------------------------------------------------------------------------------ the interpreter

TEST_F(RunE2e, BoardIsHandedToTheInterpreterNamedBySHELL) {
  WriteUsualFiles("09:59:00");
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

TEST_F(RunE2e, WithoutAnUpperCaseSHELLTheDefaultInterpreterIsUsed) {
  WriteUsualFiles("09:59:00");
  struct Case {
    const char* name;
    std::vector<std::string> extra_env;
  };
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

TEST_F(RunE2e, InterpreterThatIsNoFileIsReportedBelowTheNotice) {
  WriteUsualFiles("09:59:00");
  Options options = Run();
  options.shell = dir().PathOf("no-such-shell");
  Session session(options);
  ASSERT_TRUE(session.WaitForText(5, kPrompt)) << session.ScreenText();
  EXPECT_EQ(session.RowText(1), "TARVELIN IS DONE FOR TODAY!!!");
  EXPECT_EQ(session.RowText(2), "");
  EXPECT_TRUE(Matches(session.RowText(3), ReportPattern("Illegal function call")))
      << session.ScreenText();
  EXPECT_EQ(session.RowText(4), "");

  EXPECT_EQ(PressUntilExit(session, "x"), 0);
  EXPECT_EQ(session.CursorRow(), 6);
  EXPECT_EQ(session.CursorCol(), 1);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

}  // namespace
}  // namespace tarvelin::e2e
