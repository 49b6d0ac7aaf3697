#pragma once

// PCBOARD.DAT as PCBoard's setup writes it: 349 lines, one setting a line, in the published
// order, each with the kind of value it holds. A release writes the first lines of this layout,
// as many as it knows; none moves a line that an earlier release wrote.

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvelin::test_support {

enum class LineKind {
  kTitle,      // line 1: "*** PCBoard Version ... data file ***"
  kText,       // free text: any byte from blank up, a comma or a leading quote among them
  kPlainText,  // free text that the setup keeps free of commas and double quotes
  kYesNo,      // -1 yes, 0 no
  kNewsMode,   // -1, 0 or 1
  kNumber,     // a decimal integer from `low` to `high`
  kSpeed,      // a serial line's speed in bits per second, 300 to 115200
  kTime,       // hh:mm, 00:00 to 23:59, or 24:00
  kDirectory,  // a DOS folder ending in "\", or empty
  kFile,       // a DOS file, with or without drive and folders, or empty
  kPort,       // the modem's port: NONE, COM1: to COM8:, PORTn or PORTnF
  kBaseName,   // a DOS name without extension or folder, or empty
  kExtension,  // "." and at most three characters
  kEmpty,      // a line kept in its place and written empty
  kDrives,     // drive letters, blanks and ranges such as C-E
  kGmtOffset,  // +hhmm or -hhmm
  kOneChar,    // a single character
  kHighAscii,  // S, R, C or N
  kWeekDays,   // seven letters Y or N, Sunday first
  kHex,        // hexadecimal digits, no 0x
};

struct BoardLine {
  LineKind kind;
  std::string_view value;  // what the test boards hold
  long low = 0;            // a number's lowest value
  long high = 0;           // a number's highest value; the longest text, folder, file or name
};

inline constexpr std::size_t kBoardLines = 349;

// Line n of the layout at [n - 1].
const std::array<BoardLine, kBoardLines>& BoardLayout();

}  // namespace tarvelin::test_support
