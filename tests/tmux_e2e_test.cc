// The wait screen through a second real terminal: tmux, read back with `capture-pane -e`, and
// GNU screen inside tmux, a terminal that does not fill erased cells with the current background
// (screen's "defbce" is off unless a configuration turns it on). The real program runs in a
// detached tmux session with its clock set by libfaketime to Monday 21 December 2026, 10:00:00.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/pty_child.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// A cell as tmux reports it. -1: the terminal's own default colour, which no SGR asked for.
struct TermCell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
};

constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command line.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      text.append(buffer.data(), n);
    pclose(pipe);
  }
  return text;
}

// Applies one SGR sequence's parameters to the pen.
void ApplySgr(const std::vector<int>& params, TermCell& pen) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int n = params[i];
    if (n == 0) pen.fg = pen.bg = -1;
    if (n >= 30 && n <= 37) pen.fg = kAnsiToPc[n - 30];
    if (n >= 90 && n <= 97) pen.fg = kAnsiToPc[n - 90] + 8;
    if (n == 39) pen.fg = -1;
    if (n >= 40 && n <= 47) pen.bg = kAnsiToPc[n - 40];
    if (n >= 100 && n <= 107) pen.bg = kAnsiToPc[n - 100] + 8;
    if (n == 49) pen.bg = -1;
    if ((n == 38 || n == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      const int index = params[i + 2];
      const int pc = index < 8 ? kAnsiToPc[index] : index < 16 ? kAnsiToPc[index - 8] + 8 : -2;
      (n == 38 ? pen.fg : pen.bg) = pc;
      i += 2;
    }
  }
}

// The cells of `capture-pane -p -e -N` output: the pen carries from line to line, and cells past
// a line's end were never written.
std::vector<std::vector<TermCell>> ParseCapture(const std::string& text, int rows, int cols) {
  std::vector<std::vector<TermCell>> cells(static_cast<size_t>(rows),
                                           std::vector<TermCell>(static_cast<size_t>(cols)));
  TermCell pen;
  int row = 0, col = 0;
  for (size_t at = 0; at < text.size() && row < rows;) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\n') {
      ++row, col = 0, ++at;
      continue;
    }
    if (byte == 0x1b && at + 1 < text.size() && text[at + 1] == '[') {
      size_t end = at + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      if (end < text.size() && text[end] == 'm') {
        std::vector<int> params;
        std::stringstream stream(text.substr(at + 2, end - at - 2));
        for (std::string part; std::getline(stream, part, ';');) {
          params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        }
        if (params.empty()) params.push_back(0);
        ApplySgr(params, pen);
      }
      at = end + 1;
      continue;
    }
    char32_t code = byte;
    size_t length = 1;
    if (byte >= 0xF0) {
      code = byte & 0x07, length = 4;
    } else if (byte >= 0xE0) {
      code = byte & 0x0F, length = 3;
    } else if (byte >= 0xC0) {
      code = byte & 0x1F, length = 2;
    }
    for (size_t i = 1; i < length && at + i < text.size(); ++i) {
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    if (col < cols)
      cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = {code, pen.fg, pen.bg};
    ++col;
  }
  return cells;
}

// One detached tmux server of the test's own, 80 x 25 with no status line, its pane running a
// command.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& command) {
    dir_.WriteFile("tmux.conf", "set -g status off\n");
    // A pane ends with its command: the sleep keeps it, and its last picture, for the test.
    const std::string start =
        Tmux("-f " + ShellQuote(dir_.PathOf("tmux.conf")) + " new-session -d -x 80 -y 25 " +
             ShellQuote(command + "; exec sleep 600"));
    EXPECT_EQ(std::system(start.c_str()), 0) << start;
  }
  ~TmuxPane() { Run(Tmux("kill-server", true)); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::vector<std::vector<TermCell>> Cells() const {
    return ParseCapture(Output(Tmux("capture-pane -p -e -N", false)), 25, 80);
  }
  std::string Format(const std::string& format) const {
    std::string text = Output(Tmux("display -p " + ShellQuote(format), false));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void SendHex(const std::string& hex) const {
    EXPECT_EQ(Run(Tmux("send-keys -H " + hex, true)), 0);
  }

  // tmux tells nothing when its pane changes: it is asked again every 50 ms until the deadline.
  bool WaitUntil(const std::function<bool()>& holds) const {
    const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (holds()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return holds();
  }

 private:
  static int Run(const std::string& line) { return std::system(line.c_str()); }

  // A tmux command line for this server.
  std::string Tmux(const std::string& arguments, bool quiet = false) const {
    std::string line = "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 tmux -S " +
                       ShellQuote(dir_.PathOf("socket")) + " " + arguments;
    if (quiet) line += " >/dev/null 2>&1";
    return line;
  }

  TempDir dir_{TempDir::ShortPath{}};  // the server's socket
};

// The board machine's files and the program's command line, with its environment spelled out.
class SecondTerminal : public BoardMachineTest {
 protected:
  std::string ProgramCommand() {
    if (!dir().Exists("bin")) dir().MakeDir("bin");
    dir().WriteFile("bin/BOARD", "#!/bin/sh\n: > board.ran\necho \"BOARD RAN\"\n", 0755);
    std::string command =
        "env -i PATH=" + ShellQuote(dir().PathOf("bin") + ":/usr/bin:/bin") +
        " LANG=C.UTF-8 TZ=UTC SHELL=/bin/sh LD_PRELOAD=" + ShellQuote(FakeTimeLibrary()) +
        " 'FAKETIME=@2026-12-21 10:00:00'";
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) {
        // Not " " + ShellQuote(…): g++ 12 at -O3 warns of an overlapping copy in it (-Wrestrict).
        command += ' ';
        command += ShellQuote(std::string(name) + "=" + value);
      }
    }
    // The pid names the files libfaketime may leave behind.
    return "cd " + ShellQuote(dir().Path()) + " && sh -c " +
           ShellQuote("echo $$ > pid; exec " + command + " " + ShellQuote(ProgramPath())) +
           "; echo $? > status";
  }
};

// GNU screen's own directory: its sockets, which it wants private, and its configuration.
class ScreenDir : public TempDir {
 public:
  ScreenDir() : TempDir(ShortPath{}) {
    chmod(Path().c_str(), 0700);
    // autodetach off: a hang-up ends screen and its window instead of leaving them detached.
    WriteFile("screenrc", "startup_message off\nautodetach off\n");
  }
};

struct Expected {
  int row;
  int col;
  std::string_view text;
  bool escape_line = false;
};

const std::vector<Expected> kTexts = {
    {3, 30, "T A R V  E L I N"},
    {5, 23, "PCBoard is down until reloaded"},
    {9, 25, "Monday, December 21  2026"},
    {14, 48, "10:30:00"},
    {16, 16, "System Time"},
    {16, 41, "Time PCBoard will reload"},
    {22, 23, kEscapeLine, true},
};

// Every one of the 25 x 80 cells: its character (the clock's digits apart) and its colours. A
// blank's foreground cannot be seen, so only its background counts.
std::string Mismatches(const std::vector<std::vector<TermCell>>& cells, bool colour) {
  const int fg = colour ? 15 : 7, bg = colour ? 1 : 0;
  std::vector<std::vector<TermCell>> want(25, std::vector<TermCell>(80, TermCell{U' ', -2, bg}));
  for (const Expected& text : kTexts) {
    for (size_t i = 0; i < text.text.size(); ++i) {
      want[static_cast<size_t>(text.row - 1)][static_cast<size_t>(text.col - 1) + i] =
          text.escape_line
              ? TermCell{static_cast<char32_t>(text.text[i]), colour ? 0 : 7, colour ? 7 : 0}
              : TermCell{static_cast<char32_t>(text.text[i]), fg, bg};
    }
  }
  std::string mismatches;
  int count = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const TermCell& w = want[static_cast<size_t>(row)][static_cast<size_t>(col)];
      const TermCell& got = cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
      const bool clock = row == 13 && col >= 17 && col < 25;
      const bool same_char =
          clock ? (col == 19 || col == 22 ? got.ch == U':' : got.ch >= U'0' && got.ch <= U'9')
                : got.ch == w.ch;
      const bool same_fg = w.fg == -2 || got.ch == U' ' || got.fg == (clock ? fg : w.fg);
      if (same_char && same_fg && got.bg == w.bg) continue;
      if (++count <= 8) {
        mismatches += "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1) + ": '" +
                      std::string(1, static_cast<char>(got.ch < 0x80 ? got.ch : '?')) + "' fg " +
                      std::to_string(got.fg) + " bg " + std::to_string(got.bg) + ", want bg " +
                      std::to_string(w.bg) + "\n";
      }
    }
  }
  if (count > 8) mismatches += std::to_string(count - 8) + " more\n";
  return mismatches;
}

bool ShowsWaitScreen(const TmuxPane& pane) {
  const auto cells = pane.Cells();
  std::u32string row22;
  for (const TermCell& cell : cells[21]) row22 += cell.ch;
  return row22.find(U"Hit Escape to return to PCBoard") != std::u32string::npos &&
         cells[13][17].ch >= U'0' && cells[13][17].ch <= U'9';
}

std::u32string RowOf(const std::vector<std::vector<TermCell>>& cells, int row) {
  std::u32string text;
  for (const TermCell& cell : cells[static_cast<size_t>(row - 1)]) text += cell.ch;
  return text;
}

// Escape ends the wait: BOARD runs and the program ends with status 0. Straight in tmux,
// BOARD's output starts at the program's cursor, below the clock, with the cursor shown. (GNU
// screen takes its own picture away at its end.)
void EndWithEscape(const TmuxPane& pane, const TempDir& dir, bool board_shows) {
  pane.SendHex("1b");
  ASSERT_TRUE(pane.WaitUntil([&] { return dir.Exists("status"); }));
  EXPECT_TRUE(pane.WaitUntil([&] { return dir.ReadFile("status") == "0\n"; }))
      << dir.ReadFile("status");
  EXPECT_TRUE(dir.Exists("board.ran"));
  pty::RemoveFaketimeFiles(std::atoi(dir.ReadFile("pid").c_str()));
  if (board_shows) {
    EXPECT_EQ(RowOf(pane.Cells(), 15).substr(0, 9), U"BOARD RAN");
    EXPECT_EQ(pane.Format("#{cursor_flag} #{cursor_y},#{cursor_x}"), "1 15,0");
  }
}

// What the tmux pane runs: the program straight, or the program inside GNU screen.
struct PaneCase {
  const char* name;
  bool through_screen;
};
void PrintTo(const PaneCase& c, std::ostream* os) { *os << c.name; }

// Straight in tmux, every cell of the wait screen in its colours. Through GNU screen too: screen
// as installed (its "defbce" off) keeps an erased cell in the terminal's own background; only
// cells that are written take the current one. Every cell must be blue (flag Y) or black (flag N)
// all the same. screen runs inside tmux, which shows what screen draws. (tmux itself fills an
// erase with the background, but capture-pane reports a cell that was only erased without
// colour, so the straight case catches an erased frame too.)
class TmuxPaneShows : public SecondTerminal, public testing::WithParamInterface<PaneCase> {
 protected:
  std::string PaneCommand(const TempDir& screen_dir) {
    if (!GetParam().through_screen) return ProgramCommand();
    return "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=screen SCREENDIR=" +
           ShellQuote(screen_dir.Path()) + " screen -c " +
           ShellQuote(screen_dir.PathOf("screenrc")) + " sh -c " + ShellQuote(ProgramCommand());
  }
};

TEST_P(TmuxPaneShows, EveryCellOfTheWaitScreenInItsColours) {
  if (!Installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (GetParam().through_screen && !Installed("screen")) {
    GTEST_SKIP() << "GNU screen is not installed";
  }
  for (const char* flag : {"N", "Y"}) {
    SCOPED_TRACE(flag);
    WriteUsualFiles("10:30:00", flag);
    unlink(dir().PathOf("status").c_str());
    unlink(dir().PathOf("board.ran").c_str());
    const ScreenDir screen_dir;
    TmuxPane pane(PaneCommand(screen_dir));
    ASSERT_TRUE(pane.WaitUntil([&] { return ShowsWaitScreen(pane); }));
    // The frame may still be coming in after its Escape line: the cells are read once they all
    // match, or when they never will.
    std::string mismatches;
    pane.WaitUntil([&] { return (mismatches = Mismatches(pane.Cells(), flag[0] == 'Y')).empty(); });
    EXPECT_EQ(mismatches, "");
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "0") << "the cursor shows during the wait";
    EndWithEscape(pane, dir(), !GetParam().through_screen);
  }
}

INSTANTIATE_TEST_SUITE_P(SecondTerminal, TmuxPaneShows,
                         testing::Values(PaneCase{"Tmux", false},
                                         PaneCase{"ScreenWithoutColourErase", true}),
                         [](const testing::TestParamInfo<PaneCase>& info) {
                           return std::string(info.param.name);
                         });

// The same through the emulator the other end-to-end tests read: GNU screen draws on it what an
// operator sees in an xterm, and a cell that screen leaves in its own default background shows
// the emulator's, which the colour flag Y never asks for. With "defbce on" in the screenrc a
// frame that trusts the erase passes here too: the lack of colour erase is what this tests.
TEST_F(SecondTerminal, WithoutColourEraseTheBlueFillsEveryCell) {
  if (!Installed("screen")) GTEST_SKIP() << "GNU screen is not installed";
  WriteUsualFiles("10:30:00", "Y");
  const ScreenDir screen_dir;
  Options options = Run();
  options.argv = {"/usr/bin/screen", "-c", screen_dir.PathOf("screenrc"), ProgramPath()};
  options.extra_env = {"SCREENDIR=" + screen_dir.Path()};
  Session session(options);
  // The program under the session is GNU screen, which shows its window on the alternate screen
  // of this terminal: what this terminal gets back at the end is screen's doing, not ours.
  session.NoHandBackCheck();
  // What screen draws is screen's, not the program's frame, and it too may come in pieces: the
  // cells are read once they all match, or when they never will.
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowText(22).find(kEscapeLine) != std::string::npos &&
           IsTimeText(ClockText(session));
  })) << session.ScreenText();
  std::string mismatches;
  session.WaitUntil([&] {
    mismatches.clear();
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const bool escape_line =
            row == 22 && col >= 23 && col < 23 + static_cast<int>(kEscapeLine.size());
        const int bg = session.CellAt(row, col).bg;
        if (bg != (escape_line ? 7 : 1) && mismatches.size() < 400) {
          // Not " " + std::to_string(…): g++ 12 at -O3 warns of an overlapping copy in it
          // (-Wrestrict).
          mismatches += ' ';
          mismatches += std::to_string(row) + "," + std::to_string(col) + ":" + std::to_string(bg);
        }
      }
    }
    return mismatches.empty();
  });
  EXPECT_EQ(mismatches, "") << session.ScreenText();
  EXPECT_FALSE(session.CursorVisible());
  session.Type("\x1b");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
}

}  // namespace
}  // namespace tarvelin::e2e
