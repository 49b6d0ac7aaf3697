// The program under a job-control shell: stopped from outside, started in the background, and
// stopped with the job while BOARD runs. The shell is a real bash or dash with job control on
// (set -m), running a short script on the pseudo-terminal; the program is its job.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// A line longer than the terminal: with autowrap on, its tail starts the next row.
const std::string kLongLine = std::string(80, 'w') + "WRAPPED";

// The script's pause until the test writes the file: unlike a read from the terminal, it cannot
// be cut short by the signals the shell gets while its job stops.
std::string AwaitFile(std::string_view name) {
  return "until [ -e " + std::string(name) + " ]; do sleep 0.02; done\n";
}

bool HaveShell(const std::string& shell) { return access(shell.c_str(), X_OK) == 0; }

// The texts that a full drawing of the wait screen writes, after its erase.
bool RedrawnInFull(std::string_view output) {
  const size_t erase = output.find("\x1b[2J");
  if (erase == std::string_view::npos) return false;
  for (std::string_view text : {std::string_view("T A R V  E L I N"),
                                std::string_view("System Time"), kFarTarget, kEscapeLine}) {
    if (output.find(text, erase) == std::string_view::npos) return false;
  }
  return true;
}

// Every row of the wait screen but the clock's reads back as it did.
bool SameRows(const Session& session, const std::vector<std::string>& rows) {
  for (int row = 1; row <= 25; ++row) {
    if (row != 14 && session.RowText(row) != rows[static_cast<size_t>(row - 1)]) return false;
  }
  return IsTimeText(ClockText(session));
}

std::vector<std::string> Rows(const Session& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.RowText(row));
  return rows;
}

void ExpectRawModes(const Session& session) {
  const termios now = session.ModesNow();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
}

// What the operator finds at the shell while the program is stopped: the modes as they were,
// the cursor shown, the shell's output in the terminal's own colours, long lines wrapping.
void ExpectTerminalAsFound(const Session& session, int shell_row) {
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_TRUE(session.CursorVisible());
  const Cell shell_text = session.CellAt(shell_row, 1);
  EXPECT_EQ(shell_text.fg, 7) << session.ScreenText();
  EXPECT_EQ(shell_text.bg, 0) << session.ScreenText();
  EXPECT_FALSE(shell_text.bold);
  EXPECT_FALSE(shell_text.blink);
  EXPECT_EQ(session.RowText(shell_row + 2).substr(0, 7), "WRAPPED") << session.ScreenText();
}

// Escape ends the wait, BOARD runs, and the shell above reports the program's status.
void EndWithEscapeUnderTheShell(Session& session) {
  session.Type("\x1b");
  EXPECT_TRUE(session.WaitForScreenText("ended 0")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

int RowWith(const Session& session, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

class JobControl : public BoardMachineTest,
                   public testing::WithParamInterface<std::tuple<std::string, int>> {};

// Stopped from outside (kill -TSTP, -TTIN, -TTOU) during the wait, the program gives the terminal
// back before it stops; `fg` continues it, and it takes the terminal again and draws it whole.
TEST_P(JobControl, StoppedDuringTheWaitHandsTheTerminalBackAndRedrawsWhenContinued) {
  const auto [shell, signal] = GetParam();
  if (!HaveShell(shell)) GTEST_SKIP() << shell << " is not installed";
  WriteUsualFiles(kFarTarget, "Y");
  Options options = Run();
  options.argv = {shell, "-c",
                  "set -m\n" + ShellQuote(ProgramPath()) + "\necho \"stopped $?\"\necho " +
                      kLongLine + "\n" + AwaitFile("go") + "fg >/dev/null\necho \"ended $?\"\n"};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const std::vector<std::string> rows = Rows(session);
  const pid_t program = ProgramsJob(session);
  ASSERT_GT(program, 0) << "the shell did not make the program a job of its own";

  kill(program, signal);
  const std::string stopped = "stopped " + std::to_string(128 + signal);
  ASSERT_TRUE(session.WaitForScreenText(stopped)) << session.ScreenText();
  EXPECT_EQ(ProcessStateOf(program), 'T');
  ASSERT_TRUE(session.WaitForScreenText("WRAPPED")) << session.ScreenText();
  ExpectTerminalAsFound(session, RowWith(session, stopped));

  const size_t mark = session.Raw().size();
  dir().WriteFile("go", "");
  EXPECT_TRUE(session.WaitUntil([&] {
    return RedrawnInFull(std::string_view(session.Raw()).substr(mark)) && SameRows(session, rows);
  })) << session.ScreenText();
  EXPECT_EQ(session.CellAt(1, 1).bg, 1);
  EXPECT_FALSE(session.CursorVisible());
  ExpectRawModes(session);

  EndWithEscapeUnderTheShell(session);
}

std::string JobCaseName(const testing::TestParamInfo<std::tuple<std::string, int>>& info) {
  const std::string& shell = std::get<0>(info.param);
  return shell.substr(shell.rfind('/') + 1) + sigabbrev_np(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Shells, JobControl,
                         testing::Combine(testing::Values("/bin/bash", "/bin/dash"),
                                          testing::Values(SIGTSTP, SIGTTIN, SIGTTOU)),
                         JobCaseName);

class Background : public BoardMachineTest {
 protected:
  // bash with job control runs the program, `start` after its name (" &" starts it in the
  // background), then continues it with `bg` once the test writes the file "bg", says "again",
  // and brings it to the foreground once the test writes "fg".
  std::vector<std::string> BashJob(std::string_view start) const {
    return {"/bin/bash", "-c",
            "set -m\n" + ShellQuote(ProgramPath()) + std::string(start) + AwaitFile("bg") +
                "bg >/dev/null\necho again\n" + AwaitFile("fg") +
                "fg >/dev/null\necho \"ended $?\"\n"};
  }
};

// Started in the background, the program is refused the terminal's modes and stops (SIGTTOU)
// without drawing a thing over the shell; continued there (`bg`) it stops again the same way;
// brought to the foreground it draws the wait screen.
TEST_F(Background, StartedInTheBackgroundStopsUntouchedUntilBroughtToTheForeground) {
  WriteUsualFiles(kFarTarget, "Y");
  Options options = Run();
  options.argv = BashJob(" &\necho \"started $!\"\n");
  Session session(options);
  ASSERT_TRUE(session.WaitForScreenText("started ")) << session.ScreenText();
  const std::string row = session.RowText(RowWith(session, "started "));
  const pid_t program = std::stoi(row.substr(row.find(' ') + 1));
  for (const char* step : {"started", "continued in the background"}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(session.WaitUntil([&] { return ProcessStateOf(program) == 'T'; }))
        << ProcessStateOf(program);
    // Stopped, it writes nothing until it is continued: what it wrote is all in.
    session.TakeOutput();
    EXPECT_EQ(ProcessStateOf(program), 'T');
    EXPECT_EQ(session.Raw().find("\x1b[?25l"), std::string::npos) << "drawn from the background";
    EXPECT_FALSE(session.ScreenContains(kEscapeLine));
    EXPECT_TRUE(session.ModesRestored());
    EXPECT_TRUE(session.CursorVisible());
    dir().WriteFile(step[0] == 's' ? "bg" : "fg", "");
    if (step[0] == 's') {
      ASSERT_TRUE(session.WaitForScreenText("again")) << session.ScreenText();
    }
  }

  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_EQ(session.CellAt(25, 80).bg, 1);
  ExpectRawModes(session);
  EndWithEscapeUnderTheShell(session);
}

// Stopped where it cannot hand the terminal back (SIGSTOP), the program still holds it when
// `bg` continues it in the background: the terminal is the shell's now, and nothing is drawn on
// it, though the program writes without stopping there (no tostop), until `fg` brings it back.
TEST_F(Background, ContinuedInTheBackgroundWhileHoldingTheTerminalDrawsNothing) {
  WriteUsualFiles(kFarTarget, "Y");
  Options options = Run();
  options.argv = BashJob("\necho \"stopped $?\"\n");
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const pid_t program = ProgramsJob(session);
  ASSERT_GT(program, 0) << "the shell did not make the program a job of its own";
  kill(program, SIGSTOP);
  ASSERT_TRUE(session.WaitForScreenText("stopped " + std::to_string(128 + SIGSTOP)))
      << session.ScreenText();

  const size_t mark = session.Raw().size();
  dir().WriteFile("bg", "");
  ASSERT_TRUE(session.WaitForScreenText("again")) << session.ScreenText();
  // Refused the terminal's modes, it stops again.
  ASSERT_TRUE(session.WaitUntil([&] { return ProcessStateOf(program) == 'T'; }))
      << ProcessStateOf(program);
  session.TakeOutput();
  EXPECT_EQ(std::string_view(session.Raw()).substr(mark).find('\x1b'), std::string::npos)
      << "drawn from the background: " << testing::PrintToString(session.Raw().substr(mark));

  dir().WriteFile("fg", "");
  EXPECT_TRUE(session.WaitUntil([&] {
    return RedrawnInFull(std::string_view(session.Raw()).substr(mark));
  })) << session.ScreenText();
  ExpectRawModes(session);
  // At `fg` bash keeps the modes the terminal has, the raw ones that the stop with SIGSTOP left,
  // and sets them again once the job is over: the program's own hand-back shows in the cursor.
  session.NoHandBackCheck();
  session.Type("\x1b");
  EXPECT_TRUE(session.WaitForScreenText("ended 0")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  EXPECT_TRUE(session.CursorVisible());
}

// Keys from a pipe, and the program stopped at the wait: the shell takes the terminal, the pipe's
// writer goes, and the program is continued in the background, where the terminal refuses it
// its modes. The end of its input ends the run as it always does, at once and without BOARD.
TEST_F(Background, ContinuedInTheBackgroundAfterItsInputEndedEndsAsAtAnyEndOfInput) {
  WriteUsualFiles(kFarTarget);
  ASSERT_EQ(mkfifo(dir().PathOf("keys").c_str(), 0600), 0);
  Options options = Run();
  options.argv = {"/bin/bash", "-c",
                  "set -m\nsleep 600 > keys & writer=$!\n" + ShellQuote(ProgramPath()) +
                      " < keys\necho \"stopped $?\"\nkill $writer; wait $writer\n"
                      "kill -CONT %2\nwait %2\necho \"ended $?\"\n"};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const pid_t program = ProgramsJob(session);
  ASSERT_GT(program, 0) << "the shell did not make the program a job of its own";
  kill(program, SIGTSTP);
  ASSERT_TRUE(session.WaitForScreenText("stopped 148")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForScreenText("ended 0")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  // One that reads on without end is not left behind, in a process group of its own.
  if (ProcessStateOf(program) != '?') kill(program, SIGKILL);
}

// With no job-control shell above it (here the program leads its own session) the system drops
// a stop: the program hands the terminal back and takes it again at once, and the wait goes on.
TEST_F(Background, AStopThatTheSystemDropsLeavesTheWaitGoing) {
  WriteUsualFiles(kFarTarget, "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const std::vector<std::string> rows = Rows(session);
  const size_t mark = session.Raw().size();
  session.Signal(SIGTSTP);
  EXPECT_TRUE(session.WaitUntil([&] {
    return RedrawnInFull(std::string_view(session.Raw()).substr(mark)) && SameRows(session, rows);
  })) << session.ScreenText();
  EXPECT_NE(ProcessStateOf(session.Pid()), 'T');
  EXPECT_FALSE(session.CursorVisible());
  ExpectRawModes(session);
  EndWithEscape(session);
}

// While BOARD runs the terminal is BOARD's, and so is a stop of the job (Ctrl-Z where BOARD's
// modes let the terminal send SIGTSTP to the whole job): the program stops with it, writes
// nothing, and on `fg` goes on waiting for BOARD.
TEST_F(Background, AStopWhileBoardRunsStopsTheWholeJobAndLeavesTheTerminalToBoard) {
  WriteUsualFiles("09:59:59");
  Options options = Run();
  options.board_script = "echo \"BOARD ready\"; read line; echo \"BOARD got $line\"";
  options.argv = {"/bin/bash", "-c",
                  "set -m\n" + ShellQuote(ProgramPath()) + "\necho \"stopped $?\"\n" +
                      AwaitFile("go") + "fg >/dev/null\necho \"ended $?\"\n"};
  Session session(options);
  ASSERT_TRUE(session.WaitForScreenText("BOARD ready")) << session.ScreenText();
  const pid_t job = session.ForegroundGroup();
  ASSERT_GT(job, 0);
  const size_t mark = session.Raw().size();
  kill(-job, SIGTSTP);
  ASSERT_TRUE(session.WaitForScreenText("stopped 148")) << session.ScreenText();
  EXPECT_EQ(ProcessStateOf(job), 'T');

  dir().WriteFile("go", "");
  // Typed once the job runs in the foreground again, so that BOARD's read takes it.
  EXPECT_TRUE(session.WaitUntil(
      [&] { return session.ForegroundGroup() == job && ProcessStateOf(job) != 'T'; }));
  session.Type("go\r");
  EXPECT_TRUE(session.WaitForScreenText("BOARD got go")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForScreenText("ended 0")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  // Neither at the stop nor at the continue did the program take the terminal.
  const std::string since = session.Raw().substr(mark);
  EXPECT_EQ(since.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(since.find("\x1b[2J"), std::string::npos);
  ExpectTerminalHandedBack(session);
}

// ---------------------------------------------------------------------- stopped and continued

class StopAndContinue : public BoardMachineTest {};

TEST_F(StopAndContinue, ContinuedAfterAStopTakesTheTerminalBackAndRedraws) {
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
TEST_F(StopAndContinue, KeyPromptRedrawnAndInRawModeAfterResizeAndStop) {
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

}  // namespace
}  // namespace tarvelin::e2e
