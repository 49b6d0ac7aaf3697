#include "host/terminal/keys.h"

#include <charconv>

#include "host/terminal/cp437.h"
#include "host/text.h"

namespace tarvelin {

namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is not a key: drop it rather than wait on.
constexpr std::size_t kLongestSequence = 32;

// PC scan codes of the Alt + letter keys, a to z.
constexpr int kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int ScanOfFinal(char final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1 to F4
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
  }
}

// The "ESC [ n ~" keys of VT220-style terminals.
int ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7: return 71;  // Home
    case 2: return 82;  // Ins
    case 3: return 83;  // Del
    case 4:
    case 8: return 79;  // End
    case 5: return 73;  // PgUp
    case 6: return 81;  // PgDn
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return 59 + (n - 11);  // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return 64 + (n - 17);  // F6 to F10
    case 23: return 133;            // F11
    case 24: return 134;            // F12
    default: return 0;
  }
}

KeyText ScanKey(int scan) { return scan == 0 ? KeyText{} : ExtendedKey(scan); }

}  // namespace

KeyText ExtendedKey(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ = now;
}

std::optional<Millis> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  if (Decode(false).used > 0) return Millis{0};
  return last_byte_ + kEscapeWait;
}

std::optional<KeyText> KeyDecoder::Take(Millis now) {
  if (pending_.empty()) return std::nullopt;
  Step step = Decode(now - last_byte_ >= kEscapeWait);
  if (step.used == 0) return std::nullopt;
  pending_.erase(0, step.used);
  return std::move(step.key);
}

KeyDecoder::Step KeyDecoder::Decode(bool timed_out) const {
  const auto first = static_cast<unsigned char>(pending_[0]);
  if (first == kEsc) return DecodeEscape(timed_out);
  if (first >= 0x80) return DecodeUtf8(timed_out);
  return {1, KeyText(1, static_cast<char>(first))};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(bool timed_out) const {
  if (pending_.size() == 1) return timed_out ? Step{1, KeyText(1, kEsc)} : Step{};
  const char second = pending_[1];
  if (second == '[') return DecodeCsi(timed_out);
  if (second == 'O') {
    if (pending_.size() == 2)
      return timed_out ? Step{2, ExtendedKey(kAltLetter['o' - 'a'])} : Step{};
    return {3, ScanKey(ScanOfFinal(pending_[2]))};
  }
  // ASCII letters only, whatever the locale: in a Turkish one tolower('I')
  // is not 'i'.
  const char letter = AsciiUpper(second);
  if (letter >= 'A' && letter <= 'Z') return {2, ExtendedKey(kAltLetter[letter - 'A'])};
  // ESC before another ESC or a control byte stands for itself.
  if (second == kEsc || static_cast<unsigned char>(second) < 0x20) return {1, KeyText(1, kEsc)};
  return {2, KeyText{}};
}

KeyDecoder::Step KeyDecoder::DecodeCsi(bool timed_out) const {
  const std::size_t size = pending_.size();
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (size >= 3 && pending_[2] == '[') {
    if (size == 3) return timed_out ? Step{3, KeyText{}} : Step{};
    const char final = pending_[3];
    return {4, final >= 'A' && final <= 'E' ? ExtendedKey(59 + (final - 'A')) : KeyText{}};
  }
  for (std::size_t i = 2; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(pending_[i]);
    if (byte >= 0x40 && byte <= 0x7E) {
      const std::string_view params(pending_.data() + 2, i - 2);
      if (byte != '~') return {i + 1, ScanKey(ScanOfFinal(static_cast<char>(byte)))};
      int n = 0;
      const auto [end, error] = std::from_chars(params.data(), params.data() + params.size(), n);
      const bool number =
          error == std::errc{} && (end == params.data() + params.size() || *end == ';');
      return {i + 1, number ? ScanKey(ScanOfTilde(n)) : KeyText{}};
    }
    // A byte that cannot belong to the sequence ends it unknown, and starts
    // the next key itself.
    if (byte < 0x20 || byte > 0x7E) return {i, KeyText{}};
  }
  if (timed_out || size > kLongestSequence) return {size, KeyText{}};
  return {};
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(bool timed_out) const {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return {1, KeyText{}};
  }
  // The shortest form only: an overlong one would pass for a character that was not typed as
  // such. The lead narrows its second byte, which also keeps out the surrogates and the codes
  // past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF4) high = 0x8F;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) return timed_out ? Step{i, KeyText{}} : Step{};
    const auto byte = static_cast<unsigned char>(pending_[i]);
    if (byte < low || byte > high) return {i, KeyText{}};
    low = 0x80, high = 0xBF;
    code = (code << 6) | (byte & 0x3F);
  }
  const int byte = ByteOfGlyph(code);
  return {length, byte < 0 ? KeyText{} : KeyText(1, static_cast<char>(byte))};
}

}  // namespace tarvelin
