// What a run tells the operator as it goes. Run control says what happened;
// each event becomes one line of the system log, and some of them a new
// status for the service manager. Only the file texts named here ever leave
// the program that way: the schedule's target and item 52 of PCBOARD.DAT,
// the hand-off file's name. The rest of PCBOARD.DAT holds the sysop's
// password and stays out. Every text from outside, those and the
// interpreter's path from SHELL, is escaped on its way (`Shown`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/failure.h"
#include "host/record/system_log.h"
#include "host/text.h"  // Shown, DurationText, Counted: how the lines write texts, durations, counts

namespace tarvelin::events {

// An item of PCBOARD.DAT that the moved-items warning has begin on the line of
// the sysop's name or password: it is told by its length and that line, never
// by its text.
struct Withheld {
  std::size_t item = 0;
  std::size_t length = 0;
  std::size_t line = 0;
};
using ItemText = std::variant<std::string, Withheld>;

// At the start: the target and what the run does with it.
struct Waiting {
  std::string target;
  ItemText hand_off_file;
  // The target had passed at the start, and the wait is for the next day's (--overnight).
  bool next_day = false;
};
struct DoneForToday {
  std::string target;
};
struct InactiveToday {
  std::string target;
  std::string weekday;
};

// PCBoard keeps one setting a line and reads its file a line at a time; here
// it is read in items, and a comma or a leading double quote among the lines
// of single settings moves the two items the run uses to other lines. The
// lines go by number only: line 3 is the sysop's password.
struct BoardConfigLinesShifted {
  std::vector<std::size_t> comma_lines;
  std::vector<std::size_t> quote_lines;
  std::size_t item52_line = 0;  // 0: past the end of the file
  std::size_t item55_line = 0;
};

// A link the opens did not follow (RefusedLink, host/files/file_names.h): the file
// counts as missing.
struct LinkRefused {
  ItemText link;  // its path, or the item it came from
  unsigned long link_owner = 0;
  unsigned long directory_owner = 0;
};

// A line that ends in LF alone runs into the next: only a CR or a comma ends
// an item, so a file saved with LF line ends is read as one item up to its
// first CR. The run goes on with what it read; told once, for the item that
// took the first such LF.
struct LoneLineFeed {
  std::string file;
  std::size_t item = 0;
};

// How the wait ended. `seen` is the clock's text at that moment.
struct TargetShown {
  std::string target;
};
struct TargetPassed {
  std::string target;
  std::string seen;
  long seconds_late = 0;
};
struct DateChanged {
  std::string target;
  std::string date;
  std::string seen;
};
struct EscapePressed {
  std::string target;
  std::string seen;
};
// The operator ended the wait with `tarvelin --now` from another terminal;
// the caller as the kernel named it, and its user's name.
struct EndedFromAfar {
  std::string target;
  std::string seen;
  std::string user;
  unsigned uid = 0;
  int pid = 0;
};
struct EndOfInput {};
// Also the end by a signal or a hang-up at any later point.
struct Signalled {
  int signal = 0;
  bool board_started = false;
};
struct HungUp {
  bool board_started = false;
};

struct BoardStarted {
  std::string interpreter;
  std::string command;
};
struct BoardReturned {
  std::string interpreter;
  int status = 0;  // as a shell shows it; -1 when unknown
  long long seconds = 0;
};

// BOARD ended so soon that it most likely started the board in the
// background and returned: the loop around the program then starts it again.
struct BoardEndedSoon {
  long long millis = 0;
};

struct Failed {
  std::string message;
  int number = 0;
  std::string location;
};

// The control from other terminals. A caller that is neither the run's user
// nor root is refused; `ending` says whether it asked to end the wait.
struct ControlRefused {
  bool ending = false;
  unsigned uid = 0;
  int pid = 0;
};
// The run goes on without its control: --now and --status cannot reach it.
struct ControlNotSetUp {
  std::string why;
};
// Someone else holds the name the run's control would have; it listens under another.
struct ControlNameTaken {};

// Job control.
struct Stopped {
  int signal = 0;
};
struct Continued {};

}  // namespace tarvelin::events

namespace tarvelin {

using RunEvent =
    std::variant<events::Waiting, events::DoneForToday, events::InactiveToday,
                 events::BoardConfigLinesShifted, events::LinkRefused, events::LoneLineFeed,
                 events::TargetShown, events::TargetPassed, events::DateChanged,
                 events::EscapePressed, events::EndOfInput, events::Signalled, events::HungUp,
                 events::BoardStarted, events::BoardReturned, events::BoardEndedSoon,
                 events::Failed, events::Stopped, events::Continued, events::EndedFromAfar,
                 events::ControlRefused, events::ControlNotSetUp, events::ControlNameTaken>;

struct Telling {
  LogPriority priority = LogPriority::Info;
  std::string line;    // for the system log
  std::string status;  // for the service manager; empty: the status stays
};

Telling Describe(const RunEvent& event);

events::Failed FailedEvent(const Failure& failure);

// The text escaped (`Shown`), or what may be told of a withheld item:
// "PCBOARD.DAT item 52 (5 characters from line 3)".
std::string ShownItem(const events::ItemText& text);

// "SIGTERM" for the signals the program acts on; "signal 9" for others.
std::string SignalName(int signal);

}  // namespace tarvelin
