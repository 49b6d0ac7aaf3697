/*
 * Supports the end-to-end tests by judging a running program from outside: from the terminal's
 * cells, the raw output, the process's /proc entries and the files it leaves. Most waits hand a
 * condition to the session's WaitUntil and report failure as a bool, while the checks that end a
 * run record GoogleTest failures themselves. The clock text is the common measure: the wait screen
 * counts as shown only with a well-formed clock, and ticks are counted by watching that text
 * change. Frame checks take a Snapshot first and compare later screens with it, leaving out the
 * clock's cells.
 */
#include "tests/e2e_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <system_error>

namespace tarvelin::e2e {

Options OnMondayIn(const TempDir& dir, std::string_view time) {
  Options options;
  options.cwd = dir.Path();
  options.fake_time = "2026-12-21 " + std::string(time);
  return options;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. Empty text still gives '', which the
  // shell keeps as an empty word.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Screen columns count from 1 and string positions from 0, hence the minus one.
std::string ClockText(const Session& session) {
  return session.RowText(test_support::kClockRow, false)
      .substr(test_support::kClockCol - 1, test_support::kClockLength);
}

// Checks the form only, not the range: "99:99:99" passes, while "9:30:00" fails on its length.
bool IsTimeText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool WaitScreenShown(const Session& session) {
  if (session.RowText(test_support::kEscapeRow).find(kEscapeLine) == std::string::npos ||
      !IsTimeText(ClockText(session))) {
    return false;
  }
  // A whole frame is one write, but the terminal may hand it over in pieces. It is all in once
  // its last row has been painted to the end, where the cursor rests until a tick places it
  // again.
  const std::string& raw = session.Raw();
  // The last erase, so that what an earlier frame left in the output cannot vouch for this one.
  const size_t erase = raw.rfind("\x1b[2J");
  if (erase == std::string::npos) return false;
  std::string last_row = "\x1b[";
  last_row += std::to_string(test_support::kRows) + ";1H";
  const size_t at = raw.find(last_row, erase);
  if (at == std::string::npos) return false;
  if (session.CursorRow() == test_support::kRows && session.CursorCol() == test_support::kCols) {
    return true;
  }
  // Once a tick has moved the cursor off the corner, the proof is a cursor placement that follows
  // the last row. The search starts past the move to that row, which would otherwise match the
  // pattern itself.
  static const std::regex kPlaced("\x1b\\[[0-9]*;[0-9]*H");
  return std::regex_search(raw.begin() + static_cast<std::ptrdiff_t>(at + last_row.size()),
                           raw.end(), kPlaced);
}

bool WaitForWaitScreen(Session& session) {
  return session.WaitUntil([&session] { return WaitScreenShown(session); });
}

pid_t ProgramsJob(const Session& session) {
  const pid_t group = session.ForegroundGroup();
  return group > 0 && group != session.Pid() ? group : -1;
}

bool WaitForTicks(Session& session, int ticks) {
  for (int tick = 0; tick < ticks; ++tick) {
    const std::string shown = ClockText(session);
    const bool moved = session.WaitUntil([&] {
      // The new text must also be a whole time, so a clock caught half drawn does not count as a
      // tick. Nor does anything shown after the program has exited, which makes the result false.
      const std::string now = ClockText(session);
      return !session.Exited() && now != shown && IsTimeText(now);
    });
    if (!moved) return false;
  }
  return true;
}

bool WaitUntilTypedIsTaken(Session& session) {
  // The queue can read empty while the bytes are still on their way into it. The wait's poll
  // waits for them, though, and a tick is drawn only after the pass it ends has taken the keys:
  // the second tick from now comes after a poll that began once they were typed.
  if (!session.WaitUntil([&] { return session.Exited() || session.InputPending() == 0; })) {
    return false;
  }
  return WaitForTicks(session, 2);
}

void ExpectTerminalHandedBack(const Session& session) { session.ExpectHandedBack(); }

void EndWithEscape(Session& session) {
  session.Type("\x1b");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

void EndWithEscapeBoardBelowClock(Session& session) {
  EndWithEscape(session);
  EXPECT_EQ(session.RowText(15), "BOARD RAN") << session.ScreenText();
}

// Each press is followed by a wait that an exit cuts short, so no further key is typed once the
// program has ended. If the deadline passes first, WaitExit still has the last word on the status.
int PressUntilExit(Session& session, std::string_view key) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  while (!session.Exited() && std::chrono::steady_clock::now() < deadline) {
    session.Type(key);
    session.WaitUntil([&session] { return session.Exited(); }, 200ms);
  }
  return session.WaitExit();
}

// Without a prompt the failure is recorded and no key is pressed; the run is still waited for, so
// that the caller gets a status.
int AnswerPrompt(Session& session, int prompt_row) {
  if (!session.WaitForText(prompt_row, kPrompt)) {
    ADD_FAILURE() << "no key prompt on row " << prompt_row << ":\n" << session.ScreenText();
    return session.WaitExit();
  }
  return PressUntilExit(session, "x");
}

bool WaitForKeyWait(Session& session, int prompt_row) {
  if (!session.WaitForText(prompt_row, kPrompt)) return false;
  // The pause begins before the prompt is drawn, so it is over by now plus its length; a wait
  // the program is blocked in after that is the wait for a key.
  const auto pause_over = std::chrono::steady_clock::now() + kPromptPause;
  return session.WaitUntil([&] {
    return std::chrono::steady_clock::now() >= pause_over && !session.Exited() &&
           BlockedInPoll(session.Pid()) && session.InputPending() == 0;
  });
}

// A missing file gives an empty state with zero size, inode and time, and the test goes on after
// the recorded failure.
FileState StateOf(const TempDir& dir, std::string_view name) {
  const std::optional<struct stat> st = dir.Stat(name);
  if (!st) {
    ADD_FAILURE() << name << " is gone";
    return {};
  }
  return {dir.ReadFile(name), st->st_size, st->st_ino, st->st_mtim};
}

// The inode shows a file that was replaced by another with the same bytes, which contents and size
// alone would miss.
void ExpectUnchanged(const FileState& before, const FileState& after) {
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
  EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
}

void AgeFile(const TempDir& dir, std::string_view name) {
  // Access and modification time.
  const std::array<timespec, 2> times = {{{1000000000, 0}, {1000000000, 123456789}}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.PathOf(name).c_str(), times.data(), 0), 0) << name;
}

// Only the line feed is dropped: "a\r\nb" gives "a\r" and "b". A last line without a line feed
// counts, and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> OpenFilesOf(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  // A directory that cannot be opened sets the error and leaves nothing to loop over, so the check
  // below reports it and the list comes back empty.
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    targets.push_back(std::filesystem::read_symlink(entry.path(), error).string());
  }
  EXPECT_FALSE(error) << error.message();
  return targets;
}

// The links in /proc name resolved paths, so the path is resolved before comparing. One that does
// not exist is simply not held open.
bool HoldsOpen(const Session& session, const std::string& path) {
  std::error_code error;
  const std::string file = std::filesystem::canonical(path, error).string();
  if (error) return false;
  const std::vector<std::string> open = OpenFilesOf(session.Pid());
  return std::find(open.begin(), open.end(), file) != open.end();
}

bool SleepsReading(const Session& session, const std::string& path) {
  return ProcessStateOf(session.Pid()) == 'S' && HoldsOpen(session, path);
}

ProgramCalls CallsOfProgram(const std::string& strace_output) {
  // "PID call(arguments) = result": the program is the process that started its binary.
  ProgramCalls program;
  std::istringstream lines(strace_output);
  for (std::string line; std::getline(lines, line);) {
    const long pid = std::stol(line);
    // Skips the PID and however many spaces pad it: "412   close(3) = 0" leaves "close(3) = 0".
    // The stol above stops at the first space, and throws on a line that does not begin with a
    // number.
    const std::string call = line.substr(line.find_first_not_of(' ', line.find(' ')));
    // Only a successful execve counts, since a failed attempt ends in an error instead of "= 0".
    // The PID is set before the line is stored, so the execve itself is the first call listed.
    if (call.starts_with("execve(\"" + ProgramPath() + "\"") && call.ends_with("= 0")) {
      program.pid = pid;
    }
    if (program.pid && pid == *program.pid) program.calls.push_back(call);
  }
  return program;
}

bool MatchesRegex(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// The message goes into the pattern unescaped, so it must hold no characters that are special in a
// regular expression.
std::string ReportPattern(std::string_view message) {
  return std::string(message) + " in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}";
}

// RedrawnInFull looks for each text as one unbroken run of bytes, and the date belongs to the day
// that OnMondayIn sets.
const std::vector<std::string_view> kFrameTexts = {
    "T A R V  E L I N",
    "PCBoard is down until reloaded",
    "Monday, December 21  2026",
    kFarTarget,
    "System Time",
    "Time PCBoard will reload",
    kEscapeLine,
};

Frame Snapshot(const Session& session) {
  Frame frame;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) frame.push_back(session.CellAt(row, col));
  }
  return frame;
}

namespace {

// These eight cells change with each tick, so SameCells passes over them and ShowsWaitFrame checks
// the form of the time there instead.
bool IsClockCell(int row, int col) { return row == 14 && col >= 18 && col <= 25; }

}  // namespace

bool SameCells(const Session& session, const Frame& frame, int rows, int cols) {
  for (int row = 1; row <= std::min(rows, 25); ++row) {
    for (int col = 1; col <= std::min(cols, 80); ++col) {
      if (IsClockCell(row, col)) continue;
      // The index follows the row-by-row order in which Snapshot stores the cells: row 2, column 3
      // is (2 - 1) * 80 + 3 - 1 = 82. The limits above keep it inside the frame when the terminal
      // is larger than 25 x 80.
      if (!(session.CellAt(row, col) == frame[static_cast<size_t>((row - 1) * 80 + col - 1)])) {
        return false;
      }
    }
  }
  return true;
}

bool ShowsWaitFrame(const Session& session, const Frame& frame, int rows, int cols) {
  return SameCells(session, frame, rows, cols) && IsTimeText(ClockText(session));
}

bool RedrawnInFull(std::string_view output) {
  const size_t erase = output.find("\x1b[2J");
  if (erase == std::string_view::npos) return false;
  for (std::string_view text : kFrameTexts) {
    // Each search starts again at the erase, so the texts may have been drawn in any order.
    if (output.find(text, erase) == std::string_view::npos) return false;
  }
  return true;
}

std::string PositionsBeyond(const std::string& output, int rows, int cols) {
  static const std::regex kCup("\x1b\\[([0-9]*);([0-9]*)H");
  std::string beyond;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kCup);
       it != std::sregex_iterator(); ++it) {
    // A parameter left out of a cursor move means 1: "\x1b[;90H" is row 1, column 90, and within
    // 25 x 80 it is reported as " 1;90".
    const int row = (*it)[1].length() > 0 ? std::stoi((*it)[1]) : 1;
    const int col = (*it)[2].length() > 0 ? std::stoi((*it)[2]) : 1;
    if (row <= rows && col <= cols) continue;
    // Not " " + std::to_string(…): g++ 12 at -O3 warns of an overlapping copy in it (-Wrestrict).
    beyond += ' ';
    beyond += std::to_string(row) + ";" + std::to_string(col);
  }
  return beyond;
}

void ScribbleOver(Session& session) {
  session.WriteToTerminal("\x1b[0m\x1b[2J\x1b[Hscribbled over");
  EXPECT_TRUE(session.WaitForText(1, "scribbled over"));
}

void BoardMachine::WriteSchedule(std::string_view target, std::string_view colour,
                                 std::string_view days) const {
  dir_.WriteFile("TARVELIN.DAT",
                 std::string(target) + "\r\n" + std::string(colour) + "\r\n" + std::string(days));
}

void BoardMachine::WriteBoardConfig(std::string_view line55, std::string_view line52) const {
  dir_.WriteFile("PCBOARD.DAT", BoardConfig(line52, line55));
}

void BoardMachine::WriteUsualFiles(std::string_view target, std::string_view colour) const {
  WriteSchedule(target, colour);
  WriteBoardConfig();
}

std::optional<std::vector<std::string>> MountNamespace() {
  const std::vector<std::string> unshare =
      geteuid() == 0
          ? std::vector<std::string>{"/usr/bin/unshare", "--mount"}
          : std::vector<std::string>{"/usr/bin/unshare", "--user", "--map-root-user", "--mount"};
  std::string probe;
  for (const std::string& word : unshare) probe += word + " ";
  // Whether the system allows the namespace is found out by running "true" in one. The words are
  // joined without quoting, which holds as long as none contains a space or a shell character.
  if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  return unshare;
}

}  // namespace tarvelin::e2e
