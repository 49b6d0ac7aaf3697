// Turns the bytes a terminal sends into the PC's key texts: one character,
// or code 0 and a scan code for an extended key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/clock.h"  // Millis

namespace tarvelin {

// Empty: no key. One byte: an ordinary key (Escape is 27). Two bytes: 0 and
// the scan code of an extended key.
using KeyText = std::string;

inline constexpr Millis kEscapeWait = 50;

class KeyDecoder {
 public:
  void Feed(std::string_view bytes, Millis now);
  // The next key, or nothing while no key is complete. An ESC with nothing
  // after it, or a sequence left unfinished, is decided once kEscapeWait
  // has passed since the last byte.
  std::optional<KeyText> Take(Millis now);
  // When Take will next give a key without more bytes: at once (0) while a
  // whole key is waiting, later for an ESC still undecided, never when empty.
  std::optional<Millis> Deadline() const;
  bool HasBytes() const { return !pending_.empty(); }
  void Discard() { pending_.clear(); }

 private:
  struct Step {
    std::size_t used = 0;  // 0: more bytes are needed to decide
    KeyText key;
  };
  Step Decode(bool timed_out) const;
  Step DecodeEscape(bool timed_out) const;
  Step DecodeCsi(bool timed_out) const;
  Step DecodeUtf8(bool timed_out) const;

  std::string pending_;
  Millis last_byte_ = 0;
};

KeyText ExtendedKey(int scan_code);

}  // namespace tarvelin
