// The command line: --help and --version (-h, -V) answer and leave the board alone, and so does
// an option the program does not know; every other argument is ignored and the run goes on as
// usual.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

constexpr const char* kClearScreen = "\x1b[2J";

// The first line of the usage text, and the whole answer to --version.
constexpr const char* kUsageStart =
    "Usage: tarvelin [--overnight] [--check | --help | --version]\n";
// The usage lines a usage error ends with.
constexpr const char* kUsageLines =
    "Usage: tarvelin [--overnight] [--check | --help | --version]\n"
    "       tarvelin --now [DIR...]\n"
    "       tarvelin --status [DIR...]\n";
// The version comes from the build, which also checks that the manual page and the package's
// changelog name the same one.
constexpr const char* kVersion = "tarvelin " TARVELIN_EXPECTED_VERSION "\n";

// The terminal turns each line end into CR LF on its way out.
std::string AsTerminalShowsIt(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

class CommandLineE2e : public BoardMachineTest {};

TEST_F(CommandLineE2e, HelpAndVersionAnswerWithoutTouchingTheBoard) {
  struct Case {
    std::vector<std::string> arguments;
    bool stdout_to_file;
    std::string expected_start;
  };
  const std::vector<Case> cases = {
      {{"--help"}, true, kUsageStart},
      {{"--help"}, false, kUsageStart},
      {{"--version"}, true, kVersion},
      {{"--version"}, false, kVersion},
      {{"-h"}, true, kUsageStart},
      {{"-V"}, true, kVersion},
      {{"-V"}, false, kVersion},
      // An argument the program does not know does not hide the question after it.
      {{"-x", "--help"}, true, kUsageStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + (c.stdout_to_file ? " to a file" : ""));
    // No TARVELIN.DAT: a run would report "File not found".
    Options options = Run();
    options.argv = {ProgramPath()};
    options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
    options.stdout_to_file = c.stdout_to_file;
    Session session(options);
    ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();

    if (c.stdout_to_file) {
      const std::string out = session.StdoutBytes();
      EXPECT_TRUE(out.starts_with(c.expected_start)) << out;
      if (c.expected_start == kVersion) {
        EXPECT_EQ(out, kVersion);
      } else {
        EXPECT_NE(out.find("--version"), std::string::npos) << out;
      }
      EXPECT_EQ(session.Raw(), "") << "the answer belongs on standard output, not the terminal";
    } else {
      EXPECT_TRUE(session.Raw().starts_with(AsTerminalShowsIt(c.expected_start)))
          << testing::PrintToString(session.Raw());
    }
    EXPECT_EQ(session.Raw().find(kClearScreen), std::string::npos) << "a screen was drawn";
    EXPECT_FALSE(session.ScreenContains("File not found")) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(dir().List(), std::vector<std::string>{});
    EXPECT_TRUE(session.ModesRestored());
  }
}

TEST_F(CommandLineE2e, OtherArgumentsAreIgnored) {
  struct Case {
    const char* name;
    const char* schedule;  // nullptr: no TARVELIN.DAT
    std::string expected_out;
    bool board_runs;
  };
  const std::vector<Case> cases = {
      {"no schedule", nullptr, "\nFile not found in module TARVELIN at address ", false},
      {"target passed", "09:59:00\r\nN\r\n", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    if (c.schedule != nullptr) machine.dir().WriteFile("TARVELIN.DAT", c.schedule);
    Options options = machine.Run();
    // A word and a switch of the old system's kind: neither begins with "-".
    options.argv = {ProgramPath(), "now", "/B"};
    options.stdout_to_file = true;  // a report then needs no key
    Session session(options);
    ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();

    EXPECT_NE(session.Raw().find(kClearScreen), std::string::npos) << "the run did not start";
    const std::string out = session.StdoutBytes();
    EXPECT_TRUE(out.starts_with(c.expected_out)) << testing::PrintToString(out);
    EXPECT_EQ(out.find("Usage"), std::string::npos) << out;
    EXPECT_EQ(session.BoardRan(), c.board_runs);
    if (c.board_runs) {
      EXPECT_EQ(session.RowText(1), "TARVELIN IS DONE FOR TODAY!!!") << session.ScreenText();
    }
  }
}

// A mistyped option must not start a second BOARD on a live board: it reads nothing, draws
// nothing and says so on standard error, with status 2.
TEST_F(CommandLineE2e, AnUnknownOptionIsAUsageError) {
  for (const char* option : {"-x", "--chek", "-"}) {
    SCOPED_TRACE(option);
    const BoardMachine machine;
    machine.WriteSchedule("09:59:00");  // a run would be done for today and start BOARD
    const std::vector<std::string> before = machine.dir().List();
    Options options = machine.Run();
    options.argv = {ProgramPath(), "--check", option};
    options.stdout_to_file = true;  // standard error stays on the terminal
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 2);
    EXPECT_EQ(session.Raw(), AsTerminalShowsIt("tarvelin: unknown option '" + std::string(option) +
                                               "'\n" + kUsageLines));
    EXPECT_EQ(session.StdoutBytes(), "");
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(machine.dir().List(), before);
    ExpectTerminalHandedBack(session);
  }
}

// An answer that cannot be written is no answer: status 1 and a word on standard error, as cat
// and the GNU tools do, and the board is left alone all the same.
TEST_F(CommandLineE2e, AnAnswerThatCannotBeWrittenEndsWithStatus1) {
  struct Case {
    const char* option;
    bool closed;  // standard output closed, else on /dev/full
    const char* message;
  };
  const std::vector<Case> cases = {
      {"--help", false, "tarvelin: write error: No space left on device\n"},
      {"--version", false, "tarvelin: write error: No space left on device\n"},
      {"--check", false, "tarvelin: write error: No space left on device\n"},
      {"--help", true, "tarvelin: write error: Bad file descriptor\n"},
      {"-V", true, "tarvelin: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.closed ? " closed" : " /dev/full"));
    const BoardMachine machine;
    machine.WriteUsualFiles("09:59:00");
    const std::vector<std::string> before = machine.dir().List();
    Options options = machine.Run();
    options.argv = {ProgramPath(), c.option};
    if (c.closed) {
      options.stdout_closed = true;
      // libfaketime opens its shared clock at start-up and would take descriptor 1; the answer
      // needs no clock.
      options.fake_time.reset();
    } else {
      options.stdout_device = "/dev/full";
    }
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 1);
    EXPECT_EQ(session.Raw(), AsTerminalShowsIt(c.message));
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(machine.dir().List(), before);
    ExpectTerminalHandedBack(session);
  }
}

}  // namespace
}  // namespace tarvelin::e2e
