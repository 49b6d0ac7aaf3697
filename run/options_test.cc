#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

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
    std::vector<const char*> argv = {"tarvelin"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back(nullptr);
    const Options options = ParseOptions(static_cast<int>(c.arguments.size() + 1), argv.data());
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.unknown, c.unknown);
    if (c.action != kUsageError) {
      EXPECT_EQ(options.overnight, c.overnight);
    }
  }
}

}  // namespace
}  // namespace tarvelin
