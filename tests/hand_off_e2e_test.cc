// PCBOARD.DAT and the hand-off file it names: one that is missing is created empty, one that
// exists comes through every end of the run untouched, one that cannot be written is opened for
// reading (only one that must be created on a read-only file system stops the run), and a real
// board's PCBOARD.DAT with the modem's port as item 52 opens nothing. The real program on a
// pseudo-terminal, its clock set by libfaketime to Monday 21 December 2026.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "testing/device_nodes.h"
#include "tests/board_file_kinds.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

extern char** environ;

namespace tarvelin::e2e {
namespace {

class HandOffFile : public BoardMachineTest {
 protected:
  void SetUp() override { WriteSchedule("10:30:00"); }
};

// Running a program from the hand-off file makes it busy: it cannot be opened for writing.
TEST_F(HandOffFile, BusyExistingOneIsOpenedForReadingAndTheRunGoesOn) {
  std::ifstream in("/bin/sleep", std::ios::binary);
  const std::string program{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(program.empty());
  dir().WriteFile(kHandOffFile, program, 0755);
  WriteBoardConfig();
  ASSERT_NO_FATAL_FAILURE(AgeFile(dir(), kHandOffFile));
  const FileState before = StateOf(dir(), kHandOffFile);

  const std::string path = dir().PathOf(kHandOffFile);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
  pid_t busy = -1;
  ASSERT_EQ(posix_spawn(&busy, path.c_str(), nullptr, nullptr, argv, environ), 0);
  // The file is busy from the moment the kernel has loaded it, which need not be before
  // posix_spawn returns: until then the program could still open it for writing.
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  bool refused = false;
  while (!refused && std::chrono::steady_clock::now() < deadline) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    refused = fd < 0 && errno == ETXTBSY;
    if (fd >= 0) ::close(fd);
    if (!refused) ::poll(nullptr, 0, 5);
  }
  EXPECT_TRUE(refused) << "the copy of sleep did not start";

  Session session(Run());
  EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EndWithEscape(session);
  kill(busy, SIGKILL);
  waitpid(busy, nullptr, 0);
  ExpectUnchanged(before, StateOf(dir(), kHandOffFile));
}

// A read-only tmpfs in a mount namespace of the run's own; skipped where namespaces are not
// available to the test.
TEST_F(HandOffFile, OnAReadOnlyFileSystem) {
  const std::optional<std::vector<std::string>> unshare = MountNamespace();
  if (!unshare) GTEST_SKIP() << "no mount namespace here";
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case c : {Case{"an existing one", true}, Case{"a missing one", false}}) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.dir().MakeDir("RO");
    machine.WriteSchedule("10:30:00");
    machine.WriteBoardConfig("Reloaded", "RO/HANDOFF.TXT");
    Options options = machine.Run();
    options.argv = *unshare;
    const std::string fill = c.exists ? "printf old >RO/HANDOFF.TXT && " : "";
    const std::vector<std::string> script = {
        "/bin/sh", "-c",
        "mount -t tmpfs tmpfs RO && " + fill + "mount -o remount,ro RO && exec \"$0\"",
        ProgramPath()};
    options.argv.insert(options.argv.end(), script.begin(), script.end());
    Session session(options);
    if (c.exists) {
      EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      EndWithEscape(session);
    } else {
      EXPECT_TRUE(session.WaitForScreenText("Permission denied in module TARVELIN"))
          << session.ScreenText();
      EXPECT_EQ(PressUntilExit(session, "x"), 0);
      EXPECT_FALSE(session.BoardRan());
    }
  }
}

// ------------------------------------------------------------ the hand-off file, made or kept

class HandOff : public BoardMachineTest {};

TEST_F(HandOff, HandOffTextOf124CharactersFits) {
  WriteSchedule("10:30:00");
  WriteBoardConfig(std::string(124, 'x'));
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_EQ(session.RowText(9), std::string(24, ' ') + std::string(kDateLine));
  EndWithEscapeBoardBelowClock(session);
  EXPECT_EQ(dir().ReadFile("HANDOFF.TXT"), "");
}

TEST_F(HandOff, MissingHandOffFileIsCreatedEmpty) {
  struct Case {
    const char* line52;
    const char* created;
  };
  const std::vector<Case> cases = {
      {"HANDOFF.TXT", "HANDOFF.TXT"},          {"   HANDOFF.TXT   ", "HANDOFF.TXT"},
      {"\t HANDOFF.TXT ", "HANDOFF.TXT"},      {"\"HANDOFF.TXT\"", "HANDOFF.TXT"},
      {"  \"HANDOFF.TXT\"  ", "HANDOFF.TXT"},  {"sub/HANDOFF.TXT", "sub/HANDOFF.TXT"},
      {"sub\\HANDOFF.TXT", "sub/HANDOFF.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line52);
    const BoardMachine machine;
    machine.WriteSchedule("10:30:00");
    machine.WriteBoardConfig("PCBOARD hand-off text", c.line52);
    if (std::string_view(c.created).starts_with("sub/")) machine.dir().MakeDir("sub");
    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EndWithEscapeBoardBelowClock(session);
    const std::optional<struct stat> st = machine.dir().Stat(c.created);
    ASSERT_TRUE(st.has_value()) << testing::PrintToString(machine.dir().List());
    EXPECT_TRUE(S_ISREG(st->st_mode));
    EXPECT_EQ(st->st_size, 0);
    EXPECT_EQ(st->st_mode & 07777, 0644u);  // 0666 less the umask 022
    // Nothing else was made: no name with the blanks or quotes still on it.
    EXPECT_EQ(machine.dir().List().size(), 3u) << testing::PrintToString(machine.dir().List());
  }
}

// Every name under the directory, subdirectories included, sorted.
std::vector<std::string> NamesBelow(const TempDir& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
    names.push_back(fs::relative(entry.path(), dir.Path()).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The one home of "an existing hand-off file is left as it was": whatever way the run ends, and
// also where item 52 names it in other letters, at any level of its path, or names the host file
// itself. No name is added beside it, at any level.
TEST_F(HandOff, ExistingHandOffFileComesThroughEveryEndUntouched) {
  struct Case {
    const char* name;
    std::string_view target;
    std::string line55;
    std::function<int(Session&)> end;  // gives the exit status
    int status;
    bool board;
    std::string_view line52 = kHandOffFile;
    std::string_view on_disk = kHandOffFile;  // the existing file
    std::vector<std::string_view> directories = {};
  };
  const auto escape = [](Session& session) {
    EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    session.Type("\x1b");
    return session.WaitExit();
  };
  const auto terminate = [](Session& session) {
    EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    session.Signal(SIGTERM);
    return session.WaitExit();
  };
  const auto answer = [](Session& session) { return AnswerPrompt(session, 9); };
  const auto wait = [](Session& session) { return session.WaitExit(); };
  const std::vector<Case> cases = {
      {"target time", "10:00:02", "Reloaded", wait, 0, true},
      {"Escape", kFarTarget, "Reloaded", escape, 0, true},
      {"second hand-off write fails", kFarTarget, std::string(125, 'x'), answer, 0, false},
      {"SIGTERM during the wait", kFarTarget, "Reloaded", terminate, 128 + SIGTERM, false},
      // The lower-case name finds the upper-case file rather than making a second one.
      {"named in lower case", kFarTarget, "a text that is not written", escape, 0, true,
       "handoff.txt"},
      {"named in upper case, z included", kFarTarget, "a text that is not written", escape, 0, true,
       "ZONE.TXT", "zone.txt"},
      // The directory as written wins over one that sorts before it.
      {"in a directory also there in other letters",
       kFarTarget,
       "a text that is not written",
       escape,
       0,
       true,
       "work\\HANDOFF.TXT",
       "work/handoff.txt",
       {"work", "WORK"}},
      {"naming the host file", kFarTarget, "a text that is not written", escape, 0, true,
       "PCBOARD.DAT"},
  };
  const std::string bytes("host's own\r\nrecord\x1a\0tail", 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.WriteSchedule(c.target);
    machine.WriteBoardConfig(c.line55, c.line52);
    const bool board_config = c.line52 == "PCBOARD.DAT";
    const std::string_view watched = board_config ? "PCBOARD.DAT" : c.on_disk;
    for (const std::string_view directory : c.directories) machine.dir().MakeDir(directory);
    if (!board_config) machine.dir().WriteFile(c.on_disk, bytes);
    ASSERT_NO_FATAL_FAILURE(AgeFile(machine.dir(), watched));
    const FileState before = StateOf(machine.dir(), watched);
    const std::vector<std::string> names = NamesBelow(machine.dir());

    Session session(machine.Run());
    EXPECT_EQ(c.end(session), c.status);
    EXPECT_EQ(session.BoardRan(), c.board);

    const FileState after = StateOf(machine.dir(), watched);
    if (!board_config) {
      EXPECT_EQ(after.bytes, bytes);
    }
    ExpectUnchanged(before, after);
    EXPECT_EQ(NamesBelow(machine.dir()), names);
    ExpectTerminalHandedBack(session);
  }
}

// ----------------------------------------------------------------- a real board's PCBOARD.DAT

// A board's own PCBOARD.DAT, laid out as PCBoard keeps it, with the modem's port as item 52:
// the run waits, starts BOARD at the target and leaves the board's files as it found them. A
// device name opens nothing; an ordinary name is the hand-off file, created empty.

namespace fs = std::filesystem;
using test_support::RealBoardConfig;

struct PortCase {
  const char* name;
  const char* port;     // line 52
  const char* tail;     // bytes after the last CR LF
  const char* created;  // the hand-off file that appears; nullptr for a device
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.port; }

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
  const FileState board_config = StateOf(dir(), "PCBOARD.DAT");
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
  ExpectUnchanged(board_config, StateOf(dir(), "PCBOARD.DAT"));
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

// Some set-ups write the modem's port as its path. A path that leads to a character or a block
// device, through a link or not, is taken as a device name is: nothing is opened, so the modem's
// lines stay as they were, and nothing is made. The watch would see an open of the device
// whatever name it came through; the descriptors show none held during the wait.
TEST_F(RealBoard, AModemPortByItsPathIsNeverOpened) {
  const test_support::UnopenedTerminal line;
  struct Case {
    const char* what;
    std::function<bool(const TempDir&)> setup;  // false: cannot be made here
    std::string port;                           // line 52
    std::string device;                         // the node whose opens count
  };
  const auto node = [](mode_t kind, unsigned major, unsigned minor) {
    return [=](const TempDir& board) {
      return test_support::MakeDeviceNode(board.PathOf("ttyS0"), kind, major, minor);
    };
  };
  const std::vector<Case> cases = {
      {"a terminal by its path", [](const TempDir&) { return true; }, line.Path(), line.Path()},
      {"a link to it",
       [&](const TempDir& board) {
         return ::symlink(line.Path().c_str(), board.PathOf("MODEM").c_str()) == 0;
       },
       "modem", line.Path()},
      {"a character device node", node(S_IFCHR, 1, 3), "ttyS0", "ttyS0"},
      {"a block device node", node(S_IFBLK, 7, 0), "ttyS0", "ttyS0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoardMachine machine;
    machine.WriteSchedule(kFarTarget);
    machine.dir().WriteFile("PCBOARD.DAT", RealBoardConfig(c.port));
    if (!c.setup(machine.dir())) {
      EXPECT_NE(::geteuid(), 0u) << "root may make it";
      continue;
    }
    const std::string device =
        c.device.starts_with('/') ? c.device : machine.dir().PathOf(c.device);
    const test_support::OpenWatch watch(device);
    const std::vector<std::string> names = machine.dir().List();

    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EXPECT_FALSE(HoldsOpen(session, device)) << testing::PrintToString(OpenFilesOf(session.Pid()));
    EXPECT_FALSE(watch.Opened());
    EndWithEscapeBoardBelowClock(session);
    EXPECT_FALSE(watch.Opened());
    EXPECT_EQ(machine.dir().List(), names);
  }
}

// The file of each release of PCBoard, laid out as its setup writes it: the program waits on it,
// Escape starts BOARD, and the file comes through byte for byte.
TEST_F(RealBoard, EachVersionsFileIsReadAndLeftAsItWas) {
  using test_support::BoardVersion;
  struct Case {
    BoardVersion version;
    const char* name;
    std::size_t lines;
    const char* first_line;
  };
  const char* const k15 = "*** PCBoard Version 14.5 & 15.0 data file ***";
  const std::vector<Case> cases = {
      {BoardVersion::k14_0, "14.0", 150, "*** PCBoard Version 14.0 data file ***"},
      {BoardVersion::k14_5, "14.5", 198, "*** PCBoard Version 14.5 data file ***"},
      {BoardVersion::k15_0, "15.0", 266, k15},
      {BoardVersion::k15_1, "15.1", 272, k15},
      {BoardVersion::k15_2, "15.2", 318, k15},
      {BoardVersion::k15_21, "15.21", 323, k15},
      {BoardVersion::k15_22, "15.22", 348, k15},
      {BoardVersion::k15_3, "15.3", 349, k15},
  };
  ASSERT_EQ(cases.size(), test_support::kBoardVersions.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test_support::VersionName(c.version), c.name);
    const BoardMachine machine;
    machine.WriteSchedule(kFarTarget);
    const std::string file = RealBoardConfig("COM1:", "ATZ", c.version);
    const std::vector<std::string> lines = BoardLines(file);
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_TRUE(file.ends_with("\r\n"));
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[51], "COM1:");
    EXPECT_EQ(lines[54], "ATZ");
    EXPECT_EQ(LinesOfTheWrongKind(lines), std::vector<std::string>{});
    machine.dir().WriteFile("PCBOARD.DAT", file);

    Session session(machine.Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EndWithEscapeBoardBelowClock(session);
    EXPECT_EQ(machine.dir().ReadFile("PCBOARD.DAT"), file);
    EXPECT_EQ(machine.dir().List(), (std::vector<std::string>{"PCBOARD.DAT", "TARVELIN.DAT"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, RealBoard,
                         testing::Values(PortCase{"Com1", "COM1:", "", nullptr},
                                         PortCase{"Com2WithCtrlZ", "COM2:", "\x1a", nullptr},
                                         PortCase{"LowerCaseCom2", "com2:", "", nullptr},
                                         PortCase{"Com3", "COM3:", "", nullptr},
                                         PortCase{"Lpt1", "LPT1:", "", nullptr},
                                         PortCase{"NoModem", "NONE", "", "NONE"},
                                         PortCase{"Multiport", "PORT3", "", "PORT3"},
                                         PortCase{"Com1WithoutColon", "COM1", "", nullptr},
                                         PortCase{"Nul", "NUL", "", nullptr},
                                         PortCase{"MultiportFossil", "PORT1F", "", "PORT1F"}),
                         [](const testing::TestParamInfo<PortCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarvelin::e2e
