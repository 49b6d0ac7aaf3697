// The hand-off to the board's host: two items of PCBOARD.DAT, and the file
// that item 52 names, opened in record mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/run_events.h"
#include "host/textfiles.h"

namespace tarvelin {

inline constexpr std::string_view kHostFile = "PCBOARD.DAT";
inline constexpr int kHandOffChannel = 1;
inline constexpr int kHostChannel = 3;

struct HostItems {
  std::string item52;  // the hand-off file's name
  std::string item55;  // the hand-off text
  // For a file that PCBoard wrote, when its lines of single settings hold a
  // comma or begin with a double quote: where the two items came from.
  std::optional<events::HostLinesShifted> shifted;
};

// Two passes over PCBOARD.DAT; its channel is left open after the second.
// What the passes find of the lines comes from the bytes they take: the file
// may be a pipe, which gives them once.
HostItems ReadHostItems(Channels& files);
void OpenHandOffFile(Channels& files, std::string_view item52);
// The hand-off text, then an empty line, go into the hand-off channel's
// record buffer (PrintLine); neither ever reaches the file.
void PlaceHandOffText(Channels& files, std::string_view item55);
void PlaceEmptyLine(Channels& files);

}  // namespace tarvelin
