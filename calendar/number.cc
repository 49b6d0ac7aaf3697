#include "calendar/number.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace tarvelin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `radix` (8 or 16), or -1.
int RadixDigit(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < radix ? value : -1;
}

// A type mark demands a plain integer within its range; "!" and "#" and anything else pass.
void CheckTypeMark(char mark, bool plain_integer, double value, At at) {
  if (mark == '%' && !(plain_integer && value >= INT16_MIN && value <= INT16_MAX)) {
    throw Failure(FailureNumber::TypeMismatch, at);
  }
  if (mark == '&' && !(plain_integer && value >= INT32_MIN && value <= INT32_MAX)) {
    throw Failure(FailureNumber::TypeMismatch, at);
  }
}

// --- Radix form ---------------------------------------------------------------------------

struct RadixDigits {
  std::uint32_t low_bits = 0;  // the value modulo 2^32
  bool beyond_16_bits = false;
  bool any_digit = false;
  std::size_t end = 0;
};

RadixDigits ScanRadixDigits(std::string_view text, std::size_t pos, int radix) {
  RadixDigits digits;
  for (; pos < text.size(); ++pos) {
    const int digit = RadixDigit(text[pos], radix);
    if (digit < 0) break;
    const std::uint64_t next =
        static_cast<std::uint64_t>(digits.low_bits) * static_cast<unsigned>(radix) +
        static_cast<unsigned>(digit);
    digits.beyond_16_bits = digits.beyond_16_bits || next > 0xFFFFu;
    digits.low_bits = static_cast<std::uint32_t>(next);
    digits.any_digit = true;
  }
  digits.end = pos;
  return digits;
}

// `pos` is just past the "&". A value of more than 32 bits keeps its low 32 bits, read as a
// signed 32-bit number, the same reading a 17- to 32-bit value gets: the result stays a whole
// number in the signed 32-bit range whatever the length of the digits.
double FromRadix(std::string_view text, std::size_t pos, At at) {
  int radix = 8;
  if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
    radix = 16;
    ++pos;
  } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
    ++pos;
  }
  const RadixDigits digits = ScanRadixDigits(text, pos, radix);
  const char mark = digits.end < text.size() ? text[digits.end] : '\0';
  double value = 0;
  if (digits.beyond_16_bits) {
    value = static_cast<std::int32_t>(digits.low_bits);
  } else if (mark == '&') {
    value = digits.low_bits;
  } else {
    value = static_cast<std::int16_t>(digits.low_bits);
  }
  CheckTypeMark(mark, digits.any_digit, value, at);
  return value;
}

// --- Decimal form -------------------------------------------------------------------------

// Reads characters with blanks skipped wherever they stand.
class BlankSkipper {
 public:
  BlankSkipper(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  // The next character that is not a blank; '\0' at the end, which continues nothing.
  char Peek() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Take() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_;
};

// Far beyond any exponent that leaves a finite, nonzero double, yet safe from int64 overflow
// whatever the digit count of the text.
constexpr std::int64_t kExponentLimit = 1'000'000'000'000;

struct DecimalNumber {
  bool negative = false;
  std::string digits;  // the digits of the mantissa without its leading zeros
  std::int64_t fraction_digits = 0;
  bool any_digit = false;
  bool point = false;
  bool exponent = false;
  std::int64_t exponent_value = 0;  // clamped to +-kExponentLimit
  char mark = '\0';                 // the first character that does not continue the number
};

void ScanMantissa(BlankSkipper& in, DecimalNumber& number) {
  for (char c = in.Peek();; c = in.Peek()) {
    if (IsDecimalDigit(c)) {
      number.any_digit = true;
      if (number.point) ++number.fraction_digits;
      if (c != '0' || !number.digits.empty()) number.digits += c;
    } else if (c == '.' && !number.point) {
      number.point = true;
    } else {
      return;
    }
    in.Take();
  }
}

void ScanExponent(BlankSkipper& in, DecimalNumber& number) {
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Take();
  }
  std::int64_t value = 0;
  for (char c = in.Peek(); IsDecimalDigit(c); c = in.Peek()) {
    value = std::min(value * 10 + (c - '0'), kExponentLimit);
    in.Take();
  }
  number.exponent_value = negative ? -value : value;
}

DecimalNumber ScanDecimal(std::string_view text, std::size_t pos) {
  BlankSkipper in(text, pos);
  DecimalNumber number;
  if (in.Peek() == '+' || in.Peek() == '-') {
    number.negative = in.Peek() == '-';
    in.Take();
  }
  ScanMantissa(in, number);
  const char letter = in.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    number.exponent = true;
    in.Take();
    ScanExponent(in, number);
  }
  number.mark = in.Peek();
  return number;
}

// Any halfway point between two doubles has at most 767 significant digits, so keeping more
// than that, plus a final 1 standing for whatever nonzero digits were cut, rounds the same way as
// the full digits while bounding the text handed to strtod.
constexpr std::size_t kKeptDigits = 800;

// strtod rounds correctly but reads the text by the locale the program has set; the text here is
// read in the "C" locale whatever that is. Only this thread's locale changes, and only while the
// text is read.
double CLocaleStrtod(const std::string& text, At at) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (c_locale == locale_t{}) throw OutOfMemoryAt(at);
  const locale_t previous = uselocale(c_locale);
  const double value = std::strtod(text.c_str(), nullptr);
  uselocale(previous);
  return value;
}

// The value of a text of up to 15 decimal digits: an integer that a double
// holds exactly, as it does every step on the way to it.
double SmallInteger(std::string_view digits) {
  double value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  return value;
}

// The magnitude of `digits` x 10^power, correctly rounded; IEEE rounding decides overflow, so a
// text just above the largest double that still rounds to it is not an overflow.
double Magnitude(std::string digits, std::int64_t power, At at) {
  if (digits.empty()) return 0;
  // An integer of up to 15 digits is a double exactly, and every step on the way to it too: there
  // is nothing to round, and strtod's work (which the clock's comparison asks for every second)
  // can be spared.
  if (power >= 0 && static_cast<std::int64_t>(digits.size()) + power <= 15) {
    double value = SmallInteger(digits);
    for (std::int64_t step = 0; step < power; ++step) value *= 10;
    return value;
  }
  const std::int64_t leading_power = power + static_cast<std::int64_t>(digits.size()) - 1;
  if (leading_power > 400) throw Failure(FailureNumber::Overflow, at);
  if (leading_power < -400) return 0;
  if (digits.size() > kKeptDigits) {
    const bool cut_nonzero = digits.find_first_not_of('0', kKeptDigits) != std::string::npos;
    power += static_cast<std::int64_t>(digits.size() - kKeptDigits);
    digits.resize(kKeptDigits);
    if (cut_nonzero) {
      digits += '1';
      --power;
    }
  }
  digits += 'e';
  digits += std::to_string(power);
  // Beyond the largest double strtod gives infinity; below the smallest denormal, zero.
  const double value = CLocaleStrtod(digits, at);
  if (std::isinf(value)) throw Failure(FailureNumber::Overflow, at);
  return value;
}

double FromDecimal(std::string_view text, std::size_t pos, At at) {
  DecimalNumber number = ScanDecimal(text, pos);
  const double magnitude =
      Magnitude(std::move(number.digits), number.exponent_value - number.fraction_digits, at);
  // No negative zero: "-0" and a negative underflow read as plain 0.
  const double value = number.negative && magnitude != 0 ? -magnitude : magnitude;
  CheckTypeMark(number.mark, number.any_digit && !number.point && !number.exponent, value, at);
  return value;
}

// A text of up to 15 decimal digits and nothing else, as the clock's digits
// are when they are compared with the target every second: its value,
// exactly, without the scan of the general form. Anything else is left to it.
std::optional<double> PlainDigits(std::string_view text) {
  if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), IsDecimalDigit)) {
    return std::nullopt;
  }
  return SmallInteger(text);
}

}  // namespace

double NumberFromText(std::string_view text, At at) {
  if (const std::optional<double> plain = PlainDigits(text)) return *plain;
  try {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '&') return FromRadix(text, pos + 1, at);
    return FromDecimal(text, pos, at);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

}  // namespace tarvelin
