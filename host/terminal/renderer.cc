#include "host/terminal/renderer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "host/terminal/cp437.h"

namespace tarvelin {

namespace {

// PC colour n is ANSI colour kAnsi[n % 8]: the PC puts blue first, ANSI red.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// A cursor jump costs at least six bytes.
constexpr int kShortGap = 4;

// Cells compared as the four bytes they are, two at a time where they can:
// the same as ==, in fewer steps.
static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell>);
std::uint32_t Bits(const Cell& cell) { return std::bit_cast<std::uint32_t>(cell); }
std::uint64_t TwoCells(const Cell* cells) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, cells, sizeof bits);
  return bits;
}

// The first and last columns (from 1) where a row differs from what is shown;
// last < first when it does not. A tick changes a digit or two of a row, and
// the cells around them need no closer look.
std::pair<int, int> ChangedSpan(const Cell* now, const Cell* shown, int columns) {
  int first = 0;
  while (first + 2 <= columns && TwoCells(now + first) == TwoCells(shown + first)) first += 2;
  while (first < columns && Bits(now[first]) == Bits(shown[first])) ++first;
  int last = columns;
  while (last - 2 >= first && TwoCells(now + last - 2) == TwoCells(shown + last - 2)) last -= 2;
  while (last > first && Bits(now[last - 1]) == Bits(shown[last - 1])) --last;
  return {first + 1, last};
}

}  // namespace

std::string SgrFor(const Cell& cell) {
  const int fg = cell.fg < 8 ? 30 + kAnsi[cell.fg] : 90 + kAnsi[cell.fg - 8];
  std::string sgr = "\x1b[0;";
  if (cell.blink) sgr += "5;";
  sgr += std::to_string(fg) + ";" + std::to_string(40 + kAnsi[cell.bg % 8]) + "m";
  return sgr;
}

void Renderer::Invalidate() {
  valid_ = false;
  cursor_row_ = cursor_column_ = 0;
  pen_known_ = false;
}

void Renderer::Pen(std::string& out, const Cell& cell) {
  if (pen_known_ && pen_.fg == cell.fg && pen_.bg == cell.bg && pen_.blink == cell.blink) return;
  out += SgrFor(cell);
  pen_ = cell;
  pen_known_ = true;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  // Put together in place: this move is most of what a tick writes, and
  // numbers made into strings of their own first cost more than the rest.
  const auto number = [&out](int value) {
    char digits[12];
    out.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
  };
  out += "\x1b[";
  number(row);
  out += ';';
  number(column);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

void Renderer::Erase(std::string& out, const Cell& blank) {
  // An erase in the blank's colours paints what lies beyond 80 by 25 on a
  // larger terminal. Inside the grid it proves nothing: a terminal without
  // background-colour erase leaves its own background there, so the frame
  // that follows writes every cell itself.
  Pen(out, blank);
  out += "\x1b[2J";
}

void Renderer::FullFrame(std::string& out, const Screen& screen, int rows, int columns,
                         TermSize size) {
  for (int row = 1; row <= rows; ++row) {
    MoveTo(out, row, 1);
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.CellAt(row, column);
      Pen(out, cell);
      Glyph(out, cell.ch);
      shown_[CellIndex(row, column)] = cell;
    }
    // Autowrap is off: at the terminal's last column the cursor stays put.
    cursor_column_ = columns < size.columns ? columns + 1 : 0;
  }
}

void Renderer::Glyph(std::string& out, unsigned char ch) const {
  if (utf8_) {
    AppendUtf8(out, GlyphOf(ch));
  } else {
    out += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
  }
}

std::string Renderer::Update(const Screen& screen, TermSize size) {
  std::string out;
  const int rows = std::min(size.rows, kRows);
  const int columns = std::min(size.columns, kColumns);
  if (!valid_ || screen.clears() != clears_) {
    Erase(out, screen.cleared_cell());
    FullFrame(out, screen, rows, columns, size);
    clears_ = screen.clears();
    valid_ = true;
  }
  for (int row = 1; row <= rows; ++row) {
    // A tick writes one row: the other 24 need not be compared cell by cell.
    unsigned& shown_writes = rows_shown_[static_cast<std::size_t>(row - 1)];
    if (screen.row_writes(row) == shown_writes) continue;
    shown_writes = screen.row_writes(row);
    const auto [first, last] =
        ChangedSpan(&screen.CellAt(row, 1), &shown_[CellIndex(row, 1)], columns);
    for (int column = first; column <= last; ++column) {
      const Cell& cell = screen.CellAt(row, column);
      Cell& shown = shown_[CellIndex(row, column)];
      if (cell == shown) continue;
      // A short run of unchanged cells is cheaper to write again than to jump.
      if (row == cursor_row_ && column > cursor_column_ && column - cursor_column_ <= kShortGap &&
          cursor_column_ > 0) {
        for (int skipped = cursor_column_; skipped < column; ++skipped) {
          Pen(out, screen.CellAt(row, skipped));
          Glyph(out, screen.CellAt(row, skipped).ch);
        }
        cursor_column_ = column;
      }
      MoveTo(out, row, column);
      Pen(out, cell);
      Glyph(out, cell.ch);
      shown = cell;
      // Autowrap is off: at the terminal's last column the cursor stays put.
      cursor_column_ = column < size.columns ? column + 1 : 0;
    }
  }
  return out;
}

std::string Renderer::MoveCursor(const Screen& screen, TermSize size) {
  std::string out;
  const int rows = std::min(size.rows, kRows);
  const int columns = std::min(size.columns, kColumns);
  if (rows > 0 && columns > 0) {
    MoveTo(out, std::min(screen.row(), rows), std::min(screen.column(), columns));
  }
  return out;
}

}  // namespace tarvelin
