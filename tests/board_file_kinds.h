#pragma once

// What each line of a real board's PCBOARD.DAT may hold, by the kinds of the published layout
// (testing/board_layout.h), to hold the test fixture and the shipped example to it.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::e2e {

// The lines of `file`, each without its CR LF; a line that ends otherwise is kept with what it
// ends in, so that the kinds below refuse it.
std::vector<std::string> BoardLines(std::string_view file);

// One text for each line of `lines` (counted from 1) that does not hold a value of its line's
// kind, or lies past the layout's last line: yes and no as -1 and 0, numbers in their range,
// folders ending in "\", files as DOS names them, times as hh:mm, texts within their length and
// free of what the setup keeps out of them.
std::vector<std::string> LinesOfTheWrongKind(const std::vector<std::string>& lines);

}  // namespace tarvelin::e2e
