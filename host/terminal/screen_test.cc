/*
 * Drives the screen model through its public calls and reads back what a caller can see: row text,
 * single cells with their colours, the cursor and the count of writes for each row. No terminal or
 * renderer takes part. Each case starts from a fresh Screen, blank in colour 7 on 0 with the
 * cursor at row 1, column 1, so cases can be reordered without affecting each other. Most tests
 * walk a table of inputs and results; expected rows and columns count from 1, as the model does.
 */
#include "host/terminal/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/failure_of.h"
#include "testing/fakes.h"

namespace tarvelin {
namespace {

using fakes::RowText;
using test_support::FailureNumberOf;

// Where a text lands and where it leaves the cursor: an item that does not fit the rest of its
// row starts the next one, a text longer than a row wraps without a blank row between, and a text
// that ends in column 80 with its line end advances one row, not two.
TEST(ScreenFit, TextLandsWhereItFits) {
  struct Case {
    int row, column;  // the cursor before
    std::string text;
    bool end_line;
    int end_row, end_column;
    std::map<int, std::string> rows;  // every other row stays blank
  };
  // The first two cases sit on either side of the fit. From column 48, 81 - 48 = 33 bytes are
  // left, so 33 stay on row 3 and park the cursor at 81, while 34 move to row 4 and end at column
  // 35. The 85 bytes start in column 1, where no new line is taken first: 80 fill row 1 and 5
  // wrap, which leaves column 6.
  const std::vector<Case> cases = {
      {3,
       48,
       std::string(33, 'x'),
       false,
       3,
       81,
       {{3, std::string(47, ' ') + std::string(33, 'x')}}},
      {3, 48, std::string(34, 'x'), false, 4, 35, {{4, std::string(34, 'x')}}},
      {3, 48, "x", false, 3, 49, {{3, std::string(47, ' ') + "x"}}},
      {1, 1, std::string(85, 'y'), false, 2, 6, {{1, std::string(80, 'y')}, {2, "yyyyy"}}},
      {5, 71, "0123456789", true, 6, 1, {{5, std::string(70, ' ') + "0123456789"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " characters from " + std::to_string(c.row) + ";" +
                 std::to_string(c.column));
    Screen screen;
    screen.SetCursor(c.row, c.column);
    screen.WriteText(c.text, c.end_line);
    EXPECT_EQ(screen.row(), c.end_row);
    EXPECT_EQ(screen.column(), c.end_column);
    for (int row = 1; row <= kRows; ++row) {
      const auto expected = c.rows.find(row);
      EXPECT_EQ(RowText(screen, row), expected == c.rows.end() ? "" : expected->second)
          << "row " << row;
    }
  }
}

// A line end on row 25 scrolls the same area as one on row 24 and brings the cursor up to row 24,
// so both starts share the cursor checks. From row 24 "last" itself moves up to row 23; from row
// 25 it stays and covers the first four letters of "status".
TEST(ScreenScroll, NewLineOnRows24And25ScrollsRowsOneTo24Only) {
  for (const int start_row : {24, 25}) {
    Screen screen;
    screen.SetCursor(1, 1);
    screen.WriteText("first", false);
    screen.SetCursor(2, 1);
    screen.WriteText("second", false);
    screen.SetCursor(25, 1);
    screen.WriteText("status", false);
    // Set after the other texts, so that the row scrolled in can be told from the initial 7 on 0.
    // Background 9 is stored as 9 % 8 = 1.
    screen.SetColours(15, 9);
    screen.SetCursor(start_row, 1);
    screen.WriteText("last", true);
    EXPECT_EQ(RowText(screen, 1).substr(0, 6), "second") << start_row;
    EXPECT_EQ(RowText(screen, 25).substr(0, 6), start_row == 25 ? "lastus" : "status");
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.column(), 1);
    // The row scrolled in is blank in the current colours.
    EXPECT_EQ(screen.CellAt(24, 1), (Cell{' ', 15, 1, false}));
    if (start_row == 24) {
      EXPECT_EQ(RowText(screen, 23).substr(0, 4), "last");
    }
  }
}

TEST(ScreenNumbers, NumberTextHasABlankOrSignAndATrailingBlank) {
  struct Case {
    float value;
    const char* text;
  };
  // 9999999 is the largest whole number below the 1e7 limit for plain digits. Zero takes the
  // leading blank, and for -1 the sign stands in place of that blank.
  for (const Case& c : {Case{25, " 25 "}, Case{1991, " 1991 "}, Case{5, " 5 "}, Case{0, " 0 "},
                        Case{-1, "-1 "}, Case{9999999, " 9999999 "}}) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  }
}

TEST(ScreenNumbers, WriteNumberAtColumn45LeavesTheCursorAfterItsTrailingBlank) {
  Screen screen;
  screen.SetCursor(7, 45);
  screen.WriteNumber(25, false);
  // The number's own leading blank falls in column 45, so "25" starts in 46. The trailing blank
  // does not show in the row text; only the cursor proves it was written: 45 + 4 bytes = 49.
  EXPECT_EQ(RowText(screen, 7), std::string(45, ' ') + "25");
  EXPECT_EQ(screen.row(), 7);
  EXPECT_EQ(screen.column(), 49);
}

TEST(ScreenColours, ClearScreenFillsAll25RowsInTheCurrentColours) {
  struct Case {
    int fg, bg;
    Cell blank;
  };
  // Background 15 is kept as 15 % 8 = 7, and foreground 17 as 17 % 16 = 1 with blink set.
  for (const Case& c : {Case{15, 9, {' ', 15, 1, false}}, Case{0, 15, {' ', 0, 7, false}},
                        Case{17, 0, {' ', 1, 0, true}}}) {
    Screen screen;
    // Moved away from the top left corner first, otherwise the cursor checks would pass even if
    // the clear left the cursor alone.
    screen.SetCursor(10, 10);
    screen.SetColours(c.fg, c.bg);
    screen.ClearScreen();
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column)
        ASSERT_EQ(screen.CellAt(row, column), c.blank);
    }
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
  }
}

TEST(ScreenColours, SetColoursRepaintsNothing) {
  Screen screen;
  screen.WriteText("old", false);
  screen.SetColours(15, 9);
  screen.WriteText("new", false);
  EXPECT_EQ(screen.CellAt(1, 1), (Cell{'o', 7, 0, false}));
  EXPECT_EQ(screen.CellAt(1, 4), (Cell{'n', 15, 1, false}));
}

TEST(ScreenRanges, OutOfRangeCursorAndColoursFailWithIllegalFunctionCall) {
  struct Case {
    std::function<void(Screen&)> call;
    // 0 stands for a call that is accepted, 5 for IllegalFunctionCall.
    int failure;
  };
  // Each limit is tried at its last valid value or just past it. Column 81 is refused here
  // although writing up to the edge of a row can leave the cursor there.
  const std::vector<Case> cases = {
      {[](Screen& s) { s.SetCursor(25, 1); }, 0},   {[](Screen& s) { s.SetCursor(1, 80); }, 0},
      {[](Screen& s) { s.SetCursor(26, 1); }, 5},   {[](Screen& s) { s.SetCursor(0, 1); }, 5},
      {[](Screen& s) { s.SetCursor(1, 81); }, 5},   {[](Screen& s) { s.SetCursor(1, 0); }, 5},
      {[](Screen& s) { s.SetColours(31, 15); }, 0}, {[](Screen& s) { s.SetColours(32, 0); }, 5},
      {[](Screen& s) { s.SetColours(0, 16); }, 5},  {[](Screen& s) { s.SetColours(-1, 0); }, 5},
      {[](Screen& s) { s.SetColours(0, -1); }, 5},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Screen screen;
    EXPECT_EQ(FailureNumberOf([&] { cases[i].call(screen); }), cases[i].failure) << "case " << i;
  }
}

TEST(ScreenStream, ReportLinesKeepTheColoursAlreadyOnScreen) {
  Screen screen;
  screen.SetColours(15, 9);
  screen.ClearScreen();
  // The current colours now differ from those in the cells, so the 15 on 1 expected below can only
  // come from the cells themselves.
  screen.SetColours(7, 0);
  screen.WriteStream("\r\nFile not found\r\n");
  // The first report ended on row 3, and the leading line feed moves on to row 4, which leaves row
  // 3 blank.
  screen.WriteStream("\r\nHit any key");
  EXPECT_EQ(RowText(screen, 2).substr(0, 14), "File not found");
  EXPECT_EQ(RowText(screen, 3), "");
  EXPECT_EQ(RowText(screen, 4).substr(0, 11), "Hit any key");
  EXPECT_EQ(screen.CellAt(2, 1), (Cell{'F', 15, 1, false}));
  screen.WriteStream("\r\n");
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenStream, LineFeedOnTheLastRowsScrolls) {
  Screen screen;
  screen.SetCursor(1, 1);
  screen.WriteText("top", false);
  screen.SetCursor(25, 1);
  // The line feed on row 25 scrolls and puts the cursor on row 24, so "x" lands there and not on
  // row 25.
  screen.WriteStream("\r\nx");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.CellAt(24, 1).ch, 'x');
  EXPECT_NE(RowText(screen, 1).substr(0, 3), "top");
}

std::vector<int> Rows(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

// The renderer compares only the rows whose count of writes moved: every change of a row's cells
// counts there, and only there.
TEST(ScreenRowWrites, EveryChangeCountsInTheRowsItTouches) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    std::vector<int> rows;  // whose count moves
  };
  // "abc" at column 79 has two cells left and goes to row 4 whole, so row 3 must not count. Of the
  // 82 bytes, 80 go to row 3 and 2 to row 4.
  const std::vector<Case> cases = {
      {"text", [](Screen& s) { s.SetCursor(14, 18), s.WriteText("10:00:00", false); }, {14}},
      {"text that does not fit",
       [](Screen& s) { s.SetCursor(3, 79), s.WriteText("abc", false); },
       {4}},
      {"text longer than a row",
       [](Screen& s) { s.SetCursor(3, 1), s.WriteText(std::string(82, 'x'), false); },
       {3, 4}},
      {"a stream byte", [](Screen& s) { s.SetCursor(25, 5), s.WriteStream("y"); }, {25}},
      {"a scroll", [](Screen& s) { s.SetCursor(24, 1), s.NewLine(); }, Rows(1, kScrollRows)},
      {"a clear", [](Screen& s) { s.ClearScreen(); }, Rows(1, kRows)},
      {"the cursor and the colours", [](Screen& s) { s.SetCursor(9, 9), s.SetColours(14, 1); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    std::vector<unsigned> before;
    for (int row = 1; row <= kRows; ++row) before.push_back(screen.row_writes(row));
    c.change(screen);
    for (int row = 1; row <= kRows; ++row) {
      const bool listed = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
      // Only whether a count moved matters, not by how much: text counts once for each byte, a
      // clear once for each row.
      EXPECT_EQ(screen.row_writes(row) != before[static_cast<std::size_t>(row - 1)], listed) << row;
    }
  }
}

}  // namespace
}  // namespace tarvelin
