// One run of the program, from the first look at the clock to the launch of
// the board's host.
#pragma once

#include "host/host.h"
#include "run/schedule.h"

namespace tarvelin {

inline constexpr std::string_view kBoardCommand = "BOARD";

// Returns after the host has been launched; the caller then ends the program.
void RunTarvelin(Host& host, PassedTarget passed = PassedTarget::kDoneForToday);

// The program from its first step to its end: RunTarvelin, then the end, or the error stop of
// the failure that came first, the one place that catches a Failure. A failed allocation that no
// step has turned into a Failure stops the run all the same.
[[noreturn]] void RunToEnd(Host& host, PassedTarget passed = PassedTarget::kDoneForToday);

}  // namespace tarvelin
