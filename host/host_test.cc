#include "host/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "testing/failure_of.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using fakes::RowText;

using fakes::ExitStatusOf;

class HostTest : public testing::Test {
 protected:
  fakes::Machine machine;
};

TEST_F(HostTest, AwaitChangeSleepsUntilTheClockTextChangesAndNeverLongerThanASecond) {
  Host host(machine.Parts());
  struct Case {
    int hour, minute, second, millis;
    Nanos sleep;
  };
  for (const Case& c : {Case{10, 0, 0, 0, 500'000'000}, Case{10, 0, 0, 499, 1'000'000},
                        Case{10, 0, 0, 500, kSecond}, Case{10, 0, 0, 800, 700'000'000},
                        Case{23, 59, 59, 600, 400'000'000}}) {
    machine.clock.Set(2026, 12, 23, c.hour, c.minute, c.second, c.millis);
    machine.clock.now += 123;  // the sleep ends at the instant itself, to the nanosecond
    machine.waiter.sleeps.clear();
    host.AwaitChange(host.ClockTime());
    ASSERT_EQ(machine.waiter.sleeps.size(), 1u);
    EXPECT_EQ(machine.waiter.sleeps[0], c.sleep - 123)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.millis;
  }
}

TEST_F(HostTest, AwaitChangeDoesNotSleepWhenTheClockTurnedSinceTheTextWasDrawn) {
  Host host(machine.Parts());
  machine.clock.Set(2026, 12, 23, 10, 0, 0, 499);
  const std::string shown = host.ClockTime();
  machine.clock.now += 2'000'000;  // the half second passes before the sleep
  host.AwaitChange(shown);
  EXPECT_TRUE(machine.waiter.sleeps.empty());
}

// A wait does not sleep while a key is unread: the prompt's pause drops what is typed in it,
// or it would spin until its end.
TEST_F(HostTest, ThePromptsPauseDropsTheKeysTypedInItRatherThanSpinning) {
  machine.waiter.keys_end_the_wait = true;
  machine.keys.queue.push_back({0, "x"});
  machine.keys.queue.push_back({machine.clock.now + kSecond, "y"});
  Host host(machine.Parts());
  EXPECT_EQ(ExitStatusOf([&] { host.ErrorStop(Failure(FailureNumber::FileNotFound)); }), 0);
  EXPECT_TRUE(machine.keys.queue.empty()) << "the fresh key answered the prompt";
  EXPECT_LE(machine.waiter.sleeps.size(), 3u) << "the pause, then the key";
}

TEST_F(HostTest, ErrorReportOnTheTerminalThenPromptThenAFreshKey) {
  machine.keys.queue.push_back({0, "x"});  // typed before the failure
  // Typed a tenth of a second after the prompt showed: still the key that caused the trouble.
  machine.keys.queue.push_back({machine.clock.now + kSecond / 10, "z"});
  machine.keys.queue.push_back({machine.clock.now + kSecond, "y"});
  Host host(machine.Parts());
  host.screen().ClearScreen();
  const Failure failure(FailureNumber::FileNotFound);
  EXPECT_EQ(ExitStatusOf([&] { host.ErrorStop(failure); }), 0);
  EXPECT_EQ(RowText(host.screen(), 1), "");
  EXPECT_EQ(RowText(host.screen(), 2), ReportLine(failure));
  EXPECT_EQ(RowText(host.screen(), 3), "");
  EXPECT_EQ(RowText(host.screen(), 4), "Hit any key to return to system");
  EXPECT_EQ(host.screen().row(), 5);
  EXPECT_GE(machine.keys.discards, 1);
  EXPECT_TRUE(machine.keys.queue.empty()) << "the fresh key answered the prompt";
  EXPECT_TRUE(machine.out.written.empty());
}

TEST_F(HostTest, ErrorReportFollowsRedirectedOutputAndAwaitsNoKey) {
  struct Case {
    bool stdin_terminal, stdout_terminal;
    bool on_screen;
  };
  for (const Case& c :
       {Case{true, false, false}, Case{false, true, true}, Case{false, false, false}}) {
    fakes::Machine m;
    Host host(m.Parts(c.stdin_terminal, c.stdout_terminal));
    host.screen().ClearScreen();
    const Failure failure(FailureNumber::InputPastEndOfFile);
    const std::string report = ReportLine(failure);
    EXPECT_EQ(ExitStatusOf([&] { host.ErrorStop(failure); }), 0);
    EXPECT_EQ(m.out.written, c.on_screen ? "" : "\n" + report + "\n");
    EXPECT_EQ(RowText(host.screen(), 2), c.on_screen ? report : "");
    EXPECT_EQ(RowText(host.screen(), 4), "");
    EXPECT_TRUE(m.waiter.sleeps.empty()) << "no pause and no key wait";
  }
}

TEST_F(HostTest, RunCommandFailuresAndTheCommandLine) {
  struct Case {
    std::string command;
    int spawn_error;
    int failure;
  };
  for (const Case& c : {Case{"BOARD", 0, 0}, Case{"BOARD", ENOENT, 5}, Case{"BOARD", EACCES, 5},
                        Case{"BOARD", ENOMEM, 7}, Case{"BOARD", EAGAIN, 7},
                        Case{std::string(124, 'c'), 0, 0}, Case{std::string(125, 'c'), 0, 5}}) {
    fakes::Machine m;
    m.launcher.error = c.spawn_error;
    Host host(m.Parts());
    const int failure = test_support::FailureNumberOf([&] { host.RunCommand(c.command); });
    EXPECT_EQ(failure, c.failure) << c.command.size() << " " << c.spawn_error;
    const bool launched = c.command.size() <= 124;
    EXPECT_EQ(m.launcher.runs.size(), launched ? 1u : 0u);
    if (launched) {
      EXPECT_EQ(m.launcher.runs[0], "/bin/sh -c " + c.command);
    }
    // The terminal is handed over for the command, and taken back after a failed start.
    EXPECT_EQ(m.display.hand_backs, launched ? 1 : 0);
    EXPECT_EQ(m.display.reclaims, failure != 0 && launched ? 1 : 0);
  }
}

// A command that could not start leaves the program where it was: a signal to end at the prompt
// that follows says that BOARD was not started, and the terminal, taken back, is handed back.
TEST_F(HostTest, ASignalAtThePromptAfterAFailedStartSaysBoardWasNotStarted) {
  machine.launcher.error = ENOENT;
  machine.waiter.on_wait = [this] { machine.signals.pending = {SIGINT}; };
  Host host(machine.Parts());
  const int status = ExitStatusOf([&] {
    try {
      host.RunCommand("BOARD");
    } catch (const Failure& failure) {
      host.ErrorStop(failure);
    }
  });
  EXPECT_EQ(status, 130);
  ASSERT_FALSE(machine.log.lines.empty());
  EXPECT_EQ(machine.log.lines.back().text, "Ended by SIGINT, BOARD not started");
  EXPECT_EQ(machine.display.reclaims, 1);
  EXPECT_EQ(machine.display.hand_backs, 2) << "handed over for the command, then back at the end";
}

TEST_F(HostTest, SignalsEndTheProgramOrRedrawTheScreen) {
  struct Case {
    int signal;
    int status;  // -1: the program goes on
    int redraws;
  };
  for (const Case& c :
       {Case{SIGTERM, 143, 0}, Case{SIGHUP, 129, 0}, Case{SIGINT, 130, 0}, Case{SIGQUIT, 131, 0},
        Case{SIGWINCH, -1, 1}, Case{SIGCONT, -1, 1}, Case{SIGUSR1, 138, 0}, Case{SIGXFSZ, 153, 0},
        Case{SIGRTMIN, 128 + SIGRTMIN, 0}, Case{SIGCHLD, -1, 0}}) {
    fakes::Machine m;
    Host host(m.Parts());
    m.signals.pending = {c.signal};
    const int status = ExitStatusOf([&] { host.PollKey(); });
    EXPECT_EQ(status, c.status) << c.signal;
    EXPECT_EQ(m.display.redraws, c.redraws) << c.signal;
    if (status >= 0) {
      EXPECT_EQ(m.display.hand_backs, 1) << "the terminal is given back";
    }
  }
}

// A read that waits on its file waits on the signals too, and takes them as
// every wait does: a signal to end ends the program there, with its files
// closed and the terminal handed back; another is taken and the read goes on.
TEST_F(HostTest, SignalsThatComeWhileAFileIsReadAreTakenThere) {
  struct Case {
    int signal;
    int status;  // -1: the program goes on
    int redraws;
  };
  const test_support::TempDir dir;
  const test_support::CurrentDirectory in_dir{dir.Path()};
  dir.WriteFile("TARVELIN.DAT", "10:30:00\r\n");
  for (const Case& c : {Case{SIGTERM, 143, 0}, Case{SIGHUP, 129, 0}, Case{SIGWINCH, -1, 1}}) {
    SCOPED_TRACE(c.signal);
    fakes::Machine m;
    Host host(m.Parts());
    host.files().OpenForReading("TARVELIN.DAT", 2);
    m.signals.Arrive({c.signal});
    std::string item;
    const int status = ExitStatusOf([&] { item = host.files().ReadItem(2); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(m.display.redraws, c.redraws);
    if (status >= 0) {
      EXPECT_FALSE(host.files().IsOpen(2));
      EXPECT_EQ(m.display.hand_backs, 1) << "the terminal is given back";
    } else {
      EXPECT_EQ(item, "10:30:00");
    }
  }
}

// A stop hands the terminal back, stops, and takes the terminal again with
// the whole screen to draw; what arrives around it is weighed as the
// system weighs its own stops and continues.
TEST_F(HostTest, StopSignalsHandTheTerminalBackStopAndRedrawOnContinuing) {
  struct Case {
    const char* name;
    std::vector<int> pending, while_stopped;
    std::vector<int> stops;
    int status;  // -1: the program goes on
    int reclaims;
  };
  const std::vector<Case> cases = {
      {"SIGTSTP", {SIGTSTP}, {SIGCONT}, {SIGTSTP}, -1, 1},
      {"SIGTTIN", {SIGTTIN}, {SIGCONT}, {SIGTTIN}, -1, 1},
      {"SIGTTOU", {SIGTTOU}, {SIGCONT}, {SIGTTOU}, -1, 1},
      {"continued before the stop was seen", {SIGTSTP, SIGCONT}, {}, {}, -1, 1},
      {"a continue before the stop", {SIGCONT, SIGTSTP}, {SIGCONT}, {SIGTSTP}, -1, 1},
      {"two stops, one continue", {SIGTSTP, SIGTSTP}, {SIGTSTP, SIGCONT}, {SIGTSTP}, -1, 1},
      {"ended while stopped", {SIGTSTP}, {SIGCONT, SIGTERM}, {SIGTSTP}, 143, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::Machine m;
    Host host(m.Parts());
    m.signals.pending = c.pending;
    m.signals.while_stopped = c.while_stopped;
    const int status = ExitStatusOf([&] { host.PollKey(); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(m.signals.stops, c.stops);
    EXPECT_EQ(m.display.hand_backs, c.stops.empty() ? 0 : status < 0 ? 1 : 2);
    EXPECT_EQ(m.display.reclaims, c.reclaims);
    EXPECT_EQ(m.display.redraws, c.reclaims);
  }
}

// Ctrl-L draws the whole screen again and is otherwise an ordinary key:
// the wait takes it and goes on, the key prompt takes it as its key.
TEST_F(HostTest, CtrlLRedrawsTheWholeScreen) {
  machine.keys.queue.push_back({0, "\x0c"});
  Host host(machine.Parts());
  EXPECT_EQ(host.PollKey(), "\x0c");
  EXPECT_EQ(machine.display.redraws, 1);
  EXPECT_EQ(host.PollKey(), "");
  EXPECT_EQ(machine.display.redraws, 1);

  machine.keys.queue.push_back({machine.clock.now + kSecond, "\x0c"});
  EXPECT_EQ(ExitStatusOf([&] { host.ErrorStop(Failure(FailureNumber::FileNotFound)); }), 0);
  EXPECT_EQ(machine.display.redraws, 2);
}

TEST_F(HostTest, TheEndOfRedirectedInputEndsTheProgramWithoutACommand) {
  machine.keys.end_of_input = true;
  Host host(machine.Parts(false, true));
  EXPECT_EQ(ExitStatusOf([&] { host.PollKey(); }), 0);
  EXPECT_TRUE(machine.launcher.runs.empty());
}

TEST_F(HostTest, ATerminatingSignalBeforeTheLaunchKeepsTheCommandFromRunning) {
  Host host(machine.Parts());
  machine.signals.pending = {SIGTERM};
  EXPECT_EQ(ExitStatusOf([&] { host.RunCommand("BOARD"); }), 143);
  EXPECT_TRUE(machine.launcher.runs.empty());
}

// A signal to end that comes while the command runs is the command's too: passed on to it, it
// ends the program once the command has ended, with nothing of the terminal to hand back again.
TEST_F(HostTest, ASignalToEndWhileTheCommandRunsIsPassedOnAndEndsTheProgramAfterIt) {
  struct Case {
    std::vector<int> during;
    std::vector<int> passed_on;
    int status;  // -1: the run goes on after the command
  };
  for (const Case& c : {Case{{SIGTERM}, {SIGTERM}, 143}, Case{{SIGHUP}, {SIGHUP}, 129},
                        Case{{SIGUSR1}, {SIGUSR1}, 138}, Case{{SIGWINCH}, {}, -1},
                        Case{{SIGWINCH, SIGALRM, SIGTERM}, {SIGALRM}, 142}}) {
    fakes::Machine m;
    Host host(m.Parts());
    m.launcher.while_running = [&m, &c] { m.signals.pending = c.during; };
    const int status = ExitStatusOf([&] { host.RunCommand("BOARD"); });
    EXPECT_EQ(m.launcher.passed_on, c.passed_on) << c.during.back();
    EXPECT_EQ(status, c.status) << c.during.back();
    EXPECT_EQ(m.display.hand_backs, 1) << "handed over once, for the command";
    EXPECT_EQ(m.display.reclaims, 0);
  }
}

// The wait screen's loop, pass by pass: a key, then a sleep until the clock's next text.
class WaitLoopTest : public HostTest {
 protected:
  WaitLoopTest() { machine.clock.Set(2026, 12, 23, 10, 0, 0, 100); }
  KeyText Pass() {
    const KeyText key = host.PollKey();
    host.AwaitChange(host.ClockTime());
    return key;
  }
  Host host{machine.Parts()};
};

// An ordinary tick, woken by the timer alone, asks nothing of the keys, the signals or the control:
// the wait has just said that there is nothing. The first pass, with no wait before it, asks both.
TEST_F(WaitLoopTest, AnOrdinaryTickAsksTheKeysTheSignalsAndTheControlNothing) {
  Pass();
  EXPECT_EQ(machine.keys.looks, 1);
  EXPECT_EQ(machine.signals.takes, 1);
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(Pass(), "");
  EXPECT_EQ(machine.keys.looks, 1);
  EXPECT_EQ(machine.signals.takes, 1);
  // The control is read only when a request is there.
  EXPECT_EQ(machine.control.takes, 0);
  EXPECT_EQ(machine.waiter.sleeps.size(), 4u);
}

// What ends a sleep is acted on as the sleep ends: a key is the next pass's key, a signal is
// taken before it (and not taken twice), a signal to end ends the program in the sleep.
TEST_F(WaitLoopTest, AKeyOrASignalThatEndsASleepIsTakenAtOnce) {
  struct Case {
    const char* what;
    const char* key;  // typed during the sleep, or none
    int signal;       // arriving during the sleep, or 0
    int status;       // -1: the program goes on
    int redraws;
  };
  for (const Case& c :
       {Case{"a key", "a", 0, -1, 0}, Case{"Escape", "\x1b", 0, -1, 0},
        Case{"a change of size", nullptr, SIGWINCH, -1, 1},
        Case{"a key and a change of size", "a", SIGWINCH, -1, 1},
        Case{"SIGTERM", nullptr, SIGTERM, 143, 0}, Case{"SIGHUP", "a", SIGHUP, 129, 0}}) {
    SCOPED_TRACE(c.what);
    fakes::Machine m;
    m.clock.Set(2026, 12, 23, 10, 0, 0, 100);
    Host host(m.Parts());
    EXPECT_EQ(host.PollKey(), "");
    if (c.key) m.keys.queue.push_back({m.clock.now + kSecond / 5, c.key});
    bool signalled = false;
    m.waiter.on_wait = [&] {
      if (c.signal != 0 && !std::exchange(signalled, true)) m.signals.pending = {c.signal};
    };
    const int takes = m.signals.takes;
    const int status = ExitStatusOf([&] {
      host.AwaitChange(host.ClockTime());
      EXPECT_EQ(m.display.redraws, c.redraws) << "before the next key is asked for";
      EXPECT_EQ(host.PollKey(), c.key ? c.key : "");
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(m.signals.takes - takes, c.signal != 0 ? 1 : 0);
    EXPECT_EQ(m.waiter.sleeps.size(), 1u);
  }
}

}  // namespace
}  // namespace tarvelin
