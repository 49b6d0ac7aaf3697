#include "run/check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/process/launch.h"
#include "host/text.h"
#include "run/tarvelin.h"
#include "testing/as_nobody.h"
#include "testing/board_config.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::BoardConfig;
using test_support::RealBoardConfig;
using test_support::WithLine;

// Splits at "\n" and drops it. The "\n" that ends the last line of a report adds no empty line
// after it, so a report of ten facts gives ten lines and can be compared with a plain list.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Compares whole lines, so text added to the end of a report line makes the expectation fail.
// Where the end varies, such as an address, the tests use LineStarting instead.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The first line that begins so, or "".
std::string LineStarting(const std::vector<std::string>& lines, std::string_view start) {
  for (const std::string& line : lines) {
    if (line.starts_with(start)) return line;
  }
  // Several tests use this as the sign that the report has no such line, for example that there is
  // no "failure:" among them.
  return "";
}

// Lists the tree below `directory`, files and directories alike. The iterator gives entries in no
// set order, so two listings can be compared only once they are sorted. Names alone are taken: a
// change inside an existing file does not show.
std::vector<std::string> Names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A board directory of the test's own, an environment with a BOARD on its
// PATH, and the check run there at a time of Monday 21 December 2026.
class CheckTest : public testing::Test {
 protected:
  // The members are built before this body runs, so the current directory is already the test's
  // own and the relative "bin" is made there. The owner's execute permission is needed for an
  // interpreter to accept BOARD as a command.
  CheckTest() {
    std::filesystem::create_directory("bin");
    directory.WriteFile("bin/BOARD", "#!/bin/sh\n");
    std::filesystem::permissions("bin/BOARD", std::filesystem::perms::owner_all);
    // The directory that holds BOARD, not the file: it goes into PATH as it is, and the expected
    // "BOARD:" lines add "/BOARD" to it.
    board_path = directory.PathOf("bin");
    environment = {"SHELL=/bin/sh", "PATH=/nowhere:" + board_path};
  }

  CheckReport Check(int hour, int minute, int second, int millis = 0) {
    clock.Set(2026, 12, 21, hour, minute, second, millis);
    std::vector<char*> pointers;
    for (std::string& entry : environment) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return RunCheck(clock, pointers.data(), input);
  }

  // Under /tmp: the tests that give up root must find their way to BOARD, and TMPDIR may be a
  // directory of root's own that no one else can pass through.
  test_support::TempDir directory{test_support::TempDir::ShortPath{}};
  test_support::CurrentDirectory in_directory{directory.Path()};
  fakes::Clock clock;
  std::string board_path;
  std::vector<std::string> environment;
  InputLook input;  // the terminal
};

// The check's verdict is what a run at the same moment does: it stops with the same report line,
// or it starts BOARD after the notice or after a wait of the length the check gives. The run here
// is the real one on fakes, started after the check in the same directory.
TEST_F(CheckTest, SaysWhatARunAtTheSameMomentDoes) {
  struct Case {
    const char* name;
    std::string schedule;  // "": no TARVELIN.DAT
    std::string host;      // "": no PCBOARD.DAT
    int hour, minute, second;
    const char* run_line;  // the start of the check's "run now:" line
  };
  const std::string host = BoardConfig();
  const std::vector<Case> cases = {
      {"waits", "10:30:00\r\nN\r\n", host, 10, 0, 0, "run now: waits 0 h 30 min 0 s,"},
      {"waits across the day", "23:59:59\r\nY\r\n", host, 0, 0, 1,
       "run now: waits 23 h 59 min 58 s,"},
      {"waits past its eight characters", "10:30:00 AM\r\nN\r\n", host, 10, 0, 0,
       "run now: waits 0 h 30 min 1 s,"},
      {"done for today", "09:00:00\r\n", "", 10, 0, 0, "run now: done for today"},
      {"inactive today", "11:00:00\r\nN\r\nSunday,MONDAY\r\n", "", 10, 0, 0,
       "run now: inactive today"},
      {"inactive before blanks", "11:00:00\r\nN\r\nMonday\r\n  ", "", 10, 0, 0,
       "run now: inactive today"},
      {"no schedule", "", host, 10, 0, 0, "run now: stops"},
      {"no item", "   ", host, 10, 0, 0, "run now: stops"},
      {"overflow", "9E:99:99\r\nN\r\n", host, 10, 0, 0, "run now: stops"},
      {"type mismatch", "1.:5%:00\r\nN\r\n", host, 10, 0, 0, "run now: stops"},
      {"no colour flag", "11:00:00\r\n", host, 10, 0, 0, "run now: stops"},
      {"unix line ends", "11:00:00\nN\n", host, 10, 0, 0, "run now: stops"},
      {"blanks after the last line", "11:00:00\r\nN\r\nSunday\r\n ", host, 10, 0, 0,
       "run now: stops"},
      {"no host file", "11:00:00\r\nN\r\n", "", 10, 0, 0, "run now: stops"},
      {"54 host items", "11:00:00\r\nN\r\n", BoardConfig("H.TXT", "x", 54), 10, 0, 0,
       "run now: stops"},
      {"no hand-off name", "11:00:00\r\nN\r\n", BoardConfig(""), 10, 0, 0, "run now: stops"},
      {"a drive", "11:00:00\r\nN\r\n", BoardConfig("C:\\PCB\\H.TXT"), 10, 0, 0, "run now: stops"},
      {"no such directory", "11:00:00\r\nN\r\n", BoardConfig("NONE/H.TXT"), 10, 0, 0,
       "run now: stops"},
      {"a directory", "11:00:00\r\nN\r\n", BoardConfig("bin"), 10, 0, 0, "run now: stops"},
      {"125 characters", "11:00:00\r\nN\r\n", BoardConfig("H.TXT", std::string(125, 'x')), 10, 0, 0,
       "run now: stops"},
      {"127 characters", "11:00:00\r\nN\r\n", BoardConfig("H.TXT", std::string(127, 'x')), 10, 0, 0,
       "run now: stops"},
      {"124 characters", "11:00:00\r\nN\r\n", BoardConfig("H.TXT", std::string(124, 'x')), 10, 0, 0,
       "run now: waits 1 h 0 min 0 s,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir scratch;
    test_support::CurrentDirectory in_scratch{scratch.Path()};
    if (!c.schedule.empty()) scratch.WriteFile("TARVELIN.DAT", c.schedule);
    if (!c.host.empty()) scratch.WriteFile("PCBOARD.DAT", c.host);
    std::filesystem::create_directory("bin");
    const std::vector<std::string> before = Names(scratch.Path());
    const CheckReport report = Check(c.hour, c.minute, c.second);
    const std::vector<std::string> lines = LinesOf(report.text);
    EXPECT_EQ(Names(scratch.Path()), before) << "the check created a file";
    const std::string run_line = LineStarting(lines, "run now: ");
    EXPECT_TRUE(run_line.starts_with(c.run_line)) << report.text;

    fakes::Machine machine;
    machine.clock = clock;
    const Nanos start = machine.clock.now;
    Host host(machine.Parts());
    std::string stopped;
    try {
      RunTarvelin(host);
    } catch (const Failure& failure) {
      stopped = std::to_string(failure.number()) + " " + ReportLine(failure);
    }
    if (stopped.empty()) {
      EXPECT_NE(report.status, kCheckFailure) << report.text;
      EXPECT_EQ(machine.launcher.runs.size(), 1u);
      const std::string row1 = fakes::RowText(host.screen(), 1);
      EXPECT_EQ(run_line.starts_with("run now: done"), row1 == "TARVELIN IS DONE FOR TODAY!!!");
      EXPECT_EQ(run_line.starts_with("run now: inactive"), row1 == "TARVELIN IS INACTIVE TODAY!!!");
      long long hours = 0, minutes = 0, seconds = 0;
      if (std::sscanf(c.run_line, "run now: waits %lld h %lld min %lld s,", &hours, &minutes,
                      &seconds) == 3) {
        // The fake clock stands where the wait ended: as long after the start as the case says,
        // to the nearest second.
        const Nanos said = ((hours * 60 + minutes) * 60 + seconds) * kSecond;
        EXPECT_NEAR(static_cast<double>(machine.clock.now - start), static_cast<double>(said),
                    static_cast<double>(kSecond / 2));
      }
    } else {
      EXPECT_EQ(report.status, kCheckFailure) << report.text;
      const std::string first = LineStarting(lines, "failure: ");
      EXPECT_TRUE(first.ends_with(": " + stopped)) << first << "\nthe run: " << stopped;
      const std::string step = first.substr(9, first.size() - 9 - stopped.size() - 2);
      EXPECT_EQ(run_line,
                "run now: stops with a failure report at " + step + "; BOARD is not started");
    }
  }
}

// Each warning names the file and the item and says what a run does because of it. They leave
// a run that goes on: status 2.
TEST_F(CheckTest, Warnings) {
  struct Case {
    std::string schedule;
    int hour;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"9:00:00\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"9:00:00\" is not a time written hh:mm:ss with "
       "two digits each: it reads as 00:00:09, so every run after 00:00:09 is done for today"},
      {"12:00\r\nN\r\n", 0,
       "warning: TARVELIN.DAT item 1: the target \"12:00\" is not a time written hh:mm:ss with "
       "two digits each: it reads as 00:12:00, so every run after 00:12:00 is done for today"},
      {"noon\r\nN\r\n", 0,
       "warning: TARVELIN.DAT item 1: the target \"noon\" is not a time written hh:mm:ss with two "
       "digits each: it reads as 00:00:00, so every run after 00:00:00 is done for today"},
      {"-1:00:00\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"-1:00:00\" is not a time written hh:mm:ss with "
       "two digits each: it reads as less than 00:00:00, so every run is done for today"},
      {"10:61:00\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"10:61:00\" is not a time written hh:mm:ss with "
       "two digits each: it reads as 10:59:59, so every run after 10:59:59 is done for today"},
      {"24:00:01\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"24:00:01\" is later than the clock can show: "
       "only Escape ends the wait"},
      {"10:30:00 AM\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"10:30:00 AM\" has text after its eight "
       "characters, so the clock never shows it: the wait ends once the clock has passed it, at "
       "10:30:01"},
      {"23:59:59.\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"23:59:59.\" has text after its eight "
       "characters, so the clock never shows it: the wait ends once the clock has passed it, at "
       "24:00:00"},
      {"24:00:00!\r\nN\r\n", 10,
       "warning: TARVELIN.DAT item 1: the target \"24:00:00!\" has text after its eight "
       "characters, so the clock never shows it: the wait ends at midnight, when the date "
       "changes"},
      {"\xEF\xBB\xBF"
       "11:00:00\r\nN\r\n",
       0,
       "warning: TARVELIN.DAT item 1: the file starts with a UTF-8 byte-order mark, which makes "
       "the target \"\\xef\\xbb\\xbf11:00:00\" unreadable: it reads as 00:00:00, so every run "
       "after 00:00:00 is done for today"},
      {"11:00:00\r\nYes\r\n", 10,
       "warning: TARVELIN.DAT item 2: the colour flag \"Yes\" is not exactly Y or y: the screen "
       "is light grey on black"},
      {"11:00:00\r\nyy\r\n", 10,
       "warning: TARVELIN.DAT item 2: the colour flag \"yy\" is not exactly Y or y: the screen is "
       "light grey on black"},
      {"11:00:00\r\nN\r\nSaturday, Saturdya\r\n", 10,
       "warning: TARVELIN.DAT item 4: \"Saturdya\" names no weekday: it makes no day inactive"},
      {"11:00:00\r\nN\r\nMon\r\n", 10,
       "warning: TARVELIN.DAT item 3: \"Mon\" names no weekday: it makes no day inactive"},
      {"11:00:00\r\nN\r\nSunday\t\r\n", 10,
       "warning: TARVELIN.DAT item 3: \"Sunday\\x09\" names no weekday: it makes no day inactive"},
      {"11:00:00\r\nN\r\nSaturday\nSunday\r\n", 10,
       "warning: TARVELIN.DAT item 3: a line ends in LF without CR, and a line feed alone does "
       "not end an item: a run reads the lines up to the next CR as one item, "
       "\"SaturdaySunday\""},
      // Done for today, so the run reads no further than the target.
      {"09:00:00\nN\n", 10,
       "warning: TARVELIN.DAT item 1: a line ends in LF without CR, and a line feed alone does "
       "not end an item: a run reads the lines up to the next CR as one item, \"09:00:00N\""},
  };
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schedule);
    directory.WriteFile("TARVELIN.DAT", c.schedule);
    const CheckReport report = Check(c.hour, 0, 0);
    EXPECT_TRUE(HasLine(LinesOf(report.text), c.warning)) << report.text;
    EXPECT_EQ(report.status, kCheckWarnings) << report.text;
  }
}

// A lone line feed joins two lines into one item; the item is then what the run reads, and what
// the check says of it is said of that.
TEST_F(CheckTest, ALoneLineFeedIsNamedBesideWhatTheItemItJoinsReadsAs) {
  struct Case {
    const char* name;
    std::string schedule;
    std::vector<std::string> lines;
    int status;
  };
  const std::string lone_lf =
      ": a line ends in LF without CR, and a line feed alone does not end an item: a run reads "
      "the lines up to the next CR as one item";
  const Case cases[] = {
      {"in the colour flag, after a target with text after it",
       "10:30:00 AM\r\nY\nN\r\n",
       {"warning: TARVELIN.DAT item 2" + lone_lf + ", \"YN\"",
        "warning: TARVELIN.DAT item 1: the target \"10:30:00 AM\" has text after its eight "
        "characters, so the clock never shows it: the wait ends once the clock has passed it, at "
        "10:30:01",
        "warning: TARVELIN.DAT item 2: the colour flag \"YN\" is not exactly Y or y: the screen "
        "is light grey on black"},
       kCheckWarnings},
      // The line feed is the last byte an item may take; the CR after it is one too many.
      {"as the 65536th byte of the target",
       std::string(65535, 'A') + "\n\r\nN\r\n",
       {"warning: TARVELIN.DAT item 1" + lone_lf},
       kCheckFailure},
  };
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.WriteFile("TARVELIN.DAT", c.schedule);
    const CheckReport report = Check(10, 0, 0);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(HasLine(LinesOf(report.text), line)) << line << "\n" << report.text;
    }
    // The run's dry pass tells the same line feed; the check says it once, with its item's text.
    const std::vector<std::string> lines = LinesOf(report.text);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                              return line.find("LF without CR") != std::string::npos;
                            }),
              1)
        << report.text;
    EXPECT_EQ(report.status, c.status) << report.text;
  }
}

TEST_F(CheckTest, AGoodPairOfFilesIsReportedFactByFact) {
  directory.WriteFile("TARVELIN.DAT", "06:00:00\r\nY\r\nSaturday, SUNDAY\r\nsaturday\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig("work\\handoff.txt", "Back at six"));
  std::filesystem::create_directory("WORK");
  directory.WriteFile("WORK/HANDOFF.TXT", "");
  const CheckReport report = Check(1, 0, 0, 250);
  const std::vector<std::string> expected = {
      "target: \"06:00:00\"",
      "colour: yes (\"Y\")",
      "inactive days: Saturday Sunday",
      "clock: 01:00:00, Monday 12-21-2026",
      "standard input: the terminal",
      // The clock shows 06:00:00 from 05:59:59.5 on.
      "run now: waits 4 h 59 min 59 s, until the clock shows 06:00:00, then starts BOARD",
      "run already here: none",
      "hand-off file: \"WORK/HANDOFF.TXT\", exists (PCBOARD.DAT item 52 \"work\\\\handoff.txt\")",
      "hand-off text: 11 characters, at most 124 (PCBOARD.DAT item 55)",
      "interpreter: \"/bin/sh\" (SHELL)",
      "BOARD: " + Quoted(board_path + "/BOARD"),
      "result: 0 failures, 0 warnings",
  };
  EXPECT_EQ(LinesOf(report.text), expected);
  EXPECT_EQ(report.status, kCheckClean);
}

// Each run that a day makes inactive reads the days up to its own: with all seven named, the
// days are those of the run that read the most, Sunday's.
TEST_F(CheckTest, EveryWeekdayInactiveIsNamed) {
  directory.WriteFile("TARVELIN.DAT",
                      "11:00:00\r\nN\r\nMonday\r\nTuesday\r\nWednesday\r\nThursday\r\nFriday\r\n"
                      "Saturday\r\nSunday\r\n");
  // At 10 the target is still ahead and Monday makes the run inactive; at 12 the target is past
  // and a run is done for today without reading a day. The line has to name all seven days either
  // way.
  for (const int hour : {10, 12}) {
    SCOPED_TRACE(hour);
    const CheckReport report = Check(hour, 0, 0);
    EXPECT_TRUE(HasLine(LinesOf(report.text),
                        "inactive days: Monday Tuesday Wednesday Thursday Friday Saturday Sunday"))
        << report.text;
  }
}

// Where a run now gives a notice, a failure that only a run that waits meets is a warning.
TEST_F(CheckTest, WhatOnlyARunThatWaitsMeetsIsAWarning) {
  struct Case {
    std::string schedule, host;
    std::string warning_start;
  };
  const std::vector<Case> cases = {
      {"09:00:00\r\n", BoardConfig(),
       "warning: reading TARVELIN.DAT item 2, the colour flag: a run that waits stops here: 62 "
       "Input past end of file in module TARVELIN at address "},
      {"09:00:00\r\nN\r\n", "",
       "warning: reading PCBOARD.DAT for items 52 and 55: a run that waits stops here: 53 File "
       "not found in module TARVELIN at address "},
      {"11:00:00\r\nN\r\nMonday\r\n ", BoardConfig("NONE/H.TXT"),
       "warning: reading TARVELIN.DAT item 4, an inactive day: a run that waits stops here: 62 "
       "Input past end of file"},
      {"11:00:00\r\nN\r\nMonday\r\n", BoardConfig("NONE/H.TXT"),
       "warning: opening the hand-off file of PCBOARD.DAT item 52: a run that waits stops here: "
       "76 Path not found"},
      {"09:00:00\r\nN\r\n", BoardConfig("H.TXT", std::string(126, 'x')),
       "warning: the second hand-off write, PCBOARD.DAT item 55: a run that waits stops here: 50 "
       "FIELD overflow"},
      // The waiting run passes this target unseen at its first second, which says nothing; what
      // it read before that still does.
      {"00:00:00 AM\r\nN\r\n", WithLine(RealBoardConfig(), 5, "A,B"),
       "warning: PCBOARD.DAT has a comma on line 5: item 52 comes from line 51, item 55 from line "
       "54"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schedule + " " + c.warning_start);
    test_support::TempDir scratch;
    test_support::CurrentDirectory in_scratch{scratch.Path()};
    scratch.WriteFile("TARVELIN.DAT", c.schedule);
    if (!c.host.empty()) scratch.WriteFile("PCBOARD.DAT", c.host);
    const CheckReport report = Check(10, 0, 0);
    EXPECT_FALSE(LineStarting(LinesOf(report.text), c.warning_start).empty()) << report.text;
    EXPECT_EQ(LineStarting(LinesOf(report.text), "failure:"), "") << report.text;
    EXPECT_EQ(report.status, kCheckWarnings) << report.text;
  }
}

TEST_F(CheckTest, TheHandOffFileIsLookedUpNotOpened) {
  directory.WriteFile("TARVELIN.DAT", "11:00:00\r\nN\r\n");
  struct Case {
    std::string item52;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"NEW.TXT",
       "hand-off file: \"NEW.TXT\", will be created empty (PCBOARD.DAT item 52 \"NEW.TXT\")"},
      {"bin\\board", "hand-off file: \"bin/BOARD\", exists (PCBOARD.DAT item 52 \"bin\\\\board\")"},
      {"COM1:", "hand-off file: \"COM1:\", a device (PCBOARD.DAT item 52 \"COM1:\")"},
      {"com7:", "hand-off file: \"com7:\", a device (PCBOARD.DAT item 52 \"com7:\")"},
      {"LPT3:X", "hand-off file: \"LPT3:X\", a device (PCBOARD.DAT item 52 \"LPT3:X\")"},
      {"COM1", "hand-off file: \"COM1\", a device (PCBOARD.DAT item 52 \"COM1\")"},
      {"nul", "hand-off file: \"nul\", a device (PCBOARD.DAT item 52 \"nul\")"},
      {"LOGS\\prn.log",
       "hand-off file: \"LOGS\\\\prn.log\", a device (PCBOARD.DAT item 52 \"LOGS\\\\prn.log\")"},
      {"PORT1F",
       "hand-off file: \"PORT1F\", will be created empty (PCBOARD.DAT item 52 \"PORT1F\")"},
      {"/dev/null", "hand-off file: \"/dev/null\", a device (PCBOARD.DAT item 52 \"/dev/null\")"},
      {"\\DEV\\NULL",
       "hand-off file: \"/dev/null\", a device (PCBOARD.DAT item 52 \"\\\\DEV\\\\NULL\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item52);
    directory.WriteFile("PCBOARD.DAT", BoardConfig(c.item52));
    const std::vector<std::string> before = Names(directory.Path());
    const CheckReport report = Check(10, 0, 0);
    EXPECT_TRUE(HasLine(LinesOf(report.text), c.line)) << report.text;
    EXPECT_EQ(report.status, kCheckClean) << report.text;
    EXPECT_EQ(Names(directory.Path()), before);
  }
}

TEST_F(CheckTest, TheCommand) {
  directory.WriteFile("TARVELIN.DAT", "09:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  std::filesystem::create_directories("plain/BOARD");
  std::filesystem::create_directories("text");
  directory.WriteFile("text/BOARD", "echo\n");
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> lines;
    int status;
  };
  const std::string found = "BOARD: " + Quoted(board_path + "/BOARD");
  const std::vector<Case> cases = {
      {{"PATH=" + board_path}, {"interpreter: \"/bin/sh\" (SHELL is not set)", found}, 0},
      {{"SHELL=/bin/sh", "PATH=plain:text:" + board_path}, {found}, 0},
      // dash does not name a file it cannot run; bash names it, and then refuses it.
      {{"SHELL=/bin/sh", "PATH=plain:text"},
       {"warning: BOARD: not found along PATH \"plain:text\": the interpreter cannot find it and "
        "the board does not start"},
       2},
      {{"SHELL=/bin/bash", "PATH=text"},
       {"warning: BOARD: \"text/BOARD\" is not an executable file: the interpreter refuses it "
        "and the board does not start"},
       2},
      {{"SHELL=/bin/sh", "PATH=/nowhere"},
       {"warning: BOARD: not found along PATH \"/nowhere\": the interpreter cannot find it and "
        "the board does not start"},
       2},
      {{"SHELL=/bin/sh", "PATH="},
       {"warning: BOARD: not found along PATH \"\": the interpreter cannot find it and the board "
        "does not start"},
       2},
      {{"SHELL=sh", "PATH=" + board_path},
       {"interpreter: \"sh\" (SHELL)",
        "run now: stops with a failure report at starting BOARD with \"sh\"; BOARD is not "
        "started"},
       1},
      {{"SHELL=", "PATH=" + board_path}, {"interpreter: \"\" (SHELL)"}, 1},
      // A program that is no shell gives some answer, and starts no BOARD either.
      {{"SHELL=/bin/echo", "PATH=" + board_path},
       {"warning: BOARD: \"/bin/echo\" answers \"-c command -v BOARD\" where a shell names where "
        "it finds BOARD: it is no shell, and the board does not start"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    environment = c.environment;
    const CheckReport report = Check(10, 0, 0);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(HasLine(LinesOf(report.text), line)) << line << "\n" << report.text;
    }
    EXPECT_EQ(report.status, c.status) << report.text;
  }
  // An empty entry is the current directory.
  directory.WriteFile("BOARD", "#!/bin/sh\n");
  std::filesystem::permissions("BOARD", std::filesystem::perms::owner_all);
  environment = {"SHELL=/bin/sh", "PATH=/nowhere::/usr/bin"};
  EXPECT_TRUE(HasLine(LinesOf(Check(10, 0, 0).text), "BOARD: \"BOARD\""));
}

// The warnings about BOARD in a report.
std::vector<std::string> BoardWarnings(const CheckReport& report) {
  std::vector<std::string> warnings;
  for (const std::string& line : LinesOf(report.text)) {
    if (line.starts_with("warning: BOARD: ")) warnings.push_back(line);
  }
  return warnings;
}

// How the interpreter ends that is handed BOARD, along the fixture's PATH.
int BoardStatus(const std::string& board_path) {
  const std::string command = "PATH=/nowhere:" + board_path + " /bin/sh -c BOARD >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// BOARD's first line as exec reads it: the program ends at a blank or a tab, its one argument
// at the line feed, and a CR before that stays in the one or the other. Beside each warning the
// interpreter fails to start that BOARD; where there is none, BOARD runs.
TEST_F(CheckTest, BoardsFirstLineIsReadAsExecReadsIt) {
  directory.WriteFile("TARVELIN.DAT", "09:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  std::filesystem::create_directory("plain");
  const std::string board = "warning: BOARD: " + Quoted(board_path + "/BOARD") + " ";
  const auto dos = [&board](const std::string& program, const std::string& argument) {
    return board + "has DOS line ends: its first line gives the program \"" + program +
           "\" the argument \"" + argument +
           "\" with a CR at its end, which the line does not mean: the board does not start as "
           "written";
  };
  const auto names = [&board](const std::string& program, const std::string& what) {
    return board + "names the program " + Quoted(program) + " on its first line, which " + what;
  };
  const std::string missing = "does not exist: the board does not start";
  const std::string refused =
      "is not an executable file: exec refuses it and the board does not start";
  struct Case {
    std::string first_line;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"#!/bin/sh", {}},
      {"#! /bin/sh\t -e  ", {}},
      {"#!/bin/sh\r",
       {board + "has DOS line ends: its first line names the program \"/bin/sh\\x0d\" with a CR "
                "at its end, which does not exist, and the board does not start"}},
      {"#!/usr/bin/env sh\r", {dos("/usr/bin/env", "sh\\x0d")}},
      {"#!/bin/sh -e\r", {dos("/bin/sh", "-e\\x0d")}},
      {"#!/bin/sh \r", {dos("/bin/sh", "\\x0d")}},
      {"#!/nowhere/sh -e\r", {dos("/nowhere/sh", "-e\\x0d"), names("/nowhere/sh", missing)}},
      {"#!/nowhere/sh", {names("/nowhere/sh", missing)}},
      {"#!/etc/passwd", {names("/etc/passwd", refused)}},
      {"#!" + directory.PathOf("plain"), {names(directory.PathOf("plain"), refused)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    directory.WriteFile("bin/BOARD", c.first_line + "\nexit 0\n", 0755);
    const CheckReport report = Check(10, 0, 0);
    EXPECT_EQ(BoardWarnings(report), c.warnings) << report.text;
    EXPECT_EQ(report.status, c.warnings.empty() ? kCheckClean : kCheckWarnings) << report.text;
    EXPECT_EQ(BoardStatus(board_path) == 0, c.warnings.empty());
  }
}

// A script that the board's user may run but not read: exec finds it, and its interpreter
// cannot open it. Permission bits do not stop the superuser, so as root the check and the
// interpreter run in a child that has given up root, as a board's programs run.
TEST_F(CheckTest, ABoardItsUserCanRunButNotReadIsWarnedOf) {
  directory.WriteFile("TARVELIN.DAT", "09:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  const bool root = ::geteuid() == 0;
  directory.WriteFile("bin/BOARD", "#!/bin/sh\nexit 0\n", root ? 0711 : 0311);
  const std::string warning =
      "warning: BOARD: " + Quoted(board_path + "/BOARD") +
      " can be run but not read: the check cannot tell whether it is a script, which its "
      "interpreter cannot open, and then the board does not start";
  // "warned" where the report's one warning about BOARD is that one, else the warnings it has.
  const auto report = [this, &warning] {
    const std::vector<std::string> warnings = BoardWarnings(Check(10, 0, 0));
    const std::string told =
        warnings == std::vector<std::string>{warning} ? "warned" : testing::PrintToString(warnings);
    return told + ", BOARD status " + std::to_string(BoardStatus(board_path));
  };
  const std::string expected = "warned, BOARD status 2";
  if (!root) {
    EXPECT_EQ(report(), expected);
    return;
  }
  std::filesystem::permissions(
      directory.Path(), std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
      std::filesystem::perm_options::add);
  EXPECT_EXIT(test_support::ReportAsNobody(report), testing::ExitedWithCode(0),
              "^" + expected + "$");
}

// The launch fails at the place the check names: its line holds the very report of a run that
// starts the same interpreter with the real launcher, at the same moment.
TEST_F(CheckTest, AnInterpreterThatCannotStartFailsWhereTheRunLaunches) {
  directory.WriteFile("TARVELIN.DAT", "09:00:00\r\n");
  environment = {"SHELL=/nowhere/sh", "PATH=" + board_path};
  // Comes before the machine is set up because it also sets `clock`, which the run then copies.
  const CheckReport report = Check(10, 0, 0);

  fakes::Machine machine;
  machine.clock = clock;
  SpawnLauncher launcher;
  HostParts parts = machine.Parts();
  // Takes over the fake parts by position, with the real launcher in the place of the fake one and
  // the interpreter that SHELL names above. The launcher has to be the real one, as the failure
  // must come from an actual attempt to start /nowhere/sh.
  HostParts real_launch{parts.clock,  parts.keys, parts.display, launcher,      parts.signals,
                        parts.waiter, parts.out,  parts.ending,  "/nowhere/sh", true,
                        true,         parts.log,  parts.status};
  Host host(real_launch);
  std::string address;
  try {
    RunTarvelin(host);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 5);
    address = failure.location();
  }
  // Ends the test here if the run did not fail, because without an address there is nothing to
  // compare the check's line with.
  ASSERT_FALSE(address.empty()) << "the run started /nowhere/sh";
  EXPECT_TRUE(HasLine(LinesOf(report.text),
                      "failure: starting BOARD with \"/nowhere/sh\": 5 Illegal function call in "
                      "module TARVELIN at address " +
                          address))
      << report.text;
}

// The wait is counted on the clock's own time zone: across a change to summer time the hour
// that is skipped does not count.
TEST_F(CheckTest, TheWaitFollowsADaylightSavingChange) {
  directory.WriteFile("TARVELIN.DAT", "06:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  clock.Set(2026, 12, 21, 2, 0, 0);
  clock.step_at = clock.now;
  const CheckReport report = Check(1, 0, 0);
  EXPECT_TRUE(HasLine(LinesOf(report.text),
                      "run now: waits 4 h 0 min 0 s, until the clock shows 06:00:00, then "
                      "starts BOARD"))
      << report.text;
}

// Where standard input is not the terminal, a run takes its keys from it and ends at its end
// without BOARD. The check looks at what it is and reads none of it.
TEST_F(CheckTest, StandardInputIsWhatARunTakesItsKeysFrom) {
  using enum InputLook::Kind;
  struct Case {
    InputLook input;
    const char* run_now;  // the start of the line
    const char* warning;  // empty: none
  };
  const std::vector<Case> cases = {
      {{kTerminal, 0, "the terminal"}, "run now: waits 0 h 30 min 0 s", ""},
      {{kAtEnd, 0, "the null device"},
       "run now: meets the end of standard input at its first look for a key and ends without "
       "starting BOARD",
       "warning: standard input: the null device: a run takes its keys from it, meets its end at "
       "the first look for one and ends without starting BOARD"},
      {{kBytesLeft, 3, "a file of 5 bytes, 3 after its offset"},
       "run now: takes the bytes left on standard input as keys at once",
       "warning: standard input: a file of 5 bytes, 3 after its offset: a run takes those bytes "
       "as its keys at once, and they are not read here: unless Escape is among them, it ends at "
       "their end without starting BOARD"},
      {{kUnknown, 0, "a pipe"},
       "run now: waits 0 h 30 min 0 s",
       "warning: standard input: a pipe: a run takes its keys from it and ends without starting "
       "BOARD at its end; whether and when that comes is not known"},
  };
  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.what);
    input = c.input;
    const CheckReport report = Check(10, 0, 0);
    const std::vector<std::string> lines = LinesOf(report.text);
    EXPECT_TRUE(HasLine(lines, "standard input: " + c.input.what)) << report.text;
    EXPECT_FALSE(LineStarting(lines, c.run_now).empty()) << report.text;
    EXPECT_EQ(LineStarting(lines, "warning: "), c.warning) << report.text;
    EXPECT_EQ(report.status, *c.warning == '\0' ? kCheckClean : kCheckWarnings) << report.text;
  }
  // A run that starts BOARD at once looks for no key.
  directory.WriteFile("TARVELIN.DAT", "09:00:00\r\nN\r\n");
  input = {kAtEnd, 0, "the null device"};
  EXPECT_EQ(Check(10, 0, 0).status, kCheckClean);
}

// A board's file saved by an editor that puts a byte-order mark first: the title behind it is
// still PCBoard's, so the comma in the password moves items 52 and 55; and the mark is named.
TEST_F(CheckTest, AByteOrderMarkBeforeTheBoardsTitle) {
  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT",
                      std::string(kByteOrderMark) + WithLine(RealBoardConfig(), 3, "SEC,RET"));
  const CheckReport report = Check(10, 0, 0);
  const std::vector<std::string> lines = LinesOf(report.text);
  EXPECT_TRUE(HasLine(lines,
                      "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 51, "
                      "item 55 from line 54"))
      << report.text;
  EXPECT_TRUE(HasLine(lines,
                      "warning: PCBOARD.DAT item 1: the file starts with a UTF-8 byte-order "
                      "mark, which PCBoard never writes: an editor has saved the file, and a run "
                      "reads the mark as the start of item 1"))
      << report.text;
  EXPECT_EQ(report.status, kCheckWarnings);
}

// A target in the skipped hour with text after it: the run's wait ends where the clock first
// shows a time past it, after the skip, and both lines that tell that end say the same.
TEST_F(CheckTest, TheWaitsEndIsToldOnceWhereTheClockSkipsTheTarget) {
  directory.WriteFile("TARVELIN.DAT", "02:30:00 AM\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  clock.Set(2026, 12, 21, 2, 0, 0);
  clock.step_at = clock.now;
  const std::vector<std::string> lines = LinesOf(Check(1, 0, 0).text);
  EXPECT_TRUE(HasLine(lines,
                      "run now: waits 1 h 0 min 0 s, until the clock shows 03:00:00, then "
                      "starts BOARD"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(HasLine(lines,
                      "warning: TARVELIN.DAT item 1: the target \"02:30:00 AM\" has text after "
                      "its eight characters, so the clock never shows it: the wait ends once the "
                      "clock has passed it, at 03:00:00"))
      << testing::PrintToString(lines);
}

// A file that is not a schedule at all, or an item of a file without CR, keeps the report short.
TEST_F(CheckTest, LongItemsAndManyWrongDaysAreCut) {
  std::string schedule = "11:00:00\r\nN\r\n";
  for (int i = 0; i < 25; ++i) schedule += "setting " + std::to_string(i) + "\r\n";
  schedule += std::string(1000, 'z') + "\r\n";
  directory.WriteFile("TARVELIN.DAT", schedule);
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  const std::vector<std::string> lines = LinesOf(Check(10, 0, 0).text);
  EXPECT_TRUE(HasLine(lines,
                      "warning: TARVELIN.DAT item 12: \"setting 9\" names no weekday: it "
                      "makes no day inactive"));
  EXPECT_EQ(LineStarting(lines, "warning: TARVELIN.DAT item 13:"), "");
  EXPECT_TRUE(HasLine(lines,
                      "warning: TARVELIN.DAT: 16 more items after these name no weekday: "
                      "they make no day inactive"));
  directory.WriteFile("TARVELIN.DAT", std::string(1000, '1') + "\r\nN\r\n");
  EXPECT_TRUE(HasLine(LinesOf(Check(10, 0, 0).text),
                      "target: \"" + std::string(80, '1') + "\"... (1000 characters)"));
}

// A count of one reads "1 character", not "1 characters", wherever the report counts.
TEST_F(CheckTest, ACountOfOneTakesTheSingular) {
  std::string schedule = "10:30:00\r\nN\r\n";
  for (int i = 0; i < 11; ++i) schedule += "setting " + std::to_string(i) + "\r\n";
  directory.WriteFile("TARVELIN.DAT", schedule);
  directory.WriteFile("PCBOARD.DAT", BoardConfig("HANDOFF.TXT", "R"));
  input = {InputLook::Kind::kBytesLeft, 1, "a file of 1 byte, 1 after its offset"};
  const std::vector<std::string> lines = LinesOf(Check(10, 0, 0).text);
  EXPECT_TRUE(HasLine(lines, "hand-off text: 1 character, at most 124 (PCBOARD.DAT item 55)"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(HasLine(lines,
                      "warning: TARVELIN.DAT: 1 more item after these names no weekday: it "
                      "makes no day inactive"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(HasLine(lines, "result: 0 failures, 12 warnings")) << testing::PrintToString(lines);

  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\nsetting\r\n");
  input = {};
  EXPECT_TRUE(HasLine(LinesOf(Check(10, 0, 0).text), "result: 0 failures, 1 warning"));
}

// Nothing of a file reaches the report raw, and of PCBOARD.DAT only item 52 and item 55's length.
// The four characters \x1b in a file read otherwise than an ESC byte.
TEST_F(CheckTest, FileTextsAreQuotedAndTheBoardsFileKeepsItsSecrets) {
  directory.WriteFile("TARVELIN.DAT", "\x1b[2J\\x1b\x7f\xe9\r\nN\r\n");
  std::string host = BoardConfig("HANDOFF.TXT", "text of item 55");
  host.replace(host.find("setting 3"), 9, "SECRET");
  directory.WriteFile("PCBOARD.DAT", host);
  const CheckReport report = Check(0, 0, 0);
  EXPECT_TRUE(HasLine(LinesOf(report.text), "target: \"\\x1b[2J\\\\x1b\\x7f\\xe9\""))
      << report.text;
  for (const char c : report.text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte < 0x7f)) << static_cast<int>(byte);
  }
  EXPECT_EQ(report.text.find("SECRET"), std::string::npos);
  EXPECT_EQ(report.text.find("text of item 55"), std::string::npos);
}

// Where enough commas in the sysop's name or password make items 52 and 55 pieces of it, the
// report tells them by length and line as the run's log does, and makes nothing.
TEST_F(CheckTest, ItemsFromTheSysopsLinesAreToldByTheirLengthAndLineAlone) {
  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\n");
  const std::string pieces = test_support::PasswordOfPieces(50);
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string hand_off_file;
    std::string hand_off_text;  // the line's end
  };
  const std::vector<Case> cases = {
      {"item 52 from the password", 3, pieces,
       "hand-off file: PCBOARD.DAT item 52 (5 characters from line 3), will be created empty",
       "(PCBOARD.DAT item 55)"},
      {"items 52 and 55 from the password", 3, pieces + ",Pw51,Pw52,Pw053",
       "hand-off file: PCBOARD.DAT item 52 (5 characters from line 3), will be created empty",
       "hand-off text: 5 characters, at most 124 (PCBOARD.DAT item 55, from line 3)"},
      {"item 52 from the sysop's name", 2, "Pw0," + pieces,
       "hand-off file: PCBOARD.DAT item 52 (5 characters from line 2), will be created empty",
       "(PCBOARD.DAT item 55)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.WriteFile("PCBOARD.DAT", WithLine(RealBoardConfig(), c.line, c.text));
    const std::vector<std::string> before = Names(directory.Path());
    const CheckReport report = Check(10, 0, 0);
    const std::vector<std::string> lines = LinesOf(report.text);
    EXPECT_EQ(LineStarting(lines, "hand-off file: "), c.hand_off_file) << report.text;
    EXPECT_TRUE(LineStarting(lines, "hand-off text: ").ends_with(c.hand_off_text)) << report.text;
    // BOARD's line names a path under a directory of mkdtemp's, whose random name may hold "Pw".
    for (const std::string& line : lines) {
      if (line.starts_with("BOARD: ")) continue;
      EXPECT_EQ(line.find("Pw"), std::string::npos) << report.text;
      EXPECT_EQ(line.find("PASSW"), std::string::npos) << report.text;
    }
    EXPECT_EQ(Names(directory.Path()), before);
  }
}

// A board's file whose password moves every item one line up, and which ends before item 55:
// the run takes item 52 from line 51 and then stops at the end of the file. The check says
// where item 52 came from, and that item 55 lies past the end.
TEST_F(CheckTest, AMovedFileThatEndsBetweenItems52And55SaysWhereEachOneLies) {
  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\n");
  std::string file = WithLine(RealBoardConfig(), 3, "Sw#0,Zq#9");
  std::size_t end = 0;
  for (int line = 0; line < 53; ++line) end = file.find("\r\n", end) + 2;
  file.resize(end);
  directory.WriteFile("PCBOARD.DAT", file);
  const CheckReport report = Check(10, 0, 0);
  EXPECT_TRUE(HasLine(LinesOf(report.text),
                      "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 51, "
                      "item 55 lies past the end of the file"))
      << report.text;
  EXPECT_EQ(report.status, kCheckFailure) << report.text;
}

// A line feed alone in PCBOARD.DAT joins two lines into one item up to item 55, the last the run
// reads, and the warning says what that does to items 52 and 55; past item 55, nothing the run
// reads moves.
TEST_F(CheckTest, ALoneLineFeedInTheBoardsFileIsWarnedOfUpToItem55) {
  directory.WriteFile("TARVELIN.DAT", "10:30:00\r\nN\r\n");
  const std::string lone_lf =
      ": a line ends in LF without CR, and a line feed alone does not end an item: a run reads "
      "the lines up to the next CR as one item, so ";
  struct Case {
    int line;
    std::string warning;  // "": none
  };
  const std::vector<Case> cases = {
      {10, "warning: PCBOARD.DAT item 10" + lone_lf +
               "every later item moves and items 52 and 55 are not lines 52 and 55"},
      {52, "warning: PCBOARD.DAT item 52" + lone_lf +
               "item 52 runs on into the next line and item 55 begins a line later"},
      {54, "warning: PCBOARD.DAT item 54" + lone_lf + "item 55 begins a line later"},
      {55, "warning: PCBOARD.DAT item 55" + lone_lf + "item 55 runs on into the next line"},
      {56, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string file = BoardConfig();
    if (c.line > 55) file += "after\r\n";
    directory.WriteFile("PCBOARD.DAT", WithLine(file, c.line, "one\ntwo"));
    const CheckReport report = Check(10, 0, 0);
    EXPECT_EQ(LineStarting(LinesOf(report.text), "warning: PCBOARD.DAT"), c.warning) << report.text;
  }
}

}  // namespace
}  // namespace tarvelin
