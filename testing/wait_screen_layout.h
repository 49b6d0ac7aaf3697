#pragma once

// Where the tests and the benchmarks find what they read back from the wait screen: the screen
// it is drawn for, the running clock and the Escape line. Rows and columns count from 1.

#include <string_view>

namespace tarvelin::test_support {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// The clock, "hh:mm:ss".
inline constexpr int kClockRow = 14;
inline constexpr int kClockCol = 18;
inline constexpr int kClockLength = 8;

inline constexpr int kEscapeRow = 22;
inline constexpr int kEscapeCol = 23;
inline constexpr std::string_view kEscapeLine = "Hit Escape to return to PCBoard";

}  // namespace tarvelin::test_support
