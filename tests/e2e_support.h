#pragma once

// What the end-to-end tests share about the program itself, on top of the harness: its texts,
// the board machine's files, the clock on the wait screen, and the checks and key presses that
// end a run.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/board_config.h"
#include "testing/wait_screen_layout.h"
#include "tests/harness.h"

namespace tarvelin::e2e {

// The program's own texts on the wait screen (row 22) and under a failure report.
using test_support::kEscapeLine;
inline constexpr std::string_view kPrompt = "Hit any key to return to system";

// The hand-off file the usual PCBOARD.DAT names.
inline constexpr std::string_view kHandOffFile = "HANDOFF.TXT";

// Targets against the clock's start at 10:00:00: one the wait does not reach, one already passed.
inline constexpr std::string_view kFarTarget = "10:30:00";
inline constexpr std::string_view kPassedTarget = "09:59:59";
// The date line of the wait screen on that Monday.
inline constexpr std::string_view kDateLine = "Monday, December 21  2026";

using test_support::BoardConfig;

// Options that start the program in `dir` with its clock running from this time of Monday
// 21 December 2026, the day every test's schedule is read against.
Options OnMondayIn(const TempDir& dir, std::string_view time = "10:00:00");

// `text` as one word of a shell command line, whatever it holds.
std::string ShellQuote(std::string_view text);

// The running clock on row 14, as drawn, blanks included.
std::string ClockText(const Session& session);
// "hh:mm:ss" with digits in every place.
bool IsTimeText(std::string_view text);
// The wait screen is complete once the Escape line and the first clock are in, and the rest of
// the frame they came in.
bool WaitScreenShown(const Session& session);
bool WaitForWaitScreen(Session& session);
// The program run as a job of a job-control shell in the session: the terminal's foreground
// group, once that is a group of its own and not the shell's; -1 otherwise.
pid_t ProgramsJob(const Session& session);
// Waits until the running clock has moved on from what it shows now, `ticks` times over: each
// time the program has woken and gone on waiting. False when it ends first.
bool WaitForTicks(Session& session, int ticks = 1);
// Waits until the program has read every byte typed and the clock has moved on since: it has
// taken them and gone on waiting. False when it ends first.
bool WaitUntilTypedIsTaken(Session& session);

// The targets of the descriptors the process holds open, as /proc names them.
std::vector<std::string> OpenFilesOf(pid_t pid);
// Whether the program holds the file at `path` (links followed) open now.
bool HoldsOpen(const Session& session, const std::string& path);
// True once the program has the file at `path` open and sleeps: it waits in a read of it.
bool SleepsReading(const Session& session, const std::string& path);

// The text's lines, without their line feeds.
std::vector<std::string> LinesOf(const std::string& text);

// The words that start the program in a mount namespace of its own, where a file system can be
// mounted over a directory of the board's without touching the test's; nothing where there is
// none to be had.
std::optional<std::vector<std::string>> MountNamespace();

// What strace -f -o wrote of the program: the process that started its binary (none when none
// did), and each call it made from that start on, as "call(arguments) = result".
struct ProgramCalls {
  std::optional<long> pid;
  std::vector<std::string> calls;
};
ProgramCalls CallsOfProgram(const std::string& strace_output);

// The whole text matches the regular expression.
bool MatchesRegex(const std::string& text, const std::string& pattern);
// A failure report's line for this message, as a regular expression.
std::string ReportPattern(std::string_view message);

// ------------------------------------------------------------------------------ frames

// Every text of the wait screen with the far target; a full redraw writes each of them.
extern const std::vector<std::string_view> kFrameTexts;

using Frame = std::vector<Cell>;  // 25 x 80, row by row

Frame Snapshot(const Session& session);
// The part of the frame within rows x cols reads back as it did, the running clock apart.
bool SameCells(const Session& session, const Frame& frame, int rows = 25, int cols = 80);
bool ShowsWaitFrame(const Session& session, const Frame& frame, int rows = 25, int cols = 80);
// A full redraw: an erase, then every text of the frame.
bool RedrawnInFull(std::string_view output);
// The cursor positions in the output that lie beyond rows x cols; "" when none.
std::string PositionsBeyond(const std::string& output, int rows, int cols);
// Paints over the terminal the way another program on it would, and waits until it shows, so
// that only a redraw can bring the frame back.
void ScribbleOver(Session& session);

// ------------------------------------------------------------------------------ ends of a run

// Whatever way the run ended, the operator gets the terminal back as it was found, with nothing
// switched away from the screen they were looking at.
void ExpectTerminalHandedBack(const Session& session);

// Ends a run that reached the wait screen with Escape: BOARD runs, the terminal comes back.
void EndWithEscape(Session& session);
// The same where row 15 is free, so that BOARD's output lands there, below the clock.
void EndWithEscapeBoardBelowClock(Session& session);

// The prompt throws away what was typed during its pause, and that pause cannot be seen from
// outside: keep pressing the key, every 200 ms, until the program takes one, for at most the
// default timeout. Gives the exit status.
int PressUntilExit(Session& session, std::string_view key);
// Waits for the key prompt on that row, then presses "x" until the program ends.
int AnswerPrompt(Session& session, int prompt_row);

// The prompt's pause, during which keys are thrown away.
inline constexpr std::chrono::milliseconds kPromptPause = 300ms;
// Waits for the key prompt on that row, then until the program, the session's own process,
// takes keys: its pause is over, it is blocked in its wait, and nothing typed is left unread.
// False when that does not come, or the program ends first.
bool WaitForKeyWait(Session& session, int prompt_row);

// What a run must not change about an existing file.
struct FileState {
  std::string bytes;
  off_t size = 0;
  ino_t inode = 0;
  timespec mtime{};
};

// The file's state; fails the test when it is gone.
FileState StateOf(const TempDir& dir, std::string_view name);
void ExpectUnchanged(const FileState& before, const FileState& after);
// Back to 2001, so that any write or truncation would show in the time stamp. Fails the test
// fatally when the time cannot be set: wrap it in ASSERT_NO_FATAL_FAILURE to stop there.
void AgeFile(const TempDir& dir, std::string_view name);

// The board machine: its working directory, written file by file, and the options that start
// the program in it on Monday morning. A test whose cases each need a machine of their own makes
// one per case; every other test uses the fixture's.
class BoardMachine {
 public:
  BoardMachine() = default;
  // The directory under /tmp, for a machine that another user must reach: TMPDIR may be a
  // directory of the test's user that no one else can pass through.
  explicit BoardMachine(TempDir::ShortPath short_path) : dir_(short_path) {}

  const TempDir& dir() const { return dir_; }

  // A schedule of the target and the colour flag, then `days` as written (the inactive days,
  // each line ending in CR LF); none by default.
  void WriteSchedule(std::string_view target, std::string_view colour = "N",
                     std::string_view days = "") const;
  void WriteBoardConfig(std::string_view line55 = "Reloaded",
                        std::string_view line52 = kHandOffFile) const;
  void WriteUsualFiles(std::string_view target, std::string_view colour = "N") const;
  // The options that start the program here, its clock running from this time of Monday 21
  // December 2026.
  Options Run(std::string_view time = "10:00:00") const { return OnMondayIn(dir_, time); }

 protected:
  // Protected rather than private so that clang's -Wshadow-field flags a fixture that declares a
  // directory of the same name, which Run() would not use. Tests go through dir().
  TempDir dir_;
};

// The fixture of every end-to-end test: a board machine of the test's own. Suites add their
// helpers on top and keep no machine or directory of their own beside it.
class BoardMachineTest : public testing::Test, public BoardMachine {
 protected:
  using BoardMachine::BoardMachine;
  using BoardMachine::Run;  // not the one GoogleTest runs the test with
};

}  // namespace tarvelin::e2e
