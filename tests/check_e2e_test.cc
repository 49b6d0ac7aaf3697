// tarvelin --check on a board machine: the report of what a run now would do and of what is
// wrong, with its exit status, while nothing is created, drawn or started.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/text.h"
#include "testing/process_ended.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// A line of the report as expected: exact, or with "..." standing for anything.
bool Matches(std::string_view line, std::string_view expected) {
  const std::size_t gap = expected.find("...");
  if (gap == std::string_view::npos) return line == expected;
  const std::string_view before = expected.substr(0, gap), after = expected.substr(gap + 3);
  return line.size() >= before.size() + after.size() && line.starts_with(before) &&
         line.ends_with(after);
}

// The line naming the session's own BOARD, in full or cut as the report cuts any long text:
// its path lies under TMPDIR, which may be of any length.
constexpr std::string_view kSessionsBoard = "BOARD: the session's own";

class CheckE2e : public BoardMachineTest {
 protected:
  struct Case {
    const char* name;
    std::string schedule;             // "": no TARVELIN.DAT
    std::optional<std::string> host;  // nullopt: no PCBOARD.DAT
    std::string time;
    std::vector<std::string> lines;  // each of them in the report
    int status;
    std::string shell = "/bin/sh";
    bool board_on_path = true;
  };

  // The check on its own machine; gives the report.
  static std::string CheckOne(const Case& c) {
    const BoardMachine machine;
    if (!c.schedule.empty()) machine.dir().WriteFile("TARVELIN.DAT", c.schedule);
    if (c.host) machine.dir().WriteFile("PCBOARD.DAT", *c.host);
    const std::vector<std::string> before = machine.dir().List();
    Options options = machine.Run(c.time);
    options.argv = {ProgramPath(), "--check"};
    options.stdout_to_file = true;
    options.shell = c.shell;
    options.board_on_path = c.board_on_path;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), c.status);
    const std::string report = session.StdoutBytes();
    const std::vector<std::string> lines = LinesOf(report);
    for (std::string expected : c.lines) {
      if (expected == kSessionsBoard) expected = "BOARD: " + Quoted(session.BinDir() + "/BOARD");
      bool found = false;
      for (const std::string& line : lines) found = found || Matches(line, expected);
      EXPECT_TRUE(found) << "no line " << expected << " in\n" << report;
    }
    EXPECT_TRUE(report.ends_with("\n")) << report;
    // Nothing created, started or drawn.
    EXPECT_EQ(machine.dir().List(), before);
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(session.Raw(), "");
    ExpectTerminalHandedBack(session);

    if (c.status == 1) ExpectTheRunReports(c, machine, lines);
    return report;
  }

  // A run of the same files at the same time stops with the report line that the check's first
  // failure gives, its address included.
  static void ExpectTheRunReports(const Case& c, const BoardMachine& machine,
                                  const std::vector<std::string>& lines) {
    std::string failure;
    for (const std::string& line : lines) {
      if (failure.empty() && line.starts_with("failure: ")) failure = line;
    }
    Options options = machine.Run(c.time);
    options.stdout_to_file = true;
    options.shell = c.shell;
    options.stdin_null = true;  // the report then needs no key
    Session run(options);
    EXPECT_EQ(run.WaitExit(), 0);
    std::string report = run.StdoutBytes();
    while (!report.empty() && report.back() == '\n') report.pop_back();
    report = report.substr(report.find_last_of('\n') + 1);
    EXPECT_FALSE(report.empty());
    EXPECT_TRUE(failure.ends_with(" " + report)) << failure << "\nthe run: " << report;
    EXPECT_FALSE(run.BoardRan());
  }
};

using test_support::RealBoardConfig;
using test_support::WithLine;

const std::string kUsualBoardConfig = BoardConfig();

TEST_F(CheckE2e, ReportsWhatARunNowWouldDoAndWhatIsWrong) {
  const std::vector<Case> cases = {
      // Good files on a wait day, a done day and an inactive day.
      {"waits",
       "10:30:00\r\nY\r\nSaturday, Sunday\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"target: \"10:30:00\"", "colour: yes (\"Y\")", "inactive days: Saturday Sunday",
        "clock: 10:00:00, Monday 12-21-2026",
        "run now: waits 0 h ..., until the clock shows 10:30:00, then starts BOARD",
        "hand-off file: \"HANDOFF.TXT\", will be created empty (PCBOARD.DAT item 52 "
        "\"HANDOFF.TXT\")",
        "hand-off text: 8 characters, at most 124 (PCBOARD.DAT item 55)",
        "interpreter: \"/bin/sh\" (SHELL)", std::string(kSessionsBoard),
        "result: 0 failures, 0 warnings"},
       0},
      {"done for today",
       "09:00:00\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"colour: no (\"N\")", "inactive days: none",
        "run now: done for today, starts BOARD at once", "result: 0 failures, 0 warnings"},
       0},
      {"inactive today",
       "11:00:00\r\nN\r\nmonday\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"inactive days: Monday", "run now: inactive today, Monday, starts BOARD at once",
        "result: 0 failures, 0 warnings"},
       0},
      // Every warning: the run goes on.
      {"line feeds without carriage returns",
       "09:00:00\nN\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: TARVELIN.DAT item 1: a line ends in LF without CR, and a line feed alone does "
        "not end an item: a run reads the lines up to the next CR as one item, \"09:00:00N\"",
        "warning: reading TARVELIN.DAT item 2, the colour flag: a run that waits stops here: 62 "
        "Input past end of file in module TARVELIN at address ..."},
       2},
      {"a one-digit hour",
       "9:00:00\r\nN\r\n",
       kUsualBoardConfig,
       "00:00:05",
       {"warning: TARVELIN.DAT item 1: the target \"9:00:00\" is not a time written hh:mm:ss "
        "with two digits each: it reads as 00:00:09, so every run after 00:00:09 is done for "
        "today",
        "run now: waits 0 h 0 min ..., until the clock shows 00:00:10, then starts BOARD"},
       2},
      {"a target the clock never shows",
       "24:00:01\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: TARVELIN.DAT item 1: the target \"24:00:01\" is later than the clock can show: "
        "only Escape ends the wait",
        "run now: waits until Escape is pressed, then starts BOARD"},
       2},
      {"text after the target",
       "10:30:00 AM\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: TARVELIN.DAT item 1: the target \"10:30:00 AM\" has text after its eight "
        "characters, so the clock never shows it: the wait ends once the clock has passed it, at "
        "10:30:01"},
       2},
      {"a weekday mistyped",
       "11:00:00\r\nN\r\nSaturdya\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: TARVELIN.DAT item 3: \"Saturdya\" names no weekday: it makes no day inactive",
        "inactive days: none"},
       2},
      {"a colour flag Yes",
       "11:00:00\r\nYes\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"colour: no (\"Yes\")",
        "warning: TARVELIN.DAT item 2: the colour flag \"Yes\" is not exactly Y or y: the screen "
        "is light grey on black"},
       2},
      {"BOARD not on PATH",
       "11:00:00\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: BOARD: not found along PATH \"/usr/bin:/bin\": the interpreter cannot find it "
        "and the board does not start"},
       2,
       "/bin/sh",
       false},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "11:00:00\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"warning: TARVELIN.DAT item 1: the file starts with a UTF-8 byte-order mark, which makes "
        "the target \"\\xef\\xbb\\xbf11:00:00\" unreadable: it reads as 00:00:00, so every run "
        "after 00:00:00 is done for today",
        "run now: done for today, starts BOARD at once"},
       2},
      // A failure of each file: the run would stop with this report.
      {"no schedule",
       "",
       kUsualBoardConfig,
       "10:00:00",
       {"failure: opening TARVELIN.DAT: 53 File not found in module TARVELIN at address ...",
        "run now: stops with a failure report at opening TARVELIN.DAT; BOARD is not started",
        "result: 1 failure, ..."},
       1},
      {"a schedule of one item",
       "11:00:00\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"failure: reading TARVELIN.DAT item 2, the colour flag: 62 Input past end of file in "
        "module TARVELIN at address ..."},
       1},
      {"a host file of 54 items",
       "11:00:00\r\nN\r\n",
       BoardConfig("HANDOFF.TXT", "x", 54),
       "10:00:00",
       {"failure: reading PCBOARD.DAT for items 52 and 55: 62 Input past end of file in module "
        "TARVELIN at address ..."},
       1},
      {"a hand-off file in a missing directory",
       "11:00:00\r\nN\r\n",
       BoardConfig("NONE\\HANDOFF.TXT"),
       "10:00:00",
       {"failure: opening the hand-off file of PCBOARD.DAT item 52: 76 Path not found in module "
        "TARVELIN at address ..."},
       1},
      {"a hand-off text too long",
       "11:00:00\r\nN\r\n",
       BoardConfig("HANDOFF.TXT", std::string(125, 'x')),
       "10:00:00",
       {"hand-off text: 125 characters, at most 124 (PCBOARD.DAT item 55)",
        "failure: the second hand-off write, PCBOARD.DAT item 55: 50 FIELD overflow in module "
        "TARVELIN at address ..."},
       1},
      {"an interpreter that cannot be started",
       "09:00:00\r\nN\r\n",
       kUsualBoardConfig,
       "10:00:00",
       {"interpreter: \"/nowhere/sh\" (SHELL)",
        "failure: starting BOARD with \"/nowhere/sh\": 5 Illegal function call in module "
        "TARVELIN at address ..."},
       1,
       "/nowhere/sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckOne(c);
  }
}

// A board's own PCBOARD.DAT with a comma or a leading quote in the free text of lines 2 and 3:
// the check warns by line number which lines items 52 and 55 then come from, and never shows the
// text of those lines (line 3 is the sysop's password). A file whose line 1 is not PCBoard's
// gets no such warning.
TEST_F(CheckE2e, ABoardsFileWithMovedItemsIsNamedByLineNumbers) {
  const std::vector<test_support::TitledBoardConfig> boards =
      test_support::BoardConfigsOfEachTitle();
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string warning;
    int status;            // of a board's file: item 52 moves to a setting that fails, or does not
    int other_status = 0;  // of a file that is no board's
  };
  // The report names BOARD by a path under a directory mkdtemp named with six random letters and
  // digits, which hold any two of them now and then: each piece of the password has a '#'.
  const std::vector<Case> cases = {
      // Item 52 is the carrier wait, 30: a file of that name is made.
      {"one comma in the password", 3, "Sw#0,Zq#9",
       "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 51, item 55 from "
       "line 54",
       2},
      // Item 52 is a path on drive C:.
      {"two commas in the password", 3, "Sw#0,K#x,Zq#9",
       "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 50, item 55 from "
       "line 53",
       1},
      {"a quoted sysop name", 2, R"("JANE" OPERATOR)",
       "warning: PCBOARD.DAT has a double quote at the start of line 2: item 52 comes from line "
       "51, item 55 from line 54",
       2},
      // The rest of the file is one item, and the run stops with "Input past end of file".
      {"an opening quote never closed", 2, R"("JANE OPERATOR)",
       "warning: PCBOARD.DAT has a double quote at the start of line 2: items 52 and 55 lie past "
       "the end of the file",
       1, 1},
  };
  for (const test_support::TitledBoardConfig& board : boards) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(board.name) + ", " + c.name);
      const BoardMachine machine;
      machine.WriteSchedule("23:00:00");
      machine.dir().WriteFile("PCBOARD.DAT", WithLine(board.file, c.line, c.text));
      const std::vector<std::string> before = machine.dir().List();
      Options options = machine.Run();
      options.argv = {ProgramPath(), "--check"};
      options.stdout_to_file = true;
      Session session(options);
      const int status = session.WaitExit();
      const std::string report = session.StdoutBytes();
      std::vector<std::string> warnings;
      for (const std::string& line : LinesOf(report)) {
        if (line.starts_with("warning: PCBOARD.DAT has")) warnings.push_back(line);
      }
      for (const char* secret : {"Sw#0", "K#x", "Zq#9", "JANE", "OPERATOR"}) {
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in\n" << report;
      }
      EXPECT_EQ(machine.dir().List(), before);
      if (!board.pcboards) {
        EXPECT_EQ(warnings, std::vector<std::string>{}) << report;
        EXPECT_EQ(status, c.other_status) << report;
        continue;
      }
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << report;
      EXPECT_EQ(status, c.status) << report;
    }
  }
}

// The check looks at the hand-off file and leaves an existing one as it was, time stamps and
// all.
TEST_F(CheckE2e, AnExistingHandOffFileIsLeftAlone) {
  WriteUsualFiles("11:00:00");
  dir().WriteFile(kHandOffFile, "keep\r\n");
  ASSERT_NO_FATAL_FAILURE(AgeFile(dir(), kHandOffFile));
  const FileState before = StateOf(dir(), kHandOffFile);
  Options options = Run();
  options.argv = {ProgramPath(), "--check"};
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_NE(session.StdoutBytes().find("hand-off file: \"HANDOFF.TXT\", exists"), std::string::npos)
      << session.StdoutBytes();
  ExpectUnchanged(before, StateOf(dir(), kHandOffFile));
}

// What the interpreter started does not outlive the check. One that closes its output and goes on
// has not answered: the check keeps its limit, says it cannot know, and ends it with its group.
// A signal that ends the check while the interpreter answers, here one the interpreter sends it
// (SIGUSR1: the session takes a SIGTERM that it did not send for one from outside the test),
// ends the group first and then takes its course.
TEST_F(CheckE2e, NothingTheInterpreterStartedOutlivesTheCheck) {
  struct Case {
    const char* name;
    const char* script;  // after the job's start
    int status;
    std::string warning;  // "": none looked for
  };
  const std::vector<Case> cases = {
      {"its output closed", "exec >&-\nwait\n", 2,
       " finds BOARD, nor whether the board starts: it gave no answer within 5 s, and was ended"},
      {"a signal to the check", "kill -USR1 $PPID\nwait\n", 128 + SIGUSR1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteUsualFiles("11:00:00");
    const TempDir aside("tarvelin-shell");
    aside.WriteFile("sh",
                    "#!/bin/sh\nsleep 30 >/dev/null 2>&1 &\necho $! >" +
                        ShellQuote(aside.PathOf("job")) + "\n" + c.script,
                    0755);
    Options options = Run();
    options.argv = {ProgramPath(), "--check"};
    options.stdout_to_file = true;
    options.shell = aside.PathOf("sh");
    Session session(options);
    // The check's limit and then some, for a loaded machine.
    EXPECT_EQ(session.WaitExit(std::chrono::seconds(60)), c.status);
    const std::string report = session.StdoutBytes();
    const std::vector<std::string> lines = LinesOf(report);
    if (!c.warning.empty()) {
      EXPECT_NE(std::find(lines.begin(), lines.end(),
                          "warning: BOARD: the check cannot know where " +
                              Quoted(aside.PathOf("sh")) + c.warning),
                lines.end())
          << report;
    }
    // A shell slowed so much that it was ended before it wrote has started nothing to leave.
    if (std::filesystem::exists(aside.PathOf("job"))) {
      const pid_t job = static_cast<pid_t>(std::atoi(aside.ReadFile("job").c_str()));
      ASSERT_GT(job, 0);
      EXPECT_TRUE(test_support::EndedOrEnding(job)) << "the job " << job << " is left running";
      ::kill(job, SIGKILL);  // should the test fail, it leaves nothing either
    }
  }
}

}  // namespace
}  // namespace tarvelin::e2e
