/*
 * Splits a text into its CRLF lines and reports those whose content does not fit the kind expected
 * at their position. KindOfLine maps a line number, counted from 1, to one of the small predicates
 * above it, and LinesOfTheWrongKind applies that predicate to each line it checks. An empty result
 * means that no checked line was of the wrong kind.
 */
#include "tests/board_file_kinds.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace tarvelin::e2e {

namespace {

bool IsFlag(std::string_view text) { return text == "-1" || text == "0"; }

bool IsNumber(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "C:\..." with no blank, comma or quote in it.
bool IsPath(std::string_view text) {
  // The length test requires something after the root: "C:\A" passes, "C:\" alone does not.
  return text.size() > 3 && std::isupper(static_cast<unsigned char>(text[0])) &&
         text.substr(1, 2) == ":\\" && text.find_first_of(" ,\"") == std::string_view::npos;
}

bool IsDirectory(std::string_view text) { return IsPath(text) && text.ends_with('\\'); }

bool IsFile(std::string_view text) { return IsPath(text) && !text.ends_with('\\'); }

bool IsTime(std::string_view text) {
  // Both parts are two digits by now, so comparing them as text orders them as numbers: "23:59"
  // passes, "24:00" and "9:30" fail.
  return text.size() == 5 && text[2] == ':' && IsNumber(text.substr(0, 2)) &&
         IsNumber(text.substr(3)) && text.substr(0, 2) < "24" && text.substr(3) < "60";
}

bool IsModemString(std::string_view text) {
  return text.starts_with("AT") && text.size() <= 40 &&
         std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::islower(c); });
}

bool IsName(std::string_view text) {
  return !text.empty() && !text.starts_with('"') && text.find(',') == std::string_view::npos;
}

// A list of levels, the one kind below the modem's lines that holds commas.
bool IsLevels(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma the count is huge and substr stops at the end of the text, giving
    // the last piece.
    if (!IsNumber(text.substr(start, comma - start))) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// Accepts any of several forms, for lines without a more exact kind.
bool IsLaterSetting(std::string_view text) {
  return IsFlag(text) || IsNumber(text) || IsTime(text) || IsPath(text) || IsLevels(text);
}

using Kind = std::function<bool(std::string_view)>;

Kind KindOfLine(int line) {
  if (line == 2 || line == 3) return IsName;
  if (line == 4 || line == 5 || line == 54) return IsFlag;
  if ((line >= 6 && line <= 23) || line == 51 || line == 53) return IsNumber;
  if (line >= 24 && line <= 28) return IsDirectory;
  if (line >= 29 && line <= 50) return IsFile;
  if (line == 55 || line == 56) return IsModemString;
  return IsLaterSetting;
}

}  // namespace

std::vector<std::string> BoardLines(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A closing CRLF adds no empty line: "A\r\nB\r\n" and "A\r\nB" both give two lines, and an empty
  // file gives none.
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
  std::vector<std::string> wrong;
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const int line = static_cast<int>(index) + 1;
    const std::string& text = lines[index];
    // A lone CR or LF survives the split at CRLF, and kinds such as IsName would let it pass.
    const bool stray_end = text.find_first_of("\r\n") != std::string::npos;
    if (line != 52 && (stray_end || !KindOfLine(line)(text))) {
      wrong.push_back("line " + std::to_string(line) + ": " + text);
    }
  }
  return wrong;
}

}  // namespace tarvelin::e2e
