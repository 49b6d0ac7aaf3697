/*
 * Cuts a board file into lines and holds each against the layout entry at the same position,
 * giving back those whose text does not fit. BoardLines does the cutting; LinesOfTheWrongKind then
 * asks IsOfItsKind, which picks a check by the entry's kind and passes on its limits. The checks
 * keep no state and judge the form of the text alone: a path need not exist. Layout entries beyond
 * the last line given are not looked at, so a file that ends early is not reported for that.
 */
#include "tests/board_file_kinds.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "testing/board_layout.h"

namespace tarvelin::e2e {

namespace {

using test_support::BoardLine;
using test_support::LineKind;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

// all_of is true for an empty range, so emptiness is refused separately; IsPort relies on this to
// turn down "PORT" and "PORTF".
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Takes one leading minus but no plus sign or blanks, which strtol alone would accept. With limits
// -10 and 10, "-5" and "007" pass and "+5" does not.
bool IsNumberIn(std::string_view text, long low, long high) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  // Nine digits fit even a 32-bit long, so strtol cannot overflow.
  if (!AllDigits(digits) || digits.size() > 9) return false;
  // The copy supplies the closing null that strtol needs and a string_view does not promise.
  const long value = std::strtol(std::string(text).c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool IsTime(std::string_view text) {
  // The length is tested first, so the index and the substrings below stay within the text.
  if (text.size() != 5 || text[2] != ':' || !AllDigits(text.substr(0, 2)) ||
      !AllDigits(text.substr(3))) {
    return false;
  }
  // Two-digit texts sort as their numbers do, so comparing text is enough. "23:59" passes; "24:01"
  // fails because "24" is not below "24".
  return text == "24:00" || (text.substr(0, 2) < "24" && text.substr(3) < "60");
}

// The characters DOS allows in a name besides letters and digits.
bool IsNameChar(char c) {
  constexpr std::string_view kMarks = "!#$%&'()-@^_`{}~";
  return IsLetter(c) || IsDigit(c) || kMarks.find(c) != std::string_view::npos;
}

// A DOS name: one to eight characters, then a dot and up to three more, or none.
bool IsDosName(std::string_view name) {
  // Cut at the first dot: in "A.B.C" the extension is "B.C", which fails because a dot is no name
  // character.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
         (dot == std::string_view::npos || !extension.empty()) &&
         std::all_of(base.begin(), base.end(), IsNameChar) &&
         std::all_of(extension.begin(), extension.end(), IsNameChar);
}

// A drive ("C:") or none, then names, "." and ".." between backslashes; with `folder`, a
// backslash at the end, else a name.
bool IsDosPath(std::string_view text, bool folder) {
  // The drive and the leading backslash come off first, so "C:\PCB\X.DAT" is checked as the parts
  // "PCB" and "X.DAT".
  if (text.size() >= 2 && text[1] == ':' && IsLetter(text[0])) text.remove_prefix(2);
  if (text.starts_with('\\')) text.remove_prefix(1);
  if (folder != text.ends_with('\\')) return false;
  if (folder) text.remove_suffix(1);
  if (text.empty()) return folder;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\\', start);
    const std::string_view part = text.substr(start, end - start);
    // Two backslashes in a row between names leave an empty part, which IsDosName refuses.
    if (part != "." && part != ".." && !IsDosName(part)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsText(std::string_view text, std::size_t longest) {
  // Bytes from 0x80 up are negative where char is signed; the test for c >= 0 lets them pass as
  // text, and only control characters below the blank are refused.
  return text.size() <= longest &&
         std::none_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < ' '; });
}

// NONE, or COM1: to COM8: (COM0: and COM9: name no port but are written), PORTn or PORTnF.
bool IsPort(std::string_view text) {
  if (text == "NONE") return true;
  if (text.size() == 5 && text.starts_with("COM") && IsDigit(text[3]) && text[4] == ':') {
    return true;
  }
  if (!text.starts_with("PORT")) return false;
  text.remove_prefix(4);
  if (text.ends_with('F')) text.remove_suffix(1);
  return AllDigits(text);
}

bool IsDrives(std::string_view text) {
  return text.size() <= 26 && std::all_of(text.begin(), text.end(), [](char c) {
           return IsUpper(c) || c == ' ' || c == '-';
         });
}

bool IsOfItsKind(std::string_view text, const BoardLine& line) {
  // A length limit in bytes for the text, path and name kinds; kNumber uses the signed line.high
  // as its largest value instead.
  const auto high = static_cast<std::size_t>(line.high);
  switch (line.kind) {
    case LineKind::kTitle:
      return text.starts_with("*** PCBoard Version ") && text.ends_with(" data file ***");
    case LineKind::kText: return IsText(text, high);
    case LineKind::kPlainText:
      return IsText(text, high) && text.find_first_of(",\"") == std::string_view::npos;
    case LineKind::kYesNo: return text == "-1" || text == "0";
    case LineKind::kNewsMode: return text == "-1" || text == "0" || text == "1";
    case LineKind::kNumber: return IsNumberIn(text, line.low, line.high);
    case LineKind::kSpeed: {
      constexpr std::array<std::string_view, 9> kSpeeds{"300",   "1200",  "2400",  "4800",  "9600",
                                                        "19200", "38400", "57600", "115200"};
      return std::find(kSpeeds.begin(), kSpeeds.end(), text) != kSpeeds.end();
    }
    case LineKind::kTime: return IsTime(text);
    case LineKind::kDirectory:
      // An empty line passes whatever the limit; otherwise the limit counts the drive and the
      // closing backslash too.
      return text.empty() || (text.size() <= high && IsDosPath(text, true));
    case LineKind::kFile: return text.empty() || (text.size() <= high && IsDosPath(text, false));
    case LineKind::kPort: return IsPort(text);
    case LineKind::kBaseName:
      return text.empty() ||
             (text.size() <= high && text.find('.') == std::string_view::npos && IsDosName(text));
    case LineKind::kExtension:
      return text.starts_with('.') && text.size() <= high &&
             std::all_of(text.begin() + 1, text.end(), IsNameChar);
    case LineKind::kEmpty: return text.empty();
    case LineKind::kDrives: return IsDrives(text);
    case LineKind::kGmtOffset:
      return text.size() == 5 && (text[0] == '+' || text[0] == '-') && AllDigits(text.substr(1));
    case LineKind::kOneChar: return text.size() == 1 && text[0] >= ' ';
    case LineKind::kHighAscii: return text == "S" || text == "R" || text == "C" || text == "N";
    case LineKind::kWeekDays:
      return text.size() == 7 &&
             std::all_of(text.begin(), text.end(), [](char c) { return c == 'Y' || c == 'N'; });
    case LineKind::kHex:
      return !text.empty() &&
             text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
  }
  // Reached only by a kind without a case above, whose lines then all count as wrong.
  return false;
}

}  // namespace

// Only CR LF ends a line; a lone LF stays inside it. "a\r\nb" and "a\r\nb\r\n" both give two
// lines, "a\r\n\r\nb" gives three with an empty one between, and an empty file gives none.
std::vector<std::string> BoardLines(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(file.substr(start));
      break;
    }
    lines.emplace_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> LinesOfTheWrongKind(const std::vector<std::string>& lines) {
  const auto& layout = test_support::BoardLayout();
  std::vector<std::string> wrong;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& text = lines[index];
    // The index is tested first, so the layout is not read past its end, and a line beyond it is
    // reported whatever it holds.
    if (index >= layout.size() || !IsOfItsKind(text, layout[index])) {
      wrong.push_back("line " + std::to_string(index + 1) + ": " + text);
    }
  }
  return wrong;
}

}  // namespace tarvelin::e2e
