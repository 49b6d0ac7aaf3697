// From another terminal: tarvelin --now ends a run's wait as Escape does, tarvelin --status says
// what each run does, and only the run's own user and root may do either. Every run here is a
// real one on its pseudo-terminal; the callers are third processes, some of them another user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testing/as_nobody.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// What a call of the program printed, and its exit status.
struct Called {
  int status = -1;
  std::string out;
};

// Runs the program with these arguments, its output on a pipe, as root or as nobody, and waits
// for its end until the default timeout.
Called Call(const std::vector<std::string>& arguments, bool as_nobody = false) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    if (as_nobody && !test_support::BecomeNobody()) std::_Exit(99);
    std::vector<std::string> words = {ProgramPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::_Exit(98);
  }
  ::close(ends[1]);
  Called called;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{ends[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      ADD_FAILURE() << "the call did not end in time";
      ::kill(child, SIGKILL);
      break;
    }
    char block[4096];
    const ssize_t count = ::read(ends[0], block, sizeof block);
    if (count <= 0) break;
    called.out.append(block, static_cast<std::size_t>(count));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  called.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return called;
}

// The lines a call printed, each matching its pattern (a regular expression) in order.
void ExpectLines(const Called& called, const std::vector<std::string>& patterns) {
  const std::vector<std::string> lines = LinesOf(called.out);
  ASSERT_EQ(lines.size(), patterns.size()) << called.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(MatchesRegex(lines[i], patterns[i])) << lines[i] << "\n  against " << patterns[i];
  }
}

std::string Escaped(std::string text) {
  std::string escaped;
  for (const char c : text) {
    if (std::strchr(".[]()*+?^$\\|{}", c) != nullptr) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// "pid 1234 on /dev/pts/3" of the session's program.
std::string OnItsTerminal(const Session& session) {
  return "pid " + std::to_string(session.Pid()) + " on /dev/pts/[0-9]+";
}

class ControlE2e : public BoardMachineTest {
 protected:
  // Another user asks the run in some tests, and must reach its directory.
  ControlE2e() : BoardMachineTest(TempDir::ShortPath{}) {}

  // A BOARD that runs until the test lets it end (LetBoardEnd), so that its run can be asked.
  Options WithBoardHeld(Options options) const {
    fifo_ = fifos_.PathOf("held-" + std::to_string(++fifo_count_));
    ::mkfifo(fifo_.c_str(), 0600);
    options.board_script = "read line < " + ShellQuote(fifo_);
    return options;
  }
  void LetBoardEnd() const {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }
  const std::string& Dir() const { return dir().Path(); }

  // Outside the board's directory, which must hold nothing the run made.
  const TempDir fifos_;
  mutable std::string fifo_;
  mutable int fifo_count_ = 0;
};

// The operator ends the wait from a third process: the run logs, hands its terminal back and
// starts BOARD, and the caller learns it once the run has taken it.
TEST_F(ControlE2e, NowEndsTheWaitAsEscapeDoesAndBoardStarts) {
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Called called = Call({"--now", Dir()});
  EXPECT_EQ(called.status, 0) << called.out;
  ExpectLines(called,
              {Escaped(Dir()) + ": the wait ends now; BOARD starts on /dev/pts/[0-9]+ \\(pid " +
               std::to_string(session.Pid()) + "\\)"});
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  ExpectTerminalHandedBack(session);
}

// One line for each state, told from what the run knows; --now changes nothing where the run
// does not wait, and says why.
TEST_F(ControlE2e, StatusHasItsLineForEveryStateAndNowEndsOnlyAWait) {
  const std::string dir = Escaped(Dir());
  {
    SCOPED_TRACE("a wait");
    WriteUsualFiles(kFarTarget);
    Session session(Run());
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    const Called called = Call({"--status", Dir()});
    EXPECT_EQ(called.status, 0);
    ExpectLines(called, {dir +
                         ": waits until 10:30:00 \\(in 0 h (29 min [0-9]+|30 min 0) s\\), "
                         "since 10:00:0[0-9], " +
                         OnItsTerminal(session) + ", user root"});
    EndWithEscape(session);
  }
  for (const bool notice : {false, true}) {
    SCOPED_TRACE(notice ? "BOARD after a notice" : "BOARD after a wait");
    WriteUsualFiles(notice ? kPassedTarget : kFarTarget);
    Session session(WithBoardHeld(Run()));
    if (!notice) {
      ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      session.Type("\x1b");
    }
    ASSERT_TRUE(session.WaitUntil([&] { return session.BoardRan(); })) << session.ScreenText();
    const std::string board = "runs BOARD since 10:00:[0-9]{2}" +
                              std::string(notice ? ", done for today" : "") + ", " +
                              OnItsTerminal(session);
    const Called status = Call({"--status", Dir()});
    EXPECT_EQ(status.status, 0);
    ExpectLines(status, {dir + ": " + board});
    const Called now = Call({"--now", Dir()});
    EXPECT_EQ(now.status, 1);
    ExpectLines(now, {dir + ": no wait to end, the run " + board});
    LetBoardEnd();
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.BoardRuns(), 1);
  }
  {
    SCOPED_TRACE("the error prompt");
    ::unlink(this->dir().PathOf("TARVELIN.DAT").c_str());
    Session session(Run());
    ASSERT_TRUE(session.WaitForScreenText(kPrompt)) << session.ScreenText();
    int prompt_row = 1;
    while (prompt_row < 25 && session.RowText(prompt_row) != kPrompt) ++prompt_row;
    ASSERT_TRUE(WaitForKeyWait(session, prompt_row)) << session.ScreenText();
    const std::string stopped = "stopped with \"" + ReportPattern("File not found") +
                                "\", waiting for a key on /dev/pts/[0-9]+, pid " +
                                std::to_string(session.Pid());
    const Called status = Call({"--status", Dir()});
    EXPECT_EQ(status.status, 0);
    ExpectLines(status, {dir + ": " + stopped});
    // It never answers the prompt.
    const Called now = Call({"--now", Dir()});
    EXPECT_EQ(now.status, 1);
    ExpectLines(now, {dir + ": no wait to end, the run " + stopped});
    EXPECT_FALSE(session.Exited());
    EXPECT_EQ(AnswerPrompt(session, prompt_row), 0);
    EXPECT_FALSE(session.BoardRan());
  }
  {
    SCOPED_TRACE("no run");
    const Called status = Call({"--status", Dir()});
    EXPECT_EQ(status.status, 3);
    ExpectLines(status, {dir + ": no run of tarvelin here"});
    const Called now = Call({"--now", Dir()});
    EXPECT_EQ(now.status, 1);
    ExpectLines(now, {dir + ": no run of tarvelin waits here"});
  }
}

// Another user can neither end the wait nor read the status: 4, the run untouched.
TEST_F(ControlE2e, AnotherUserIsRefusedAndTheWaitGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  ::chmod(Dir().c_str(), 0755);
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Called now = Call({"--now", Dir()}, true);
  EXPECT_EQ(now.status, 4) << now.out;
  ExpectLines(now, {Escaped(Dir()) + ": the run belongs to root; only root may end its wait"});
  const Called status = Call({"--status", Dir()}, true);
  EXPECT_EQ(status.status, 4) << status.out;
  ExpectLines(status,
              {Escaped(Dir()) + ": the run belongs to root; only root may read its status"});
  ASSERT_TRUE(WaitForTicks(session, 2));
  EXPECT_FALSE(session.BoardRan());
  EndWithEscape(session);
}

// --check says whether a run already waits in its directory, as --status would.
TEST_F(ControlE2e, TheCheckSaysWhetherARunAlreadyWaitsHere) {
  WriteUsualFiles(kFarTarget);
  const auto check_line = [this] {
    Options options = Run();
    options.argv = {ProgramPath(), "--check"};
    options.stdout_to_file = true;
    Session check(options);
    EXPECT_EQ(check.WaitExit(), 0) << check.StdoutBytes();
    for (const std::string& line : LinesOf(check.StdoutBytes())) {
      if (line.starts_with("run already here: ")) return line;
    }
    return std::string("no line in:\n") + check.StdoutBytes();
  };
  EXPECT_EQ(check_line(), "run already here: none");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_TRUE(MatchesRegex(check_line(), "run already here: waits until 10:30:00 .*, " +
                                             OnItsTerminal(session) + ", user root"));
  EndWithEscape(session);
}

// A stopped run cannot answer: the caller says so, and what it asked is not done later, when the
// run goes on.
TEST_F(ControlE2e, AStoppedRunCannotAnswerAndTheEndAskedIsNotTakenAfterIt) {
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  ASSERT_TRUE(session.Stop());
  const Called now = Call({"--now", Dir()});
  EXPECT_EQ(now.status, 1);
  ExpectLines(now, {Escaped(Dir()) + ": pid " + std::to_string(session.Pid()) +
                    " is stopped and cannot answer"});
  session.Signal(SIGCONT);
  ASSERT_TRUE(WaitForTicks(session, 2)) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  EndWithEscape(session);
}

// SIGKILL leaves nothing behind: no file, no name, and --status finds no run.
TEST_F(ControlE2e, AfterSigkillNoRunIsFound) {
  WriteUsualFiles(kFarTarget);
  const std::vector<std::string> before = dir().List();
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EXPECT_EQ(Call({"--status", Dir()}).status, 0);
  session.NoHandBackCheck();  // a killed run cannot give the terminal back
  session.Signal(SIGKILL);
  EXPECT_EQ(session.WaitExit(), 128 + SIGKILL);
  const Called status = Call({"--status", Dir()});
  EXPECT_EQ(status.status, 3);
  ExpectLines(status, {Escaped(Dir()) + ": no run of tarvelin here"});
  std::vector<std::string> after = dir().List();
  std::erase(after, std::string(kHandOffFile));
  EXPECT_EQ(after, before) << "something was made in the board's directory";
}

// Another user binds, before the run starts, the very name the run would take, and sets a trap of
// its own beside it: the run listens under another name, and its owner ends its wait all the same.
TEST_F(ControlE2e, ANameTakenInAdvanceByAnotherUserNeitherHidesNorStandsInForTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  WriteUsualFiles(kFarTarget);
  // The shell waits for the word to go and then becomes the program, with its pid.
  const std::string go = fifos_.PathOf("go");
  ::mkfifo(go.c_str(), 0600);
  Options options = Run();
  options.argv = {"/bin/sh", "-c",
                  "read word < " + ShellQuote(go) + "; exec " + ShellQuote(ProgramPath())};
  Session session(options);
  struct stat here {};
  ASSERT_EQ(::stat(Dir().c_str(), &here), 0);
  // The squatter: nobody, holding the run's name and a name of its own pid, answering every
  // request with an end that did not happen.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t squatter = ::fork();
  if (squatter == 0) {
    if (!test_support::BecomeNobody()) std::_Exit(1);
    std::vector<int> fds;
    for (const pid_t pid : {session.Pid(), ::getpid()}) {
      const std::string name = "tarvelin-control:" + std::to_string(here.st_dev) + ":" +
                               std::to_string(here.st_ino) + ":" + std::to_string(pid);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
        std::_Exit(2);
      }
      fds.push_back(fd);
    }
    if (::write(ready[1], "!", 1) != 1) std::_Exit(2);
    for (;;) {
      for (const int fd : fds) {
        char byte;
        sockaddr_un from{};
        socklen_t length = sizeof from;
        if (::recvfrom(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) ==
            1) {
          ::sendto(fd, "Ethe wait ends now", 18, 0, reinterpret_cast<sockaddr*>(&from), length);
        }
      }
      ::usleep(1000);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  {
    const int fd = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }
  ::unlink(go.c_str());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  // Root can look into every process: the trap is no run here and is left out.
  const Called status = Call({"--status", Dir()});
  EXPECT_EQ(status.status, 0) << status.out;
  ExpectLines(status, {Escaped(Dir()) + ": waits until 10:30:00 .*, " + OnItsTerminal(session) +
                       ", user root"});
  const Called now = Call({"--now", Dir()});
  EXPECT_EQ(now.status, 0) << now.out;
  ExpectLines(now,
              {Escaped(Dir()) + ": the wait ends now; BOARD starts on /dev/pts/[0-9]+ \\(pid " +
               std::to_string(session.Pid()) + "\\)"});
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
  ::kill(squatter, SIGKILL);
  ::waitpid(squatter, nullptr, 0);
}

// --now in the very second the target comes: BOARD starts once, whichever ends the wait.
TEST_F(ControlE2e, ANowRacingTheTargetStartsBoardOnce) {
  WriteUsualFiles("10:00:01");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Called now = Call({"--now", Dir()});
  EXPECT_TRUE(now.status == 0 || now.status == 1) << now.out;
  ExpectLines(now, {Escaped(Dir()) + ": (the wait ends now; BOARD starts on .*|no wait to end, "
                                     "the run runs BOARD since .*|no run of tarvelin waits here)"});
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.BoardRuns(), 1);
}

// Two nodes, each in its directory, and two runs set up by mistake in one: every run has its line,
// in the order the directories are given, and --now ends each wait.
TEST_F(ControlE2e, SeveralNodesAreAskedInTurnAndEachWaitEnds) {
  const BoardMachine other;
  WriteUsualFiles(kFarTarget);
  other.WriteUsualFiles(kFarTarget);
  Session node1(Run());
  Session node2(other.Run());
  ASSERT_TRUE(WaitForWaitScreen(node1)) << node1.ScreenText();
  ASSERT_TRUE(WaitForWaitScreen(node2)) << node2.ScreenText();
  const Called status = Call({"--status", other.dir().Path(), Dir()});
  EXPECT_EQ(status.status, 0);
  ExpectLines(status,
              {Escaped(other.dir().Path()) + ": waits until .*" + OnItsTerminal(node2) + ".*",
               Escaped(Dir()) + ": waits until .*" + OnItsTerminal(node1) + ".*"});
  // A second run in node 1's directory, as a mistake would set it up.
  Session twin(Run());
  ASSERT_TRUE(WaitForWaitScreen(twin)) << twin.ScreenText();
  const Called both = Call({"--status", Dir()});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(LinesOf(both.out).size(), 2u) << both.out;
  // A directory without a run among them: 3 for --status, and 1 for --now, which ends the rest.
  const TempDir empty;
  EXPECT_EQ(Call({"--status", Dir(), empty.Path()}).status, 3);
  const Called now = Call({"--now", Dir(), other.dir().Path(), empty.Path()});
  EXPECT_EQ(now.status, 1) << now.out;
  const std::vector<std::string> lines = LinesOf(now.out);
  ASSERT_EQ(lines.size(), 4u) << now.out;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find(": the wait ends now; BOARD starts on "), std::string::npos)
        << lines[i];
  }
  EXPECT_EQ(lines[3], empty.Path() + ": no run of tarvelin waits here");
  for (Session* session : {&node1, &node2, &twin}) {
    EXPECT_EQ(session->WaitExit(), 0);
    EXPECT_EQ(session->BoardRuns(), 1);
  }
}

// A run whose control the caller cannot reach (here: in a network namespace of its own, where its
// name is not seen) still waits, and Escape still ends its wait.
TEST_F(ControlE2e, ARunThatCannotBeReachedStillWaitsAndStartsBoard) {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare, for a network namespace";
  }
  WriteUsualFiles(kFarTarget);
  Options options = Run();
  options.argv = {"/usr/bin/unshare", "-n", ProgramPath()};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const Called now = Call({"--now", Dir()});
  EXPECT_EQ(now.status, 1);
  ExpectLines(now, {Escaped(Dir()) + ": no run of tarvelin waits here"});
  ASSERT_TRUE(WaitForTicks(session, 1));
  EXPECT_FALSE(session.BoardRan());
  EndWithEscape(session);
}

// The control costs an ordinary tick nothing: its socket sits in the wait's poll set, and it is
// read only when poll reports a request there. strace shows each call of the run.
TEST_F(ControlE2e, AnOrdinaryTickMakesTheSameCallsWithTheControlInPlace) {
  constexpr const char* kStrace = "/usr/bin/strace";
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "needs strace (./deps.sh installs it)";
  WriteUsualFiles(kFarTarget);
  const TempDir traces;
  Options options = Run();
  options.argv = {kStrace, "-f",          "-qq",        "-o", traces.PathOf("calls"),
                  "-e",    "signal=none", ProgramPath()};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    options.extra_env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  }
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  ASSERT_TRUE(WaitForTicks(session, 2));
  // The run is strace's child: its pid is not the session's.
  const Called status = Call({"--status", Dir()});
  EXPECT_EQ(status.status, 0) << status.out;
  ASSERT_TRUE(WaitForTicks(session, 2));
  EndWithEscape(session);

  std::string control_fd;
  std::vector<std::vector<std::string>> ticks;  // each poll of the wait and the calls after it
  for (const std::string& call : CallsOfProgram(traces.ReadFile("calls")).calls) {
    if (call.starts_with("bind(") && call.find("@\"tarvelin-control:") != std::string::npos) {
      control_fd = call.substr(5, call.find(',') - 5);
    }
    const std::string name = call.substr(0, call.find('('));
    // The wait's polls are those that watch the control.
    if (name == "poll" && !control_fd.empty() &&
        call.find("{fd=" + control_fd + ", events=POLLIN}") != std::string::npos) {
      ticks.push_back({call});
    } else if (!ticks.empty()) {
      ticks.back().push_back(name);
    }
  }
  ASSERT_FALSE(control_fd.empty()) << traces.ReadFile("calls");
  ASSERT_GE(ticks.size(), 4u);
  int ordinary = 0, asked = 0;
  // The last poll is the one Escape ended.
  for (std::size_t i = 0; i + 1 < ticks.size(); ++i) {
    const std::vector<std::string>& tick = ticks[i];
    const bool request =
        tick[0].find("{fd=" + control_fd + ", revents=POLLIN}") != std::string::npos;
    const std::vector<std::string> after(tick.begin() + 1, tick.end());
    if (request) {
      ++asked;
      // The request, the look that finds no more, the answer (a sanitizer's runtime may make
      // calls of its own beside them).
      EXPECT_EQ(std::count(after.begin(), after.end(), "recvmsg"), 2)
          << testing::PrintToString(tick);
      EXPECT_EQ(std::count(after.begin(), after.end(), "sendto"), 1)
          << testing::PrintToString(tick);
    } else {
      EXPECT_EQ(std::count(after.begin(), after.end(), "recvmsg"), 0)
          << testing::PrintToString(tick);
      // The timer's read and the changed digits' write.
      ordinary += after == std::vector<std::string>{"read", "write"};
    }
  }
  EXPECT_EQ(asked, 1);
  EXPECT_GE(ordinary, 3) << "ticks of poll, read and write alone";
}

}  // namespace
}  // namespace tarvelin::e2e
