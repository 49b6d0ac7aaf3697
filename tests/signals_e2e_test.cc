// Every signal that ends the program: those that end it in order, the crashes, and those that
// come while BOARD runs. Whatever the signal, the operator gets the terminal back, and BOARD is
// never left running on it with nobody waiting. The real binary runs on a pseudo-terminal with
// its clock set to Monday 21 December 2026, 10:00:00 UTC.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct NamedSignal {
  int number;
  const char* name;
};
void PrintTo(const NamedSignal& signal, std::ostream* os) { *os << "SIG" << signal.name; }
std::string NameOf(const testing::TestParamInfo<NamedSignal>& info) { return info.param.name; }

// ------------------------------------------------------------------ signals that end in order

// The signals whose default action ends the process, SIGTERM, SIGHUP, SIGINT and SIGQUIT aside:
// those have their own table, in every phase of a run (faults_e2e_test.cc).
class EndingSignal : public BoardMachineTest, public testing::WithParamInterface<NamedSignal> {};

TEST_P(EndingSignal, DuringTheWaitEndsAsSigtermDoes) {
  const int signal = GetParam().number;
  WriteUsualFiles(kFarTarget);
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  session.Signal(signal);
  EXPECT_EQ(session.WaitExit(), 128 + signal);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  // Nothing is cleared on the way out.
  EXPECT_NE(session.RowText(22).find(kEscapeLine), std::string::npos) << session.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    DefaultEnd, EndingSignal,
    testing::Values(NamedSignal{SIGUSR1, "USR1"}, NamedSignal{SIGUSR2, "USR2"},
                    NamedSignal{SIGALRM, "ALRM"}, NamedSignal{SIGVTALRM, "VTALRM"},
                    NamedSignal{SIGPROF, "PROF"}, NamedSignal{SIGXCPU, "XCPU"},
                    NamedSignal{SIGXFSZ, "XFSZ"}, NamedSignal{SIGIO, "IO"},
                    NamedSignal{SIGPWR, "PWR"}, NamedSignal{SIGSTKFLT, "STKFLT"},
                    NamedSignal{SIGRTMIN, "RTMIN"}, NamedSignal{SIGRTMAX, "RTMAX"}),
    NameOf);

// ------------------------------------------------------------------------------ crashes

// No core files from the crashes below: the child inherits the limit.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    getrlimit(RLIMIT_CORE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  }
  ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &saved_); }
  NoCoreFiles(const NoCoreFiles&) = delete;
  NoCoreFiles& operator=(const NoCoreFiles&) = delete;

 private:
  rlimit saved_{};
};

// AddressSanitizer handles these itself, after the program's handler has given the terminal
// back: it reports the signal on standard error and ends the process its own way (SIGABRT with
// abort_on_error, as CI runs it).
bool SanitizerTakes(int signal) {
  return kSanitized && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE);
}

class CrashSignal : public BoardMachineTest, public testing::WithParamInterface<NamedSignal> {};

TEST_P(CrashSignal, GivesTheTerminalBackAndDiesOfTheSignal) {
  const int signal = GetParam().number;
  WriteUsualFiles(kFarTarget);
  const NoCoreFiles no_core;
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  session.Signal(signal);
  const int status = session.WaitExit();
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  // The sanitizer's report, on the terminal, scrolls the screen and ends the process its way.
  if (SanitizerTakes(signal)) return;
  EXPECT_EQ(status, 128 + signal) << "the default action, as if never caught";
  EXPECT_NE(session.RowText(22).find(kEscapeLine), std::string::npos) << session.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Crash, CrashSignal,
                         testing::Values(NamedSignal{SIGSEGV, "SEGV"}, NamedSignal{SIGABRT, "ABRT"},
                                         NamedSignal{SIGBUS, "BUS"}, NamedSignal{SIGFPE, "FPE"},
                                         NamedSignal{SIGILL, "ILL"}, NamedSignal{SIGSYS, "SYS"},
                                         NamedSignal{SIGTRAP, "TRAP"}),
                         NameOf);

class Crash : public BoardMachineTest {};

// A crash the processor reports, from inside the program, gives the terminal back too: a
// breakpoint, after which the program would go on if the handler let it, and a stack overflow,
// which leaves no stack for the handler but its own.
TEST_F(Crash, MadeInsideTheProgramGivesTheTerminalBackAndDiesOfIt) {
  struct Case {
    const char* by;
    int signal;
  };
  for (const Case& c : {Case{"trap", SIGTRAP}, Case{"overflow", SIGSEGV}}) {
    SCOPED_TRACE(c.by);
    const BoardMachine machine;
    machine.WriteUsualFiles(kFarTarget);
    const NoCoreFiles no_core;
    Options options = machine.Run();
    options.preload = {CRASH_LIBRARY};
    options.extra_env = {"CRASH_AFTER_OPENING=PCBOARD.DAT", std::string("CRASH_BY=") + c.by};
    Session session(options);
    const int status = session.WaitExit();
    EXPECT_FALSE(session.BoardRan());
    ExpectTerminalHandedBack(session);
    if (SanitizerTakes(c.signal)) continue;
    EXPECT_EQ(status, 128 + c.signal);
  }
}

// While BOARD runs, the terminal and its modes are BOARD's: a crash of the program then must not
// set them back to those the program found.
TEST_F(Crash, WhileBoardRunsLeavesBoardsTerminalModesAlone) {
  WriteUsualFiles(kPassedTarget);
  const NoCoreFiles no_core;
  Options options = Run();
  options.board_script = "stty -echo; echo ready; read line";
  Session session(options);
  session.NoHandBackCheck();  // the modes BOARD set stay, as they must
  ASSERT_TRUE(session.WaitForScreenText("ready")) << session.ScreenText();
  session.Signal(SIGABRT);
  EXPECT_EQ(session.WaitExit(), 128 + SIGABRT);
  EXPECT_NE(session.ModesBefore().c_lflag & ECHO, 0u);
  EXPECT_EQ(session.ModesNow().c_lflag & ECHO, 0u) << "BOARD's modes were overwritten";
}

// With no terminal to open (/dev/tty is the null device here, in a mount namespace of the run's
// own) the program holds none, and a crash has nothing to give back: standard input is a
// terminal, and its modes stay as they were.
TEST_F(Crash, WithNoTerminalLeavesTheModesOfStandardInputAlone) {
  const std::optional<std::vector<std::string>> unshare = MountNamespace();
  if (!unshare) GTEST_SKIP() << "no mount namespace here";
  WriteUsualFiles(kFarTarget);
  const NoCoreFiles no_core;
  Options options = Run();
  options.argv = *unshare;
  for (const std::string& word :
       {std::string("/bin/sh"), std::string("-c"),
        std::string("mount --bind /dev/null /dev/tty && exec \"$0\""), ProgramPath()}) {
    options.argv.push_back(word);
  }
  Session session(options);
  ASSERT_TRUE(session.WaitUntil([&] { return BlockedInPoll(session.Pid()); }))
      << session.ScreenText();
  session.Signal(SIGSEGV);
  const int status = session.WaitExit();
  EXPECT_TRUE(session.ModesRestored());
  // Nothing of the hand-back, which shows the cursor (a sanitizer's report may bring colours).
  EXPECT_EQ(session.Raw().find("\x1b[?25h"), std::string::npos)
      << testing::PrintToString(session.Raw());
  EXPECT_FALSE(session.BoardRan());
  if (!SanitizerTakes(SIGSEGV)) {
    EXPECT_EQ(status, 128 + SIGSEGV);
  }
}

// Stopped while it holds the terminal raw (SIGSTOP leaves it no chance to hand it back), the
// program crashes once continued in the background: the terminal is the shell's by then, so the
// crash neither writes to it nor sets its modes, and the program dies of the signal at once.
// SIGILL: the sanitizers leave it to the program.
TEST_F(Crash, WhileAnotherGroupHoldsTheTerminalDiesAtOnceAndWritesNothing) {
  WriteUsualFiles(kFarTarget);
  const NoCoreFiles no_core;
  Options options = Run();
  options.argv = {"/bin/bash", "-c",
                  "set -m\n" + ShellQuote(ProgramPath()) +
                      "\necho \"stopped $?\"\nkill -ILL %1; kill -CONT %1\nwait %1\n"
                      "echo \"ended $?\"\n"};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  const pid_t program = ProgramsJob(session);
  ASSERT_GT(program, 0) << "the shell did not make the program a job of its own";
  const size_t mark = session.Raw().size();
  kill(program, SIGSTOP);
  EXPECT_TRUE(session.WaitForScreenText("ended " + std::to_string(128 + SIGILL)))
      << session.ScreenText();
  EXPECT_EQ(std::string_view(session.Raw()).substr(mark).find('\x1b'), std::string::npos)
      << testing::PrintToString(session.Raw().substr(mark));
  // Held raw when it stopped, the terminal stays so: the shell does not set it back here.
  session.NoHandBackCheck();
  EXPECT_EQ(session.WaitExit(), 0);
  // One that hangs in its handler is not left behind, in a process group of its own.
  if (ProcessStateOf(program) != '?') kill(program, SIGKILL);
}

// ------------------------------------------------------------------------------ while BOARD runs

struct WhileBoard {
  NamedSignal signal;
  bool passed_on;  // else ignored, as system() ignores it
};
void PrintTo(const WhileBoard& c, std::ostream* os) { PrintTo(c.signal, os); }

// A BOARD that is not the interpreter's own process (dash keeps `sh -c BOARD` as its parent),
// with a child of its own in the background. It records its number and its child's, then, on
// any of the signals below, records the signal's name and goes on to its end only when the
// test lets it: until then the program must wait.
// The program has dealt with the signals sent to it and waits for BOARD again. A signal wakes it
// before kill() returns, so it is seen blocked in that wait again only once it has acted on them;
// one that ended over them is gone instead.
bool WaitsForBoardAgain(Session& session) {
  return session.WaitUntil([&] {
    return session.Exited() || BlockedInSystemCall(session.Pid()) == SYS_wait4;
  }) && !session.Exited();
}

class SignalWhileBoardRuns : public BoardMachineTest,
                             public testing::WithParamInterface<WhileBoard> {
 protected:
  Options BoardRun() const {
    Options options = Run();
    const std::string got = ShellQuote(records_.PathOf("got"));
    const std::string release = ShellQuote(records_.PathOf("release"));
    options.board_script = "echo $$ > " + ShellQuote(records_.PathOf("board.pid")) + "\n" +
                           "sleep 1000 & echo $! > " + ShellQuote(records_.PathOf("child.pid")) +
                           "\n" +
                           "for s in TERM HUP USR1 INT QUIT; do\n"
                           "  trap \"echo $s >> " +
                           got + "; read x < " + release +
                           "; exit 3\" $s\n"
                           "done\n"
                           "echo ready; read line; kill $!\n";
    return options;
  }

  void MakeEndFifo() const { ASSERT_EQ(mkfifo(records_.PathOf("release").c_str(), 0600), 0); }

  std::string Got() const { return records_.Exists("got") ? records_.ReadFile("got") : ""; }

  pid_t PidIn(std::string_view name) const { return std::stoi(records_.ReadFile(name)); }

  // Lets the BOARD that got a signal end: its read of the FIFO needs a writer.
  bool LetBoardEnd(Session& session) const {
    int fd = -1;
    const bool opened = session.WaitUntil([&] {
      fd = ::open(records_.PathOf("release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return fd >= 0;
    });
    if (!opened) return false;
    const bool written = ::write(fd, "go\n", 3) == 3;
    ::close(fd);
    return written;
  }

  TempDir records_;  // outside the board directory
};

TEST_P(SignalWhileBoardRuns, IsPassedOnAndWaitedOutOrIgnored) {
  const NamedSignal signal = GetParam().signal;
  const bool passed_on = GetParam().passed_on;
  WriteUsualFiles(kPassedTarget);
  ASSERT_NO_FATAL_FAILURE(MakeEndFifo());
  Session session(BoardRun());
  ASSERT_TRUE(session.WaitForScreenText("ready")) << session.ScreenText();
  const pid_t board = PidIn("board.pid");
  const pid_t child = PidIn("child.pid");
  session.Signal(signal.number);
  if (passed_on) {
    ASSERT_TRUE(session.WaitUntil([&] { return Got() == std::string(signal.name) + "\n"; }))
        << "BOARD got: " << Got();
    EXPECT_TRUE(WaitsForBoardAgain(session)) << "the program did not wait for BOARD";
    ASSERT_TRUE(LetBoardEnd(session));
    EXPECT_EQ(session.WaitExit(), 128 + signal.number);
    // Neither BOARD nor its child is left running, nor as a zombie nobody reaps.
    EXPECT_EQ(ProcessStateOf(board), '?');
    EXPECT_EQ(ProcessStateOf(child), '?');
  } else {
    EXPECT_TRUE(WaitsForBoardAgain(session)) << "ended over " << signal.name;
    session.Type("go\r");
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(Got(), "") << "passed on to BOARD";
  }
  EXPECT_EQ(session.BoardRuns(), 1);
  ExpectTerminalHandedBack(session);
}

INSTANTIATE_TEST_SUITE_P(Board, SignalWhileBoardRuns,
                         testing::Values(WhileBoard{{SIGTERM, "TERM"}, true},
                                         WhileBoard{{SIGHUP, "HUP"}, true},
                                         WhileBoard{{SIGUSR1, "USR1"}, true},
                                         WhileBoard{{SIGINT, "INT"}, false},
                                         WhileBoard{{SIGQUIT, "QUIT"}, false}),
                         [](const testing::TestParamInfo<WhileBoard>& info) {
                           return std::string(info.param.signal.name);
                         });

// A helper that BOARD started in a session of its own is still below the program: when a signal
// to end is passed on, the program ends after it, even when it takes a while to end (two
// seconds here, in a read that runs out, so that no process of its own would get the signal as
// well) and BOARD has long ended.
TEST_F(SignalWhileBoardRuns, AHelperInASessionOfItsOwnIsWaitedFor) {
  WriteUsualFiles(kPassedTarget);
  ASSERT_NO_FATAL_FAILURE(MakeEndFifo());
  ASSERT_EQ(mkfifo(records_.PathOf("idle").c_str(), 0600), 0);  // never written: reads run out
  const std::string release = ShellQuote(records_.PathOf("release"));
  records_.WriteFile(
      "helper",
      "#!/bin/bash\n"
      "exec 3<> " +
          ShellQuote(records_.PathOf("idle")) + "\n" + "trap 'read -t 2 -u 3 x; echo ended > " +
          ShellQuote(records_.PathOf("ended")) + "; exit' TERM\n" + "echo started > " + release +
          "\n" + "while :; do read -t 1 -u 3 x; done\n",
      0755);
  Options options = Run();
  options.board_script = "setsid " + ShellQuote(records_.PathOf("helper")) + " &\n" + "read x < " +
                         release + "\n" + "echo ready; read line\n";
  Session session(options);
  ASSERT_TRUE(session.WaitForScreenText("ready")) << session.ScreenText();
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(records_.Exists("ended")) << "the program ended before the helper";
  ExpectTerminalHandedBack(session);
}

// --------------------------------------------- terminating signals at the wait and the prompt

class Signals : public BoardMachineTest {};

// kPromptBlockedWrite: at the key wait, with the program held in the write of a redraw, where a
// signal cannot cut a wait short but must still end the wait that follows.
enum class Phase { kWait, kPromptPause, kPromptKeyWait, kPromptBlockedWrite };

constexpr const char* kPhaseNames[] = {"Wait", "PromptPause", "PromptKeyWait",
                                       "PromptBlockedWrite"};

void PrintTo(Phase phase, std::ostream* os) { *os << kPhaseNames[static_cast<int>(phase)]; }

// Output suspended, then a change of size: the redraw it asks for blocks in write until the
// output is resumed.
void HoldInARedraw(Session& session) {
  session.SuspendOutput(true);
  session.Resize(30, 100);
  EXPECT_TRUE(session.WaitUntil([&] { return BlockedInSystemCall(session.Pid()) == SYS_write; }))
      << "not held in a write";
}

class TerminatingSignal : public BoardMachineTest,
                          public testing::WithParamInterface<std::tuple<int, Phase>> {};

TEST_P(TerminatingSignal, GivesTheTerminalBackAndEndsWithoutBoard) {
  const auto [signal, phase] = GetParam();
  WriteSchedule(kFarTarget);
  // Without the host file the run stops with the key prompt on row 4.
  if (phase == Phase::kWait) WriteBoardConfig();
  Session session(Run());
  if (phase == Phase::kWait) {
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  } else {
    if (phase >= Phase::kPromptKeyWait) {
      ASSERT_TRUE(WaitForKeyWait(session, 4)) << session.ScreenText();
    } else {
      ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
    }
    if (phase == Phase::kPromptBlockedWrite) HoldInARedraw(session);
  }
  ASSERT_FALSE(session.Exited());
  session.Signal(signal);
  if (phase == Phase::kPromptBlockedWrite) session.SuspendOutput(false);
  EXPECT_EQ(session.WaitExit(), 128 + signal);
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
  // Nothing is cleared on the way out.
  const int row = phase == Phase::kWait ? 22 : 4;
  const std::string_view kept = phase == Phase::kWait ? kEscapeLine : kPrompt;
  EXPECT_NE(session.RowText(row).find(kept), std::string::npos) << session.ScreenText();
}

std::string SignalCaseName(const testing::TestParamInfo<std::tuple<int, Phase>>& info) {
  return std::string(sigabbrev_np(std::get<0>(info.param))) +
         kPhaseNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(FromOutside, TerminatingSignal,
                         testing::Combine(testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                                          testing::Values(Phase::kWait, Phase::kPromptPause,
                                                          Phase::kPromptKeyWait,
                                                          Phase::kPromptBlockedWrite)),
                         SignalCaseName);

// Ctrl-C and Ctrl-\ on the terminal are BOARD's business while it runs: the program, waiting
// for it, must not end over them.
TEST_F(Signals, InterruptsWhileBoardRunsLeaveTheProgramWaiting) {
  WriteUsualFiles(kPassedTarget);
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Options options = Run();
    options.board_script = "echo ready; read line; echo \"BOARD got $line\"";
    Session session(options);
    ASSERT_TRUE(session.WaitForScreenText("ready")) << session.ScreenText();
    session.Signal(signal);
    EXPECT_TRUE(WaitsForBoardAgain(session)) << "ended over " << sigabbrev_np(signal);
    session.Type("go\r");
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_TRUE(session.ScreenContains("BOARD got go")) << session.ScreenText();
    ExpectTerminalHandedBack(session);
  }
}

}  // namespace
}  // namespace tarvelin::e2e
