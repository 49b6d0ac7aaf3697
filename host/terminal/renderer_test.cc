#include "host/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The colours the terminal was left in are not known, not even when the clear is white on
// black: the first erase always sets its own.
TEST(Renderer, FirstFrameErasesInTheClearColoursWhateverTheyAre) {
  struct Case {
    int fg, bg;
    const char* erase;
  };
  for (const Case& c : {Case{15, 9, "\x1b[0;97;44m\x1b[2J"}, Case{7, 0, "\x1b[0;37;40m\x1b[2J"}}) {
    Screen screen;
    screen.SetColours(c.fg, c.bg);
    screen.ClearScreen();
    screen.SetCursor(3, 30);
    screen.WriteText("AB", false);
    Renderer renderer(true);
    const std::string out = renderer.Update(screen, {});
    EXPECT_EQ(out.find(c.erase), 0u) << out;
    EXPECT_EQ(Count(out, "\x1b[2J"), 1);
  }
}

// What a terminal without background-colour erase shows: an erase leaves
// its own background (-1) and only written cells take the pen's colours.
class NoColourEraseTerminal {
 public:
  struct Shown {
    char32_t ch = U' ';
    int fg = -1, bg = -1;
  };
  void Feed(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Control(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end + 1;
        continue;
      }
      char32_t code = static_cast<unsigned char>(bytes[at]);
      std::size_t length = 1;
      if (code >= 0xF0)
        code &= 0x07, length = 4;
      else if (code >= 0xE0)
        code &= 0x0F, length = 3;
      else if (code >= 0xC0)
        code &= 0x1F, length = 2;
      for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (bytes[at + i] & 0x3F);
      at += length;
      cells_[row_ - 1][column_ - 1] = Shown{code, fg_, bg_};
      if (column_ < kColumns) ++column_;  // autowrap off
    }
  }
  const Shown& At(int row, int column) const { return cells_[row - 1][column - 1]; }

 private:
  void Control(const std::string& params, char final) {
    std::vector<int> numbers;
    std::stringstream stream(params);
    for (std::string part; std::getline(stream, part, ';');)
      numbers.push_back(part.empty() ? 0 : std::stoi(part));
    if (final == 'H') {
      row_ = numbers.empty() ? 1 : numbers[0];
      column_ = numbers.size() < 2 ? 1 : numbers[1];
    } else if (final == 'J') {
      for (auto& row : cells_) row.fill(Shown{});
    } else if (final == 'm') {
      for (const int n : numbers) {
        if (n == 0) fg_ = bg_ = -1;
        if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) fg_ = n;
        if (n >= 40 && n <= 47) bg_ = n;
      }
    }
  }
  std::array<std::array<Shown, kColumns>, kRows> cells_{};
  int row_ = 1, column_ = 1, fg_ = -1, bg_ = -1;
};

TEST(Renderer, AFullFrameColoursEveryCellItselfAndStillErasesForWhatLiesBeyond) {
  Screen screen;
  screen.SetColours(15, 9);
  screen.ClearScreen();
  screen.SetCursor(3, 30);
  screen.WriteText("AB", false);
  screen.SetCursor(22, 23);
  screen.SetColours(0, 7);
  screen.WriteText("Hit", false);
  Renderer renderer(true);
  const std::string out = renderer.Update(screen, {});
  EXPECT_EQ(out.find("\x1b[0;97;44m\x1b[2J"), 0u) << out;
  EXPECT_EQ(Count(out, "\x1b[2J"), 1);
  NoColourEraseTerminal terminal;
  terminal.Feed(out);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const bool hit = row == 22 && column >= 23 && column < 26;
      ASSERT_EQ(terminal.At(row, column).bg, hit ? 47 : 44) << row << "," << column;
    }
  }
  EXPECT_EQ(terminal.At(3, 30).ch, U'A');
  EXPECT_EQ(terminal.At(22, 23).fg, 30);

  // A later clear, as when the wait screen follows a notice, is a full frame again.
  screen.SetColours(7, 0);
  screen.ClearScreen();
  terminal.Feed(renderer.Update(screen, {}));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(terminal.At(row, column).bg, 40) << row << "," << column;
    }
  }
}

TEST(Renderer, AnUnchangedFrameCostsNothingAndOneChangedCellOnlyItself) {
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:00", true);
  Renderer renderer(true);
  renderer.Update(screen, {});
  EXPECT_EQ(renderer.Update(screen, {}), "");
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:01", true);
  // A tick costs the move to the changed digit and the digit: nothing moves
  // the hidden cursor back.
  EXPECT_EQ(renderer.Update(screen, {}), "\x1b[14;25H1");
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:02", true);
  EXPECT_EQ(renderer.Update(screen, {}), "\x1b[14;25H2");
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:10", true);
  EXPECT_EQ(renderer.Update(screen, {}), "\x1b[14;24H10");
}

// A tick looks for the changed cells of a row from both of its ends: a change at either edge,
// at both, on either side of a pair of cells, or on a terminal of an odd width is found all the
// same, and nothing around it is written.
TEST(Renderer, AChangeAnywhereInARowIsFoundAndOnlyItIsWritten) {
  struct Case {
    const char* what;
    int columns;  // of the terminal
    std::vector<int> changed;
    const char* bytes;
  };
  const Case cases[] = {
      {"first column", 80, {1}, "\x1b[14;1Hx"},
      {"last column", 80, {80}, "\x1b[14;80Hx"},
      {"both ends", 80, {1, 80}, "\x1b[14;1Hx\x1b[14;80Hx"},
      {"second of a pair", 80, {18}, "\x1b[14;18Hx"},
      {"first of a pair", 80, {19}, "\x1b[14;19Hx"},
      {"two apart, across a pair", 80, {40, 43}, "\x1b[14;40Hx--x"},
      {"last column of an odd width", 79, {79}, "\x1b[14;79Hx"},
      {"beyond an odd width", 79, {80}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    screen.ClearScreen();
    screen.SetCursor(14, 1);
    screen.WriteText(std::string(kColumns, '-'), false);
    Renderer renderer(false);
    renderer.Update(screen, TermSize{kRows, c.columns});
    for (const int column : c.changed) {
      screen.SetCursor(14, column);
      screen.WriteText("x", false);
    }
    EXPECT_EQ(renderer.Update(screen, TermSize{kRows, c.columns}), c.bytes);
  }
}

TEST(Renderer, TheCursorGoesToTheModelsCursorOnlyWhenAskedAndOnlyWhereItIsNot) {
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:00", true);
  Renderer renderer(true);
  // The frame ends with its last cell, a blank, and leaves the cursor there; a tick is pinned
  // above.
  EXPECT_EQ(renderer.Update(screen, {}).back(), ' ');
  EXPECT_EQ(renderer.MoveCursor(screen, {}), "\x1b[15;1H");
  EXPECT_EQ(renderer.MoveCursor(screen, {}), "") << "already there";
  EXPECT_EQ(renderer.MoveCursor(screen, TermSize{10, 40}), "\x1b[10;1H")
      << "kept on a small terminal";
}

TEST(Renderer, PcColoursMapToAnsiColours) {
  struct Case {
    Cell cell;
    const char* sgr;
  };
  for (const Case& c :
       {Case{{' ', 7, 0, false}, "\x1b[0;37;40m"}, Case{{' ', 15, 1, false}, "\x1b[0;97;44m"},
        Case{{' ', 0, 7, false}, "\x1b[0;30;47m"}, Case{{' ', 4, 3, false}, "\x1b[0;31;46m"},
        Case{{' ', 6, 4, false}, "\x1b[0;33;41m"}, Case{{' ', 9, 6, false}, "\x1b[0;94;43m"},
        Case{{' ', 1, 0, true}, "\x1b[0;5;34;40m"}}) {
    EXPECT_EQ(SgrFor(c.cell), c.sgr);
  }
}

TEST(Renderer, BytesAreShownAsGlyphsAndNeverReachTheTerminalRaw) {
  Screen screen;
  screen.ClearScreen();
  screen.WriteText(std::string("\x1b[2J\x07\xc4\x01", 7), false);
  const std::string utf8 = Renderer(true).Update(screen, {});
  EXPECT_NE(utf8.find("\u2190[2J\u2022\u2500\u263a"), std::string::npos) << utf8;
  EXPECT_EQ(Count(utf8, "\x1b[2J"), 1);
  EXPECT_EQ(utf8.find('\x07'), std::string::npos);
  const std::string plain = Renderer(false).Update(screen, {});
  EXPECT_NE(plain.find("?[2J???"), std::string::npos) << plain;
}

TEST(Renderer, ASmallTerminalGetsOnlyThePartThatFits) {
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(22, 23);
  screen.WriteText("Hit Escape to return to PCBoard", true);
  screen.SetCursor(3, 30);
  screen.WriteText("T A R V  E L I N", true);
  const std::string out = Renderer(true).Update(screen, TermSize{10, 40});
  const std::regex cup("\x1b\\[(\\d+);(\\d+)H");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), cup); it != std::sregex_iterator();
       ++it) {
    EXPECT_LE(std::stoi((*it)[1]), 10) << out;
    EXPECT_LE(std::stoi((*it)[2]), 40) << out;
  }
  EXPECT_NE(out.find("T A R V  E"), std::string::npos);
  EXPECT_EQ(out.find("L I N"), std::string::npos);
  EXPECT_EQ(out.find("Hit"), std::string::npos);
}

TEST(Renderer, InvalidateRedrawsTheWholeFrame) {
  Screen screen;
  screen.ClearScreen();
  screen.WriteText("kept", false);
  Renderer renderer(true);
  renderer.Update(screen, {});
  renderer.Invalidate();
  const std::string out = renderer.Update(screen, {});
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // Where the terminal's cursor stands is not known either: it is placed before the first cell.
  EXPECT_NE(out.find("\x1b[1;1Hkept"), std::string::npos) << out;
}

// Updates look only at the rows written since the last one, yet every change reaches the
// terminal: text, a scroll that moves every row but the last, bytes streamed over the last row.
TEST(Renderer, EveryChangeOfTheModelReachesTheTerminal) {
  Screen screen;
  screen.ClearScreen();
  for (int row = 1; row <= kRows; ++row) {
    screen.SetCursor(row, row);
    screen.WriteText("row " + std::to_string(row), false);
  }
  Renderer renderer(false);
  NoColourEraseTerminal terminal;
  terminal.Feed(renderer.Update(screen, {}));
  const std::function<void()> changes[] = {
      [&] { screen.SetCursor(14, 18), screen.WriteText("10:00:01", false); },
      [&] { screen.SetCursor(24, 1), screen.NewLine(); },
      [&] { screen.SetCursor(25, 3), screen.WriteStream("streamed\r\n"); },
      [&] { screen.SetCursor(14, 18), screen.WriteText("10:00:02", false); },
  };
  for (size_t at = 0; at < std::size(changes); ++at) {
    changes[at]();
    terminal.Feed(renderer.Update(screen, {}));
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        ASSERT_EQ(terminal.At(row, column).ch, static_cast<char32_t>(screen.CellAt(row, column).ch))
            << "change " << at << ", " << row << "," << column;
      }
    }
  }
  EXPECT_EQ(renderer.Update(screen, {}), "") << "nothing written since";
}

}  // namespace
}  // namespace tarvelin
