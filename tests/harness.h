#pragma once

// Runs a program on a pseudo-terminal and reads the terminal back through libvterm, so that
// end-to-end tests can look at cells, colours and the cursor the way an operator would see them.

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pty_process.h"
#include "testing/temp_dir.h"

namespace tarvelin::e2e {

using namespace std::chrono_literals;

// Long enough for a loaded build machine; a wait that succeeds returns as soon as it holds.
inline constexpr std::chrono::milliseconds kDefaultTimeout = 10s;

// The path of the program under test and of the clock-faking preload library.
std::string ProgramPath();
std::string FakeTimeLibrary();

// The scratch directory of every test.
using test_support::TempDir;

// How to start the child. Every environment entry is listed here: nothing is inherited.
struct Options {
  std::vector<std::string> argv{};  // empty: the program under test, with no arguments
  std::string cwd{};                // empty: a fresh directory of the session's own
  int rows = 25;
  int cols = 80;

  // "YYYY-MM-DD hh:mm:ss" in the child's local time: preloads libfaketime with the clock
  // starting there and running on in real time.
  std::optional<std::string> fake_time{};
  // The same, with the fake time kept in a file that the program reads again at every look at
  // the clock, so that SetClock can step its clock while it runs. Not with fake_time.
  std::optional<std::string> stepped_time{};

  std::optional<std::string> tz = "UTC";         // nullopt: no TZ entry
  std::optional<std::string> shell = "/bin/sh";  // nullopt: no SHELL entry
  std::optional<std::string> term = "xterm-256color";
  std::optional<std::string> lang = "C.UTF-8";
  std::vector<std::string> extra_env{};  // "NAME=value", in place of an entry of that name
  // Libraries preloaded into the child (after libfaketime when the clock is faked).
  std::vector<std::string> preload{};

  // What the fake BOARD does after recording that it ran; the default prints "BOARD RAN".
  // Shell text run by /bin/sh.
  std::optional<std::string> board_script{};
  // False: PATH leaves out the directory of the fake BOARD, so that no BOARD is found.
  bool board_on_path = true;
  // PATH exactly this, in place of the one board_on_path makes; with path_unset, no PATH entry.
  std::optional<std::string> path{};
  bool path_unset = false;

  std::optional<std::string> stdin_bytes{};  // standard input from a file holding these bytes
  bool stdin_null = false;                   // standard input from /dev/null
  bool stdout_to_file = false;               // standard output to a file, see StdoutBytes()
  // Standard output opened on this existing file instead (such as /dev/full, where every write
  // fails with ENOSPC); empty: not.
  std::string stdout_device{};
  bool stdout_closed = false;  // standard output not open at all
  // Standard output a pipe whose reading end is closed before the child starts: every write to
  // it fails with EPIPE (and raises SIGPIPE).
  bool stdout_closed_pipe = false;

  mode_t umask = 022;
};

// The state letter of /proc/PID/stat ('R', 'S', 'T' for stopped, ...), or '?'.
char ProcessStateOf(pid_t pid);
// The number (as in <sys/syscall.h>) of the system call the process is blocked in now, from
// /proc/PID/syscall; -1 while it runs, or when it is in none or gone.
long BlockedInSystemCall(pid_t pid);
// Blocked in poll() (or ppoll(), which some libraries' poll() calls).
bool BlockedInPoll(pid_t pid);
// The bytes the process has read so far, from any descriptor (rchar of /proc/PID/io); -1 when
// that cannot be read.
long long BytesReadBy(pid_t pid);

// One screen cell as a PC's text mode would describe it.
struct Cell {
  char32_t ch = U' ';  // an empty cell reads as a blank
  int fg = 7;          // PC colour 0-15
  int bg = 0;          // PC colour 0-15 (the program only uses 0-7)
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};
void PrintTo(const Cell& cell, std::ostream* os);

// The child on its pseudo-terminal. The constructor starts it; the destructor kills it (and its
// process group) if it still runs, and reaps it. Rows and columns are counted from 1.
class Session {
 public:
  explicit Session(Options options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- the terminal as drawn
  Cell CellAt(int row, int col) const;
  // The row as UTF-8; with trim, trailing blanks are dropped.
  std::string RowText(int row, bool trim = true) const;
  // All rows, trimmed, joined with "\n": for failure messages.
  std::string ScreenText() const;
  bool ScreenContains(std::string_view text) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursor_visible_; }
  // Every byte the child wrote to the terminal, in order.
  const std::string& Raw() const { return raw_; }

  // --- driving the child
  void Type(std::string_view bytes);
  void Signal(int signal);
  void CloseMaster();  // hangs up the terminal
  void Resize(int rows, int cols);
  // Writes to the terminal as another program on it would (a shell's job notice, a wall
  // message): the bytes reach the emulator and Raw() like the child's own.
  void WriteToTerminal(std::string_view bytes);
  // Sets the terminal's modes as a job-control shell does when its job stops.
  void SetModes(const termios& modes);
  // Suspends the terminal's output (tcflow TCOOFF), as Ctrl-S does, or resumes it: meanwhile a
  // write of the child's that the terminal cannot take blocks.
  void SuspendOutput(bool suspended);
  // Steps the clock of a session started with stepped_time: from now on it runs from this
  // "YYYY-MM-DD hh:mm:ss" of the child's local time, forward or back.
  void SetClock(std::string_view time);
  // Sends SIGSTOP and waits until the child is stopped; false when it did not stop in time.
  // Signal(SIGCONT) lets it go on.
  bool Stop(std::chrono::milliseconds timeout = kDefaultTimeout);

  // --- waiting; each pumps the terminal output into the emulator while it waits, and gives
  // up early once the child has ended and its last output is in
  bool WaitUntil(const std::function<bool()>& holds,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForScreenText(std::string_view text,
                         std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForRaw(std::string_view bytes, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Takes in what the child has written so far, without waiting for more: after an event that
  // leaves the child nothing more to write (it is stopped, say), everything it wrote.
  void TakeOutput();
  // The bytes typed that the child has not read (nor thrown away) yet.
  int InputPending() const;

  // The exit status as a shell shows it: the exit code, or 128 + the signal number. On timeout
  // the test fails, the child is killed and -1 is returned.
  int WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  bool Exited() const { return process_ && process_->Status().has_value(); }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }
  // The terminal's foreground process group, as a job-control shell set it; -1 when unknown.
  pid_t ForegroundGroup() const;

  // --- the hand-back. Whatever way a run ended, the terminal comes back as it was found: the
  // modes as before the start, the cursor shown and no alternate screen used. The destructor
  // checks it for every session, and fails the test when the child still runs then: a test ends
  // its run. A test whose run cannot hand the terminal back (a SIGKILL, say) says so first. It
  // also fails a test whose program ended by a signal to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
  // that the session did not send with Signal() or CloseMaster(): one from outside the test.
  void ExpectHandedBack() const;
  void NoHandBackCheck() { check_hand_back_ = false; }

  // --- terminal modes: those before the start against those after the exit (or now)
  bool ModesRestored() const;
  const termios& ModesBefore() const { return modes_before_; }
  termios ModesNow() const;

  // --- files of the session, all outside the working directory
  const std::string& WorkDir() const { return cwd_; }
  const std::string& BinDir() const { return bin_dir_; }
  std::string StdoutBytes() const;
  bool BoardRan() const { return BoardRuns() > 0; }
  int BoardRuns() const;
  // One line per run of BOARD: the directory it ran in.
  std::string BoardLog() const;

 private:
  void Start(const Options& options);
  std::vector<std::string> Environment(const Options& options) const;
  void WriteBoard(const Options& options) const;
  bool Pump(std::chrono::milliseconds wait);
  void Feed(const char* bytes, size_t size);
  void Reap(bool block);
  void KillAll();
  void CheckHandBack();
  void NoteSignalFromOutside() const;

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static void OnOutput(const char* bytes, size_t size, void* user);

  TempDir own_;  // bin/, home/, the marker, redirected files, and the default working directory
  std::string cwd_;
  std::string bin_dir_;
  std::string board_log_;
  std::string stdout_path_;
  std::string clock_file_;
  int master() const { return process_ ? process_->Master() : -1; }
  int slave() const { return process_ ? process_->Slave() : -1; }

  std::optional<pty::Process> process_;  // started once the session's files are written
  bool runs_program_ = false;            // the child is the program under test, not a shell
  std::vector<int> signals_sent_;        // by Signal(), and SIGHUP by CloseMaster()
  bool check_hand_back_ = true;
  termios modes_before_{};
  std::optional<termios> modes_after_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  std::string raw_;
  std::string replies_;  // what the emulator answers to queries, sent back to the child
};

}  // namespace tarvelin::e2e
