#include "host/record/run_events.h"

#include <csignal>
#include <type_traits>

namespace tarvelin {

namespace {

// Where BOARD was not started, the line says so: the board stays down.
std::string WithoutBoard(bool board_started) {
  return board_started ? std::string() : std::string(", BOARD not started");
}

// An overnight wait says so, and why: without the option the run would
// have been done for today.
Telling Describe(const events::Waiting& e) {
  const std::string until = "Waiting until " + Shown(e.target) +
                            (e.next_day ? " on the next day" : "") + " to start BOARD";
  const std::string rule =
      e.next_day ? " (the target has passed today; --overnight takes the next day's)" : "";
  return {LogPriority::Info, until + rule + "; hand-off file " + ShownItem(e.hand_off_file), until};
}

Telling Describe(const events::DoneForToday& e) {
  return {LogPriority::Info,
          "Done for today: the target " + Shown(e.target) + " has passed; starting BOARD",
          "Done for today: starting BOARD"};
}

Telling Describe(const events::InactiveToday& e) {
  return {LogPriority::Info,
          "Inactive on " + e.weekday + " (target " + Shown(e.target) + "); starting BOARD",
          "Inactive today: starting BOARD"};
}

// "line 3", "lines 2 and 3", "lines 2, 3 and 9".
std::string LinesText(const std::vector<std::size_t>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  return text;
}

// A run goes on with the items it finds; the operator learns where they came from.
Telling Describe(const events::BoardConfigLinesShifted& e) {
  std::string found;
  if (!e.comma_lines.empty()) found = "a comma on " + LinesText(e.comma_lines);
  if (!e.comma_lines.empty() && !e.quote_lines.empty()) found += " and ";
  if (!e.quote_lines.empty()) found += "a double quote at the start of " + LinesText(e.quote_lines);
  // Line 0: the items were never reached, the file having ended inside an earlier one.
  std::string items;
  if (e.item52_line == 0) {
    items = "items 52 and 55 lie past the end of the file";
  } else {
    items = "item 52 comes from line " + std::to_string(e.item52_line) + ", item 55 " +
            (e.item55_line == 0 ? "lies past the end of the file"
                                : "from line " + std::to_string(e.item55_line));
  }
  return {LogPriority::Warning, "PCBOARD.DAT has " + found + ": " + items, {}};
}

// Anyone may plant a link in such a directory: the operator learns why a file that is there
// counts as missing.
Telling Describe(const events::LinkRefused& e) {
  return {LogPriority::Warning,
          "Not following the link " + ShownItem(e.link) + ": it belongs to user " +
              std::to_string(e.link_owner) +
              " in a directory that others can write, owned by user " +
              std::to_string(e.directory_owner) + "; the file counts as missing",
          {}};
}

Telling Describe(const events::LoneLineFeed& e) {
  return {LogPriority::Warning,
          e.file + " item " + std::to_string(e.item) +
              ": a line ends in LF without CR, and a line feed alone does not end an item: a run "
              "reads the lines up to the next CR as one item",
          {}};
}

Telling Describe(const events::TargetShown& e) {
  return {LogPriority::Info, "The clock shows the target " + Shown(e.target), {}};
}

// The program slept through the target: stopped, the clock set forward, a
// daylight-saving gap. BOARD starts late, which the operator should know.
Telling Describe(const events::TargetPassed& e) {
  return {LogPriority::Warning,
          "The target " + Shown(e.target) + " passed unseen: the clock showed " + e.seen + ", " +
              Counted(e.seconds_late, "second") + " late",
          {}};
}

Telling Describe(const events::DateChanged& e) {
  return {
      LogPriority::Info,
      "The date changed to " + e.date + " at " + e.seen + ", before the target " + Shown(e.target),
      {}};
}

Telling Describe(const events::EscapePressed& e) {
  return {LogPriority::Info,
          "Escape pressed at " + e.seen + ", before the target " + Shown(e.target),
          {}};
}

// Logged above info: the board came up early, and someone else than the
// console's operator chose it.
Telling Describe(const events::EndedFromAfar& e) {
  const std::string who = "The wait was ended from another terminal by " + Shown(e.user) +
                          " (uid " + std::to_string(e.uid) + ", pid " + std::to_string(e.pid) + ")";
  return {LogPriority::Notice, who + " at " + e.seen + ", before the target " + Shown(e.target),
          who};
}

Telling Describe(const events::ControlRefused& e) {
  return {LogPriority::Warning,
          std::string("Refused a request from another terminal to ") +
              (e.ending ? "end the wait" : "read the status") + ": uid " + std::to_string(e.uid) +
              " (pid " + std::to_string(e.pid) + ") is neither the run's user nor root",
          {}};
}

Telling Describe(const events::ControlNotSetUp& e) {
  return {LogPriority::Warning,
          "tarvelin --now and --status cannot reach this run: its control socket could not be "
          "set up: " +
              Shown(e.why),
          {}};
}

Telling Describe(const events::ControlNameTaken& /*e*/) {
  return {LogPriority::Warning,
          "Another process holds the name of this run's control socket; it listens under "
          "another name",
          {}};
}

Telling Describe(const events::EndOfInput& /*e*/) {
  return {LogPriority::Info, "End of input during the wait" + WithoutBoard(false),
          "Ended at the end of input"};
}

Telling Describe(const events::Signalled& e) {
  return {LogPriority::Info, "Ended by " + SignalName(e.signal) + WithoutBoard(e.board_started),
          "Ended by " + SignalName(e.signal)};
}

Telling Describe(const events::HungUp& e) {
  return {LogPriority::Info, "The terminal hung up" + WithoutBoard(e.board_started),
          "Ended: the terminal hung up"};
}

Telling Describe(const events::BoardStarted& e) {
  return {LogPriority::Info, "Starting BOARD: " + Shown(e.interpreter) + " -c " + Shown(e.command),
          "BOARD running"};
}

// 127 and 126 are the interpreter's own answers: no BOARD on its PATH, or
// one it could not run. Either way the board did not come up.
Telling Describe(const events::BoardReturned& e) {
  const std::string after = " after " + DurationText(e.seconds);
  if (e.status < 0) return {LogPriority::Info, "BOARD returned" + after, "BOARD returned"};
  const std::string status = "BOARD returned with status " + std::to_string(e.status);
  std::string why;
  if (e.status == 127) why = ": not found by " + Shown(e.interpreter);
  if (e.status == 126) why = ": " + Shown(e.interpreter) + " could not run it";
  return {why.empty() ? LogPriority::Info : LogPriority::Warning, status + after + why, status};
}

// In tenths, cut rather than rounded: a BOARD that ran 1.96 s did not run 2.0.
Telling Describe(const events::BoardEndedSoon& e) {
  const long long tenths = e.millis / 100;
  return {LogPriority::Warning,
          "BOARD ended " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
              " s after it started: a BOARD that starts the board in the background makes the "
              "loop start it again",
          {}};
}

Telling Describe(const events::Failed& e) {
  return {LogPriority::Error,
          "Stopped by a failure: " + e.message + ", error " + std::to_string(e.number) +
              ", at address " + e.location,
          "Stopped by a failure: " + e.message};
}

Telling Describe(const events::Stopped& e) {
  const std::string line = "Stopped by " + SignalName(e.signal);
  return {LogPriority::Info, line, line};
}

Telling Describe(const events::Continued& /*e*/) { return {LogPriority::Info, "Continued", {}}; }

}  // namespace

Telling Describe(const RunEvent& event) {
  return std::visit(
      [](const auto& e) {
        // The overload of this very event, never a conversion back to a RunEvent, which would
        // come here again: an event without one does not build.
        Telling (*const describe)(const std::decay_t<decltype(e)>&) = Describe;
        return describe(e);
      },
      event);
}

events::Failed FailedEvent(const Failure& failure) {
  return {failure.what(), failure.number(), failure.location()};
}

std::string ShownItem(const events::ItemText& text) {
  if (const auto* shown = std::get_if<std::string>(&text)) return Shown(*shown);
  const auto& withheld = std::get<events::Withheld>(text);
  return "PCBOARD.DAT item " + std::to_string(withheld.item) + " (" +
         Counted(static_cast<long long>(withheld.length), "character") + " from line " +
         std::to_string(withheld.line) + ")";
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    case SIGTSTP: return "SIGTSTP";
    case SIGTTIN: return "SIGTTIN";
    case SIGTTOU: return "SIGTTOU";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace tarvelin
