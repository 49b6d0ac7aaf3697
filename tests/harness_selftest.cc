// The end-to-end harness checked against /bin/sh and printf, whose behaviour is known, so that a
// failing end-to-end test of the program points at the program and not at the harness.

#include "tests/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tarvelin::e2e {
namespace {

Options Sh(std::string script) {
  Options options;
  options.argv = {"/bin/sh", "-c", std::move(script)};
  return options;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names of environment entries, sorted; a sanitizer build's settings,
// which the harness passes on, are left out.
std::vector<std::string> Names(const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    const std::string name = entry.substr(0, entry.find('='));
    if (!name.ends_with("SAN_OPTIONS")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Harness, ColoursReadBackAsPcNumbers) {
  struct Case {
    const char* sgr;
    int fg;
    int bg;
    bool blink;
  };
  const std::vector<Case> cases = {
      {"", 7, 0, false},                          // the terminal's defaults
      {"\\033[97;44m", 15, 1, false},             // bright white on blue
      {"\\033[30;47m", 0, 7, false},              // black on light grey
      {"\\033[31m", 4, 0, false},                 // ANSI red is PC 4
      {"\\033[36;41m", 3, 4, false},              // cyan on red: both swapped
      {"\\033[33;46m", 6, 3, false},              // brown on cyan
      {"\\033[93;43;5m", 14, 6, true},            // yellow on brown, blinking
      {"\\033[38;5;12m", 9, 0, false},            // bright blue through the 256-colour form
      {"\\033[38;5;196;48;5;21m", 4, 1, false},   // 256-colour cube: nearest palette entry
      {"\\033[38;2;0;0;224m", 1, 0, false},       // direct colour: nearest palette entry
      {"\\033[31;44m\\033[0m", 7, 0, false},      // reset back to the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sgr);
    Session session(Sh(std::string("printf '") + c.sgr + "X'"));
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.CellAt(1, 1), (Cell{.ch = U'X', .fg = c.fg, .bg = c.bg, .blink = c.blink}));
  }
}

TEST(Harness, CursorPositionAndVisibility) {
  struct Case {
    const char* script;
    int row;
    int col;
    bool visible;
  };
  const std::vector<Case> cases = {
      {"true", 1, 1, true},
      {"printf '\\033[5;12HA\\033[?25l'", 5, 13, false},
      {"printf '\\033[?25l\\033[25;80H\\033[?25h'", 25, 80, true},
      {"printf 'ab\\ncd'", 2, 3, true},  // the terminal's ONLCR makes the line feed a new line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session(Sh(c.script));
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.CursorRow(), c.row);
    EXPECT_EQ(session.CursorCol(), c.col);
    EXPECT_EQ(session.CursorVisible(), c.visible);
  }
}

TEST(Harness, RowTextAndRawLog) {
  // U+2592 is how the program shows code-page-437 byte 177.
  Session session(Sh("printf 'ab  \\033[1;10Hz\\n\\342\\226\\222\\033[?25l'"));
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1), "ab       z");
  EXPECT_EQ(session.RowText(1, false), "ab       z" + std::string(70, ' '));
  EXPECT_EQ(session.RowText(2), "\u2592");
  EXPECT_EQ(session.CellAt(2, 1).ch, U'\u2592');
  EXPECT_EQ(session.CellAt(2, 2).ch, U' ');
  EXPECT_TRUE(session.ScreenContains("b     "));
  EXPECT_FALSE(session.ScreenContains("abz"));
  EXPECT_EQ(session.Raw(), "ab  \x1b[1;10Hz\r\n\xe2\x96\x92\x1b[?25l");
}

TEST(Harness, TypedKeysReachTheChild) {
  Session session(Sh("printf 'ready\\n'; read line; printf 'got:%s' \"$line\""));
  ASSERT_TRUE(session.WaitForRaw("ready"));
  session.Type("hi\r");
  EXPECT_TRUE(session.WaitForText(3, "got:hi"));
  EXPECT_EQ(session.RowText(2), "hi");  // the line discipline's echo, as on a real terminal
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(Harness, WaitsGiveUpWhenTheTextNeverComes) {
  Session session(Sh("printf 'something else'"));
  EXPECT_FALSE(session.WaitForText(1, "never", 300ms));
  EXPECT_FALSE(session.WaitForRaw("never", 300ms));
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(Harness, StandardInputRedirected) {
  struct Case {
    Options options;
    const char* expected;
  };
  Options from_bytes = Sh("read x; [ -t 0 ] || echo \"got $x\"");
  from_bytes.stdin_bytes = "abc\ndef\n";
  Options from_null = Sh("cat; echo \"end $?\"");
  from_null.stdin_null = true;
  for (const Case& c : {Case{from_bytes, "got abc"}, Case{from_null, "end 0"}}) {
    SCOPED_TRACE(c.expected);
    Session session(c.options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.RowText(1), c.expected);
  }
}

TEST(Harness, StandardOutputRedirectedWhileDevTtyStaysTheTerminal) {
  Options options = Sh("echo to-file; [ -t 1 ] || echo not-a-tty > /dev/tty; [ -t 0 ] && tty");
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1), "not-a-tty");
  EXPECT_FALSE(session.ScreenContains("to-file"));
  EXPECT_EQ(session.StdoutBytes().substr(0, 8), "to-file\n");
  EXPECT_NE(session.StdoutBytes().find("/dev/pts/"), std::string::npos);
}

TEST(Harness, FakeBoardLeavesTheWorkingDirectoryAlone) {
  TempDir dir;
  Options options = Sh("BOARD");
  options.cwd = dir.Path();
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  EXPECT_EQ(session.BoardRuns(), 1);
  EXPECT_EQ(session.BoardLog(), dir.Path() + "\n");
  EXPECT_EQ(session.RowText(1), "BOARD RAN");
  EXPECT_TRUE(dir.List().empty());
}

TEST(Harness, BoardRunsCounted) {
  struct Case {
    const char* script;
    int runs;
  };
  for (const Case& c : {Case{"true", 0}, Case{"BOARD", 1}, Case{"BOARD; BOARD >/dev/null", 2}}) {
    SCOPED_TRACE(c.script);
    Session session(Sh(c.script));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), c.runs);
    EXPECT_EQ(session.BoardRan(), c.runs > 0);
  }
}

TEST(Harness, CustomBoardScriptStillRecordsTheRun) {
  Options options = Sh("BOARD; echo \"status $?\"");
  options.board_script = "echo custom; exit 7";
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1), "custom");
  EXPECT_EQ(session.RowText(2), "status 7");
  EXPECT_EQ(session.BoardRuns(), 1);
}

TEST(Harness, ExitStatusAsAShellShowsIt) {
  struct Case {
    const char* script;
    int status;
  };
  const std::vector<Case> cases = {
      {"true", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 143},
      {"kill -KILL $$", 137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session(Sh(c.script));
    EXPECT_EQ(session.WaitExit(), c.status);
    EXPECT_TRUE(session.Exited());
  }
}

TEST(Harness, SignalReachesTheChild) {
  Session session(
      Sh("trap 'echo got-int; exit 5' INT; printf 'ready\\n'; while :; do sleep 0.05; done"));
  ASSERT_TRUE(session.WaitForRaw("ready"));
  session.Signal(SIGINT);
  EXPECT_EQ(session.WaitExit(), 5);
  EXPECT_EQ(session.RowText(2), "got-int");
}

TEST(Harness, HangUpEndsTheChild) {
  Session session(Sh("printf 'ready'; sleep 100"));
  ASSERT_TRUE(session.WaitForRaw("ready"));
  session.CloseMaster();
  EXPECT_EQ(session.WaitExit(), 128 + SIGHUP);
}

TEST(Harness, ResizeSignalsTheChild) {
  Session session(
      Sh("trap 'stty size; exit 0' WINCH; printf 'ready\\n'; while :; do sleep 0.05; done"));
  ASSERT_TRUE(session.WaitForRaw("ready"));
  session.Resize(30, 100);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(2), "30 100");
  EXPECT_EQ(session.RowText(30), "");  // the emulator has the new size too
}

TEST(Harness, SmallerTerminalFromTheStart) {
  Options options = Sh("stty size");
  options.rows = 20;
  options.cols = 60;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1), "20 60");
  EXPECT_EQ(session.RowText(1, false).size(), 60u);
}

TEST(Harness, ModesRestoredComparesBeforeAndAfter) {
  struct Case {
    const char* script;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"true", true},
      {"stty -echo", false},
      {"stty raw", false},
      {"stty intr ^A", false},
      {"stty -echo; stty echo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session(Sh(c.script));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.ModesRestored(), c.restored);
  }
}

TEST(Harness, FakeTimeStartsTheClockThere) {
  Options options = Sh("date '+%F %T'");
  options.fake_time = "2031-07-04 12:34:00";
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  // The fake clock runs on in real time from its start.
  EXPECT_EQ(session.StdoutBytes().substr(0, 18), "2031-07-04 12:34:0");
}

TEST(Harness, EnvironmentBuiltFromScratch) {
  Options options = Sh("env");
  options.shell = std::nullopt;
  options.tz = "Europe/Berlin";
  options.extra_env = {"shell=/bin/sh"};
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  const std::vector<std::string> entries = Lines(session.StdoutBytes());
  // PWD is the shell's own.
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"HOME", "LANG", "PATH", "PWD", "TERM", "TZ", "shell"}));
  for (const std::string& expected :
       {"PATH=" + session.BinDir() + ":/usr/bin:/bin", std::string("TERM=xterm-256color"),
        std::string("LANG=C.UTF-8"), std::string("TZ=Europe/Berlin"),
        std::string("shell=/bin/sh")}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
  }
}

TEST(Harness, DefaultEnvironmentHasShellAndUtc) {
  Options options = Sh("env");
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  const std::vector<std::string> entries = Lines(session.StdoutBytes());
  for (const char* expected : {"SHELL=/bin/sh", "TZ=UTC"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
  }
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"HOME", "LANG", "PATH", "PWD", "SHELL",
                                                      "TERM", "TZ"}));
}

TEST(Harness, ChildInheritsNoOtherDescriptors) {
  const int stray = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(stray, 3);
  Options options = Sh("ls /proc/$$/fd; true");
  options.stdout_to_file = true;
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.StdoutBytes(), "0\n1\n2\n");
  close(stray);
}

TEST(Harness, FailuresOfTheHarnessAreReported) {
  EXPECT_NONFATAL_FAILURE(Session({.argv = {"/nonexistent/program"}}), "cannot start");
  Session session(Sh("sleep 100"));
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = session.WaitExit(200ms), "did not end");
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(session.Exited());  // killed and reaped
}

TEST(HarnessTempDir, ExactBytesModesAndRemoval) {
  std::string path;
  {
    TempDir dir;
    path = dir.Path();
    const std::string bytes("a\0b\r\n\x1a", 6);
    dir.WriteFile("DATA", bytes, 0600);
    dir.MakeDir("locked");
    dir.WriteFile("locked/inner", "x");
    dir.MakeDir("locked/deeper", 0);
    EXPECT_EQ(dir.ReadFile("DATA"), bytes);
    ASSERT_TRUE(dir.Stat("DATA").has_value());
    EXPECT_EQ(dir.Stat("DATA")->st_mode & 07777, 0600u);
    EXPECT_EQ(dir.Stat("DATA")->st_size, 6);
    EXPECT_FALSE(dir.Exists("missing"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"DATA", "locked"}));
    chmod(dir.PathOf("locked").c_str(), 0);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tarvelin::e2e
