#pragma once

// The board host's configuration file, PCBOARD.DAT, as the program reads it: CR LF lines, item
// 52 the hand-off file's name and item 55 the hand-off text.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test_support {

// `lines` CR LF lines; the ones other than 52 and 55 hold no comma or quote, so that item 52 is
// line 52 and item 55 line 55. Only item 55's length matters to the program.
std::string HostConfig(std::string_view line52 = "HANDOFF.TXT",
                       std::string_view line55 = "Reloaded", int lines = 55);

// The releases of PCBoard whose setup writes a PCBOARD.DAT of its own length: each adds lines at
// the end, and none changes a line before them.
enum class BoardVersion { k14_0, k14_5, k15_0, k15_1, k15_2, k15_21, k15_3 };
inline constexpr std::array<BoardVersion, 7> kBoardVersions{
    BoardVersion::k14_0, BoardVersion::k14_5,  BoardVersion::k15_0, BoardVersion::k15_1,
    BoardVersion::k15_2, BoardVersion::k15_21, BoardVersion::k15_3};

// "14.0", "15.21" and so on.
std::string_view VersionName(BoardVersion version);

// A PCBOARD.DAT as the setup of that version writes it, one field a line with CR LF, in the
// published order: the version line, the sysop's name and password, two flags (-1 and 0 for yes
// and no), the access and sysop function levels on 6 to 23, directories on drive C: ending in
// "\" on 24 to 28 and files on 29 to 50, the seconds to wait for carrier on 51, the modem's port
// on 52 (`port`, "COM1:" as the setup program writes it), its opening speed and the speed lock
// on 53 and 54, its initialisation string on 55 (`init`) and its off-hook string on 56. Later
// lines hold flags, numbers, times, directories and files up to the version's length; one of
// them, a list of levels, holds commas. No line before 55 holds a comma or starts with a quote.
std::string RealBoardConfig(std::string_view port = "COM1:", std::string_view init = "ATM0H0",
                            BoardVersion version = BoardVersion::k15_3);

// `config`, CR LF lines, with line `line` (counted from 1) holding `text` in place of its own.
std::string WithLine(std::string config, int line, std::string_view text);

// A file of each kind that the warning of moved items tells apart: a real board's of 14.0 and of
// 15.x, whose line 1 is PCBoard's title, and a made-up one whose line 1 is not.
struct TitledHostFile {
  const char* name;
  std::string file;
  bool pcboards = true;  // line 1 is PCBoard's title
};
std::vector<TitledHostFile> HostFilesOfEachTitle();

}  // namespace tarvelin::test_support
