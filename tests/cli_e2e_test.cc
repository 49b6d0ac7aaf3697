// The command line: --help and --version answer and leave the board alone; every other argument
// is ignored and the run goes on as usual.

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
constexpr const char* kUsageStart = "Usage: tarvelin\n";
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
    options.argv = {ProgramPath(), "--frobnicate", "now"};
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

}  // namespace
}  // namespace tarvelin::e2e
