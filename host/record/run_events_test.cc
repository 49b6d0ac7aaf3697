#include "host/record/run_events.h"

#include <gtest/gtest.h>

#include "testing/events_told.h"
#include "testing/fakes.h"

namespace tarvelin {
namespace {

using fakes::PriorityName;

// The operator filters the log by priority, and systemd shows the last status: each event's
// priority and status, as the table of every event states them.
TEST(RunEvents, EachEventHasItsPriorityAndItsStatus) {
  for (const test_support::EventTold& told : test_support::EventsTold()) {
    SCOPED_TRACE(told.name);
    const Telling telling = Describe(told.event);
    EXPECT_EQ(PriorityName(telling.priority), PriorityName(told.priority)) << telling.line;
    EXPECT_EQ(telling.status, told.status);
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
    events::BoardConfigLinesShifted event;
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
      // An opening quote never closed: the file ends inside the item it begins.
      {{{}, {2}, 0, 0},
       "PCBOARD.DAT has a double quote at the start of line 2: items 52 and 55 lie past the end "
       "of the file"},
      {{{}, {53}, 52, 0},
       "PCBOARD.DAT has a double quote at the start of line 53: item 52 comes from line 52, item "
       "55 lies past the end of the file"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.event).line, c.line);
}

// The log says which rule a wait follows: an overnight wait, and why it is one.
TEST(RunEvents, AnOvernightWaitSaysSo) {
  EXPECT_EQ(Describe(events::Waiting{"06:00:00", "HANDOFF.TXT", true}).line,
            "Waiting until 06:00:00 on the next day to start BOARD (the target has passed today; "
            "--overnight takes the next day's); hand-off file HANDOFF.TXT");
  EXPECT_EQ(Describe(events::Waiting{"06:00:00", "HANDOFF.TXT", false}).line,
            "Waiting until 06:00:00 to start BOARD; hand-off file HANDOFF.TXT");
}

// The target and item 52 are whatever the files hold, and the interpreter's path whatever SHELL
// holds: a line end would split a STATUS= datagram or forge a second log line, and an escape
// sequence would reach whoever reads the log on a terminal.
TEST(RunEvents, TextsFromOutsideArriveAsOneLineOfPrintableText) {
  const std::string shell = "/x\x1b[2J\nsshd[1]: Accepted";
  struct Case {
    RunEvent event;
    std::string line;
  };
  const Case cases[] = {
      {events::Waiting{"06:00\n:00\x1b[2J\\\x7f\xe9", "C:\\BBS\rX"},
       "Waiting until 06:00\\x0A:00\\x1B[2J\\x5C\\x7F\\xE9 to start BOARD; hand-off file "
       "C:\\x5CBBS\\x0DX"},
      {events::BoardStarted{shell, "BOARD"},
       "Starting BOARD: /x\\x1B[2J\\x0Asshd[1]: Accepted -c BOARD"},
      {events::BoardReturned{shell, 127, 0},
       "BOARD returned with status 127 after 0 s: not found by /x\\x1B[2J\\x0Asshd[1]: Accepted"},
      {events::BoardReturned{shell, 126, 0},
       "BOARD returned with status 126 after 0 s: /x\\x1B[2J\\x0Asshd[1]: Accepted could not "
       "run it"},
  };
  for (const Case& c : cases) {
    const Telling telling = Describe(c.event);
    EXPECT_EQ(telling.line, c.line);
    for (const std::string& text : {telling.line, telling.status}) {
      for (const char ch : text) {
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << testing::PrintToString(text);
      }
    }
  }
}

TEST(RunEvents, AFailureLineHoldsItsMessageNumberAndAddress) {
  const Failure failure(FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(
      Describe(FailedEvent(failure)).line,
      "Stopped by a failure: Input past end of file, error 62, at address " + failure.location());
}

// An item that may hold a piece of the sysop's password leaves the program as its length and line.
TEST(RunEvents, AWithheldItemIsToldByItsLengthAndLineAlone) {
  const events::Withheld withheld{52, 5, 3};
  EXPECT_EQ(Describe(events::Waiting{"10:00:05", withheld}).line,
            "Waiting until 10:00:05 to start BOARD; hand-off file PCBOARD.DAT item 52 (5 "
            "characters from line 3)");
  EXPECT_EQ(Describe(events::LinkRefused{events::Withheld{52, 1, 2}, 65534, 0}).line,
            "Not following the link PCBOARD.DAT item 52 (1 character from line 2): it belongs to "
            "user 65534 in a directory that others can write, owned by user 0; the file counts "
            "as missing");
}

}  // namespace
}  // namespace tarvelin
