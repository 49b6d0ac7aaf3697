#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

Options Parse(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {"tarvelin"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(arguments.size() + 1), argv.data());
}

TEST(ParseOptions, EveryLineOfArguments) {
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::string unknown;
    bool overnight = false;
  };
  using enum Action;
  const std::vector<Case> cases = {
      {{}, kRun, ""},
      {{"--help"}, kHelp, ""},
      {{"-h"}, kHelp, ""},
      {{"--version"}, kVersion, ""},
      {{"-V"}, kVersion, ""},
      {{"--check"}, kCheck, ""},
      // A question is answered whatever else is on the line; the first one asked.
      {{"-x", "--help"}, kHelp, ""},
      {{"--check", "-V", "--help"}, kVersion, ""},
      // A mistyped option reads and starts nothing, --check beside it included.
      {{"-x"}, kUsageError, "-x"},
      {{"--chek"}, kUsageError, "--chek"},
      {{"--check", "-v"}, kUsageError, "-v"},
      {{"-H"}, kUsageError, "-H"},
      {{"-"}, kUsageError, "-"},
      {{"--help=x"}, kUsageError, "--help=x"},
      {{"-a", "-b"}, kUsageError, "-a"},
      // Other arguments are ignored, as a start-up line of the old system may carry one.
      {{"now"}, kRun, ""},
      {{"/B", "COM1:"}, kRun, ""},
      {{"now", "--check"}, kCheck, ""},
      // "--" ends the options.
      {{"--", "-x", "--help"}, kRun, ""},
      {{"--check", "--", "-x"}, kCheck, ""},
      // --overnight changes what a run or a check does with a passed target, nothing else.
      {{"--overnight"}, kRun, "", true},
      {{"--check", "--overnight"}, kCheck, "", true},
      {{"--overnight", "--check"}, kCheck, "", true},
      {{"--", "--overnight"}, kRun, ""},
      {{"--overnigh"}, kUsageError, "--overnigh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const Options options = Parse(c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.unknown, c.unknown);
    if (c.action != kUsageError) {
      EXPECT_EQ(options.overnight, c.overnight);
    }
  }
}

// --now and --status take the directories that follow them, the current one by default; each of
// them and --check goes alone.
TEST(ParseOptions, NowAndStatusTakeDirectoriesAndGoAlone) {
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::vector<std::string> directories;
    std::string clash;  // the option that may not come with the one before it
  };
  using enum Action;
  const std::vector<Case> cases = {
      {{"--now"}, kNow, {"."}, ""},
      {{"--status"}, kStatus, {"."}, ""},
      {{"--now", "/bbs/node1", "/bbs/node2"}, kNow, {"/bbs/node1", "/bbs/node2"}, ""},
      {{"/bbs/node1", "--status"}, kStatus, {"/bbs/node1"}, ""},
      // After "--" a directory may begin with "-".
      {{"--now", "--", "-odd", "--status"}, kNow, {"-odd", "--status"}, ""},
      {{"--now", "--status"}, kUsageError, {}, "--status"},
      {{"--status", "--now"}, kUsageError, {}, "--now"},
      {{"--now", "--now"}, kUsageError, {}, "--now"},
      {{"--check", "--now"}, kUsageError, {}, "--now"},
      {{"--status", "--check"}, kUsageError, {}, "--check"},
      // A question still comes first.
      {{"--now", "--check", "--help"}, kHelp, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const Options options = Parse(c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.directories, c.directories);
    EXPECT_EQ(options.clash, !c.clash.empty());
    if (!c.clash.empty()) {
      EXPECT_EQ(options.unknown, c.clash);
    }
  }
}

}  // namespace
}  // namespace tarvelin
