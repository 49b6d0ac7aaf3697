// BOARD, the command the wait ends in: what it finds when it starts (no file of the run open,
// default signals, a null device for a closed standard descriptor), how a BOARD that fails or
// dies ends the program, and the interpreter named by SHELL. Signals while BOARD runs have their
// home in signals_e2e_test.cc. The real program on a pseudo-terminal, its clock set by
// libfaketime to Monday 21 December 2026.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class Board : public BoardMachineTest {};

// BOARD may rewrite any of the files while it runs; the program holds none of them open then.
TEST_F(Board, BoardRunsWithEveryFileOfTheRunClosed) {
  struct Case {
    const char* name;
    const char* schedule;
    bool wait;  // the wait screen comes, and Escape ends it
  };
  const std::vector<Case> cases = {
      {"done for today", "09:59:59\r\nN\r\n", false},
      {"inactive today", "10:30:00\r\nN\r\nMonday\r\n", false},
      {"after the wait", "10:30:00\r\nN\r\n", true},
  };
  const std::string program = std::filesystem::canonical(ProgramPath()).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside;
    const BoardMachine machine;
    machine.dir().WriteFile("TARVELIN.DAT", c.schedule);
    machine.WriteBoardConfig();
    Options options = machine.Run();
    // BOARD finds the program among its forebears and lists what it holds open.
    options.board_script =
        "p=$PPID; while [ \"$p\" -gt 1 ] && [ \"$(readlink /proc/$p/exe)\" != '" + program +
        "' ]; do p=$(awk '/^PPid:/ {print $2}' /proc/$p/status); done; "
        "{ readlink /proc/$p/exe; ls -l /proc/$p/fd; } > '" +
        outside.PathOf("held") + "'";
    Session session(options);
    if (c.wait) {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      session.Type("\x1b");
    }
    EXPECT_EQ(session.WaitExit(), 0);
    ASSERT_EQ(session.BoardRuns(), 1);
    const std::string held = outside.ReadFile("held");
    const std::string files = std::filesystem::canonical(machine.dir().Path()).string() + "/";
    EXPECT_TRUE(held.starts_with(program + "\n")) << "not the program's list:\n" << held;
    EXPECT_EQ(held.find(files), std::string::npos) << held;
  }
}

TEST_F(Board, BoardThatFailsOrDiesEndsTheProgramNormally) {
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
TEST_F(Board, BoardStartsWithDefaultSignals) {
  WriteUsualFiles(kPassedTarget);
  Options options = Run();
  // BOARD's own status, read through exec: a shell waiting for a child blocks signals meanwhile.
  options.board_script = "exec grep -E '^Sig(Blk|Ign)' /proc/self/status";
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(StandardSignals(session.RowText(2), "SigBlk:"), 0u) << session.ScreenText();
  EXPECT_EQ(StandardSignals(session.RowText(3), "SigIgn:"), 0u) << session.ScreenText();
}

// A standard descriptor closed by whoever started the program is given the null device: the
// next file opened must not land on it, and BOARD gets all three.
TEST_F(Board, ClosedStandardDescriptorIsTheNullDeviceForBoard) {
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
    const std::vector<std::string> lines = LinesOf(outside.ReadFile("descriptors"));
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

// The program's children as /proc shows them now: each one's command name and state.
struct Child {
  std::string name;
  char state = '?';
};
std::vector<Child> ChildrenOf(pid_t parent) {
  std::vector<Child> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;  // not a process, or one that has ended meanwhile
    // "pid (name) state ppid ...": the name may hold blanks and ends at the last parenthesis.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = '?';
    long ppid = 0;
    if (rest >> state >> ppid && ppid == parent) {
      children.push_back({stat.substr(open + 1, close - open - 1), state});
    }
  }
  return children;
}

// A board's doors and event scripts start background jobs whose parents end first: each is
// handed to the program, which must reap it when it ends, not when BOARD does. A board runs for
// days; zombies left standing would end in the process limit.
TEST_F(Board, BackgroundJobsOfBoardLeaveNoZombieUnderTheProgram) {
  constexpr int kJobs = 300;
  WriteUsualFiles(kPassedTarget);
  Options options = Run();
  options.board_script = "i=0; while [ $i -lt " + std::to_string(kJobs) +
                         " ]; do (sleep 0.01 &); i=$((i+1)); done; echo STARTED ALL; read go";
  Session session(options);
  size_t most_zombies = 0;
  std::vector<Child> last;
  // Watched from BOARD's start on, until every job is done and BOARD waits for its key.
  const bool settled = session.WaitUntil(
      [&] {
        last = ChildrenOf(session.Pid());
        size_t zombies = 0, jobs = 0;
        for (const Child& child : last) {
          zombies += child.state == 'Z' ? 1 : 0;
          jobs += child.name == "sleep" ? 1 : 0;
        }
        most_zombies = std::max(most_zombies, zombies);
        return zombies == 0 && jobs == 0 &&
               session.ScreenText().find("STARTED ALL") != std::string::npos;
      },
      60s);
  std::string seen;
  for (const Child& child : last) seen += child.name + " " + child.state + "\n";
  EXPECT_TRUE(settled) << "children of the program at the end:\n" << seen << session.ScreenText();
  // A job ends while the program is busy elsewhere now and then; it is reaped as soon as the
  // program is back in its wait, so no more than a few ever stand together.
  EXPECT_LE(most_zombies, 10u);
  session.Type("go\r");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  ExpectTerminalHandedBack(session);
}

// ---------------------------------------------------------------------------- the interpreter

TEST_F(Board, BoardIsHandedToTheInterpreterNamedBySHELL) {
  WriteUsualFiles("09:59:00");
  const TempDir tools;
  const std::string log = tools.PathOf("arguments");
  tools.WriteFile("shell",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\nexec /bin/sh \"$@\"\n", 0755);
  Options options = Run();
  options.shell = tools.PathOf("shell");
  Session session(options);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(tools.ReadFile("arguments"), "-c\nBOARD\n");
  EXPECT_EQ(session.BoardRuns(), 1);
  EXPECT_EQ(session.RowText(2), "BOARD RAN");
  ExpectTerminalHandedBack(session);
}

TEST_F(Board, WithoutAnUpperCaseSHELLTheDefaultInterpreterIsUsed) {
  WriteUsualFiles("09:59:00");
  struct Case {
    const char* name;
    std::vector<std::string> extra_env;
  };
  for (const Case& c : {Case{"no entry", {}}, Case{"lower-case entry", {"shell=/nonexistent"}},
                        Case{"mixed-case entry", {"Shell=/nonexistent"}}}) {
    SCOPED_TRACE(c.name);
    Options options = Run();
    options.shell = std::nullopt;
    options.extra_env = c.extra_env;
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), 1);
    EXPECT_EQ(session.RowText(2), "BOARD RAN") << session.ScreenText();
    ExpectTerminalHandedBack(session);
  }
}

// The prompt after the report ends as every prompt does: with a key, or with a signal to end.
TEST_F(Board, InterpreterThatIsNoFileIsReportedBelowTheNotice) {
  struct Case {
    const char* name;
    std::function<int(Session&)> end;
    int status;
  };
  const std::vector<Case> cases = {
      {"a key", [](Session& session) { return PressUntilExit(session, "x"); }, 0},
      {"SIGINT",
       [](Session& session) {
         session.Signal(SIGINT);
         return session.WaitExit();
       },
       128 + SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.WriteUsualFiles("09:59:00");
    Options options = machine.Run();
    options.shell = machine.dir().PathOf("no-such-shell");
    Session session(options);
    ASSERT_TRUE(session.WaitForText(5, kPrompt)) << session.ScreenText();
    EXPECT_EQ(session.RowText(1), "TARVELIN IS DONE FOR TODAY!!!");
    EXPECT_EQ(session.RowText(2), "");
    EXPECT_TRUE(MatchesRegex(session.RowText(3), ReportPattern("Illegal function call")))
        << session.ScreenText();
    EXPECT_EQ(session.RowText(4), "");

    EXPECT_EQ(c.end(session), c.status);
    if (c.status == 0) {
      EXPECT_EQ(session.CursorRow(), 6);
      EXPECT_EQ(session.CursorCol(), 1);
    }
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
  }
}

}  // namespace
}  // namespace tarvelin::e2e
