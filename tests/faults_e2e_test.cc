// The program under the things that go wrong around it: signals from outside, a terminal that
// changes size, stops and continues or hangs up, a BOARD that dies, a standard output nobody
// reads, and a hand-off file that must come through every end untouched. The real binary runs
// on a pseudo-terminal with its clock set to Monday 21 December 2026, 10:00:00 UTC.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

constexpr std::string_view kFarTarget = "10:30:00";
constexpr std::string_view kPassedTarget = "09:59:59";

// Every text of the wait screen with the far target; a full redraw writes each of them.
const std::vector<std::string_view> kFrameTexts = {
    "T A R V  E L I N",
    "PCBoard is down until reloaded",
    "Monday, December 21  2026",
    kFarTarget,
    "System Time",
    "Time PCBoard will reload",
    kEscapeLine,
};

// ------------------------------------------------------------------------------ frames

using Frame = std::vector<Cell>;  // 25 x 80, row by row

Frame Snapshot(const Session& session) {
  Frame frame;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) frame.push_back(session.CellAt(row, col));
  }
  return frame;
}

bool IsClockCell(int row, int col) { return row == 14 && col >= 18 && col <= 25; }

// The part of the frame within rows x cols reads back as it did, the running clock apart.
bool SameCells(const Session& session, const Frame& frame, int rows = 25, int cols = 80) {
  for (int row = 1; row <= std::min(rows, 25); ++row) {
    for (int col = 1; col <= std::min(cols, 80); ++col) {
      if (IsClockCell(row, col)) continue;
      if (!(session.CellAt(row, col) == frame[static_cast<size_t>((row - 1) * 80 + col - 1)])) {
        return false;
      }
    }
  }
  return true;
}

bool ShowsWaitFrame(const Session& session, const Frame& frame, int rows = 25, int cols = 80) {
  return SameCells(session, frame, rows, cols) && IsTimeText(ClockText(session));
}

// A full redraw: an erase, then every text of the frame.
bool RedrawnInFull(std::string_view output) {
  const size_t erase = output.find("\x1b[2J");
  if (erase == std::string_view::npos) return false;
  for (std::string_view text : kFrameTexts) {
    if (output.find(text, erase) == std::string_view::npos) return false;
  }
  return true;
}

// Every cursor position in the output lies within rows x cols.
std::string PositionsBeyond(const std::string& output, int rows, int cols) {
  static const std::regex kCup("\x1b\\[([0-9]*);([0-9]*)H");
  std::string beyond;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kCup);
       it != std::sregex_iterator(); ++it) {
    const int row = (*it)[1].length() > 0 ? std::stoi((*it)[1]) : 1;
    const int col = (*it)[2].length() > 0 ? std::stoi((*it)[2]) : 1;
    if (row > rows || col > cols) beyond += " " + std::to_string(row) + ";" + std::to_string(col);
  }
  return beyond;
}

// Paints over the terminal the way another program on it would, and waits until it shows, so
// that only a redraw can bring the frame back.
void ScribbleOver(Session& session) {
  session.WriteToTerminal("\x1b[0m\x1b[2J\x1b[Hscribbled over");
  EXPECT_TRUE(session.WaitForText(1, "scribbled over"));
}

// ------------------------------------------------------------------------------ the machine

// Each test writes the files its run needs into the fixture's directory.
class Faults : public BoardMachineTest {};

// ------------------------------------------------------------------------ terminating signals

// kPromptBlockedWrite: at the key wait, with the program held in the write of a redraw, where a
// signal cannot cut a wait short but must still end the wait that follows.
enum class Phase { kWait, kPromptPause, kPromptKeyWait, kPromptBlockedWrite };
constexpr const char* kPhaseNames[] = {"Wait", "PromptPause", "PromptKeyWait",
                                       "PromptBlockedWrite"};
void PrintTo(Phase phase, std::ostream* os) { *os << kPhaseNames[static_cast<int>(phase)]; }

// Whether the process is in a write() system call now, blocked there or about to be.
bool InWrite(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return static_cast<bool>(in >> number) && number == SYS_write;
}

// Output suspended, then a change of size: the redraw it asks for blocks in write until the
// output is resumed.
void HoldInARedraw(Session& session) {
  session.SuspendOutput(true);
  session.Resize(30, 100);
  EXPECT_TRUE(session.WaitUntil([&] { return InWrite(session.Pid()); })) << "not held in a write";
}

class TerminatingSignal : public Faults,
                          public testing::WithParamInterface<std::tuple<int, Phase>> {};

TEST_P(TerminatingSignal, GivesTheTerminalBackAndEndsWithoutBoard) {
  const auto [signal, phase] = GetParam();
  WriteSchedule(kFarTarget);
  // Without the host file the run stops with the key prompt on row 4.
  if (phase == Phase::kWait) WriteHostConfig();
  Session session(Run());
  if (phase == Phase::kWait) {
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  } else {
    ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    // The pause before the key wait is 0.3 s.
    if (phase >= Phase::kPromptKeyWait) session.Settle(500ms);
    if (phase == Phase::kPromptBlockedWrite) HoldInARedraw(session);
  }
  ASSERT_FALSE(session.Exited());
  session.Signal(signal);
  if (phase == Phase::kPromptBlockedWrite) session.SuspendOutput(false);
  EXPECT_EQ(session.WaitExit(), 128 + signal);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  // Nothing is cleared on the way out.
  const int row = phase == Phase::kWait ? 22 : 4;
  const std::string_view kept = phase == Phase::kWait ? kEscapeLine : kPrompt;
  EXPECT_NE(session.RowText(row).find(kept), std::string::npos) << session.ScreenText();
}

std::string SignalCaseName(const testing::TestParamInfo<std::tuple<int, Phase>>& info) {
  return std::string(sigabbrev_np(std::get<0>(info.param))) +
         kPhaseNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(FromOutside, TerminatingSignal,
                         testing::Combine(testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                                          testing::Values(Phase::kWait, Phase::kPromptPause,
                                                          Phase::kPromptKeyWait,
                                                          Phase::kPromptBlockedWrite)),
                         SignalCaseName);

// ------------------------------------------------------------------------------ the terminal

TEST_F(Faults, SizeChangeRedrawsTheWholeFrame) {
  struct Case {
    const char* name;
    int rows;
    int cols;  // 25 x 80: SIGWINCH alone, with no change of size
  };
  const std::vector<Case> cases = {{"larger", 30, 100}, {"smaller", 20, 60}, {"same", 25, 80}};
  WriteUsualFiles(kFarTarget, "Y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    const Frame frame = Snapshot(session);
    const bool resize = c.rows != 25 || c.cols != 80;

    size_t mark = session.Raw().size();
    ScribbleOver(session);
    if (resize) {
      session.Resize(c.rows, c.cols);
    } else {
      session.Signal(SIGWINCH);
    }
    EXPECT_TRUE(session.WaitUntil([&] { return ShowsWaitFrame(session, frame, c.rows, c.cols); }))
        << session.ScreenText();
    EXPECT_EQ(PositionsBeyond(session.Raw().substr(mark), c.rows, c.cols), "");
    // Beyond the grid the terminal shows the colour of the last clear.
    if (c.rows > 25) {
      EXPECT_EQ(session.CellAt(c.rows, c.cols).bg, 1);
      EXPECT_EQ(session.CellAt(1, 81).bg, 1);
    }
    EXPECT_FALSE(session.CursorVisible());

    if (resize) {
      mark = session.Raw().size();
      ScribbleOver(session);
      session.Resize(25, 80);
    }
    EXPECT_TRUE(session.WaitUntil([&] {
      return RedrawnInFull(std::string_view(session.Raw()).substr(mark)) &&
             ShowsWaitFrame(session, frame);
    })) << session.ScreenText();
    EXPECT_FALSE(session.CursorVisible());

    EndWithEscape(session);
  }
}

TEST_F(Faults, SmallTerminalShowsThePartThatFits) {
  WriteUsualFiles(kFarTarget);
  Options options = Run();
  options.rows = 20;
  options.cols = 60;
  Session session(options);
  ASSERT_TRUE(session.WaitUntil([&] {
    return IsTimeText(ClockText(session)) && session.RowText(16).ends_with("will re");
  })) << session.ScreenText();
  std::map<int, std::string> rows = {
      {3, std::string(29, ' ') + "T A R V  E L I N"},
      {5, std::string(22, ' ') + "PCBoard is down until reloaded"},
      {9, std::string(24, ' ') + "Monday, December 21  2026"},
      {14, std::string(17, ' ') + ClockText(session) + std::string(22, ' ') + "10:30:00"},
      // Cut at the terminal's edge, not wrapped onto row 17.
      {16, std::string(15, ' ') + "System Time" + std::string(14, ' ') + "Time PCBoard will re"},
  };
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(session.RowText(row), rows[row]) << "row " << row << ":\n" << session.ScreenText();
  }
  EXPECT_EQ(PositionsBeyond(session.Raw(), 20, 60), "");
  EXPECT_EQ(session.Raw().find("will reload"), std::string::npos);
  EXPECT_EQ(session.Raw().find(kEscapeLine), std::string::npos);

  EndWithEscapeBoardBelowClock(session);
}

TEST_F(Faults, ContinuedAfterAStopTakesTheTerminalBackAndRedraws) {
  WriteUsualFiles(kFarTarget, "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Frame frame = Snapshot(session);

  // What a job-control shell does while the job is stopped: its own modes, its own output.
  ASSERT_TRUE(session.Stop());
  session.SetModes(session.ModesBefore());
  ScribbleOver(session);
  session.WriteToTerminal("\x1b[?25h\x1b[?7h$ ");
  ASSERT_TRUE(session.WaitUntil([&] { return session.CursorVisible(); }));

  const size_t mark = session.Raw().size();
  session.Signal(SIGCONT);
  EXPECT_TRUE(session.WaitUntil([&] {
    return RedrawnInFull(std::string_view(session.Raw()).substr(mark)) &&
           ShowsWaitFrame(session, frame);
  })) << session.ScreenText();
  const termios now = session.ModesNow();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_FALSE(session.CursorVisible());
  EXPECT_NE(session.Raw().find("\x1b[?7l", mark), std::string::npos) << "autowrap left on";

  EndWithEscapeBoardBelowClock(session);
}

// At the key prompt too a stop hands the terminal to others for a while: afterwards a single key,
// with no Enter after it, must still answer the prompt.
TEST_F(Faults, KeyPromptRedrawnAndInRawModeAfterResizeAndStop) {
  WriteSchedule(kFarTarget);  // and no host file
  Session session(Run());
  ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
  const Frame frame = Snapshot(session);

  ScribbleOver(session);
  session.Signal(SIGWINCH);
  EXPECT_TRUE(session.WaitUntil([&] { return SameCells(session, frame); })) << session.ScreenText();

  ASSERT_TRUE(session.Stop());
  session.SetModes(session.ModesBefore());
  ScribbleOver(session);
  session.Signal(SIGCONT);
  EXPECT_TRUE(session.WaitUntil([&] { return SameCells(session, frame); })) << session.ScreenText();
  EXPECT_EQ(session.ModesNow().c_lflag & (ECHO | ICANON), 0u);

  EXPECT_EQ(AnswerPrompt(session, 4), 0);
  EXPECT_EQ(session.CursorRow(), 5);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

// A hang-up reaches the program as SIGHUP when it leads the terminal's session; behind a shell
// that leads it instead, only the terminal itself tells, also when the keys come from elsewhere.
TEST_F(Faults, HangUpEndsTheProgramPromptly) {
  struct Case {
    const char* name;
    bool behind_shell;
    bool prompt;
    bool keys_from_a_pipe = false;  // standard input a pipe that stays open and silent
  };
  const std::vector<Case> cases = {
      {"wait", false, false},
      {"prompt", false, true},
      {"wait, behind a shell", true, false},
      {"prompt, behind a shell", true, true},
      {"wait, behind a shell, keys from a pipe", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside;
    WriteSchedule(kFarTarget);
    if (c.prompt) {
      unlink(dir().PathOf("PCBOARD.DAT").c_str());
    } else {
      WriteHostConfig();
    }
    Options options = Run();
    if (c.behind_shell) {
      // A FIFO opened for reading and writing never reaches its end and never has data.
      const std::string keys =
          c.keys_from_a_pipe ? " 0<>'" + outside.PathOf("keys") + "'" : std::string();
      if (c.keys_from_a_pipe) {
        ASSERT_EQ(mkfifo(outside.PathOf("keys").c_str(), 0600), 0);
      }
      options.argv = {"/bin/sh", "-c",
                      "trap '' HUP; '" + ProgramPath() + "'" + keys + "; echo $? > '" +
                          outside.PathOf("status") + "'"};
    }
    Session session(options);
    if (c.prompt) {
      ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    } else {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    }
    session.NoHandBackCheck();  // hung up: there is no terminal left to hand back
    session.CloseMaster();
    // One that missed the hang-up would wake every second for ever, or spin.
    const int status = session.WaitExit(2s);
    if (c.behind_shell) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(outside.ReadFile("status"), "129\n");
    } else {
      EXPECT_EQ(status, 128 + SIGHUP);
    }
    EXPECT_FALSE(session.BoardRan());
  }
}

// ------------------------------------------------------------------------------ BOARD

TEST_F(Faults, BoardThatFailsOrDiesEndsTheProgramNormally) {
  WriteUsualFiles(kPassedTarget);
  for (const char* script : {"kill -KILL $$", "kill -TERM $$", "exit 7"}) {
    SCOPED_TRACE(script);
    Options options = Run();
    options.board_script = script;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), 1);
    ExpectTerminalHandedBack(session);
  }
}

// Ctrl-C and Ctrl-\ on the terminal are BOARD's business while it runs: the program, waiting
// for it, must not end over them.
TEST_F(Faults, InterruptsWhileBoardRunsLeaveTheProgramWaiting) {
  WriteUsualFiles(kPassedTarget);
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Options options = Run();
    options.board_script = "echo ready; read line; echo \"BOARD got $line\"";
    Session session(options);
    ASSERT_TRUE(session.WaitForScreenText("ready")) << session.ScreenText();
    session.Signal(signal);
    session.Settle(100ms);
    EXPECT_FALSE(session.Exited());
    session.Type("go\r");
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_TRUE(session.ScreenContains("BOARD got go")) << session.ScreenText();
    ExpectTerminalHandedBack(session);
  }
}

// The signal set a status line of /proc shows ("SigIgn:\t0000000000001000"), the standard
// signals only: the C library keeps two signals above them ignored in every spawned child.
std::optional<unsigned long long> StandardSignals(const std::string& line, std::string_view name) {
  if (!line.starts_with(name)) return std::nullopt;
  const size_t digits = line.find_last_of(' ');
  if (digits == std::string::npos) return std::nullopt;
  return std::stoull(line.substr(digits + 1), nullptr, 16) & 0x7FFFFFFFull;
}

// The program ignores SIGPIPE for itself, and SIGINT and SIGQUIT while BOARD runs; none of that
// may reach BOARD, nor may any signal be left blocked.
TEST_F(Faults, BoardStartsWithDefaultSignals) {
  WriteUsualFiles(kPassedTarget);
  Options options = Run();
  // BOARD's own status, read through exec: a shell waiting for a child blocks signals meanwhile.
  options.board_script = "exec grep -E '^Sig(Blk|Ign)' /proc/self/status";
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(StandardSignals(session.RowText(2), "SigBlk:"), 0u) << session.ScreenText();
  EXPECT_EQ(StandardSignals(session.RowText(3), "SigIgn:"), 0u) << session.ScreenText();
}

// ------------------------------------------------------------------------------ standard output

TEST_F(Faults, ReportToAClosedPipeIsLostButTheEndIsNot) {
  struct Case {
    const char* name;
    std::string_view schedule;  // empty: no schedule file
    std::string line55;         // empty: no host file
  };
  const std::vector<Case> cases = {
      {"no schedule file", "", "Reloaded"},
      {"no host file", kFarTarget, ""},
      {"second hand-off write", kFarTarget, std::string(125, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    if (!c.schedule.empty()) machine.WriteSchedule(c.schedule);
    if (!c.line55.empty()) machine.WriteHostConfig(c.line55);
    Options options = machine.Run();
    options.stdout_closed_pipe = true;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    // Standard output is not the console, so no key is awaited.
    EXPECT_FALSE(session.ScreenContains(kPrompt)) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
  }
}

// A standard descriptor closed by whoever started the program is given the null device: the
// next file opened must not land on it, and BOARD gets all three.
TEST_F(Faults, ClosedStandardDescriptorIsTheNullDeviceForBoard) {
  // Inactive on every day, so that the run needs no fake clock: libfaketime, loaded before the
  // program starts, would take the closed descriptor for itself.
  dir().WriteFile("TARVELIN.DAT",
                  "24:00:00\r\nN\r\nMonday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday\r\n");
  for (const int closed : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed));
    TempDir outside;
    Options options = Run();
    options.fake_time = std::nullopt;
    const std::string close_it =
        closed == 0 ? "exec 0<&-" : "exec " + std::to_string(closed) + ">&-";
    options.argv = {"/bin/sh", "-c", close_it + "; exec '" + ProgramPath() + "'"};
    // Read from a subshell, so that no redirection of the loop's own stands in the way.
    options.board_script =
        "seen=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd || echo closed; done); "
        "echo \"$seen\" > '" +
        outside.PathOf("descriptors") + "'";
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), 1);
    EXPECT_EQ(session.RowText(1), "TARVELIN IS INACTIVE TODAY!!!") << session.ScreenText();
    std::vector<std::string> lines;
    std::istringstream in(outside.ReadFile("descriptors"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    for (int fd = 0; fd <= 2; ++fd) {
      if (fd == closed) {
        EXPECT_EQ(lines[fd], "/dev/null") << "descriptor " << fd;
      } else {
        EXPECT_TRUE(lines[fd].starts_with("/dev/pts/")) << "descriptor " << fd << ": " << lines[fd];
      }
    }
    ExpectTerminalHandedBack(session);
  }
}

// ------------------------------------------------------------------------------ memory

// Memory can run short at any allocation: each run below makes a different one fail, counted
// from the opening of the schedule file, until a run gets through without meeting it. Wherever
// it is before BOARD, the run must stop with Out of memory, start no BOARD and give the terminal
// back; after BOARD, it ends as usual.
TEST_F(Faults, OutOfMemoryAtAnyStepIsReportedAndTheTerminalGivenBack) {
  WriteUsualFiles(kFarTarget);
  const std::regex report(
      "\nOut of memory in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}\n");
  TempDir outside;
  int failed_runs = 0, lost_log_lines = 0;
  for (int number = 1;; ++number) {
    ASSERT_LE(number, 500) << "allocations without end";
    SCOPED_TRACE("allocation " + std::to_string(number));
    const std::string mark = outside.PathOf("failed-" + std::to_string(number));
    Options options = Run();
    options.stdout_to_file = true;  // the report in a file, and no key to wait for
    options.preload = {FAIL_NEW_LIBRARY};
    options.extra_env = {"FAIL_NEW_AFTER_OPENING=TARVELIN.DAT",
                         "FAIL_NEW_NUMBER=" + std::to_string(number), "FAIL_NEW_MARK=" + mark};
    Session session(options);
    const bool waits = session.WaitUntil([&] {
      return session.Exited() || (session.RowText(22).find(kEscapeLine) != std::string::npos &&
                                  IsTimeText(ClockText(session)));
    });
    ASSERT_TRUE(waits) << session.ScreenText();
    if (!session.Exited()) session.Type("\x1b");
    EXPECT_EQ(session.WaitExit(), 0);
    ExpectTerminalHandedBack(session);
    if (!outside.Exists("failed-" + std::to_string(number))) {
      // The run is over before that allocation: it ended as usual, and BOARD wrote to the file.
      EXPECT_EQ(session.StdoutBytes(), "BOARD RAN\n");
      EXPECT_EQ(session.BoardRuns(), 1);
      break;
    }
    if (session.BoardRuns() == 1 && session.StdoutBytes() == "BOARD RAN\n") {
      // After BOARD, only the log's last line needs memory: it is lost and the run ends as usual.
      ++lost_log_lines;
      continue;
    }
    EXPECT_EQ(lost_log_lines, 0) << "a report before BOARD, after an allocation that came later";
    ++failed_runs;
    EXPECT_TRUE(std::regex_match(session.StdoutBytes(), report))
        << testing::PrintToString(session.StdoutBytes());
    EXPECT_FALSE(session.BoardRan());
  }
  EXPECT_GT(failed_runs, 0);
  EXPECT_GT(lost_log_lines, 0);
}

// ------------------------------------------------------------------------------ the hand-off file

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
TEST_F(Faults, ExistingHandOffFileComesThroughEveryEndUntouched) {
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
    machine.WriteHostConfig(c.line55, c.line52);
    const bool host_file = c.line52 == "PCBOARD.DAT";
    const std::string_view watched = host_file ? "PCBOARD.DAT" : c.on_disk;
    for (const std::string_view directory : c.directories) machine.dir().MakeDir(directory);
    if (!host_file) machine.dir().WriteFile(c.on_disk, bytes);
    ASSERT_NO_FATAL_FAILURE(AgeFile(machine.dir(), watched));
    const FileState before = StateOf(machine.dir(), watched);
    const std::vector<std::string> names = NamesBelow(machine.dir());

    Session session(machine.Run());
    EXPECT_EQ(c.end(session), c.status);
    EXPECT_EQ(session.BoardRan(), c.board);

    const FileState after = StateOf(machine.dir(), watched);
    if (!host_file) {
      EXPECT_EQ(after.bytes, bytes);
    }
    ExpectUnchanged(before, after);
    EXPECT_EQ(NamesBelow(machine.dir()), names);
    ExpectTerminalHandedBack(session);
  }
}

}  // namespace
}  // namespace tarvelin::e2e
