// The end-to-end harness checked against /bin/sh and printf, whose behaviour is known, so that a
// failing end-to-end test of the program points at the program and not at the harness.

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

Options Sh(std::string script) {
  Options options;
  options.argv = {"/bin/sh", "-c", std::move(script)};
  return options;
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
      {"", 7, 0, false},                         // the terminal's defaults
      {"\\033[97;44m", 15, 1, false},            // bright white on blue
      {"\\033[30;47m", 0, 7, false},             // black on light grey
      {"\\033[31m", 4, 0, false},                // ANSI red is PC 4
      {"\\033[36;41m", 3, 4, false},             // cyan on red: both swapped
      {"\\033[33;46m", 6, 3, false},             // brown on cyan
      {"\\033[93;43;5m", 14, 6, true},           // yellow on brown, blinking
      {"\\033[38;5;12m", 9, 0, false},           // bright blue through the 256-colour form
      {"\\033[38;5;196;48;5;21m", 4, 1, false},  // 256-colour cube: nearest palette entry
      {"\\033[38;2;0;0;224m", 1, 0, false},      // direct colour: nearest palette entry
      {"\\033[31;44m\\033[0m", 7, 0, false},     // reset back to the defaults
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
    session.NoHandBackCheck();  // some scripts hide the cursor
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.CursorRow(), c.row);
    EXPECT_EQ(session.CursorCol(), c.col);
    EXPECT_EQ(session.CursorVisible(), c.visible);
  }
}

TEST(Harness, RowTextAndRawLog) {
  // U+2592 is how the program shows code-page-437 byte 177.
  Session session(Sh("printf 'ab  \\033[1;10Hz\\n\\342\\226\\222\\033[?25l'"));
  session.NoHandBackCheck();  // the script hides the cursor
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

// Under load a frame can come in pieces: the Escape line and the clock may be in while its last
// rows are not. The wait screen is shown only once the frame's last row is painted to its end,
// or a tick has placed the cursor after it. Each Enter, not echoed, lets the next piece come.
TEST(Harness, WaitScreenIsShownOnlyOnceItsFrameIsWhole) {
  Session session(
      Sh("stty -echo; printf '\\033[2J\\033[14;18H10:00:00\\033[22;23H%s\\033[25;1H%40s' "
         "'Hit Escape to return to PCBoard' ''; read x; printf '%40s' ''; read x; "
         "printf '\\033[14;25H1'; read x; stty echo"));
  ASSERT_TRUE(session.WaitUntil([&] { return session.CursorRow() == 25; })) << session.ScreenText();
  EXPECT_EQ(session.CursorCol(), 41);
  EXPECT_FALSE(WaitScreenShown(session)) << "a frame taken before its last piece";
  session.Type("\r");
  EXPECT_TRUE(session.WaitUntil([&] { return WaitScreenShown(session); }));
  EXPECT_EQ(session.CursorCol(), 80);
  session.Type("\r");
  ASSERT_TRUE(session.WaitUntil([&] { return session.CursorRow() == 14; }));
  EXPECT_TRUE(WaitScreenShown(session)) << "the tick after a whole frame";
  session.Type("\r");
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

// The fake BOARD counts its runs, logs where it ran, prints "BOARD RAN" or runs the test's own
// script, and leaves no file in the working directory.
TEST(Harness, FakeBoardRecordsEveryRun) {
  struct Case {
    const char* script;
    std::optional<std::string> board_script;
    int runs;
    std::vector<std::string> rows;  // from row 1 on
  };
  const std::vector<Case> cases = {
      {"true", std::nullopt, 0, {""}},
      {"BOARD", std::nullopt, 1, {"BOARD RAN", ""}},
      {"BOARD; BOARD >/dev/null", std::nullopt, 2, {"BOARD RAN", ""}},
      {"BOARD; echo \"status $?\"", "echo custom; exit 7", 1, {"custom", "status 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const TempDir dir;
    Options options = Sh(c.script);
    options.cwd = dir.Path();
    options.board_script = c.board_script;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), c.runs);
    EXPECT_EQ(session.BoardRan(), c.runs > 0);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(session.RowText(static_cast<int>(row) + 1), c.rows[row]) << session.ScreenText();
    }
    std::string log;
    for (int run = 0; run < c.runs; ++run) log += dir.Path() + "\n";
    EXPECT_EQ(session.BoardLog(), log);
    EXPECT_TRUE(dir.List().empty());
  }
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
  session.NoHandBackCheck();  // hung up: there is no terminal left to hand back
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
      {"true", true},          {"stty -echo", false},           {"stty raw", false},
      {"stty intr ^A", false}, {"stty -echo; stty echo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session(Sh(c.script));
    session.NoHandBackCheck();  // some scripts leave the modes changed
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.ModesRestored(), c.restored);
  }
}

// The hand-back is checked when the session ends, whether or not the test remembers it.
TEST(Harness, EverySessionChecksTheHandBackAtItsEnd) {
  struct Case {
    const char* script;
    const char* complaint;
  };
  const std::vector<Case> cases = {
      {"stty -echo", "ModesRestored()"},
      {"printf '\\033[?25l'", "CursorVisible()"},
      {"printf '\\033[?1049h'", "alternate screen"},
      {"sleep 100", "still ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_NONFATAL_FAILURE(
        {
          Session session(Sh(c.script));
          if (std::string_view(c.script) != "sleep 100") session.WaitExit();
        },
        c.complaint);
  }
  Session waived(Sh("stty -echo"));
  waived.NoHandBackCheck();
  EXPECT_EQ(waived.WaitExit(), 0);
}

// The program ended by a signal to end that the session never sent was signalled from outside the
// test: the session fails the test and says so. One that it sent is the test's own doing.
TEST(Harness, ASignalFromOutsideTheTestFailsIt) {
  const TempDir dir;  // no TARVELIN.DAT: the run stops at the key prompt
  EXPECT_NONFATAL_FAILURE(
      {
        Session session(OnMondayIn(dir));
        EXPECT_TRUE(session.WaitForText(4, kPrompt));
        kill(session.Pid(), SIGTERM);  // as another process on the machine would
        EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
      },
      "which this test never sent");
  Session sent(OnMondayIn(dir));
  ASSERT_TRUE(sent.WaitForText(4, kPrompt));
  sent.Signal(SIGTERM);
  EXPECT_EQ(sent.WaitExit(), 128 + SIGTERM);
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

// Nothing is inherited: every entry comes from the options, and the default ones can be left out
// or changed.
TEST(Harness, EnvironmentBuiltFromScratch) {
  struct Case {
    const char* name;
    std::optional<std::string> shell;
    std::string tz;
    std::vector<std::string> extra_env;
    std::vector<std::string> names;     // sorted; PWD is the shell's own
    std::vector<std::string> entries;   // besides TERM and LANG
    std::optional<std::string> path{};  // Options::path
    bool path_unset = false;
  };
  const std::vector<Case> cases = {
      {"defaults",
       "/bin/sh",
       "UTC",
       {},
       {"HOME", "LANG", "PATH", "PWD", "SHELL", "TERM", "TZ"},
       {"SHELL=/bin/sh", "TZ=UTC", "PATH=<bin>:/usr/bin:/bin"}},
      {"no SHELL, another TZ, an extra entry",
       std::nullopt,
       "Europe/Berlin",
       {"shell=/bin/sh"},
       {"HOME", "LANG", "PATH", "PWD", "TERM", "TZ", "shell"},
       {"TZ=Europe/Berlin", "shell=/bin/sh", "PATH=<bin>:/usr/bin:/bin"}},
      {"an extra entry in place of a default one",
       "/bin/sh",
       "UTC",
       {"TZ=Asia/Tokyo"},
       {"HOME", "LANG", "PATH", "PWD", "SHELL", "TERM", "TZ"},
       {"SHELL=/bin/sh", "TZ=Asia/Tokyo"}},
      {"PATH given",
       "/bin/sh",
       "UTC",
       {},
       {"HOME", "LANG", "PATH", "PWD", "SHELL", "TERM", "TZ"},
       {"PATH=/usr/bin:/bin"},
       "/usr/bin:/bin"},
      {"no PATH",
       "/bin/sh",
       "UTC",
       {},
       {"HOME", "LANG", "PWD", "SHELL", "TERM", "TZ"},
       {},
       std::nullopt,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = Sh("env");
    options.shell = c.shell;
    options.tz = c.tz;
    options.extra_env = c.extra_env;
    options.path = c.path;
    options.path_unset = c.path_unset;
    options.stdout_to_file = true;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    const std::vector<std::string> entries = LinesOf(session.StdoutBytes());
    EXPECT_EQ(Names(entries), c.names);
    std::vector<std::string> expected = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    for (std::string entry : c.entries) {
      if (entry.starts_with("PATH=<bin>")) entry = "PATH=" + session.BinDir() + entry.substr(10);
      expected.push_back(entry);
    }
    for (const std::string& entry : expected) {
      EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry;
    }
  }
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

TEST(Harness, ClosedPipeStopAndForeignOutput) {
  Options lost = Sh("echo lost");
  lost.stdout_closed_pipe = true;
  EXPECT_EQ(Session(lost).WaitExit(), 128 + SIGPIPE);

  Session session(Sh("printf ready; read line; echo \"got $line\""));
  ASSERT_TRUE(session.WaitForRaw("ready"));
  ASSERT_TRUE(session.Stop());
  session.WriteToTerminal("\r\nforeign");
  EXPECT_TRUE(session.WaitForText(2, "foreign"));
  termios modes = session.ModesBefore();
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  session.SetModes(modes);
  EXPECT_EQ(session.ModesNow().c_lflag & ECHO, 0u);
  session.SetModes(session.ModesBefore());
  session.Signal(SIGCONT);
  session.Type("on\r");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.ScreenContains("got on")) << session.ScreenText();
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
    // What cannot be done stops the test instead of passing as an empty file.
    EXPECT_THROW(dir.ReadFile("missing"), std::runtime_error);
    EXPECT_THROW(dir.WriteFile("missing/DATA", "x"), std::runtime_error);
    EXPECT_THROW(dir.MakeDir("missing/deeper"), std::runtime_error);
    chmod(dir.PathOf("locked").c_str(), 0);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tarvelin::e2e
