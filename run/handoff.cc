#include "run/handoff.h"

#include "host/text.h"
#include "run/schedule.h"

namespace tarvelin {

namespace {

// What PCBoard writes at the start of line 1, in every version.
constexpr std::string_view kBoardTitle = "*** PCBOARD VERSION";
// Lines 1 to 54 hold one setting each, in every version's layout: nothing
// the board writes there has a comma, and only the sysop's name and password
// (lines 2 and 3) are free text. Line 55 is the modem's init string.
constexpr std::size_t kSingleSettingLines = 54;
constexpr std::size_t kSysopNameLine = 2;
constexpr std::size_t kSysopPasswordLine = 3;
static_assert(kSingleSettingLines <= LinesRead::kMarkedLines);

// The open's failures name this one place, wherever it is called from.
constexpr At kOpenHandOff = At::current();

struct Pass {
  std::string item;      // the last item read
  std::size_t line = 0;  // the line it began on
  std::string first;     // item 1
};

// The item that a pass over the file reaches at `count`; items are counted
// as they are read, so a comma in an early line moves every later item.
Pass ReadUpTo(Channels& files, float count, At at = At::current()) {
  Pass pass;
  for (float counter = 1.0f; counter <= count; counter += 1.0f) {
    pass.item = files.ReadItem(kBoardConfigChannel, kBoardConfigPassRole, at);
    if (counter == 1.0f) pass.first = pass.item;
  }
  pass.line = files.LinesOf(kBoardConfigChannel, at).item_line;
  return pass;
}

std::vector<std::size_t> Marked(const std::bitset<LinesRead::kMarkedLines>& marks) {
  std::vector<std::size_t> lines;
  for (std::size_t line = 1; line <= kSingleSettingLines; ++line) {
    if (marks.test(line - 1)) lines.push_back(line);
  }
  return lines;
}

}  // namespace

BoardConfigItems ReadHostItems(Channels& files) {
  BoardConfigItems items;
  files.OpenForReading(kBoardConfigFile, kBoardConfigChannel);
  const Pass to52 = ReadUpTo(files, static_cast<float>(kHandOffNameItem));
  items.item52 = to52.item;
  files.CloseChannel(kBoardConfigChannel);
  files.OpenForReading(kBoardConfigFile, kBoardConfigChannel);
  // The second pass takes every byte the first took, and more.
  const Pass to55 = ReadUpTo(files, static_cast<float>(kHandOffTextItem));
  items.item55 = to55.item;
  items.shifted =
      ShiftedLines(to55.first, files.LinesOf(kBoardConfigChannel), to52.line, to55.line);
  return items;
}

// Only PCBoard's own title line says which lines are single settings; a quoted one is an item.
std::optional<events::BoardConfigLinesShifted> ShiftedLines(std::string_view first_item,
                                                            const LinesRead& lines,
                                                            std::size_t item52_line,
                                                            std::size_t item55_line) {
  // An editor that saved the file as UTF-8 may have put a mark before the title.
  if (first_item.starts_with(kByteOrderMark)) first_item.remove_prefix(kByteOrderMark.size());
  if (!AsciiUpper(first_item).starts_with(kBoardTitle) || lines.quote_first.test(0)) {
    return std::nullopt;
  }
  events::BoardConfigLinesShifted shifted{Marked(lines.commas), Marked(lines.quote_first),
                                          item52_line, item55_line};
  if (shifted.comma_lines.empty() && shifted.quote_lines.empty()) return std::nullopt;
  return shifted;
}

// Line 3 is the password. An item that begins there (or on the name before it) may hold a piece
// of it; what the item is, where it is told, would give the piece away.
bool OnPrivateLine(std::size_t line) {
  return line == kSysopNameLine || line == kSysopPasswordLine;
}

events::ItemText ShowableItem(std::size_t item, std::string_view text, std::size_t line) {
  if (OnPrivateLine(line)) {
    return events::Withheld{item, text.size(), line};
  }
  return std::string(text);
}

void OpenHandOffFile(Channels& files, std::string_view item52) {
  files.OpenRecordFile(item52, kHandOffChannel, kOpenHandOff);
}

void PlaceHandOffText(Channels& files, std::string_view item55) {
  files.PrintLine(kHandOffChannel, item55, kHandOffTextRole);
}

void PlaceEmptyLine(Channels& files) { files.PrintLine(kHandOffChannel, "", kEmptyLineRole); }

}  // namespace tarvelin
