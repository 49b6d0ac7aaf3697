// The hand-off to the board's host: two items of PCBOARD.DAT, and the file
// that item 52 names, opened in record mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/files/channels.h"
#include "host/record/run_events.h"

namespace tarvelin {

inline constexpr std::string_view kBoardConfigFile = "PCBOARD.DAT";
inline constexpr int kHandOffChannel = 1;
inline constexpr int kBoardConfigChannel = 3;
// The items of PCBOARD.DAT that the run hands off: the file's name, and its text.
inline constexpr std::size_t kHandOffNameItem = 52;
inline constexpr std::size_t kHandOffTextItem = 55;
// The record holds the hand-off text and the empty line after it, each with its line end.
inline constexpr std::size_t kLongestHandOffText = kRecordLength - 2 * kLineEnd.size();
// What the run's steps of PCBOARD.DAT and the hand-off read and write, as a dry run tells them.
inline constexpr std::string_view kBoardConfigPassRole = "for items 52 and 55";
inline constexpr std::string_view kHandOffTextRole =
    "the first hand-off write, PCBOARD.DAT item 55";
inline constexpr std::string_view kEmptyLineRole = "the second hand-off write, PCBOARD.DAT item 55";

struct BoardConfigItems {
  std::string item52;  // the hand-off file's name
  std::string item55;  // the hand-off text
  // For a file that PCBoard wrote, when its lines of single settings hold a
  // comma or begin with a double quote: where the two items came from.
  std::optional<events::BoardConfigLinesShifted> shifted;
};

// Two passes over PCBOARD.DAT; its channel is left open after the second.
// What the passes find of the lines comes from the bytes they take: the file
// may be a pipe, which gives them once.
BoardConfigItems ReadHostItems(Channels& files);
// For a file whose first item is PCBoard's title, when the lines read so far
// among its single settings hold a comma or begin with a double quote: which
// lines, and where items 52 and 55 came from (line 0: from past the file's
// end, as when an opening quote is never closed).
std::optional<events::BoardConfigLinesShifted> ShiftedLines(std::string_view first_item,
                                                            const LinesRead& lines,
                                                            std::size_t item52_line,
                                                            std::size_t item55_line);
// Whether an item that the moved-items warning has begin on `line` (0 where
// there is no warning) began on the sysop's name or password line.
bool OnPrivateLine(std::size_t line);
// Item 52 or 55 as the log and the check may show it: its text, unless it
// began on a private line.
events::ItemText ShowableItem(std::size_t item, std::string_view text, std::size_t line);
void OpenHandOffFile(Channels& files, std::string_view item52);
// The hand-off text, then an empty line, go into the hand-off channel's
// record buffer (PrintLine); neither ever reaches the file.
void PlaceHandOffText(Channels& files, std::string_view item55);
void PlaceEmptyLine(Channels& files);

}  // namespace tarvelin
