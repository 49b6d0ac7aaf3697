#pragma once

// Reads the wait screen back through a terminal emulator and notes every new text of the clock
// (row 14, columns 18 to 25) with the time its bytes arrived, and when the screen was complete.

#include <vterm.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_process.h"

namespace tarvelin::bench {

struct ClockChange {
  Nanos arrival = 0;
  std::string text;  // hh:mm:ss
};

class ClockWatch {
 public:
  ClockWatch(int rows = 25, int cols = 80);
  ~ClockWatch();
  ClockWatch(const ClockWatch&) = delete;
  ClockWatch& operator=(const ClockWatch&) = delete;

  // Takes one chunk of the program's output; safe to call from the reader thread while another
  // thread asks for the results below.
  void Feed(Nanos arrival, std::string_view bytes);

  // When the last line of the screen and the clock were both there for the first time.
  std::optional<Nanos> ReadyAt() const;
  std::vector<ClockChange> Changes() const;

 private:
  void Look(Nanos arrival);
  std::string Cells(int row, int col, int count) const;

  mutable std::mutex mutex_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string shown_;
  std::optional<Nanos> ready_at_;
  std::vector<ClockChange> changes_;
};

// Whether the text has the hh:mm:ss form.
bool IsClockText(std::string_view text);
// hh * 3600 + mm * 60 + ss of a clock text.
int ClockSeconds(std::string_view text);

}  // namespace tarvelin::bench
