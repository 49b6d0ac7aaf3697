// Shows the screen model on an ECMA-48 terminal. It remembers the frame it
// last sent and writes only the cells that changed since, so the running
// clock costs a few bytes a second.
#pragma once

#include <array>
#include <string>

#include "host/terminal/screen.h"

namespace tarvelin {

struct TermSize {
  int rows = kRows;
  int columns = kColumns;
};

class Renderer {
 public:
  // utf8: show bytes as their code-page-437 glyphs; otherwise printable
  // ASCII as it is and "?" for the rest.
  explicit Renderer(bool utf8) : utf8_(utf8) {}

  // The bytes that bring the terminal from the last frame to `screen`. The
  // terminal's cursor is left where the drawing ends: while the cursor is
  // hidden, moving it back after every tick would only cost bytes.
  std::string Update(const Screen& screen, TermSize size);
  // The bytes that put the terminal's cursor at the model's cursor, for when
  // the terminal is handed over and the cursor shows.
  std::string MoveCursor(const Screen& screen, TermSize size);

  // Forget what the terminal shows (resized, continued after a stop, or
  // written by a command): the next update redraws the whole frame.
  void Invalidate();

 private:
  void Erase(std::string& out, const Cell& blank);
  // Every cell that fits, blanks included, each in its own colours.
  void FullFrame(std::string& out, const Screen& screen, int rows, int columns, TermSize size);
  void MoveTo(std::string& out, int row, int column);
  void Pen(std::string& out, const Cell& cell);
  void Glyph(std::string& out, unsigned char ch) const;

  bool utf8_;
  bool valid_ = false;
  unsigned clears_ = 0;
  std::array<Cell, kCells> shown_{};
  // The screen's count of writes into each row when it was last shown.
  std::array<unsigned, kRows> rows_shown_{};
  // What the terminal's cursor and pen are known to be; 0 means unknown.
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool pen_known_ = false;
  Cell pen_{};
};

// SGR parameters for a cell's colours, PC colour numbers in ANSI order.
std::string SgrFor(const Cell& cell);

}  // namespace tarvelin
