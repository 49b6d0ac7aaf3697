#pragma once

// The board host's configuration file, PCBOARD.DAT, as the program reads it: CR LF lines, item
// 52 the hand-off file's name and item 55 the hand-off text.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test_support {

// `lines` CR LF lines; the ones other than 52 and 55 hold no comma or quote, so that item 52 is
// line 52 and item 55 line 55. Only item 55's length matters to the program.
std::string BoardConfig(std::string_view line52 = "HANDOFF.TXT",
                        std::string_view line55 = "Reloaded", int lines = 55);

// The releases of PCBoard whose setup writes a PCBOARD.DAT of its own length: each adds lines at
// the end, and none changes a line before them.
enum class BoardVersion { k14_0, k14_5, k15_0, k15_1, k15_2, k15_21, k15_22, k15_3 };
inline constexpr std::array<BoardVersion, 8> kBoardVersions{
    BoardVersion::k14_0, BoardVersion::k14_5,  BoardVersion::k15_0,  BoardVersion::k15_1,
    BoardVersion::k15_2, BoardVersion::k15_21, BoardVersion::k15_22, BoardVersion::k15_3};

// "14.0", "15.21" and so on.
std::string_view VersionName(BoardVersion version);
// How many lines that release's setup writes: 150 for 14.0 to 349 for 15.3.
std::size_t LinesOf(BoardVersion version);
// Its line 1.
std::string_view TitleOf(BoardVersion version);

// A PCBOARD.DAT as the setup of that version writes it, one setting a line with CR LF, each line
// of the published layout (testing/board_layout.h) up to the version's length: the version line,
// the sysop's name and password on 2 and 3, flags (-1 and 0 for yes and no), levels, folders
// ending in "\" and files on drive C:, the modem's port on 52 (`port`, "COM1:" as the setup
// program writes it) and its initialisation string on 55 (`init`). The board's name on line 94
// holds a comma, and from 15.2 on so does the organisation's text on 295; no line before 55
// holds one, and no line a double quote.
std::string RealBoardConfig(std::string_view port = "COM1:", std::string_view init = "ATM0H0",
                            BoardVersion version = BoardVersion::k15_3);

// `config`, CR LF lines, with line `line` (counted from 1) holding `text` in place of its own.
std::string WithLine(std::string config, int line, std::string_view text);

// A password of `count` pieces between commas, "Pw1", "Pw2" and on, the last `last`: on line 3 of
// a board's file it makes items 3 to count + 2 pieces of it.
std::string PasswordOfPieces(int count, std::string_view last = "PASSW");

// A file of each kind that the warning of moved items tells apart: a real board's of 14.0 and of
// 15.x, whose line 1 is PCBoard's title, and a made-up one whose line 1 is not.
struct TitledBoardConfig {
  const char* name;
  std::string file;
  bool pcboards = true;  // line 1 is PCBoard's title
};
std::vector<TitledBoardConfig> BoardConfigsOfEachTitle();

}  // namespace tarvelin::test_support
