// A board's own PCBOARD.DAT, laid out as PCBoard keeps it, with the modem's port as item 52:
// the run waits, starts BOARD at the target and leaves the board's files as it found them. A
// device name opens nothing; an ordinary name is the hand-off file, created empty.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

namespace fs = std::filesystem;
using test_support::RealBoardConfig;

struct PortCase {
  const char* name;
  const char* port;     // line 52
  const char* tail;     // bytes after the last CR LF
  const char* created;  // the hand-off file that appears; nullptr for a device
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.port; }

// The targets of the descriptors the process holds open.
std::vector<std::string> OpenFilesOf(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    targets.push_back(fs::read_symlink(entry.path(), error).string());
  }
  EXPECT_FALSE(error) << error.message();
  return targets;
}

// Nothing under /dev but the terminal, the null device and libfaketime's shared memory, and in
// the board's directory only the two files read and the hand-off file, if there is one.
void ExpectOnlyTheseOpen(const Session& session, const TempDir& dir, const char* handoff) {
  const std::string board = fs::canonical(dir.Path()).string() + "/";
  for (const std::string& target : OpenFilesOf(session.Pid())) {
    SCOPED_TRACE(target);
    if (target.starts_with("/dev/")) {
      EXPECT_TRUE(target == "/dev/tty" || target == "/dev/null" ||
                  target.starts_with("/dev/pts/") || target.starts_with("/dev/shm/faketime"));
    } else if (target.starts_with(board)) {
      const std::string name = target.substr(board.size());
      EXPECT_TRUE(name == "PCBOARD.DAT" || name == "TARVELIN.DAT" ||
                  (handoff != nullptr && name == handoff));
    }
  }
}

class RealBoard : public BoardMachineTest, public testing::WithParamInterface<PortCase> {};

TEST_P(RealBoard, WaitsAndStartsBoardAtTheTarget) {
  const PortCase& c = GetParam();
  WriteSchedule("10:00:03", "Y");
  dir().WriteFile("PCBOARD.DAT", RealBoardConfig(c.port) + c.tail);
  const std::vector<std::string> own{"PCBOARD.DAT", "TARVELIN.DAT"};
  for (const std::string& name : own) ASSERT_NO_FATAL_FAILURE(AgeFile(dir(), name));
  const FileState schedule = StateOf(dir(), "TARVELIN.DAT");
  const FileState host_file = StateOf(dir(), "PCBOARD.DAT");
  ASSERT_EQ(dir().List(), own);

  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  ExpectOnlyTheseOpen(session, dir(), c.created);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  EXPECT_EQ(ClockText(session), "10:00:03") << session.ScreenText();
  EXPECT_EQ(session.RowText(15), "BOARD RAN") << session.ScreenText();
  ExpectTerminalHandedBack(session);

  ExpectUnchanged(schedule, StateOf(dir(), "TARVELIN.DAT"));
  ExpectUnchanged(host_file, StateOf(dir(), "PCBOARD.DAT"));
  std::vector<std::string> expected = own;
  if (c.created != nullptr) {
    expected.emplace_back(c.created);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir().ReadFile(c.created), "");
  }
  EXPECT_EQ(dir().List(), expected);
}

// A drive letter has no meaning here: the run stops with a report and BOARD does not start.
TEST_F(RealBoard, DriveLetterStopsTheRun) {
  WriteSchedule("10:30:00", "Y");
  dir().WriteFile("PCBOARD.DAT", RealBoardConfig("C:\\PCB\\PCBTEXT.TXT"));
  Session session(Run());
  EXPECT_TRUE(session.WaitForScreenText("Device unavailable in module TARVELIN"))
      << session.ScreenText();
  EXPECT_EQ(PressUntilExit(session, "x"), 0);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  EXPECT_EQ(dir().List(), (std::vector<std::string>{"PCBOARD.DAT", "TARVELIN.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(Ports, RealBoard,
                         testing::Values(PortCase{"Com1", "COM1:", "", nullptr},
                                         PortCase{"Com2WithCtrlZ", "COM2:", "\x1a", nullptr},
                                         PortCase{"LowerCaseCom2", "com2:", "", nullptr},
                                         PortCase{"Com3", "COM3:", "", nullptr},
                                         PortCase{"Lpt1", "LPT1:", "", nullptr},
                                         PortCase{"NoModem", "NONE", "", "NONE"},
                                         PortCase{"Multiport", "PORT3", "", "PORT3"},
                                         PortCase{"Com1WithoutColon", "COM1", "", "COM1"}),
                         [](const testing::TestParamInfo<PortCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarvelin::e2e
