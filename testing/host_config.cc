#include "testing/host_config.h"

#include <array>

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

// Lines 1 to 50 of a board's configuration: who runs it and where its files lie.
constexpr std::array<std::string_view, 50> kBoardSetup{
    "*** PCBoard Version 14.5 & 15.0 data file ***",
    "JANE OPERATOR",
    "HUSH",
    "-1",
    "0",
    "0",
    "C:\\PCB\\MAIN\\USERS",
    "C:\\PCB\\MAIN\\USERS.INF",
    "C:\\PCB\\MAIN\\CALLER",
    "C:\\PCB\\MAIN\\CNAMES",
    "C:\\PCB\\MAIN\\PWRD",
    "C:\\PCB\\MAIN\\FSEC",
    "C:\\PCB\\MAIN\\UPSEC",
    "C:\\PCB\\MAIN\\TCAN",
    "C:\\PCB\\MAIN\\WELCOME",
    "C:\\PCB\\MAIN\\NEWUSER",
    "C:\\PCB\\MAIN\\CLOSED",
    "C:\\PCB\\MAIN\\WARNING",
    "C:\\PCB\\MAIN\\EXPIRED",
    "C:\\PCB\\HELP\\",
    "C:\\PCB\\GEN\\",
    "C:\\PCB\\MAIN\\NEWS",
    "C:\\PCB\\MAIN\\INTRO",
    "C:\\PCB\\MAIN\\BLT.LST",
    "C:\\PCB\\MAIN\\SCR.LST",
    "C:\\PCB\\MAIN\\DIR.LST",
    "C:\\PCB\\MAIN\\PROTOCOL.DAT",
    "C:\\PCB\\MAIN\\DLPATH.LST",
    "C:\\PCB\\UPLOAD\\",
    "C:\\PCB\\MAIN\\UPLOAD.DIR",
    "C:\\PCB\\PRIVUPLD\\",
    "C:\\PCB\\MAIN\\PRIVUPLD.DIR",
    "C:\\PCB\\MAIN\\MSGS",
    "C:\\PCB\\MAIN\\CNFN",
    "C:\\PCB\\MAIN\\PCBTEXT",
    "C:\\PCB\\MAIN\\CMD.LST",
    "C:\\PCB\\MAIN\\TRASHCAN",
    "C:\\PCB\\MAIN\\EVENT.DAT",
    "C:\\PCB\\MAIN\\QUEST",
    "C:\\PCB\\MAIN\\ANSWERS",
    "C:\\PCB\\MAIN\\LOGOFF",
    "C:\\PCB\\MAIN\\ALLFILES.LST",
    "0",
    "-1",
    "C:\\PCB\\WORK\\",
    "C:\\PCB\\NODES\\",
    "30",
    "",
    "-1",
    "0",
};

// What a line below the modem's lines holds: the settings of the conferences, the events and
// the callers' limits, much alike.
std::string LaterSetting(int line) {
  static constexpr std::array<std::string_view, 8> kKinds{
      "-1", "0", "C:\\PCB\\CONF\\", "60", "0", "10", "-1", "00:00"};
  const std::string_view kind = kKinds[static_cast<std::size_t>(line) % kKinds.size()];
  if (kind.ends_with('\\')) return std::string(kind) + std::to_string(line) + "\\";
  return std::string(kind);
}

}  // namespace

std::string RealBoardConfig(std::string_view port, std::string_view init) {
  // The security levels of the callers' classes, one line of several items.
  constexpr int kLevelsLine = 212;
  std::string text;
  const auto add = [&text](std::string_view line) {
    text += line;
    text += "\r\n";
  };
  for (const std::string_view line : kBoardSetup) add(line);
  add("45");  // carrier seconds
  add(port);
  add("38400");
  add("-1");  // speed locked
  add(init);
  add("ATM0H1");  // off hook
  for (int line = 57; line <= kRealBoardLines; ++line) {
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

}  // namespace tarvelin::test_support
