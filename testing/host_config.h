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

// The number of lines of RealBoardConfig.
inline constexpr int kRealBoardLines = 300;

// A PCBOARD.DAT as a PCBoard 14.5 or 15.x board keeps it: its title line, one setting a line
// with CR LF, paths on drive C:, -1 and 0 for yes and no, an empty line 48, the seconds to wait
// for carrier on line 51, the modem's serial port on 52 (`port`, "COM1:" as the setup program
// writes it), its speed and the speed lock on 53 and 54, its initialisation string on 55
// (`init`) and its off-hook string on 56. No comma comes before line 55; one line far below
// holds several.
std::string RealBoardConfig(std::string_view port = "COM1:", std::string_view init = "ATM0H0");

// `config`, CR LF lines, with line `line` (counted from 1) holding `text` in place of its own.
std::string WithLine(std::string config, int line, std::string_view text);

}  // namespace tarvelin::test_support
