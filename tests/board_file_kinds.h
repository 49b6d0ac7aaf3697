#pragma once

// What each line of a real board's PCBOARD.DAT may hold, in the order PCBoard's setup writes
// them, to hold the test fixture and the shipped example to that layout.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::e2e {

// The lines of `file`, each without its CR LF; a line that ends otherwise is kept with what it
// ends in, so that the kinds below refuse it.
std::vector<std::string> BoardLines(std::string_view file);

// One text for each line of `lines` (counted from 1) that is not of its kind: from line 2 the
// sysop's name and password (no comma, no leading quote), flags, levels, directories ending in
// "\", files, the carrier seconds, the opening speed, the lock flag, the init and off-hook strings
// (upper case, at most 40 characters), and below them values of the kinds a board keeps. Lines 1
// and 52, the version and the port, are the caller's to check.
std::vector<std::string> LinesOfTheWrongKind(const std::vector<std::string>& lines);

}  // namespace tarvelin::e2e
