#include "host/run_events.h"

#include <gtest/gtest.h>

#include <csignal>

#include "testing/fakes.h"

namespace tarvelin {
namespace {

using fakes::PriorityName;

// The operator filters the log by priority: only what kept the board from coming up as planned
// stands above info, and items taken from other lines than the board's own may well do that.
TEST(RunEvents, OnlyAMissedTargetShiftedItemsABoardThatCouldNotRunAndAFailureStandAboveInfo) {
  struct Case {
    RunEvent event;
    LogPriority priority;
  };
  const Case cases[] = {
      {events::Waiting{"06:00:00", "HANDOFF.TXT"}, LogPriority::Info},
      {events::DoneForToday{"06:00:00"}, LogPriority::Info},
      {events::InactiveToday{"06:00:00", "Monday"}, LogPriority::Info},
      {events::HostLinesShifted{{3}, {}, 51, 54}, LogPriority::Warning},
      {events::HostLinesShifted{{}, {2}, 52, 55}, LogPriority::Warning},
      {events::TargetShown{"06:00:00"}, LogPriority::Info},
      {events::TargetPassed{"06:00:00", "06:00:07", 7}, LogPriority::Warning},
      {events::DateChanged{"23:59:59", "12-22-2026", "00:00:03"}, LogPriority::Info},
      {events::EscapePressed{"06:00:00", "05:00:00"}, LogPriority::Info},
      {events::EndOfInput{}, LogPriority::Info},
      {events::Signalled{SIGTERM, false}, LogPriority::Info},
      {events::HungUp{false}, LogPriority::Info},
      {events::BoardStarted{"/bin/sh", "BOARD"}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 0, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 1, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 3, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 125, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 126, 0}, LogPriority::Warning},
      {events::BoardReturned{"/bin/sh", 127, 0}, LogPriority::Warning},
      {events::BoardReturned{"/bin/sh", 128, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", 143, 5}, LogPriority::Info},
      {events::BoardReturned{"/bin/sh", -1, 5}, LogPriority::Info},
      {events::Failed{"File not found", 53, "E720:003B"}, LogPriority::Error},
      {events::Stopped{SIGTSTP}, LogPriority::Info},
      {events::Continued{}, LogPriority::Info},
  };
  for (const Case& c : cases) {
    const Telling telling = Describe(c.event);
    EXPECT_EQ(PriorityName(telling.priority), PriorityName(c.priority)) << telling.line;
  }
}

TEST(RunEvents, BoardsExitStatusAndHowLongItRanAreInTheLine) {
  struct Case {
    int status;
    long long seconds;
    std::string line;
  };
  const Case cases[] = {
      {0, 0, "BOARD returned with status 0 after 0 s"},
      {3, 3723, "BOARD returned with status 3 after 1 h 2 min 3 s"},
      {127, 0, "BOARD returned with status 127 after 0 s: not found by /bin/bash"},
      {126, 0, "BOARD returned with status 126 after 0 s: /bin/bash could not run it"},
      {-1, 60, "BOARD returned after 1 min 0 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(events::BoardReturned{"/bin/bash", c.status, c.seconds}).line, c.line);
  }
}

// Line numbers only, every one of them: the operator finds the lines to mend, and where the items
// that the run took came from.
TEST(RunEvents, ShiftedItemsNameTheLinesAndWhereItems52And55CameFrom) {
  struct Case {
    events::HostLinesShifted event;
    std::string line;
  };
  const Case cases[] = {
      {{{3}, {}, 51, 54},
       "PCBOARD.DAT has a comma on line 3: item 52 comes from line 51, item 55 from line 54"},
      {{{2, 3}, {2}, 50, 53},
       "PCBOARD.DAT has a comma on lines 2 and 3 and a double quote at the start of line 2: item "
       "52 comes from line 50, item 55 from line 53"},
      {{{2, 3, 40}, {}, 49, 52},
       "PCBOARD.DAT has a comma on lines 2, 3 and 40: item 52 comes from line 49, item 55 from "
       "line 52"},
      {{{}, {2, 3}, 52, 55},
       "PCBOARD.DAT has a double quote at the start of lines 2 and 3: item 52 comes from line 52, "
       "item 55 from line 55"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.event).line, c.line);
}

// The target and item 52 are whatever the files hold: a line end would split a STATUS= datagram
// or a log line, and an escape sequence would reach whoever reads the log on a terminal.
TEST(RunEvents, FileTextsArriveAsOneLineOfPrintableText) {
  const std::string target = "06:00\n:00\x1b[2J\\\x7f\xe9";
  const std::string hand_off = "C:\\BBS\rX";
  const Telling telling = Describe(events::Waiting{target, hand_off});
  EXPECT_EQ(telling.line,
            "Waiting until 06:00\\x0A:00\\x1B[2J\\x5C\\x7F\\xE9 to start BOARD; hand-off file "
            "C:\\x5CBBS\\x0DX");
  for (const std::string& text : {telling.line, telling.status}) {
    for (const char c : text) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << testing::PrintToString(text);
    }
  }
}

// systemd shows the last status it got: the events that change what the run is doing bring one,
// the ones a status would only repeat bring none.
TEST(RunEvents, StatusesSayWhatTheRunIsDoingNow) {
  struct Case {
    RunEvent event;
    std::string status;
  };
  const Case cases[] = {
      {events::Waiting{"06:00:00", "HANDOFF.TXT"}, "Waiting until 06:00:00 to start BOARD"},
      {events::DoneForToday{"06:00:00"}, "Done for today: starting BOARD"},
      {events::InactiveToday{"06:00:00", "Monday"}, "Inactive today: starting BOARD"},
      {events::HostLinesShifted{{3}, {}, 51, 54}, ""},
      {events::TargetShown{"06:00:00"}, ""},
      {events::TargetPassed{"06:00:00", "06:00:07", 7}, ""},
      {events::EscapePressed{"06:00:00", "05:00:00"}, ""},
      {events::BoardStarted{"/bin/sh", "BOARD"}, "BOARD running"},
      {events::BoardReturned{"/bin/sh", 3, 5}, "BOARD returned with status 3"},
      {events::Failed{"File not found", 53, "E720:003B"}, "Stopped by a failure: File not found"},
      {events::Signalled{SIGTERM, false}, "Ended by SIGTERM"},
      {events::Stopped{SIGTSTP}, "Stopped by SIGTSTP"},
      {events::Continued{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.event).status, c.status);
}

TEST(RunEvents, AFailureLineHoldsItsMessageNumberAndAddress) {
  const Failure failure(FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(
      Describe(FailedEvent(failure)).line,
      "Stopped by a failure: Input past end of file, error 62, at address " + failure.location());
}

}  // namespace
}  // namespace tarvelin
