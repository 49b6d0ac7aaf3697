// The screen as a pure model: 25 rows of 80 cells, the cursor and the
// current colour pair. Every screen operation of the program changes only
// this model; the renderer shows it on the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/failure.h"

namespace tarvelin {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// The last row that scrolls; row 25 stands outside the scrolling area.
inline constexpr int kScrollRows = 24;
inline constexpr std::size_t kCells = std::size_t{kRows} * kColumns;

// Where a cell of the grid stands in a row-by-row array of kCells.
constexpr std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1);
}

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t fg = 7;  // 0..15
  std::uint8_t bg = 0;  // 0..7
  bool blink = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  Screen();

  void ClearScreen();
  void SetCursor(int row, int column, At at = At::current());
  void SetColours(int foreground, int background, At at = At::current());
  void WriteText(std::string_view text, bool end_line);
  void WriteNumber(float value, bool end_line);
  void NewLine();

  // Text written the way standard output reaches the terminal: CR goes to
  // column 1, LF one row down (scrolling like a new line), and every other
  // byte takes the colours its cell already has.
  void WriteStream(std::string_view bytes);

  const Cell& CellAt(int row, int column) const { return cells_[CellIndex(row, column)]; }
  int row() const { return row_; }
  // 81 while the cursor stands beyond the last column.
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  // Counts clears, so that the renderer knows when to erase the terminal.
  unsigned clears() const { return clears_; }
  // The blank that the last clear filled the screen with.
  Cell cleared_cell() const { return cleared_; }
  // Counts the writes into a row (1..25), so that the renderer looks only
  // at the rows that may have changed since it last did.
  unsigned row_writes(int row) const { return row_writes_[static_cast<std::size_t>(row - 1)]; }

 private:
  Cell Blank() const;
  void Put(unsigned char ch, const Cell& attributes);
  void ScrollUp();
  void LineFeed();
  void Wrote(int first_row, int last_row);

  std::array<Cell, kCells> cells_{};
  std::array<unsigned, kRows> row_writes_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  unsigned clears_ = 0;
  Cell cleared_{};
};

// The screen text of a number: a blank (or "-"), the digits, a blank.
std::string NumberText(float value);

}  // namespace tarvelin
