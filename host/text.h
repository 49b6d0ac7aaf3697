// Small text helpers that every folder shares. Parsing never asks the locale: the files are DOS
// text, and a Turkish locale's upper case of 'i' is not 'I'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelin {

// Upper case of a to z only; every other byte stays as it is.
char AsciiUpper(char c);
std::string AsciiUpper(std::string_view text);

// What an editor may put at the start of a file saved as UTF-8; no DOS program wrote one.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Whether the two texts are the same but for the case of a to z.
bool SameApartFromCase(std::string_view a, std::string_view b);

// The `count` characters from `position` (counted from 1), fewer where the text ends sooner, none
// when it ends before `position`. Inline: the wait cuts the clock's digits out with it every
// second, just after a sleep, when each function not yet reached costs more than the cut itself.
inline std::string_view Piece(std::string_view text, std::size_t position, std::size_t count) {
  if (text.size() < position) return {};
  return text.substr(position - 1, count);
}

// A text from a file as a line may hold it: printable ASCII (0x20 to 0x7E) as it is and every
// other byte as \x and two hex digits, so that no byte of a file reaches a terminal raw or ends a
// line. A backslash is written as an escape of its own, so that no text reads as another.
//
// The log's form: hex digits in upper case, a backslash as \x5C, cut after 64 bytes with "...".
std::string Shown(std::string_view text);
// The report's form: in double quotes, hex digits in lower case, a backslash as \\, cut after
// 80 bytes with the text's length given after the closing quote: "..."... (1000 characters).
std::string Quoted(std::string_view text);

// "1 character", "2 characters", "0 characters": a count and its noun, singular only for one.
std::string Counted(long long count, std::string_view noun);

// Whether a duration's larger units that are zero are written ("0 h 5 min 7 s") or left out
// ("5 min 7 s").
enum class ZeroUnits { kLeftOut, kWritten };
// "2 h 5 min 7 s".
std::string DurationText(long long seconds, ZeroUnits zero_units = ZeroUnits::kLeftOut);

}  // namespace tarvelin
