// Reads items out of arbitrary bytes, at a block size taken from the input so
// that block edges land everywhere. A failure is the expected end of the
// data; anything else (a crash, a hang, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/failure.h"
#include "host/files/item_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 16;
  tarvelin::ItemReader reader = tarvelin::ReaderOverBytes(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1), block);
  // Every item but the last takes at least one byte, so this many reads are
  // more than the data can hold.
  for (std::size_t reads = 0; reads <= size; ++reads) {
    try {
      if (reader.AtEnd()) break;
      reader.ReadItem();
    } catch (const tarvelin::Failure&) {
      break;
    }
  }
  return 0;
}
