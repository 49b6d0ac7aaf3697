// The wait screen in colour as a picture. With TARVELIN_SCREENSHOT naming a file, the 80 x 25
// cells the terminal shows are written there as SVG; doc/wait-screen.svg is made this way:
//
//   TARVELIN_SCREENSHOT=$PWD/doc/wait-screen.svg build/tests/e2e_tests --gtest_filter='Screenshot*'
//
// Without the variable the test checks that the screen comes up and still builds the picture, so
// that the picture's writer cannot rot unnoticed.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/cp437.h"
#include "testing/wait_screen_layout.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

using test_support::kCols;
using test_support::kRows;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the top of a cell

// The colours of the PC text palette, by PC colour number.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

using Grid = std::vector<std::vector<Cell>>;  // [row][column], both from 0

Grid CellsOf(const Session& session) {
  Grid grid(kRows, std::vector<Cell>(kCols));
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) grid[row][col] = session.CellAt(row + 1, col + 1);
  }
  return grid;
}

std::string_view Colour(int pc) { return kPalette[static_cast<size_t>(pc) & 15]; }

void AppendCharacter(std::string& out, char32_t ch) {
  switch (ch) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: break;
  }
  AppendUtf8(out, ch);
}

// One rectangle for each stretch of a row in one background colour.
void AppendBackgrounds(std::string& svg, const Grid& grid) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols;) {
      const int bg = grid[row][col].bg;
      int end = col;
      while (end < kCols && grid[row][end].bg == bg) ++end;
      svg += "<rect x=\"" + std::to_string(col * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight) + "\" width=\"" +
             std::to_string((end - col) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + std::string(Colour(bg)) + "\"/>\n";
      col = end;
    }
  }
}

// One text for each stretch of a row in one foreground colour, every character placed on its
// own cell so that the font's widths do not matter. A gap of two blanks or more starts a new
// text, which keeps the layout where a viewer places only a text's first character.
void AppendTexts(std::string& svg, const Grid& grid) {
  const auto blank = [](const Cell& cell) { return cell.ch == U' '; };
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (blank(grid[row][col])) continue;
      const int fg = grid[row][col].fg;
      int last = col;
      for (int next = col + 1; next < kCols && next - last <= 2; ++next) {
        if (blank(grid[row][next])) continue;
        if (grid[row][next].fg != fg) break;
        last = next;
      }
      std::string xs;
      std::string text;
      for (int at = col; at <= last; ++at) {
        if (at > col) xs += ' ';
        xs += std::to_string(at * kCellWidth);
        AppendCharacter(text, grid[row][at].ch);
      }
      svg += "<text x=\"" + xs + "\" y=\"" + std::to_string(row * kCellHeight + kBaseline) +
             "\" fill=\"" + std::string(Colour(fg)) + "\">" + text + "</text>\n";
      col = last;
    }
  }
}

std::string Svg(const Grid& grid) {
  const std::string width = std::to_string(kCols * kCellWidth);
  const std::string height = std::to_string(kRows * kCellHeight);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" stroke=\"none\" width=\"" + width +
         "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  svg += "<title>TARVELIN wait screen</title>\n<g shape-rendering=\"crispEdges\">\n";
  AppendBackgrounds(svg, grid);
  svg +=
      "</g>\n<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
      "font-size=\"" +
      std::to_string(kFontSize) + "\" xml:space=\"preserve\">\n";
  AppendTexts(svg, grid);
  svg += "</g>\n</svg>\n";
  return svg;
}

class ScreenshotE2e : public BoardMachineTest {};

TEST_F(ScreenshotE2e, WaitScreenInColour) {
  WriteSchedule("10:30:00", "Y", "Saturday\r\nSunday\r\n");
  WriteBoardConfig();
  Session session(Run());
  ASSERT_TRUE(session.WaitUntil([&session] {
    return WaitScreenShown(session) && ClockText(session).starts_with("10:00:0");
  })) << session.ScreenText();

  const char* const picture_file = std::getenv("TARVELIN_SCREENSHOT");
  // The same second on every run, so that the picture changes only when the screen does.
  if (picture_file != nullptr) {
    session.WaitUntil([&session] { return ClockText(session) == "10:00:02"; }, 5s);
  }
  const std::string svg = Svg(CellsOf(session));

  EXPECT_EQ(session.CellAt(1, 1).bg, 1);
  EXPECT_EQ(session.CellAt(22, 23), (Cell{.ch = U'H', .fg = 0, .bg = 7}));
  EXPECT_NE(svg.find("fill=\"#0000AA\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#FFFFFF\">T A R V</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill=\"#000000\">Hit Escape to return to PCBoard</text>"), std::string::npos)
      << svg;
  if (picture_file != nullptr) {
    std::ofstream out(picture_file, std::ios::binary);
    out << svg;
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << picture_file;
  }

  session.Type("\x1b");
  EXPECT_EQ(session.WaitExit(), 0);
}

}  // namespace
}  // namespace tarvelin::e2e
