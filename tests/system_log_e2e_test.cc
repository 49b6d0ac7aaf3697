// The system log as the operator reads it the morning after. The program runs in a mount
// namespace of its own, where /dev/log is a datagram socket of the test's: the lines arrive there
// exactly as a log daemon gets them, priority and all.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/datagram_receiver.h"
#include "testing/host_config.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

using test_support::DatagramReceiver;
using test_support::RealBoardConfig;
using test_support::WithLine;

// Run by /bin/sh inside `unshare -m`, as: SCRATCH SOCKET PROGRAM. The host's /dev is left alone:
// here /dev becomes an overlay of itself, with its own mounts (pts, shm) bound back in, and
// /dev/log a link to the test's socket. The mounts go with the namespace when the run ends.
constexpr const char* kPrivateDevLog = R"sh(set -eu
scratch=$1 socket=$2
shift 2
mount -t tmpfs -o mode=700 tarvelin-dev "$scratch"
mkdir "$scratch/dev" "$scratch/upper" "$scratch/work"
mount --rbind /dev "$scratch/dev"
mount -t overlay -o "lowerdir=$scratch/dev,upperdir=$scratch/upper,workdir=$scratch/work" \
  tarvelin-dev /dev
for dir in "$scratch"/dev/*/; do
  if mountpoint -q "$dir"; then mount --rbind "$dir" "/dev/$(basename "$dir")"; fi
done
ln -s "$socket" /dev/log
exec "$@"
)sh";

// The daemon facility.
constexpr int kDaemon = 3;

// One datagram as a log daemon reads it: "<PRI>Mmm dd hh:mm:ss IDENT[PID]: TEXT".
struct LogLine {
  int facility = -1;
  int severity = -1;
  std::string ident;
  long pid = 0;
  std::string text;
};

std::optional<LogLine> Parse(const std::string& datagram) {
  static const std::regex form(
      R"(<([0-9]+)>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} ([^[ ]+)\[([0-9]+)\]: (.*))");
  std::smatch m;
  if (!std::regex_match(datagram, m, form)) return std::nullopt;
  const int priority = std::stoi(m[1]);
  return LogLine{priority / 8, priority % 8, m[2], std::stol(m[3]), m[4]};
}

std::string SeverityName(int severity) {
  switch (severity) {
    case 3: return "err";
    case 4: return "warning";
    case 5: return "notice";
    case 6: return "info";
    default: return "severity " + std::to_string(severity);
  }
}

class SystemLogE2e : public BoardMachineTest {
 protected:
  void SetUp() override {
    // A mount namespace of one's own takes CAP_SYS_ADMIN; CI runs as root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace (unshare -m)";
  }

  // The options start the program with /dev/log the test's socket.
  Options WithTheTestsLog(Options options) const {
    options.argv = {"/usr/bin/unshare", "-m",           "/bin/sh",   "-c",         kPrivateDevLog,
                    "private-log",      mounts_.Path(), log_.name(), ProgramPath()};
    return options;
  }

  // The lines that came, as "priority: text", each checked for what every line must carry: the
  // facility, the ident, and the number of the program's process, by default the session's.
  std::vector<std::string> Lines(const Session& session, std::optional<long> program = {}) {
    std::vector<std::string> lines;
    for (const std::string& datagram : log_.Take()) {
      const std::optional<LogLine> line = Parse(datagram);
      if (!line) {
        ADD_FAILURE() << "not a syslog datagram: " << testing::PrintToString(datagram);
        continue;
      }
      EXPECT_EQ(line->facility, kDaemon) << datagram;
      EXPECT_EQ(line->ident, "tarvelin") << datagram;
      EXPECT_EQ(line->pid, program.value_or(session.Pid())) << datagram;
      lines.push_back(SeverityName(line->severity) + ": " + line->text);
    }
    return lines;
  }

  TempDir mounts_;                         // where the namespace mounts its /dev
  TempDir sockets_{TempDir::ShortPath{}};  // the log's socket, outside the board directory
  DatagramReceiver log_{sockets_.PathOf("log")};
};

constexpr const char* kStarting = R"(info: Starting BOARD: /bin/sh -c BOARD)";
constexpr const char* kReturned = R"(info: BOARD returned with status 0 after [0-9]+ s)";
constexpr const char* kEndedSoon =
    R"(warning: BOARD ended [01]\.[0-9] s after it started: a BOARD that starts the board in )"
    R"(the background makes the loop start it again)";

// The lines but the warning of a BOARD that ended soon. The tests' BOARD returns at once, but on a
// loaded machine that may take more than the warning's 2 s: only a test about the warning, on a
// clock of its own, looks for it.
std::vector<std::string> WithoutEndedSoon(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!std::regex_match(line, std::regex(kEndedSoon))) kept.push_back(line);
  }
  return kept;
}

// Each line must match its pattern.
void ExpectEachLine(const std::vector<std::string>& lines,
                    const std::vector<std::string>& patterns) {
  ASSERT_EQ(lines.size(), patterns.size()) << testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << lines[i] << "\n  does not match " << patterns[i];
  }
}

// Each line but the warning of a BOARD that ended soon must match its pattern; BOARD's time
// varies with the machine's load.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  ExpectEachLine(WithoutEndedSoon(lines), patterns);
}

TEST_F(SystemLogE2e, EachRunLeavesItsPlanHowTheWaitEndedAndBoardsStatus) {
  struct Case {
    const char* name;
    std::string target;
    bool host_file = true;
    std::string start = "10:00:00";
    bool stepped = false;   // the clock in a file, for SetClock
    bool no_shell = false;  // SHELL names a file that is not there
    std::optional<std::string> board_script{};
    std::optional<std::string> schedule{};  // written as it stands, in place of the target's
    // Drives the run to its end; gives the exit status.
    std::function<int(Session&)> end;
    std::vector<std::string> lines;
  };
  const auto to_the_end = [](Session& session) { return session.WaitExit(); };
  const auto escape = [](Session& session) {
    EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    session.Type("\x1b");
    return session.WaitExit();
  };
  // BOARD changed under the waiting program, then Escape.
  const auto escape_after = [escape](std::function<void(const std::string&)> change) {
    return [escape, change](Session& session) {
      EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      change(session.BinDir() + "/BOARD");
      return escape(session);
    };
  };
  const std::vector<Case> cases = {
      // A second more than the namespace's mounts take on a loaded machine.
      {.name = "the target shown",
       .target = "10:00:03",
       .end = to_the_end,
       .lines = {R"(info: Waiting until 10:00:03 to start BOARD; hand-off file HANDOFF\.TXT)",
                 R"(info: The clock shows the target 10:00:03)", kStarting, kReturned}},
      {.name = "Escape",
       .target = "23:00:00",
       .end = escape,
       .lines = {R"(info: Waiting until 23:00:00 to start BOARD; hand-off file HANDOFF\.TXT)",
                 R"(info: Escape pressed at 10:00:[0-9]{2}, before the target 23:00:00)", kStarting,
                 kReturned}},
      // tarvelin --now from a third process: a notice, with who asked, then Escape's path.
      {.name = "ended from another terminal",
       .target = "23:00:00",
       .end =
           [](Session& session) {
             EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
             Options now;
             now.argv = {ProgramPath(), "--now", session.WorkDir()};
             now.stdout_to_file = true;
             Session caller(now);
             EXPECT_EQ(caller.WaitExit(), 0) << caller.StdoutBytes();
             return session.WaitExit();
           },
       .lines = {R"(info: Waiting until 23:00:00 to start BOARD; hand-off file HANDOFF\.TXT)",
                 R"(notice: The wait was ended from another terminal by root \(uid 0, pid )"
                 R"([0-9]+\) at 10:00:[0-9]{2}, before the target 23:00:00)",
                 kStarting, kReturned}},
      {.name = "the clock stepped past the target",
       .target = "10:00:30",
       .stepped = true,
       .end =
           [](Session& session) {
             EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
             session.SetClock("2026-12-21 10:05:00");
             return session.WaitExit();
           },
       .lines = {R"(info: Waiting until 10:00:30 to start BOARD; hand-off file HANDOFF\.TXT)",
                 R"(warning: The target 10:00:30 passed unseen: the clock showed 10:05:[0-9]{2}, )"
                 R"(2[0-9]{2} seconds late)",
                 kStarting, kReturned}},
      // Saved with an LF after the colour flag: its line runs into the next.
      {.name = "a lone line feed in the schedule",
       .target = "23:00:00",
       .schedule = "23:00:00\r\nY\nN\r\n",
       .end = escape,
       .lines = {R"(warning: TARVELIN\.DAT item 2: a line ends in LF without CR, and a line feed )"
                 R"(alone does not end an item: a run reads the lines up to the next CR as one )"
                 R"(item)",
                 R"(info: Waiting until 23:00:00 .*)", R"(info: Escape pressed .*)", kStarting,
                 kReturned}},
      {.name = "done for today",
       .target = "09:00:00",
       .end = to_the_end,
       .lines = {R"(info: Done for today: the target 09:00:00 has passed; starting BOARD)",
                 kStarting, kReturned}},
      {.name = "a failure",
       .target = "23:00:00",
       .host_file = false,
       .end = [](Session& session) { return AnswerPrompt(session, 4); },
       .lines = {R"(err: Stopped by a failure: File not found, error 53, at address )"
                 R"([0-9A-F]{4}:[0-9A-F]{4})"}},
      {.name = "BOARD's own status",
       .target = "09:00:00",
       .board_script = "echo BOARD RAN; exit 3",
       .end = to_the_end,
       .lines = {R"(info: Done for today: .*)", kStarting,
                 R"(info: BOARD returned with status 3 after [0-9]+ s)"}},
      {.name = "no BOARD to be found",
       .target = "23:00:00",
       .end = escape_after([](const std::string& board) { std::remove(board.c_str()); }),
       .lines =
           {R"(info: Waiting until .*)", R"(info: Escape pressed .*)", kStarting,
            R"(warning: BOARD returned with status 127 after [0-9]+ s: not found by /bin/sh)"}},
      // A program built for another machine: the interpreter finds it and cannot run it.
      {.name = "a BOARD that cannot be run",
       .target = "23:00:00",
       .end = escape_after([](const std::string& board) {
         std::ofstream(board, std::ios::binary | std::ios::trunc) << "\x7f"
                                                                     "ELF, of another kind";
       }),
       .lines = {R"(info: Waiting until .*)", R"(info: Escape pressed .*)", kStarting,
                 R"(warning: BOARD returned with status 126 after [0-9]+ s: /bin/sh could not )"
                 R"(run it)"}},
      {.name = "a signal",
       .target = "23:00:00",
       .end =
           [](Session& session) {
             EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
             session.Signal(SIGTERM);
             EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
             return 0;
           },
       .lines = {R"(info: Waiting until .*)", R"(info: Ended by SIGTERM, BOARD not started)"}},
      {.name = "a signal at the prompt after BOARD could not start",
       .target = "09:00:00",
       .no_shell = true,
       .end =
           [](Session& session) {
             EXPECT_TRUE(session.WaitForText(5, kPrompt)) << session.ScreenText();
             session.Signal(SIGINT);
             EXPECT_EQ(session.WaitExit(), 128 + SIGINT);
             return 0;
           },
       .lines = {R"(info: Done for today: .*)", R"(info: Starting BOARD: .*no-such-shell -c BOARD)",
                 R"(err: Stopped by a failure: Illegal function call, .*)",
                 R"(info: Ended by SIGINT, BOARD not started)"}},
  };
  // The log cuts a long path, so the shell that is not there has a short one.
  const TempDir shells{TempDir::ShortPath{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardMachine machine;
    machine.WriteSchedule(c.target);
    if (c.schedule) machine.dir().WriteFile("TARVELIN.DAT", *c.schedule);
    // Line 3 is where the sysop's password stands; item 55 is the board's business.
    if (c.host_file) {
      machine.dir().WriteFile("PCBOARD.DAT", [] {
        std::string file = HostConfig("HANDOFF.TXT", "Item55Text");
        file.replace(file.find("setting 3\r\n"), 9, "Sw0rdfish");
        return file;
      }());
    }
    Options options = machine.Run(c.start);
    if (c.stepped) {
      options.fake_time.reset();
      options.stepped_time = "2026-12-21 " + c.start;
    }
    options.board_script = c.board_script;
    if (c.no_shell) options.shell = shells.PathOf("no-such-shell");
    Session session(WithTheTestsLog(options));
    // A namespace that could not be set up says why on the terminal.
    EXPECT_EQ(c.end(session), 0) << session.ScreenText();
    ExpectTerminalHandedBack(session);
    const std::vector<std::string> lines = Lines(session);
    ExpectLines(lines, c.lines);
    for (const std::string& line : lines) {
      for (const char* secret : {"Sw0rdfish", "Item55Text", "setting"}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
  }
}

// A board's PCBOARD.DAT with a comma or a leading quote where PCBoard keeps one setting a line:
// the items the run takes come from other lines, and the log says which, by number alone, once.
// Whether the moved item 52 then opens or fails is the board's layout's business: a key ends
// either the wait or the failure's prompt.
TEST_F(SystemLogE2e, ABoardsFileWithMovedItemsLeavesOneWarningByLineNumbers) {
  const std::vector<test_support::TitledHostFile> boards = test_support::HostFilesOfEachTitle();
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string warning;
    std::string waiting = "";  // the line of the plan, where the item 52 it names is withheld
  };
  const std::vector<Case> cases = {
      {"one comma in the password", 3, "Sw0,Zq9",
       "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 51, item 55 from "
       "line 54"},
      {"two commas in the password", 3, "Sw0,Kx,Zq9",
       "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 50, item 55 from "
       "line 53"},
      {"a quoted sysop name", 2, R"("JANE" OPERATOR)",
       "warning: PCBOARD.DAT has a double quote at the start of line 2: item 52 comes from line "
       "51, item 55 from line 54"},
      // Item 52 a piece of the password: told by its length and line. Only the warning says where
      // it came from, so a file of another title shows it as any item 52.
      {"item 52 a piece of the password", 3, test_support::PasswordOfPieces(50, "Zq9"),
       "warning: PCBOARD.DAT has a comma on line 3: item 52 comes from line 3, item 55 from line "
       "6",
       "info: Waiting until 23:00:00 to start BOARD; hand-off file PCBOARD.DAT item 52 (3 "
       "characters from line 3)"},
  };
  for (const test_support::TitledHostFile& board : boards) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(board.name) + ", " + c.name);
      BoardMachine machine;
      machine.WriteSchedule("23:00:00");
      machine.dir().WriteFile("PCBOARD.DAT", WithLine(board.file, c.line, c.text));
      Session session(WithTheTestsLog(machine.Run()));
      EXPECT_EQ(PressUntilExit(session, "\x1b"), 0) << session.ScreenText();
      ExpectTerminalHandedBack(session);
      const std::vector<std::string> lines = Lines(session);
      std::vector<std::string> warnings;
      for (const std::string& line : lines) {
        if (line.starts_with("warning: PCBOARD.DAT")) warnings.push_back(line);
        if (!board.pcboards && !c.waiting.empty()) continue;
        for (const char* secret : {"Sw0", "Kx", "Zq9", "Pw"}) {
          EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
      }
      if (!board.pcboards) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
        continue;
      }
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
      if (!c.waiting.empty()) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.waiting), lines.end())
            << testing::PrintToString(lines);
        EXPECT_TRUE(machine.dir().Exists("Zq9")) << "the hand-off file is made all the same";
      }
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), c.warning) << "told before the hand-off file is opened";
    }
  }
}

// A BOARD that ends within 2 s, as one that starts the board in the background does, gets a
// warning after its return; one that runs longer gets none. The launch measures BOARD on the
// monotonic clock, which libfaketime runs here at a rate of its own, so that neither depends on
// the machine's load: at a hundredth of the real rate, the test's BOARD, which returns at once,
// would have to take 100 s to reach 1 s; at a hundred times it, a BOARD that sleeps 2 s on that
// clock has taken them however slow the machine is.
TEST_F(SystemLogE2e, ABoardThatEndsWithinTwoSecondsGetsAWarning) {
  struct Case {
    const char* name;
    const char* rate;
    std::optional<std::string> board_script;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"at once",
       " x0.01",
       std::nullopt,
       {R"(info: Done for today: .*)", kStarting, R"(info: BOARD returned with status 0 after 0 s)",
        R"(warning: BOARD ended 0\.[0-9] s after it started: a BOARD that starts the board in )"
        R"(the background makes the loop start it again)"}},
      {"after 2 s",
       " x100",
       "sleep 2",
       {R"(info: Done for today: .*)", kStarting,
        R"(info: BOARD returned with status 0 after ([2-9]|[0-9]{2,}) s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteUsualFiles("09:00:00");
    Options options = Run();
    *options.fake_time += c.rate;
    options.board_script = c.board_script;
    Session session(WithTheTestsLog(options));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_TRUE(session.BoardRan());
    ExpectEachLine(Lines(session), c.lines);
  }
}

// The log's descriptor is not BOARD's: it is closed on exec.
TEST_F(SystemLogE2e, BoardHoldsNoDescriptorOfTheLog) {
  WriteUsualFiles("09:00:00");
  const TempDir outside;
  Options options = Run();
  options.board_script = "ls -l /proc/$$/fd > " + ShellQuote(outside.PathOf("descriptors"));
  Session session(WithTheTestsLog(options));
  EXPECT_EQ(session.WaitExit(), 0);
  ASSERT_TRUE(session.BoardRan());
  EXPECT_FALSE(Lines(session).empty()) << "the log was written before BOARD";
  const std::string descriptors = outside.ReadFile("descriptors");
  EXPECT_NE(descriptors.find("/dev/pts/"), std::string::npos) << descriptors;
  EXPECT_EQ(descriptors.find("socket:"), std::string::npos) << descriptors;
}

// A log daemon that has stopped taking lines. The wait and BOARD go on as ever; what is lost is
// the lines that found the queue full, and those that come once there is room arrive.
TEST_F(SystemLogE2e, ALogThatTakesNothingLosesOnlyTheLinesThatFoundItFull) {
  WriteUsualFiles("23:00:00");
  log_.Fill();
  Session session(WithTheTestsLog(Run()));
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const std::vector<std::string> filled = log_.Take();  // the daemon reads again
  ASSERT_FALSE(filled.empty());
  EXPECT_EQ(filled.back(), "x") << "a line of the run found room in a full queue";
  EndWithEscape(session);
  ExpectLines(Lines(session), {R"(info: Escape pressed .*)", kStarting, kReturned});
}

// A run refused its control socket still waits and starts BOARD, and says in the log that --now
// and --status cannot reach it; --status finds no run.
TEST_F(SystemLogE2e, ARunWithoutItsControlSaysSoAndWaitsAllTheSame) {
  WriteUsualFiles(kFarTarget);
  Options options = WithTheTestsLog(Run());
  options.preload = {NO_CONTROL_LIBRARY};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  Options status;
  status.argv = {ProgramPath(), "--status", dir().Path()};
  status.stdout_to_file = true;
  Session caller(status);
  EXPECT_EQ(caller.WaitExit(), 3) << caller.StdoutBytes();
  EXPECT_EQ(caller.StdoutBytes(), dir().Path() + ": no run of tarvelin here\n");
  EndWithEscape(session);
  ExpectLines(
      Lines(session),
      {R"(warning: tarvelin --now and --status cannot reach this run: its control socket )"
       R"(could not be set up: Permission denied)",
       R"(info: Waiting until 10:30:00 .*)", R"(info: Escape pressed .*)", kStarting, kReturned});
}

// What the log costs, as strace shows it: no timer of any kind (SIGALRM is the program's own),
// and one send a line, which a full queue answers at once and which is not tried again.
TEST_F(SystemLogE2e, EachLineIsOneSendWithNoTimerAround) {
  constexpr const char* kStrace = "/usr/bin/strace";
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "needs strace (./deps.sh installs it)";
  WriteUsualFiles("23:00:00");
  log_.Fill();
  const TempDir traces;
  Options options = WithTheTestsLog(Run());
  options.argv.insert(
      options.argv.begin(),
      {kStrace, "-f", "-qq", "-o", traces.PathOf("calls"), "-e",
       "trace=execve,setitimer,alarm,timer_settime,sendto,sendmsg", "-e", "signal=none"});
  // LeakSanitizer cannot look at a traced process, and ends it instead; the other tests look.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    options.extra_env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  }
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  log_.Take();
  EndWithEscape(session);
  const ProgramCalls traced = CallsOfProgram(traces.ReadFile("calls"));
  const std::optional<long> program = traced.pid;
  std::vector<std::string> sends, timers;
  for (const std::string& call : traced.calls) {
    if (call.starts_with("send")) sends.push_back(call.substr(call.rfind(" = ") + 3));
    if (!call.starts_with("execve") && !call.starts_with("send")) timers.push_back(call);
  }
  ASSERT_TRUE(program) << traces.ReadFile("calls");
  EXPECT_EQ(timers, std::vector<std::string>{});
  // The plan found the queue full; the lines after it, three or four, found room.
  const std::vector<std::string> lines = Lines(session, program);
  ASSERT_EQ(sends.size(), 1 + lines.size()) << testing::PrintToString(sends);
  EXPECT_TRUE(sends[0].starts_with("-1 EAGAIN")) << sends[0];
  for (size_t i = 1; i < sends.size(); ++i) EXPECT_FALSE(sends[i].starts_with("-1")) << sends[i];
  ExpectLines(lines, {R"(info: Escape pressed .*)", kStarting, kReturned});
}

// rsyslog or journald restarted while the program waits: the socket it connected to is gone, and
// a new one stands under /dev/log. The lines after the restart reach the new daemon.
TEST_F(SystemLogE2e, ADaemonRestartedDuringTheWaitGetsTheLaterLines) {
  WriteUsualFiles("23:00:00");
  Session session(WithTheTestsLog(Run()));
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  ExpectLines(Lines(session), {R"(info: Waiting until 23:00:00 .*)"});
  log_.Restart();
  EndWithEscape(session);
  ExpectLines(Lines(session), {R"(info: Escape pressed .*)", kStarting, kReturned});
}

// SHELL is the environment's, not the operator's files': a path holding an escape sequence and a
// line end would clear the screen of whoever reads the log, or forge a line of another program.
TEST_F(SystemLogE2e, AShellPathArrivesEscapedInOneLine) {
  WriteUsualFiles(kPassedTarget);
  const TempDir shells{TempDir::ShortPath{}};
  const std::string shell = shells.PathOf("sh\x1b[2J\nsshd[1]: Accepted");
  ASSERT_LE(shell.size(), 64u) << "a longer text is cut, and the test would show less";
  ASSERT_EQ(symlink("/bin/sh", shell.c_str()), 0);
  Options options = Run();
  options.shell = shell;
  Session session(WithTheTestsLog(options));
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  const std::vector<std::string> lines = WithoutEndedSoon(Lines(session));
  ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "info: Starting BOARD: " + shells.Path() +
                          "/sh\\x1B[2J\\x0Asshd[1]: Accepted -c BOARD");
}

// Without any /dev/log, as on this machine outside the namespace, nothing of the log shows: not
// on the terminal, not on standard error (which is the terminal here).
class NoSystemLogE2e : public BoardMachineTest {};

TEST_F(NoSystemLogE2e, TheRunGoesOnAndShowsNothingOfTheLog) {
  struct stat st {};
  if (lstat("/dev/log", &st) == 0) GTEST_SKIP() << "this machine has a /dev/log";
  WriteUsualFiles("10:00:02");
  Session session(Run());
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  for (const char* text : {"tarvelin", "Waiting until", "Starting BOARD", "returned"}) {
    EXPECT_EQ(session.Raw().find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tarvelin::e2e
