// What the operator reads of each event the run tells: the priority of its log line and the status
// it sends to the service manager. Stated once, here, for the tests of the events themselves and
// for those of a whole run, which look their statuses up by name. The events carry what a run of
// the tests' usual files tells: the target 10:00:05, the hand-off file HANDOFF.TXT, BOARD started
// by /bin/sh.
#pragma once

#include <csignal>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/record/run_events.h"

namespace tarvelin::test_support {

struct EventTold {
  const char* name;
  RunEvent event;
  LogPriority priority;
  std::string status;  // "" when the event sends none
};

// Only what kept the board from coming up as planned stands above info. A status comes where what
// the run is doing changes; systemd shows the last one, so an event it would only repeat sends
// none.
inline const std::vector<EventTold>& EventsTold() {
  // Row by row, each its own statement: GCC 12 takes gigabytes of memory over one braced list of
  // rows that hold strings and variants.
  static const std::vector<EventTold> table = [] {
    std::vector<EventTold> rows;
    const auto add = [&rows](EventTold row) { rows.push_back(std::move(row)); };
    add({"waiting", events::Waiting{"10:00:05", "HANDOFF.TXT"}, LogPriority::Info,
         "Waiting until 10:00:05 to start BOARD"});
    add({"waiting overnight", events::Waiting{"06:00:00", "HANDOFF.TXT", true}, LogPriority::Info,
         "Waiting until 06:00:00 on the next day to start BOARD"});
    add({"done for today", events::DoneForToday{"09:00:00"}, LogPriority::Info,
         "Done for today: starting BOARD"});
    add({"inactive today", events::InactiveToday{"11:00:00", "Monday"}, LogPriority::Info,
         "Inactive today: starting BOARD"});
    // Items taken from other lines than the board's own may keep it from coming up.
    add({"lines shifted, comma", events::BoardConfigLinesShifted{{3}, {}, 51, 54},
         LogPriority::Warning, ""});
    add({"lines shifted, quote", events::BoardConfigLinesShifted{{}, {2}, 52, 55},
         LogPriority::Warning, ""});
    // A file that is there counts as missing.
    add({"link refused", events::LinkRefused{"TARVELIN.DAT", 65534, 0}, LogPriority::Warning, ""});
    // A schedule saved with LF line ends loses its colour flag and its days.
    add({"lone line feed", events::LoneLineFeed{"TARVELIN.DAT", 2}, LogPriority::Warning, ""});
    add({"target shown", events::TargetShown{"10:00:05"}, LogPriority::Info, ""});
    add({"target passed", events::TargetPassed{"10:00:05", "10:00:12", 7}, LogPriority::Warning,
         ""});
    add({"date changed", events::DateChanged{"23:59:59", "12-22-2026", "00:00:03"},
         LogPriority::Info, ""});
    add({"Escape", events::EscapePressed{"10:00:05", "10:00:02"}, LogPriority::Info, ""});
    // The board comes up early, on another's word: above info, and the status says who.
    add({"ended from another terminal",
         events::EndedFromAfar{"10:00:05", "10:00:02", "bbs", 1000, 4321}, LogPriority::Notice,
         "The wait was ended from another terminal by bbs (uid 1000, pid 4321)"});
    add({"end of input", events::EndOfInput{}, LogPriority::Info, "Ended at the end of input"});
    add({"SIGTERM", events::Signalled{SIGTERM, false}, LogPriority::Info, "Ended by SIGTERM"});
    add({"hang-up", events::HungUp{false}, LogPriority::Info, "Ended: the terminal hung up"});
    add({"BOARD started", events::BoardStarted{"/bin/sh", "BOARD"}, LogPriority::Info,
         "BOARD running"});
    add({"BOARD returned 0", events::BoardReturned{"/bin/sh", 0, 5}, LogPriority::Info,
         "BOARD returned with status 0"});
    add({"BOARD returned 1", events::BoardReturned{"/bin/sh", 1, 5}, LogPriority::Info,
         "BOARD returned with status 1"});
    add({"BOARD returned 3", events::BoardReturned{"/bin/sh", 3, 5}, LogPriority::Info,
         "BOARD returned with status 3"});
    add({"BOARD returned 125", events::BoardReturned{"/bin/sh", 125, 5}, LogPriority::Info,
         "BOARD returned with status 125"});
    // The interpreter's own answers: it could not run BOARD, or found none.
    add({"BOARD returned 126", events::BoardReturned{"/bin/sh", 126, 0}, LogPriority::Warning,
         "BOARD returned with status 126"});
    add({"BOARD returned 127", events::BoardReturned{"/bin/sh", 127, 0}, LogPriority::Warning,
         "BOARD returned with status 127"});
    add({"BOARD returned 128", events::BoardReturned{"/bin/sh", 128, 5}, LogPriority::Info,
         "BOARD returned with status 128"});
    add({"BOARD returned 143", events::BoardReturned{"/bin/sh", 143, 5}, LogPriority::Info,
         "BOARD returned with status 143"});
    add({"BOARD returned, no status", events::BoardReturned{"/bin/sh", -1, 5}, LogPriority::Info,
         "BOARD returned"});
    // The loop starts a BOARD that left the board in the background again and again.
    add({"BOARD ended soon", events::BoardEndedSoon{400}, LogPriority::Warning, ""});
    add({"failed", events::Failed{"File not found", 53, "E720:003B"}, LogPriority::Error,
         "Stopped by a failure: File not found"});
    // Someone tried to reach a run not theirs, or --now cannot reach this one.
    add({"control refused", events::ControlRefused{true, 65534, 4321}, LogPriority::Warning, ""});
    add({"control not set up", events::ControlNotSetUp{"Address already in use"},
         LogPriority::Warning, ""});
    add({"control name taken", events::ControlNameTaken{}, LogPriority::Warning, ""});
    add({"stopped", events::Stopped{SIGTSTP}, LogPriority::Info, "Stopped by SIGTSTP"});
    add({"continued", events::Continued{}, LogPriority::Info, ""});
    return rows;
  }();
  return table;
}

// The row of that name.
inline const EventTold& Told(std::string_view name) {
  for (const EventTold& told : EventsTold()) {
    if (told.name == name) return told;
  }
  throw std::logic_error("no event told as " + std::string(name));
}

}  // namespace tarvelin::test_support
