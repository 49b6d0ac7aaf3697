// The command line: what the operator asked for.
#pragma once

#include <string>
#include <vector>

namespace tarvelin {

enum class Action { kRun, kHelp, kVersion, kCheck, kNow, kStatus, kUsageError };

struct Options {
  Action action = Action::kRun;
  std::string unknown;  // with kUsageError, the argument that is no option
  bool clash = false;   // or, when set, the option that may not come with the one before
  // With kNow and kStatus, the directories named after the option, in order.
  std::vector<std::string> directories;
  // --overnight: a target that has passed today is the next day's, for a run
  // or a check.
  bool overnight = false;
};

// A question (--help or -h, --version or -V) is answered whatever else is on
// the line, the first one asked. Then an argument that begins with "-" and
// is no option is a usage error, so that a mistyped option cannot start a
// second BOARD on a live board. Then --now and --status, which take every
// other argument as a directory (after "--" too) and may not come together
// or with --check. Then --check. Any other argument of a run or a check is
// ignored, as a start-up line of the old system may carry one, and so is
// everything after "--".
Options ParseOptions(int argc, const char* const* argv);

}  // namespace tarvelin
