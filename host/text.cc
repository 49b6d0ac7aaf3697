#include "host/text.h"

#include <algorithm>

namespace tarvelin {

namespace {

// The two forms of an escaped text differ only in these.
struct Escaping {
  std::size_t longest;         // bytes written; the rest is cut
  std::string_view digits;     // the sixteen hex digits
  std::string_view backslash;  // what a backslash becomes
};

constexpr Escaping kLogEscaping{64, "0123456789ABCDEF", "\\x5C"};
constexpr Escaping kReportEscaping{80, "0123456789abcdef", "\\\\"};

std::string Escaped(std::string_view text, const Escaping& escaping) {
  std::string escaped;
  for (const char c : text.substr(0, escaping.longest)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += escaping.backslash;
    } else if (byte >= 0x20 && byte < 0x7F) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += escaping.digits[byte >> 4];
      escaped += escaping.digits[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool SameApartFromCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

std::string Shown(std::string_view text) {
  std::string shown = Escaped(text, kLogEscaping);
  if (text.size() > kLogEscaping.longest) shown += "...";
  return shown;
}

// A file without CR reads as one item: the length tells how much of it the line leaves out.
std::string Quoted(std::string_view text) {
  // Appended, not "\"" + text: gcc 12 at -O3 warns of an overlap that cannot be in that insert.
  std::string quoted(1, '"');
  quoted += Escaped(text, kReportEscaping);
  quoted += '"';
  if (text.size() > kReportEscaping.longest) {
    quoted += "... (" + std::to_string(text.size()) + " characters)";
  }
  return quoted;
}

std::string Counted(long long count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  if (count != 1) text += 's';
  return text;
}

std::string DurationText(long long seconds, ZeroUnits zero_units) {
  const long long hours = seconds / 3600, minutes = seconds / 60 % 60;
  const bool all = zero_units == ZeroUnits::kWritten;
  std::string text;
  if (all || hours > 0) text += std::to_string(hours) + " h ";
  if (all || hours > 0 || minutes > 0) text += std::to_string(minutes) + " min ";
  return text + std::to_string(seconds % 60) + " s";
}

}  // namespace tarvelin
