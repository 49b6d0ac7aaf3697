// One run of the program, from the first look at the clock to the launch of
// the board's host.
#pragma once

#include "host/host.h"
#include "run/schedule.h"

namespace tarvelin {

inline constexpr std::string_view kBoardCommand = "BOARD";

// Returns after the host has been launched; the caller then ends the program.
void RunTarvelin(Host& host, PassedTarget passed = PassedTarget::kDoneForToday);

}  // namespace tarvelin
