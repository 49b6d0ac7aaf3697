// Feeds arbitrary bytes to the key decoder in arbitrary pieces and at
// arbitrary times. Every key it gives must be a valid key text, and it must
// never hold bytes forever. It runs in the locale of its environment, so
// that fuzz/run can try the decoder under one whose case mapping is not
// ASCII's.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/terminal/keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvelin::KeyDecoder decoder;
  tarvelin::Millis now = 0;
  std::size_t at = 0;
  while (at < size) {
    // One control byte: how many bytes come in this read, and how long after the last.
    const std::size_t piece = 1 + data[at] % 8;
    now += data[at] / 8;
    ++at;
    const std::size_t length = piece < size - at ? piece : size - at;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    while (auto key = decoder.Take(now)) {
      if (key->size() > 2 || (key->size() == 2 && (*key)[0] != '\0')) std::abort();
    }
  }
  // Once the escape wait is over, everything fed must have come out.
  now += tarvelin::kEscapeWait;
  while (decoder.Take(now)) {
  }
  if (decoder.HasBytes()) std::abort();
  return 0;
}
