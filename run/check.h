// A check of the board machine's set-up: the schedule, the host's items,
// the hand-off file and the command, read as a run would read them at the
// present time. It touches nothing: no file is created, nothing is drawn,
// standard input is not read and BOARD is not started.
#pragma once

#include <string>

#include "host/clock.h"

namespace tarvelin {

// The exit statuses of a check.
inline constexpr int kCheckClean = 0;
inline constexpr int kCheckFailure = 1;   // a run now would stop with a failure report
inline constexpr int kCheckWarnings = 2;  // a run would go on, but something is amiss

struct CheckReport {
  std::string text;  // one fact a line, each line ended by "\n"
  int status = kCheckClean;
};

// Reads the files of the current directory; `environment` gives SHELL and
// PATH, as the run's interpreter would see them.
CheckReport RunCheck(const Clock& clock, char** environment);

}  // namespace tarvelin
