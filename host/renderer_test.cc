/*
 * Paints a Screen, hands it to a Renderer and compares the escape sequences returned as a string,
 * with no terminal involved. A Renderer remembers between calls what it drew and where it left the
 * terminal's cursor, so repeated calls depend on their order. A new one starts with a full frame.
 */
#include "host/renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tarvelin {
namespace {

// Overlapping matches count, as the search resumes one byte after each hit: "aa" is found twice in
// "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Renderer, FirstFrameErasesInTheClearColoursThenDrawsOnlyWhatDiffers) {
  Screen screen;
  screen.SetColours(15, 9);
  screen.ClearScreen();
  screen.SetCursor(3, 30);
  screen.WriteText("AB", false);
  Renderer renderer(true);
  const std::string out = renderer.Update(screen, {});
  // The colours must precede the erase, which fills with the current background on terminals that
  // erase in colour. Background 9 comes out as 44, like background 1.
  EXPECT_EQ(out.find("\x1b[0;97;44m\x1b[2J"), 0u) << out;
  EXPECT_NE(out.find("\x1b[3;30HAB"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "\x1b[2J"), 1);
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
  // From 02 to 10 both digits change, columns 24 and 25, and neighbouring cells share one move.
  EXPECT_EQ(renderer.Update(screen, {}), "\x1b[14;24H10");
}

TEST(Renderer, TheCursorGoesToTheModelsCursorOnlyWhenAskedAndOnlyWhereItIsNot) {
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(14, 18);
  screen.WriteText("10:00:00", true);
  Renderer renderer(true);
  const std::string first = renderer.Update(screen, {});
  EXPECT_EQ(first.substr(first.size() - 8), "10:00:00") << "the drawing ends with the last cell";
  // Writing with true took the model's cursor to the start of row 15; the terminal's still stands
  // after the last digit on row 14.
  EXPECT_EQ(renderer.MoveCursor(screen, {}), "\x1b[15;1H");
  EXPECT_EQ(renderer.MoveCursor(screen, {}), "") << "already there";
  EXPECT_EQ(renderer.MoveCursor(screen, TermSize{10, 40}), "\x1b[10;1H") << "kept on a small terminal";
}

TEST(Renderer, PcColoursMapToAnsiColours) {
  struct Case {
    Cell cell;
    const char* sgr;
  };
  // PC colours hold blue in bit 0 and red in bit 2, ANSI the reverse: 4 becomes 31 and 3 becomes
  // 46. Bit 3 of a foreground selects the 90s, so 9 gives 94.
  for (const Case& c : {Case{{' ', 7, 0, false}, "\x1b[0;37;40m"}, Case{{' ', 15, 1, false}, "\x1b[0;97;44m"},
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
  // The one erase is the renderer's own for its first frame; the one in the text became glyphs.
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
  for (auto it = std::sregex_iterator(out.begin(), out.end(), cup); it != std::sregex_iterator(); ++it) {
    EXPECT_LE(std::stoi((*it)[1]), 10) << out;
    EXPECT_LE(std::stoi((*it)[2]), 40) << out;
  }
  // From column 30, a width of 40 leaves 11 cells, so the L would fall on column 41. Row 22 lies
  // below the 10 rows and is left out whole.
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
  // Without this the second Update would return an empty string, as the screen has not changed.
  renderer.Invalidate();
  const std::string out = renderer.Update(screen, {});
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("kept"), std::string::npos);
}

}  // namespace
}  // namespace tarvelin
