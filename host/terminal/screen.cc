#include "host/terminal/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvelin {

Screen::Screen() { cells_.fill(Blank()); }

Cell Screen::Blank() const {
  // Foregrounds 16..31 blink; only backgrounds 0..7 can stand behind text.
  return Cell{' ', static_cast<std::uint8_t>(foreground_ % 16),
              static_cast<std::uint8_t>(background_ % 8), foreground_ >= 16};
}

void Screen::ClearScreen() {
  cleared_ = Blank();
  cells_.fill(cleared_);
  Wrote(1, kRows);
  row_ = 1;
  column_ = 1;
  ++clears_;
}

void Screen::SetCursor(int row, int column, At at) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw Failure(FailureNumber::IllegalFunctionCall, at);
  }
  row_ = row;
  column_ = column;
}

void Screen::SetColours(int foreground, int background, At at) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw Failure(FailureNumber::IllegalFunctionCall, at);
  }
  foreground_ = foreground;
  background_ = background;
}

void Screen::ScrollUp() {
  const auto row_start = [this](int row) { return cells_.begin() + CellIndex(row, 1); };
  std::copy(row_start(2), row_start(kScrollRows + 1), row_start(1));
  std::fill_n(row_start(kScrollRows), kColumns, Blank());
  Wrote(1, kScrollRows);
}

void Screen::Wrote(int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row) {
    ++row_writes_[static_cast<std::size_t>(row - 1)];
  }
}

void Screen::LineFeed() {
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    // From row 24, and from row 25 too, rows 1 to 24 scroll; row 25 stays.
    ScrollUp();
    row_ = kScrollRows;
  }
}

void Screen::NewLine() {
  LineFeed();
  column_ = 1;
}

void Screen::Put(unsigned char ch, const Cell& attributes) {
  if (column_ > kColumns) NewLine();
  Cell cell = attributes;
  cell.ch = ch;
  cells_[CellIndex(row_, column_)] = cell;
  Wrote(row_, row_);
  ++column_;
}

void Screen::WriteText(std::string_view text, bool end_line) {
  const std::size_t left = std::size_t{kColumns + 1} - static_cast<std::size_t>(column_);
  // An item that does not fit the rest of the row starts a new one, unless
  // it would not fit any row anyway because the cursor already is in column 1.
  if (text.size() > left && column_ != 1) NewLine();
  const Cell attributes = Blank();
  for (const char ch : text) Put(static_cast<unsigned char>(ch), attributes);
  if (end_line) NewLine();
}

void Screen::WriteNumber(float value, bool end_line) { WriteText(NumberText(value), end_line); }

void Screen::WriteStream(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      LineFeed();
      column_ = std::min(column_, kColumns);
    } else {
      if (column_ > kColumns) NewLine();
      Put(static_cast<unsigned char>(c), cells_[CellIndex(row_, column_)]);
    }
  }
}

std::string NumberText(float value) {
  const char sign = std::signbit(value) && value != 0 ? '-' : ' ';
  const double magnitude = std::fabs(static_cast<double>(value));
  char digits[64];
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  } else {
    // Not a number the program writes of its own; seven significant digits
    // are all a float holds.
    std::snprintf(digits, sizeof digits, "%.7G", magnitude);
  }
  return sign + std::string(digits) + ' ';
}

}  // namespace tarvelin
