#include "testing/host_config.h"

namespace tarvelin::test_support {

std::string HostConfig(std::string_view line52, std::string_view line55, int lines) {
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

struct VersionFacts {
  std::string_view name;
  int lines;
};

VersionFacts FactsOf(BoardVersion version) {
  switch (version) {
    case BoardVersion::k14_0: return {"14.0", 150};
    case BoardVersion::k14_5: return {"14.5", 198};
    case BoardVersion::k15_0: return {"15.0", 266};
    case BoardVersion::k15_1: return {"15.1", 272};
    case BoardVersion::k15_2: return {"15.2", 318};
    case BoardVersion::k15_21: return {"15.21", 323};
    case BoardVersion::k15_3: return {"15.3", 349};
  }
  return {"15.3", 349};
}

// Lines 2 to 50: who runs the board, who may do what, and where its files lie.
constexpr auto kBoardSetup = std::to_array<std::string_view>(
    {// the sysop's name and password, then "use real name" and "graphics as sysop"
     "JANE OPERATOR", "HUSH", "-1", "0",
     // 6 to 9: the levels to read all comments and all mail, the sysop's, to move messages
     "110", "110", "110", "100",
     // 10 to 23: the level of each of the sysop's functions
     "100", "100", "110", "110", "100", "110", "110", "110", "100", "110", "110", "110", "110",
     "110",
     // 24 to 28: directories
     "C:\\PCB\\HELP\\", "C:\\PCB\\GEN\\", "C:\\PCB\\NODES\\", "C:\\PCB\\WORK\\",
     "C:\\PCB\\UPLOAD\\",
     // 29 to 50: files
     "C:\\PCB\\MAIN\\USERS", "C:\\PCB\\MAIN\\USERS.INF", "C:\\PCB\\MAIN\\CALLER",
     "C:\\PCB\\MAIN\\CNAMES", "C:\\PCB\\MAIN\\PWRD", "C:\\PCB\\MAIN\\FSEC", "C:\\PCB\\MAIN\\UPSEC",
     "C:\\PCB\\MAIN\\TCAN", "C:\\PCB\\MAIN\\WELCOME", "C:\\PCB\\MAIN\\NEWUSER",
     "C:\\PCB\\MAIN\\CLOSED", "C:\\PCB\\MAIN\\WARNING", "C:\\PCB\\MAIN\\EXPIRED",
     "C:\\PCB\\MAIN\\NEWS", "C:\\PCB\\MAIN\\INTRO", "C:\\PCB\\MAIN\\BLT.LST",
     "C:\\PCB\\MAIN\\SCRIPT.LST", "C:\\PCB\\MAIN\\DIR.LST", "C:\\PCB\\MAIN\\PCBPROT.DAT",
     "C:\\PCB\\MAIN\\DLPATH.LST", "C:\\PCB\\MAIN\\UPLOAD.DIR", "C:\\PCB\\MAIN\\PCBTEXT"});
static_assert(kBoardSetup.size() == 49);

// What a line below the modem's lines holds: the settings of the conferences, the events and
// the callers' limits, much alike.
std::string LaterSetting(int line) {
  static constexpr std::array<std::string_view, 8> kKinds{
      "-1", "0", "C:\\PCB\\CONF", "60", "0", "C:\\PCB\\MAIN\\EVENT", "-1", "00:00"};
  const std::string_view kind = kKinds[static_cast<std::size_t>(line) % kKinds.size()];
  if (kind.ends_with("CONF")) return std::string(kind) + std::to_string(line) + "\\";
  if (kind.ends_with("EVENT")) return std::string(kind) + std::to_string(line) + ".DAT";
  return std::string(kind);
}

}  // namespace

std::string_view VersionName(BoardVersion version) { return FactsOf(version).name; }

std::string RealBoardConfig(std::string_view port, std::string_view init, BoardVersion version) {
  // The security levels of the callers' classes, one line of several items.
  constexpr int kLevelsLine = 140;
  std::string text;
  const auto add = [&text](std::string_view line) {
    text += line;
    text += "\r\n";
  };
  add(version == BoardVersion::k14_0 ? "*** PCBoard Version 14.0 data file ***"
                                     : "*** PCBoard Version 14.5 & 15.0 data file ***");
  for (const std::string_view line : kBoardSetup) add(line);
  add("45");  // carrier seconds
  add(port);
  add("38400");
  add("-1");  // speed locked
  add(init);
  add("ATH1M0");  // off hook
  for (int line = 57; line <= FactsOf(version).lines; ++line) {
    add(line == kLevelsLine ? "10,20,30,100,110" : LaterSetting(line));
  }
  return text;
}

std::string WithLine(std::string config, int line, std::string_view text) {
  std::size_t start = 0;
  for (int passed = 1; passed < line; ++passed) start = config.find("\r\n", start) + 2;
  config.replace(start, config.find("\r\n", start) - start, text);
  return config;
}

std::vector<TitledHostFile> HostFilesOfEachTitle() {
  return {
      {"14.0", RealBoardConfig("COM1:", "ATM0H0", BoardVersion::k14_0)},
      {"15.x", RealBoardConfig()},
      {"no board's file", HostConfig(), false},
  };
}

}  // namespace tarvelin::test_support
