// What a run tells the system log and the service manager, told through fakes of both.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "run/tarvelin.h"
#include "testing/as_nobody.h"
#include "testing/board_config.h"
#include "testing/events_told.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::BoardConfig;
using test_support::RealBoardConfig;
using test_support::WithLine;

constexpr const char* kWaiting =
    "info: Waiting until 10:00:05 to start BOARD; hand-off file HANDOFF.TXT";
constexpr const char* kStarting = "info: Starting BOARD: /bin/sh -c BOARD";
constexpr const char* kReturned = "info: BOARD returned with status 0 after 5 s";

using fakes::PriorityName;
using test_support::Told;

class RunRecord : public testing::Test {
 protected:
  RunRecord() {
    Restart();
    directory.WriteFile("TARVELIN.DAT", "10:00:05\r\nN\r\n");
    directory.WriteFile("PCBOARD.DAT", BoardConfig());
  }

  // Runs the program as main does, with redirected input and output so that a failure asks for
  // no key; returns its exit status, or -1 when it did not end.
  int Run() {
    Host host(m->Parts(false, false));
    return fakes::ExitStatusOf([&] { RunToEnd(host); });
  }
  // The log as "priority: text" lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& line : m->log.lines)
      lines.push_back(PriorityName(line.priority) + ": " + line.text);
    return lines;
  }
  // On the first sleep only.
  void OnFirstSleep(std::function<void()> action) {
    m->waiter.on_wait = [action = std::move(action), done = false]() mutable {
      if (!std::exchange(done, true)) action();
    };
  }
  bool BoardRan() const { return !m->launcher.runs.empty(); }
  // Fresh fakes, with the clock at 10:00:00 on a Monday.
  void Restart() {
    m = std::make_unique<fakes::Machine>();
    m->clock.Set(2026, 12, 21, 10, 0, 0);
  }

  test_support::TempDir directory;
  test_support::CurrentDirectory in_directory{directory.Path()};
  std::unique_ptr<fakes::Machine> m;
};

// The target is 10:00:05 and the run starts at 10:00:00; each case ends the wait another way.
TEST_F(RunRecord, EachWayTheWaitEndsHasItsOwnLine) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string line;
    int status = 0;
    bool board = true;
  };
  const std::vector<Case> cases = {
      {"the target shown", [] {}, "info: The clock shows the target 10:00:05"},
      {"Escape",
       [this] {
         m->keys.queue.push_back({m->clock.now + 3 * kSecond / 2, "\x1b"});
       },
       "info: Escape pressed at 10:00:02, before the target 10:00:05"},
      // tarvelin --now from another terminal of the run's own user, during the second sleep.
      {"ended from another terminal",
       [this] {
         m->waiter.on_wait = [this, sleeps = 0]() mutable {
           if (++sleeps == 2) m->control.Ask(Ask::kNow, 4321, 1000);
         };
       },
       "notice: The wait was ended from another terminal by bbs (uid 1000, pid 4321) at "
       "10:00:02, before the target 10:00:05"},
      // Stopped or the clock set forward: the first sleep ends ten minutes on.
      {"the target passed unseen",
       [this] { OnFirstSleep([this] { m->clock.now += 600 * kSecond; }); },
       "warning: The target 10:00:05 passed unseen: the clock showed 10:10:01, 596 seconds late"},
      {"the end of input", [this] { m->keys.end_of_input = true; },
       "info: End of input during the wait, BOARD not started", 0, false},
      {"a signal", [this] { m->signals.pending = {SIGTERM}; },
       "info: Ended by SIGTERM, BOARD not started", 128 + SIGTERM, false},
      {"a hang-up", [this] { m->waiter.hung_up = true; },
       "info: The terminal hung up, BOARD not started", 128 + SIGHUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.arrange();
    EXPECT_EQ(Run(), c.status);
    std::vector<std::string> expected = {kWaiting, c.line};
    if (c.board) expected.insert(expected.end(), {kStarting, kReturned});
    // One line for each event, and none for the seconds in between.
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(BoardRan(), c.board);
  }
}

TEST_F(RunRecord, AChangeOfDateBeforeTheTargetSaysWhenItCame) {
  m->clock.Set(2026, 12, 21, 23, 59, 50);
  directory.WriteFile("TARVELIN.DAT", "23:59:55\r\nN\r\n");
  OnFirstSleep([this] { m->clock.now += 60 * kSecond; });
  EXPECT_EQ(Run(), 0);
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[1],
            "info: The date changed to 12-22-2026 at 00:00:51, before the target 23:59:55");
}

TEST_F(RunRecord, ANoticeTellsTheTargetAndThatBoardStartsAtOnce) {
  struct Case {
    const char* schedule;
    std::string line;
    std::string status;
  };
  for (const Case& c :
       {Case{"09:00:00\r\n", "info: Done for today: the target 09:00:00 has passed; starting BOARD",
             Told("done for today").status},
        Case{"11:00:00\r\nY\r\nMonday\r\n",
             "info: Inactive on Monday (target 11:00:00); starting BOARD",
             Told("inactive today").status}}) {
    Restart();
    directory.WriteFile("TARVELIN.DAT", c.schedule);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{c.line, kStarting, kReturned}));
    EXPECT_EQ(m->status.sent, (std::vector<std::string>{c.status, Told("BOARD started").status,
                                                        Told("BOARD returned 0").status}));
  }
}

TEST_F(RunRecord, TheWaitAndBoardAreTheStatusesOfARun) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(m->status.sent,
            (std::vector<std::string>{Told("waiting").status, Told("BOARD started").status,
                                      Told("BOARD returned 0").status}));
}

TEST_F(RunRecord, AFailureIsAnErrorInTheLogAndTheLastStatus) {
  std::filesystem::remove("PCBOARD.DAT");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(m->log.lines.size(), 1u);
  EXPECT_EQ(PriorityName(m->log.lines[0].priority), PriorityName(Told("failed").priority));
  EXPECT_TRUE(m->log.lines[0].text.starts_with(
      "Stopped by a failure: File not found, error 53, at address "))
      << m->log.lines[0].text;
  EXPECT_EQ(m->status.sent, (std::vector<std::string>{Told("failed").status}));
}

// One that slipped past every step (here out of the launch) is the same stop, with Out of memory.
TEST_F(RunRecord, AFailedAllocationThatNoStepCaughtStopsTheRunAsAFailure) {
  m->launcher.while_running = [] { throw std::bad_alloc(); };
  EXPECT_EQ(Run(), 0);
  ASSERT_FALSE(m->log.lines.empty());
  EXPECT_TRUE(m->log.lines.back().text.starts_with(
      "Stopped by a failure: Out of memory, error 7, at address "))
      << m->log.lines.back().text;
  EXPECT_EQ(m->status.sent.back(), "Stopped by a failure: Out of memory");
}

TEST_F(RunRecord, BoardsExitStatusComesFromTheLauncher) {
  struct Case {
    int status;
    std::string line;
  };
  for (const Case& c : {Case{3, "info: BOARD returned with status 3 after 5 s"},
                        Case{127,
                             "warning: BOARD returned with status 127 after 5 s: not found "
                             "by /bin/sh"}}) {
    Restart();
    m->launcher.exit_status = c.status;
    EXPECT_EQ(Run(), 0) << "BOARD's status is not the program's";
    EXPECT_EQ(Lines().back(), c.line);
  }
}

// A BOARD that starts the board in the background returns at once, and the loop starts it again:
// one that ends within 2 s, on the launch's own count, gets a warning after its return. Where the
// end is explained already, by a signal passed on or by no BOARD at all, there is none; the
// program's end stays as it was.
TEST_F(RunRecord, ABoardThatEndsWithinTwoSecondsGetsAWarning) {
  struct Case {
    const char* name;
    std::optional<Millis> ran_for;
    int status = 0;
    std::vector<int> signals{};  // arriving while BOARD runs
    std::string warning{};       // empty: none
    int exit_status = 0;
  };
  const std::string background =
      " s after it started: a BOARD that starts the board in the background makes the loop "
      "start it again";
  const std::vector<Case> cases = {
      {.name = "0.4 s", .ran_for = 400, .warning = "warning: BOARD ended 0.4" + background},
      {.name = "at once", .ran_for = 0, .warning = "warning: BOARD ended 0.0" + background},
      {.name = "cut, not rounded",
       .ran_for = 1999,
       .warning = "warning: BOARD ended 1.9" + background},
      {.name = "2 s", .ran_for = 2000},
      {.name = "a status of its own",
       .ran_for = 150,
       .status = 3,
       .warning = "warning: BOARD ended 0.1" + background},
      {.name = "not found", .ran_for = 150, .status = 127},
      {.name = "could not be run", .ran_for = 150, .status = 126},
      {.name = "a signal passed on",
       .ran_for = 150,
       .status = 143,
       .signals = {SIGTERM},
       .exit_status = 128 + SIGTERM},
      {.name = "no time known", .ran_for = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    directory.WriteFile("TARVELIN.DAT", "09:00:00\r\nN\r\n");  // done for today: BOARD at once
    m->launcher.ran_for = c.ran_for;
    m->launcher.exit_status = c.status;
    m->launcher.while_running = [this, &c] { m->signals.pending = c.signals; };
    EXPECT_EQ(Run(), c.exit_status);
    const std::vector<std::string> lines = Lines();
    const auto returned = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("BOARD returned") != std::string::npos;
    });
    ASSERT_NE(returned, lines.end()) << testing::PrintToString(lines);
    const std::vector<std::string> after(returned + 1, lines.end());
    std::vector<std::string> warned;
    std::copy_if(after.begin(), after.end(), std::back_inserter(warned),
                 [](const std::string& line) { return line.find("BOARD ended") != line.npos; });
    EXPECT_EQ(warned,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    // Right after the return, before anything else.
    if (!c.warning.empty()) {
      EXPECT_EQ(after.front(), c.warning);
    }
  }
}

TEST_F(RunRecord, AStopAndTheContinueAreLoggedAndTheWaitIsTheStatusAgain) {
  OnFirstSleep([this] { m->signals.pending = {SIGTSTP}; });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         kWaiting, "info: Stopped by SIGTSTP", "info: Continued",
                         "info: The clock shows the target 10:00:05", kStarting, kReturned}));
  EXPECT_EQ(m->status.sent,
            (std::vector<std::string>{Told("waiting").status, Told("stopped").status,
                                      Told("waiting").status, Told("BOARD started").status,
                                      Told("BOARD returned 0").status}));
}

// Stopped from outside (SIGSTOP), the program sees only the continue.
TEST_F(RunRecord, AContinueAloneIsLoggedAndLeavesTheStatus) {
  OnFirstSleep([this] { m->signals.pending = {SIGCONT}; });
  EXPECT_EQ(Run(), 0);
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[1], "info: Continued");
  EXPECT_EQ(m->status.sent.size(), 3u);
}

// Line 3 of PCBOARD.DAT is the sysop's password; item 55 is what the board is told. However the
// run goes, only item 52, the hand-off file's name, may leave the program.
TEST_F(RunRecord, NothingOfTheBoardsFileButItem52ReachesTheLogOrTheStatus) {
  const auto with_password = [](std::string file) {
    file.replace(file.find("setting 3\r\n"), 9, "Sw0rdfish");
    return file;
  };
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a whole run", with_password(BoardConfig("HANDOFF.TXT", "Item55Text"))},
      {"item 55 too long",
       with_password(BoardConfig("HANDOFF.TXT", "Item55Text" + std::string(120, 'x')))},
      {"too few items", with_password(BoardConfig("HANDOFF.TXT", "Item55Text", 54))},
      {"item 52 in a missing directory", with_password(BoardConfig("NO/DIR.TXT", "Item55Text"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    directory.WriteFile("PCBOARD.DAT", c.file);
    Run();
    ASSERT_FALSE(m->log.lines.empty());
    std::vector<std::string> told = m->status.sent;
    for (const auto& line : m->log.lines) told.push_back(line.text);
    for (const std::string& text : told) {
      for (const char* secret : {"Sw0rdfish", "Item55Text", "setting", "xxxxxxxx"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
      }
    }
  }
  EXPECT_EQ(m->log.lines.size(), 1u) << "the last case fails before the wait";
}

// PCBoard reads its file a line at a time, the run in items: a comma or a leading quote in the
// sysop's name (line 2) or password (line 3) moves items 52 and 55. A file that PCBoard wrote says
// so on line 1; the warning names lines, never what they hold. Other files get no warning.
TEST_F(RunRecord, ABoardsFileWithCommasOrQuotesInItsSingleSettingsGetsOneWarning) {
  std::vector<test_support::TitledBoardConfig> boards = test_support::BoardConfigsOfEachTitle();
  boards.insert(
      boards.end(),
      {
          {"a title in other letter case",
           WithLine(RealBoardConfig(), 1, "*** pcboard VERSION 15.2 data file ***")},
          {"the title in quotes", WithLine(RealBoardConfig(), 1, "\"*** PCBoard Version 15.0\""),
           false},
          {"the title behind a byte-order mark", std::string(kByteOrderMark) + RealBoardConfig()},
          {"the title further on the line",
           WithLine(RealBoardConfig(), 1, "Copy of *** PCBoard Version 15.0"), false},
      });
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string warning;  // empty: none
  };
  const std::vector<Case> cases = {
      {"one comma in the password", 3, "Sw0,Zq9",
       "a comma on line 3: item 52 comes from line 51, item 55 from line 54"},
      {"two commas in the password", 3, "Sw0,Kx,Zq9",
       "a comma on line 3: item 52 comes from line 50, item 55 from line 53"},
      {"a quoted sysop name", 2, "\"JANE\" OPERATOR",
       "a double quote at the start of line 2: item 52 comes from line 51, item 55 from line 54"},
      // The quotes keep the comma in the item: nothing moves, and the warning says so.
      {"a sysop name in quotes with a comma", 2, "\"OPERATOR, JANE\"",
       "a comma on line 2 and a double quote at the start of line 2: item 52 comes from line 52, "
       "item 55 from line 55"},
      {"a comma in the last single setting", 54, "-1,0",
       "a comma on line 54: item 52 comes from line 52, item 55 from line 54"},
      {"a comma in the init string", 55, "ATM0,H0", ""},
  };
  for (const test_support::TitledBoardConfig& board : boards) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(board.name) + ", " + c.name);
      Restart();
      directory.WriteFile("PCBOARD.DAT", WithLine(board.file, c.line, c.text));
      Run();
      std::vector<std::string> warnings;
      for (const std::string& line : Lines()) {
        if (line.find("PCBOARD.DAT") != std::string::npos) warnings.push_back(line);
        for (const char* secret : {"Sw0", "Kx", "Zq9"}) {
          EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
      }
      if (c.warning.empty() || !board.pcboards) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
        continue;
      }
      const std::string warning = "warning: PCBOARD.DAT has " + c.warning;
      EXPECT_EQ(warnings, std::vector<std::string>{warning});
      // Told before the hand-off open, which a moved item 52 may well fail.
      ASSERT_FALSE(Lines().empty());
      EXPECT_EQ(Lines().front(), warning);
    }
  }
}

// Anyone may plant a link in a directory that others can write, to a file of root's: a run as
// root follows none of another user's there. Each file counts as missing, and the log says why
// first. Making another user's link takes root; skipped without it.
TEST_F(RunRecord, ALinkPlantedWhereOthersCanWriteIsToldAndTheFileCountsAsMissing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  const test_support::TempDir elsewhere;
  elsewhere.WriteFile("TARVELIN.DAT", "10:00:05\r\nN\r\nRootOnly\r\n", 0600);
  elsewhere.WriteFile("PCBOARD.DAT", BoardConfig("HANDOFF.TXT", "RootOnly"), 0600);
  elsewhere.WriteFile("HANDOFF.TXT", "RootOnly\r\n", 0600);
  ASSERT_EQ(::chmod(directory.Path().c_str(), 01777), 0);
  for (const char* file : {"TARVELIN.DAT", "PCBOARD.DAT", "HANDOFF.TXT"}) {
    SCOPED_TRACE(file);
    Restart();
    // The last case's link goes first: a write would go through it.
    for (const char* name : {"TARVELIN.DAT", "PCBOARD.DAT", "HANDOFF.TXT"}) {
      std::filesystem::remove(directory.PathOf(name));
    }
    directory.WriteFile("TARVELIN.DAT", "10:00:05\r\nN\r\n");
    directory.WriteFile("PCBOARD.DAT", BoardConfig());
    std::filesystem::remove(directory.PathOf(file));
    std::filesystem::create_symlink(elsewhere.PathOf(file), directory.PathOf(file));
    ASSERT_EQ(::lchown(directory.PathOf(file).c_str(), test_support::kNobody, -1), 0);
    Run();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "warning: Not following the link " + std::string(file) +
                  ": it belongs to user 65534 in a directory that others can write, owned by "
                  "user 0; the file counts as missing");
    EXPECT_TRUE(lines.back().starts_with("err: Stopped by a failure: File not found, error 53"))
        << lines.back();
    for (const std::string& line : lines) EXPECT_EQ(line.find("RootOnly"), std::string::npos);
    EXPECT_FALSE(BoardRan());
  }
  // A hand-off file named by a piece of the password is not named in the refusal either.
  Restart();
  directory.WriteFile("PCBOARD.DAT",
                      WithLine(RealBoardConfig(), 3, test_support::PasswordOfPieces(50)));
  std::filesystem::create_symlink(elsewhere.PathOf("HANDOFF.TXT"), directory.PathOf("PASSW"));
  ASSERT_EQ(::lchown(directory.PathOf("PASSW").c_str(), test_support::kNobody, -1), 0);
  Run();
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "warning: Not following the link PCBOARD.DAT item 52 (5 characters from line 3): it "
            "belongs to user 65534 in a directory that others can write, owned by user 0; the "
            "file counts as missing");
}

// A schedule saved with LF line ends runs its lines together: the warning comes once, for the
// item that took the first lone LF, as soon as that item is read and before whatever its loss
// makes fail; items the run never reads tell nothing.
TEST_F(RunRecord, AScheduleWithALoneLineFeedGetsOneWarningForTheItemThatTookIt) {
  const std::string joined =
      ": a line ends in LF without CR, and a line feed alone does not end an item: a run reads "
      "the lines up to the next CR as one item";
  struct Case {
    const char* name;
    std::string schedule;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF line ends", "10:00:05\r\nN\r\n", {kWaiting}},
      {"the colour flag and a day",
       "10:00:05\r\nY\nSaturday\r\nSunday\nFriday\r\n",
       {"warning: TARVELIN.DAT item 2" + joined, kWaiting}},
      {"two in one day",
       "10:00:05\r\nN\r\nSaturday\nSunday\nFriday\r\n",
       {"warning: TARVELIN.DAT item 3" + joined, kWaiting}},
      // The first item takes the whole file, and the colour flag is past its end.
      {"LF line ends",
       "10:00:05\nN\nSaturday\n",
       {"warning: TARVELIN.DAT item 1" + joined,
        "err: Stopped by a failure: Input past end of file, error 62, at address .*"}},
      {"past today's day",
       "10:00:05\r\nN\r\nmonday\r\nSaturday\nSunday\r\n",
       {R"(info: Inactive on Monday \(target 10:00:05\); starting BOARD)"}},
      {"past a target that has passed",
       "09:00:00\r\nY\nN\r\n",
       {"info: Done for today: the target 09:00:00 has passed; starting BOARD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    directory.WriteFile("TARVELIN.DAT", c.schedule);
    Run();
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), c.lines.size()) << testing::PrintToString(lines);
    lines.resize(c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.lines[i]))) << lines[i];
    }
    const std::vector<std::string> all = Lines();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& line) { return line.find(" LF ") != line.npos; }),
              c.lines.front().starts_with("warning") ? 1 : 0);
  }
}

// Enough commas in the sysop's name or password make item 52 a piece of it. The log then tells
// item 52 by its length and line alone, and the status never names it; the hand-off file of that
// name is still made, as the item rules say. Item 52 from other lines is told as it is.
TEST_F(RunRecord, AnItem52FromTheSysopsLinesIsToldByItsLengthAndLineAlone) {
  const auto pieces = [](int count) { return test_support::PasswordOfPieces(count); };
  const std::string board = RealBoardConfig();
  std::size_t start = 0;
  for (int line = 1; line < 51; ++line) start = board.find("\r\n", start) + 2;
  const std::string line51 = board.substr(start, board.find("\r\n", start) - start);
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string hand_off;  // as the log line names it
    const char* made;
  };
  const std::vector<Case> cases = {
      {"item 52 from the password", 3, pieces(50), "PCBOARD.DAT item 52 (5 characters from line 3)",
       "PASSW"},
      {"items 52 and 55 from the password", 3, pieces(50) + ",Pw51,Pw52,Pw53",
       "PCBOARD.DAT item 52 (5 characters from line 3)", "PASSW"},
      {"item 52 from the sysop's name", 2, pieces(51),
       "PCBOARD.DAT item 52 (5 characters from line 2)", "PASSW"},
      // One comma: item 52 is what line 51 holds.
      {"item 52 from another line", 3, "Pw1,Pw2", line51, line51.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::filesystem::remove(directory.PathOf(c.made));
    directory.WriteFile("PCBOARD.DAT", WithLine(RealBoardConfig(), c.line, c.text));
    Run();
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "info: Waiting until 10:00:05 to start BOARD; hand-off file " + c.hand_off),
              lines.end())
        << testing::PrintToString(lines);
    std::vector<std::string> told = m->status.sent;
    told.insert(told.end(), lines.begin(), lines.end());
    for (const std::string& text : told) {
      EXPECT_EQ(text.find("Pw"), std::string::npos) << text;
      EXPECT_EQ(text.find("PASSW"), std::string::npos) << text;
    }
    EXPECT_TRUE(directory.Exists(c.made));
    EXPECT_TRUE(BoardRan());
  }
}

}  // namespace
}  // namespace tarvelin
