// A check of the board machine's set-up: a run on dry parts, which reads
// the files as a run does and goes no further than a run may go without
// touching anything: no file is created or opened for writing, nothing is
// drawn, standard input is looked at but not read, and BOARD is not started
// (the interpreter is, to say where it finds BOARD).
#pragma once

#include <string>

#include "host/process/clock.h"
#include "host/terminal/keyboard.h"
#include "run/schedule.h"

namespace tarvelin {

// The exit statuses of a check.
inline constexpr int kCheckClean = 0;
inline constexpr int kCheckFailure = 1;   // a run now would stop with a failure report
inline constexpr int kCheckWarnings = 2;  // a run would go on, but something is amiss

struct CheckReport {
  std::string text;  // one fact a line, each line ended by "\n"
  int status = kCheckClean;
};

// The run itself, RunTarvelin, on dry parts of the host, at the present
// time: the files of the current directory, and `environment` as the run's
// interpreter would see it; a passed target taken as the run would take it.
// `input` is what standard input is, as a run would take its keys from it.
CheckReport RunCheck(const Clock& clock, char** environment, const InputLook& input = {},
                     PassedTarget passed = PassedTarget::kDoneForToday);

}  // namespace tarvelin
