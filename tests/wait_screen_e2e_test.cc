// The wait screen as the operator sees it: the real program on a pseudo-terminal, its clock set
// by libfaketime to Monday 21 December 2026, read back cell by cell through the emulator.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// Both files in the machine, the schedule with Saturday and Sunday inactive.
void WriteFiles(const BoardMachine& machine, std::string_view target, std::string_view colour) {
  machine.WriteSchedule(target, colour, "Saturday\r\nSunday\r\n");
  machine.WriteBoardConfig();
}

class WaitScreenE2e : public BoardMachineTest {};

int Seconds(std::string_view time) {
  const auto two = [time](size_t at) { return (time[at] - '0') * 10 + (time[at + 1] - '0'); };
  return two(0) * 3600 + two(3) * 60 + two(6);
}

// One text of the display: where it stands and in which colours.
struct Text {
  int row;
  int col;
  std::u32string text;
  int fg;
  int bg;
};

std::u32string Wide(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

struct Layout {
  bool colour;
  std::u32string target;  // as it shows, glyphs included
  int target_row = 14;
  int target_col = 48;
};

std::vector<Text> ExpectedTexts(const Layout& layout, std::string_view clock) {
  const int fg = layout.colour ? 15 : 7;
  const int bg = layout.colour ? 1 : 0;
  return {
      {3, 30, U"T A R V  E L I N", fg, bg},
      {5, 23, U"PCBoard is down until reloaded", fg, bg},
      {9, 25, U"Monday, December 21  2026", fg, bg},
      {14, 18, Wide(clock), fg, bg},
      {layout.target_row, layout.target_col, layout.target, fg, bg},
      {16, 16, U"System Time", fg, bg},
      {16, 41, U"Time PCBoard will reload", fg, bg},
      {22, 23, Wide(kEscapeLine), layout.colour ? 0 : 7, layout.colour ? 7 : 0},
  };
}

// Compares all 25 x 80 cells. A blank's foreground cannot be seen, so only its background counts.
std::string ScreenMismatches(const Session& session, const std::vector<Text>& texts,
                             int screen_bg) {
  std::vector<Cell> expected(25 * 80, Cell{.ch = U' ', .fg = 0, .bg = screen_bg});
  for (const Text& text : texts) {
    for (size_t i = 0; i < text.text.size(); ++i) {
      const int at = (text.row - 1) * 80 + (text.col - 1) + static_cast<int>(i);
      expected[static_cast<size_t>(at)] = Cell{.ch = text.text[i], .fg = text.fg, .bg = text.bg};
    }
  }
  std::string mismatches;
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& want = expected[static_cast<size_t>((row - 1) * 80 + col - 1)];
      Cell got = session.CellAt(row, col);
      if (want.ch == U' ' && got.ch == U' ') got.fg = want.fg;
      if (got == want) continue;
      if (++count <= 12) {
        mismatches += "row " + std::to_string(row) + " col " + std::to_string(col) + ": got " +
                      testing::PrintToString(got) + ", want " + testing::PrintToString(want) + "\n";
      }
    }
  }
  if (count > 12) mismatches += std::to_string(count - 12) + " more\n";
  return mismatches.empty() ? mismatches : mismatches + session.ScreenText();
}

TEST_F(WaitScreenE2e, EveryCellInPlaceWithAndWithoutColour) {
  struct Case {
    const char* flag;
    bool colour;
  };
  // Only a lone Y, in either case, sets the flag.
  for (const Case& c : {Case{"N", false}, Case{"Y", true}, Case{"y", true}, Case{"Yes", false}}) {
    SCOPED_TRACE(c.flag);
    const BoardMachine machine;
    WriteFiles(machine, "10:30:00", c.flag);
    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    const std::string clock = ClockText(session);
    EXPECT_EQ(clock.substr(0, 7), "10:00:0");
    EXPECT_EQ(
        ScreenMismatches(session, ExpectedTexts({c.colour, U"10:30:00"}, clock), c.colour ? 1 : 0),
        "");
    EXPECT_FALSE(session.CursorVisible());
    EndWithEscape(session);
  }
}

TEST_F(WaitScreenE2e, ClockShowsEverySecondOnceAndInOrder) {
  WriteFiles(*this, "10:30:00", "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const size_t drawn = session.Raw().size();
  std::vector<std::string> seen;
  const bool ticked = session.WaitUntil([&] {
    const std::string clock = ClockText(session);
    if (seen.empty() || seen.back() != clock) seen.push_back(clock);
    return seen.size() >= 4;
  });
  ASSERT_TRUE(ticked) << testing::PrintToString(seen);
  EXPECT_EQ(seen.front().substr(0, 7), "10:00:0");
  for (size_t i = 1; i < seen.size(); ++i) {
    ASSERT_TRUE(IsTimeText(seen[i])) << seen[i];
    EXPECT_EQ(Seconds(seen[i]), Seconds(seen[i - 1]) + 1) << testing::PrintToString(seen);
  }
  // Only the clock is written again: no clear, no second drawing of the display (which flickers).
  const std::string since = session.Raw().substr(drawn);
  EXPECT_EQ(since.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(since.find("T A R V"), std::string::npos);
  EXPECT_EQ(since.find("System Time"), std::string::npos);
  // Each tick is the least it can be: a cursor move to the first changed digit, then the changed
  // digits (the first one after the drawing also sets the clock's colours again). The hidden
  // cursor is not moved back below the clock.
  EXPECT_TRUE(
      std::regex_match(since, std::regex("(\x1b\\[14;(2[0-5]|1[89])H(\x1b\\[[0-9;]*m)?[0-9:]+)+")))
      << testing::PrintToString(since);
  // Rewriting the clock leaves the rest of the display as drawn.
  EXPECT_EQ(ScreenMismatches(session, ExpectedTexts({true, U"10:30:00"}, ClockText(session)), 1),
            "");
  EXPECT_FALSE(session.CursorVisible());
  EndWithEscape(session);
}

TEST_F(WaitScreenE2e, TargetTooLongForItsRowStartsOnTheNextOne) {
  const std::string target = "10:30:00 -- reload after the nightly backup";
  ASSERT_GT(target.size(), 33u);
  WriteFiles(*this, target, "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Layout layout{.colour = true, .target = Wide(target), .target_row = 15, .target_col = 1};
  EXPECT_EQ(ScreenMismatches(session, ExpectedTexts(layout, ClockText(session)), 1), "");
  EndWithEscape(session);
}

size_t Occurrences(std::string_view haystack, std::string_view needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(WaitScreenE2e, ControlBytesInTheTargetShowAsGlyphsAndDriveNothing) {
  // A plain target gives the program's own use of each byte sequence below.
  std::string plain_raw;
  {
    WriteFiles(*this, "10:30:00", "N");
    Session session(Run());
    ASSERT_TRUE(WaitForWaitScreen(session));
    EndWithEscape(session);
    plain_raw = session.Raw();
  }
  struct Case {
    const char* name;
    std::string target;
    std::u32string shown;
    std::string tell;  // what would reach the terminal if the byte went out raw
  };
  const std::vector<Case> cases = {
      {"ESC: erase display", "10:30:00\x1b[2J", U"10:30:00\u2190[2J", "\x1b[2J"},
      {"ESC: cursor home", "10:30:00\x1b[H", U"10:30:00\u2190[H", "\x1b[H"},
      {"8-bit CSI",
       "10:30:00\x9b"
       "2J",
       U"10:30:00\u00a22J",
       "\x9b"
       "2J"},
      {"shift out", "10:30:00\x0e", U"10:30:00\u266b", "\x0e"},
      {"backspaces and bell", "10:30:00\x08\x08\x07", U"10:30:00\u25d8\u25d8\u2022", "\x08"},
      {"delete", "10:30:00\x7f", U"10:30:00\u2302", "\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    WriteFiles(machine, c.target, "N");
    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EXPECT_EQ(ScreenMismatches(session, ExpectedTexts({false, c.shown}, ClockText(session)), 0),
              "");
    EndWithEscape(session);
    EXPECT_EQ(Occurrences(session.Raw(), c.tell), Occurrences(plain_raw, c.tell));
  }
}

// ------------------------------------------------------------------- the size of the terminal

TEST_F(WaitScreenE2e, SizeChangeRedrawsTheWholeFrame) {
  struct Case {
    const char* name;
    int rows;
    int cols;  // 25 x 80: SIGWINCH alone, with no change of size
  };
  const std::vector<Case> cases = {{"larger", 30, 100}, {"smaller", 20, 60}, {"same", 25, 80}};
  WriteUsualFiles(kFarTarget, "Y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    const Frame frame = Snapshot(session);
    const bool resize = c.rows != 25 || c.cols != 80;

    size_t mark = session.Raw().size();
    ScribbleOver(session);
    if (resize) {
      session.Resize(c.rows, c.cols);
    } else {
      session.Signal(SIGWINCH);
    }
    EXPECT_TRUE(session.WaitUntil([&] { return ShowsWaitFrame(session, frame, c.rows, c.cols); }))
        << session.ScreenText();
    EXPECT_EQ(PositionsBeyond(session.Raw().substr(mark), c.rows, c.cols), "");
    // Beyond the grid the terminal shows the colour of the last clear.
    if (c.rows > 25) {
      EXPECT_EQ(session.CellAt(c.rows, c.cols).bg, 1);
      EXPECT_EQ(session.CellAt(1, 81).bg, 1);
    }
    EXPECT_FALSE(session.CursorVisible());

    if (resize) {
      mark = session.Raw().size();
      ScribbleOver(session);
      session.Resize(25, 80);
    }
    EXPECT_TRUE(session.WaitUntil([&] {
      return RedrawnInFull(std::string_view(session.Raw()).substr(mark)) &&
             ShowsWaitFrame(session, frame);
    })) << session.ScreenText();
    EXPECT_FALSE(session.CursorVisible());

    EndWithEscape(session);
  }
}

TEST_F(WaitScreenE2e, SmallTerminalShowsThePartThatFits) {
  WriteUsualFiles(kFarTarget);
  Options options = Run();
  options.rows = 20;
  options.cols = 60;
  Session session(options);
  ASSERT_TRUE(session.WaitUntil([&] {
    return IsTimeText(ClockText(session)) && session.RowText(16).ends_with("will re");
  })) << session.ScreenText();
  std::map<int, std::string> rows = {
      {3, std::string(29, ' ') + "T A R V  E L I N"},
      {5, std::string(22, ' ') + "PCBoard is down until reloaded"},
      {9, std::string(24, ' ') + "Monday, December 21  2026"},
      {14, std::string(17, ' ') + ClockText(session) + std::string(22, ' ') + "10:30:00"},
      // Cut at the terminal's edge, not wrapped onto row 17.
      {16, std::string(15, ' ') + "System Time" + std::string(14, ' ') + "Time PCBoard will re"},
  };
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(session.RowText(row), rows[row]) << "row " << row << ":\n" << session.ScreenText();
  }
  EXPECT_EQ(PositionsBeyond(session.Raw(), 20, 60), "");
  EXPECT_EQ(session.Raw().find("will reload"), std::string::npos);
  EXPECT_EQ(session.Raw().find(kEscapeLine), std::string::npos);

  EndWithEscapeBoardBelowClock(session);
}

// ------------------------------------------------------------------------------------- Ctrl-L

// Ctrl-L, the usual key to have a screen drawn again after another program wrote over it: the
// real program on a pseudo-terminal, a message written over its screen, read back through the
// emulator.

class CtrlL : public BoardMachineTest {};

// What wall(1) does to a terminal: its message where the cursor happens to be.
void WallMessage(Session& session) {
  session.WriteToTerminal("\x1b[0m\x1b[10;1HBroadcast message from root: going down");
  EXPECT_TRUE(session.WaitForText(10, "Broadcast message"));
}

TEST_F(CtrlL, DrawsTheWaitScreenAgainAndTheWaitGoesOn) {
  WriteUsualFiles("10:30:00", "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.RowText(row));

  WallMessage(session);
  // The clock goes on over it, but only Ctrl-L brings the rest back. Ctrl-Z is an ordinary key.
  session.Type("\x1a");
  EXPECT_TRUE(WaitUntilTypedIsTaken(session)) << session.ScreenText();
  EXPECT_TRUE(session.ScreenContains("Broadcast message"));
  session.Type("\x0c");
  EXPECT_TRUE(session.WaitUntil([&] {
    for (int row = 1; row <= 25; ++row) {
      if (row != 14 && session.RowText(row) != rows[static_cast<size_t>(row - 1)]) return false;
    }
    return true;
  })) << session.ScreenText();
  EXPECT_EQ(session.CellAt(10, 1).bg, 1);
  EXPECT_TRUE(WaitForTicks(session)) << "the wait ended on Ctrl-L";
  EXPECT_FALSE(session.Exited());
  EXPECT_FALSE(session.BoardRan());
  EXPECT_FALSE(session.CursorVisible());
  EndWithEscape(session);
}

}  // namespace
}  // namespace tarvelin::e2e
