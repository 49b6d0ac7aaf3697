#pragma once

// The board host's configuration file, PCBOARD.DAT, as the program reads it: CR LF lines, item
// 52 the hand-off file's name and item 55 the hand-off text.

#include <string>
#include <string_view>

namespace tarvelin::test_support {

// `lines` CR LF lines; the ones other than 52 and 55 hold no comma or quote, so that item 52 is
// line 52 and item 55 line 55. Only item 55's length matters to the program.
std::string HostConfig(std::string_view line52 = "HANDOFF.TXT",
                       std::string_view line55 = "Reloaded", int lines = 55);

}  // namespace tarvelin::test_support
