/*
 * Runs the whole program against a fake machine, from the schedule file to the launch of BOARD,
 * and checks what it leaves behind: the screen, the clock, the files and the commands started.
 * Each test writes TARVELIN.DAT and, where the run gets past the schedule, PCBOARD.DAT into a
 * temporary current directory, where the run finds them by name. A wait ends at its target or at
 * an Escape queued beforehand with the time it falls due.
 */
#include "run/tarvelin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/wait_screen.h"
#include "testing/board_config.h"
#include "testing/failure_of.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::FailureNumberOf;

using fakes::RowText;

using test_support::BoardConfig;

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class RunTest : public testing::Test {
 protected:
  RunTest() { machine.clock.Set(2026, 12, 21, 10, 0, 0); }  // a Monday

  // Runs the program; returns the failure number, 0 when the run got to BOARD.
  int Run() {
    Host host(machine.Parts());
    try {
      RunTarvelin(host);
      // The host and its screen end with this call, so the screen is copied out here and after a
      // failure, for tests that look at it later.
      screen = host.screen();
      return 0;
    } catch (const Failure& failure) {
      screen = host.screen();
      return failure.number();
    }
  }
  bool BoardRan() const {
    return machine.launcher.runs == std::vector<std::string>{"/bin/sh -c BOARD"};
  }
  // From now on, every clock text the display shows goes into clocks_shown, once each, in order.
  void WatchTheClock() {
    machine.display.on_show = [this](const Screen& s) {
      // Characters 17 to 24 of the row, counted from 0, hold the clock. Only the last entry is
      // compared, so a text that came back after another would be recorded again.
      const std::string clock = RowText(s, 14).substr(17, 8);
      if (clocks_shown.empty() || clocks_shown.back() != clock) clocks_shown.push_back(clock);
    };
  }

  test_support::TempDir directory;
  test_support::CurrentDirectory in_directory{directory.Path()};
  fakes::Machine machine;
  Screen screen;
  std::vector<std::string> clocks_shown;
};

TEST_F(RunTest, NoticesNeedNoBoardsFileAndKeepTheStartColours) {
  struct Case {
    std::string schedule;
    const char* notice;
  };
  // The first file has no second item: a passed target returns before the flag is read. The second
  // file's Y is therefore not reached, and the third's is read but not applied, as colours are set
  // on the Proceed path alone.
  for (const Case& c : {Case{"09:00:00\r\n", "TARVELIN IS DONE FOR TODAY!!!"},
                        Case{"09:00:00\r\nY\r\n", "TARVELIN IS DONE FOR TODAY!!!"},
                        Case{"11:00:00\r\nY\r\nMonday\r\n", "TARVELIN IS INACTIVE TODAY!!!"}}) {
    fakes::Machine m;
    m.clock.Set(2026, 12, 21, 10, 0, 0);
    directory.WriteFile("TARVELIN.DAT", c.schedule);
    Host host(m.Parts());
    RunTarvelin(host);
    EXPECT_EQ(RowText(host.screen(), 1), c.notice);
    EXPECT_EQ(host.screen().CellAt(1, 1), (Cell{'T', 7, 0, false}));
    EXPECT_EQ(host.screen().row(), 2);
    EXPECT_EQ(host.screen().column(), 1);
    for (const int channel : {1, 2, 3}) EXPECT_FALSE(host.files().IsOpen(channel));
    EXPECT_EQ(m.launcher.runs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("HANDOFF.TXT"));
  }
}

TEST_F(RunTest, EverySecondUpToTheTargetIsShownOnceAndInOrder) {
  directory.WriteFile("TARVELIN.DAT", "10:00:05\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  WatchTheClock();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(clocks_shown,
            (std::vector<std::string>{"10:00:00", "10:00:01", "10:00:02", "10:00:03", "10:00:04"}));
  // 10:00:04 stands until 10:00:04.5; then the text becomes 10:00:05 and the wait ends without
  // showing it.
  EXPECT_EQ(machine.clock.now % kSecond, kSecond / 2)
      << "ends as the clock text turns to the target";
  EXPECT_TRUE(BoardRan());
  EXPECT_EQ(screen.row(), 15);
  EXPECT_EQ(screen.column(), 1);
  for (const Nanos sleep : machine.waiter.sleeps) EXPECT_LE(sleep, kSecond);
  EXPECT_LE(machine.waiter.sleeps.size(), 6u) << "one wake-up a second";
}

TEST_F(RunTest, EscapeEndsTheWaitAndOtherKeysDoNot) {
  directory.WriteFile("TARVELIN.DAT", "23:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  for (const char* key : {"a", "\x03", "\r"})
    machine.keys.queue.push_back({machine.clock.now + kSecond, key});
  machine.keys.queue.push_back({machine.clock.now + kSecond, ExtendedKey(59)});
  machine.keys.queue.push_back({machine.clock.now + kSecond, "\x1b"});
  const Nanos start = machine.clock.now;
  EXPECT_EQ(Run(), 0);
  // Had one of the first four keys ended the wait, the Escape would still be queued.
  EXPECT_TRUE(machine.keys.queue.empty());
  EXPECT_TRUE(BoardRan());
  // Each key takes one pass; the Escape behind them ends the wait.
  EXPECT_LT(machine.clock.now - start, 2 * kSecond);
}

TEST_F(RunTest, TargetMidnightEndsHalfASecondEarly) {
  machine.clock.Set(2026, 12, 21, 23, 59, 57, 100);
  directory.WriteFile("TARVELIN.DAT", "24:00:00\r\nN\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  EXPECT_EQ(Run(), 0);
  fakes::Clock expected;
  // From this moment the clock text is 24:00:00, equal to the target; half a second later it would
  // be 00:00:00, far below it.
  expected.Set(2026, 12, 21, 23, 59, 59, 500);
  EXPECT_EQ(machine.clock.now, expected.now);
}

TEST_F(RunTest, MidnightDuringTheWaitKeepsTheStartDate) {
  machine.clock.Set(2026, 12, 21, 23, 59, 58);
  directory.WriteFile("TARVELIN.DAT", "24:00:01\r\nY\r\n");
  directory.WriteFile("PCBOARD.DAT", BoardConfig());
  // The clock's text goes no higher than 24:00:00, so a target of 24:00:01 is not reached and this
  // Escape has to end the wait.
  fakes::Clock escape_at;
  escape_at.Set(2026, 12, 22, 0, 0, 2);
  machine.keys.queue.push_back({escape_at.now, "\x1b"});
  WatchTheClock();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(clocks_shown, (std::vector<std::string>{"23:59:58", "23:59:59", "24:00:00", "00:00:00",
                                                    "00:00:01", "00:00:02"}));
  EXPECT_EQ(RowText(screen, 9), std::string(24, ' ') + "Monday, December 21  2026");
}

TEST_F(RunTest, BoardConfigItemsAreCountedAsTheyAreRead) {
  struct Case {
    std::string file;
    int failure;
    const char* handoff;  // the file that must exist afterwards
  };
  // Lines 10 and 11 as one line of two items: item 52 now stands on line 51.
  std::string with_comma = BoardConfig("SHIFTED.TXT");
  // The two replaced lines are 12 bytes each, 24 together. The count of items stays the same, but
  // the lines after them move up by one.
  with_comma.replace(with_comma.find("setting 10\r\nsetting 11\r\n"), 24, "a,b\r\n");
  // Items 52 and 55 are both read before the hand-off file is opened, so a configuration that ends
  // too early fails before that open. A text of 125 or more fails after it, so the file exists by
  // then, still empty.
  const std::vector<Case> cases = {
      {BoardConfig(), 0, "HANDOFF.TXT"},
      {BoardConfig("HANDOFF.TXT", "Reloaded", 54), 62, nullptr},
      {BoardConfig("HANDOFF.TXT", "Reloaded", 51), 62, nullptr},
      {with_comma, 0, "SHIFTED.TXT"},
      {BoardConfig("  SPACED.TXT  "), 0, "SPACED.TXT"},
      {BoardConfig("\"QUOTED.TXT\""), 0, "QUOTED.TXT"},
      {BoardConfig(""), 52, nullptr},
      {BoardConfig("NO/SUCH/DIR.TXT"), 76, nullptr},
      {BoardConfig("PCBOARD.DAT"), 0, "PCBOARD.DAT"},
      {BoardConfig("HANDOFF.TXT", std::string(124, 'x')), 0, "HANDOFF.TXT"},
      {BoardConfig("HANDOFF.TXT", std::string(125, 'x')), 50, "HANDOFF.TXT"},
      {BoardConfig("HANDOFF.TXT", std::string(126, 'x')), 50, "HANDOFF.TXT"},
      {BoardConfig("HANDOFF.TXT", std::string(127, 'x')), 50, "HANDOFF.TXT"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    test_support::TempDir scratch;
    test_support::CurrentDirectory in_scratch{scratch.Path()};
    scratch.WriteFile("TARVELIN.DAT", "23:00:00\r\nN\r\n");
    scratch.WriteFile("PCBOARD.DAT", cases[i].file);
    fakes::Machine m;
    m.clock.Set(2026, 12, 21, 10, 0, 0);
    // Due at time 0, so the wait ends as soon as it looks for a key.
    m.keys.queue.push_back({0, "\x1b"});
    Host host(m.Parts());
    const int failure = FailureNumberOf([&host] { RunTarvelin(host); });
    EXPECT_EQ(failure, cases[i].failure) << "case " << i;
    if (cases[i].handoff != nullptr) {
      EXPECT_TRUE(std::filesystem::exists(cases[i].handoff)) << "case " << i;
    }
    // Named as its own hand-off file, PCBOARD.DAT keeps its contents, so a size of 0 does not hold
    // for it.
    if (cases[i].handoff != nullptr && std::string(cases[i].handoff) != "PCBOARD.DAT") {
      EXPECT_EQ(std::filesystem::file_size(cases[i].handoff), 0u) << "case " << i;
    }
    EXPECT_EQ(Slurp("PCBOARD.DAT"), cases[i].file) << "case " << i;
    EXPECT_EQ(m.launcher.runs.size(), failure == 0 ? 1u : 0u);
  }
}

TEST_F(RunTest, WhichHandOffLineOverflowsDecidesHowMuchOfTheScreenIsDrawn) {
  struct Case {
    std::size_t length;
    bool title;
  };
  // A text of 127 fails as it is placed, before the header is drawn. One of 125 is placed and the
  // header with its title is drawn, but then the empty line no longer fits. The date line belongs
  // to the step after both, and as neither run gets to the wait, no key is queued.
  for (const Case& c : {Case{127, false}, Case{125, true}}) {
    test_support::TempDir scratch;
    test_support::CurrentDirectory in_scratch{scratch.Path()};
    scratch.WriteFile("TARVELIN.DAT", "23:00:00\r\nY\r\n");
    scratch.WriteFile("PCBOARD.DAT", BoardConfig("HANDOFF.TXT", std::string(c.length, 'x')));
    fakes::Machine m;
    m.clock.Set(2026, 12, 21, 10, 0, 0);
    Host host(m.Parts());
    EXPECT_THROW(RunTarvelin(host), Failure);
    EXPECT_EQ(RowText(host.screen(), 3).find("T A R V  E L I N") != std::string::npos, c.title)
        << c.length;
    EXPECT_EQ(RowText(host.screen(), 9), "") << "no date line";
    // The colour switch came first; only the second failure's screen was cleared in it.
    EXPECT_EQ(host.screen().CellAt(1, 1).bg, c.title ? 1 : 0);
    // The flag is Y, and the colours are set before PCBOARD.DAT is read, so both failures find
    // them in place.
    EXPECT_EQ(host.screen().foreground(), 15);
  }
}

}  // namespace
}  // namespace tarvelin
