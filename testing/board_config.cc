/*
 * Builds the text of PCBOARD.DAT files in memory for tests, in two ways. One fills a file with
 * numbered placeholder lines; the other takes the lines of a full layout and cuts them off at the
 * length of a chosen release. Both end each line with CR LF, the last one too, and the line editor
 * relies on that to find its place. Nothing here touches the disk.
 */
#include "testing/board_config.h"

#include "testing/board_layout.h"

namespace tarvelin::test_support {

// With `lines` below 55 the file lacks `line55`, below 52 both texts, and at 0 it is empty.
std::string BoardConfig(std::string_view line52, std::string_view line55, int lines) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    if (line == 52) {
      text += line52;
    } else if (line == 55) {
      text += line55;
    } else {
      text += "setting " + std::to_string(line);
    }
    text += "\r\n";
  }
  return text;
}

namespace {

// The views point at string literals, so the functions below may return one from a temporary
// VersionFacts.
struct VersionFacts {
  std::string_view name;
  std::size_t lines;
  std::string_view title;
};

// Every 15.x release writes the same line 1, naming 14.5 and 15.0, so only the count of lines
// tells them apart. A 14.x file's line 1 names its own release and not 15.0, which PCBoard 15
// looks for; its exact words here are made up.
VersionFacts FactsOf(BoardVersion version) {
  constexpr std::string_view k15 = "*** PCBoard Version 14.5 & 15.0 data file ***";
  switch (version) {
    case BoardVersion::k14_0: return {"14.0", 150, "*** PCBoard Version 14.0 data file ***"};
    case BoardVersion::k14_5: return {"14.5", 198, "*** PCBoard Version 14.5 data file ***"};
    case BoardVersion::k15_0: return {"15.0", 266, k15};
    case BoardVersion::k15_1: return {"15.1", 272, k15};
    case BoardVersion::k15_2: return {"15.2", 318, k15};
    case BoardVersion::k15_21: return {"15.21", 323, k15};
    case BoardVersion::k15_22: return {"15.22", 348, k15};
    case BoardVersion::k15_3: return {"15.3", 349, k15};
  }
  // Reached only by a value that is none of the enumerators, which gets the longest layout.
  return {"15.3", kBoardLines, k15};
}

}  // namespace

std::string_view VersionName(BoardVersion version) { return FactsOf(version).name; }

std::size_t LinesOf(BoardVersion version) { return FactsOf(version).lines; }

std::string_view TitleOf(BoardVersion version) { return FactsOf(version).title; }

std::string RealBoardConfig(std::string_view port, std::string_view init, BoardVersion version) {
  const VersionFacts facts = FactsOf(version);
  std::string text;
  for (std::size_t line = 1; line <= facts.lines; ++line) {
    if (line == 1) {
      text += facts.title;
    } else if (line == 52) {
      text += port;
    } else if (line == 55) {
      text += init;
    } else {
      text += BoardLayout()[line - 1].value;
    }
    text += "\r\n";
  }
  return text;
}

std::string WithLine(std::string config, int line, std::string_view text) {
  std::size_t start = 0;
  for (int passed = 1; passed < line; ++passed) start = config.find("\r\n", start) + 2;
  // Only the text before the CR LF is replaced, so the line keeps its ending.
  config.replace(start, config.find("\r\n", start) - start, text);
  return config;
}

std::vector<TitledBoardConfig> BoardConfigsOfEachTitle() {
  return {
      {"14.0", RealBoardConfig("COM1:", "ATM0H0", BoardVersion::k14_0)},
      {"15.x", RealBoardConfig()},
      {"no board's file", BoardConfig(), false},
  };
}

// A count of 3 gives "Pw1,Pw2,PASSW"; 1 or less gives `last` alone.
std::string PasswordOfPieces(int count, std::string_view last) {
  std::string text;
  for (int i = 1; i < count; ++i) text += "Pw" + std::to_string(i) + ",";
  return text + std::string(last);
}

}  // namespace tarvelin::test_support
