#include "bench/clock_watch.h"

#include "testing/wait_screen_layout.h"

namespace tarvelin::bench {
namespace {

using test_support::kClockCol;
using test_support::kClockLength;
using test_support::kClockRow;
using test_support::kEscapeCol;
using test_support::kEscapeLine;
using test_support::kEscapeRow;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsClockText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (const size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!IsDigit(text[at])) return false;
  }
  return true;
}

int ClockSeconds(std::string_view text) {
  const auto two = [text](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return two(0) * 3600 + two(3) * 60 + two(6);
}

ClockWatch::ClockWatch(int rows, int cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

ClockWatch::~ClockWatch() { vterm_free(vt_); }

void ClockWatch::Feed(Nanos arrival, std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  // Looked at before every escape sequence, so that two clock updates read in one chunk are
  // still seen one by one.
  while (!bytes.empty()) {
    const size_t next = bytes.find('\x1b', 1);
    const std::string_view piece = bytes.substr(0, next);
    vterm_input_write(vt_, piece.data(), piece.size());
    Look(arrival);
    bytes.remove_prefix(piece.size());
  }
}

void ClockWatch::Look(Nanos arrival) {
  // While the cursor is within the clock an update may be half written: every update ends
  // with the clock's last digit, or leaves the clock's row.
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  if (cursor.row == kClockRow - 1 && cursor.col < kClockCol - 1 + kClockLength) return;
  const std::string text = Cells(kClockRow, kClockCol, kClockLength);
  if (!IsClockText(text)) return;
  if (text != shown_) {
    changes_.push_back(ClockChange{arrival, text});
    shown_ = text;
  }
  if (!ready_at_ &&
      Cells(kEscapeRow, kEscapeCol, static_cast<int>(kEscapeLine.size())) == kEscapeLine) {
    ready_at_ = arrival;
  }
}

std::string ClockWatch::Cells(int row, int col, int count) const {
  std::string text;
  for (int at = 0; at < count; ++at) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1 + at}, &cell);
    const uint32_t ch = cell.chars[0];
    text += ch >= 0x20 && ch < 0x7f ? static_cast<char>(ch) : ' ';
  }
  return text;
}

std::optional<Nanos> ClockWatch::ReadyAt() const {
  const std::lock_guard lock(mutex_);
  return ready_at_;
}

std::vector<ClockChange> ClockWatch::Changes() const {
  const std::lock_guard lock(mutex_);
  return changes_;
}

}  // namespace tarvelin::bench
