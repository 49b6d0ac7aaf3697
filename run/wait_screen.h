// The wait screen: a title, a notice, today's date, the running clock and
// the target time, and the way out by Escape.
#pragma once

#include <string_view>

#include "host/host.h"

namespace tarvelin {

inline constexpr std::string_view kTitle = "T A R V  E L I N";
inline constexpr std::string_view kNotice = "PCBoard is down until reloaded";
// With the colour flag set: bright white on blue.
inline constexpr int kColourForeground = 15, kColourBackground = 9;

void ShowWaitHeader(Screen& screen);
void ShowWaitBody(Screen& screen, std::string_view today, std::string_view target_time,
                  bool colour);
// Returns when the clock shows the target time, when the clock has gone past
// a target it can show (a later time of day, or a date other than `today`,
// the run's start date), or when Escape is pressed. With `next_day` the
// target is that of the day after `today`: until midnight only Escape ends
// the wait, and from then on the same rules hold with the next day's date.
void WaitForReload(Host& host, std::string_view today, std::string_view target_time,
                   bool next_day = false);

}  // namespace tarvelin
