// Writes arbitrary bytes as text, numbers and report lines at arbitrary
// places and colours, then renders the frame. Nothing may crash, and the
// cursor must stay on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/failure.h"
#include "host/terminal/renderer.h"
#include "host/terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvelin::Screen screen;
  tarvelin::Renderer renderer(data != nullptr && size > 0 && data[0] % 2 == 0);
  std::size_t at = 0;
  while (at + 4 <= size) {
    const int op = data[at] % 6;
    const int a = data[at + 1], b = data[at + 2];
    const std::size_t length = data[at + 3] < size - at - 4 ? data[at + 3] : size - at - 4;
    const std::string_view text(reinterpret_cast<const char*>(data + at + 4), length);
    at += 4 + length;
    try {
      switch (op) {
        case 0: screen.SetCursor(a % 27, b % 82); break;
        case 1: screen.SetColours(a % 34 - 1, b % 18 - 1); break;
        case 2: screen.WriteText(text, a % 2 == 1); break;
        case 3: {
          float value = 0;
          if (length >= sizeof value) std::memcpy(&value, text.data(), sizeof value);
          screen.WriteNumber(value, a % 2 == 1);
          break;
        }
        case 4: screen.WriteStream(text); break;
        default: screen.ClearScreen(); break;
      }
    } catch (const tarvelin::Failure&) {
      // Out-of-range places and colours fail; that is their job.
    }
    if (screen.row() < 1 || screen.row() > tarvelin::kRows || screen.column() < 1 ||
        screen.column() > tarvelin::kColumns + 1) {
      std::abort();
    }
    renderer.Update(screen, tarvelin::TermSize{1 + a % 30, 1 + b % 90});
  }
  return 0;
}
