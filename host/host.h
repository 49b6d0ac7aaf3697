// The host services as the run sees them: the terminal, the keyboard, the
// clock, the files, the command launch and the ends of the program. Every
// piece of the machine sits behind a small interface, so that tests can put
// a fake in its place.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "host/failure.h"
#include "host/files/channels.h"
#include "host/process/clock.h"
#include "host/process/ending.h"
#include "host/process/launch.h"
#include "host/process/signals.h"
#include "host/process/text_out.h"
#include "host/process/waiter.h"
#include "host/record/control.h"
#include "host/record/run_events.h"
#include "host/record/service_status.h"
#include "host/record/system_log.h"
#include "host/terminal/display.h"
#include "host/terminal/keyboard.h"
#include "host/terminal/screen.h"

namespace tarvelin {

struct HostParts {
  const Clock& clock;
  KeySource& keys;
  Display& display;
  Launcher& launcher;
  SignalSource& signals;
  Waiter& waiter;
  TextOut& out;
  Ending& ending;
  std::string interpreter;  // the command interpreter's path
  // Whether standard input and output are the terminal, as Terminal::IsConsole finds it.
  bool stdin_is_terminal = false;
  bool stdout_is_terminal = false;
  // Where the run's events are told.
  SystemLog& log;
  ServiceStatus& status;
  // The control from other terminals, and who the run is as it answers (an empty user: the
  // name of uid's, looked up when first asked); none: no control.
  Control* control = nullptr;
  RunIdentity identity{};
};

class Host {
 public:
  explicit Host(const HostParts& parts);
  // Its files call back into it when a signal comes while they are read.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Channels& files() { return files_; }

  std::string ClockDate() const;
  std::string ClockTime() const;
  // For what reads the clock at instants of its own choosing.
  const Clock& clock() const { return parts_.clock; }

  // One key, or the empty text; never waits. At the end of redirected
  // standard input the program ends here, with status 0.
  KeyText PollKey();
  // Shows the screen and sleeps until a key may have come, a signal has
  // come, or the clock's text may have changed from `shown_time`, the text
  // last drawn; at most one second.
  void AwaitChange(std::string_view shown_time);

  // A `tarvelin --now` that came during the wait: it is answered here, and the
  // event tells who asked. Nothing when none came.
  std::optional<events::EndedFromAfar> TakeEndAsked(std::string_view target, std::string_view seen);

  // Writes the event to the system log and, where it brings a new status,
  // sends that to the service manager.
  void Tell(const RunEvent& event);
  // Besides the log and the status, each event goes here: a dry run's record.
  void TellAlso(std::function<void(const RunEvent&)> told) { told_ = std::move(told); }

  void RunCommand(std::string_view command, At at = At::current());
  [[noreturn]] void EndProgram();
  [[noreturn]] void ErrorStop(const Failure& failure);

 private:
  // Ends the program, stops it, or redraws, as the signals that came ask.
  void TakeSignals();
  void NoteKey(const KeyText& key);
  // Shows the screen, then waits as the waiter does; a hang-up or a signal
  // to end ends the program here.
  void Block(std::optional<Nanos> until);
  // When the key decoder wants to be asked again, on the clock's scale.
  std::optional<Nanos> KeyDue() const;
  // The next key; the descriptor is asked only when the last wait did not
  // just find it empty.
  KeyPoll NextKey();
  // Waits `millis`, dropping every key typed meanwhile.
  void Sleep(int millis);
  KeyText AwaitKey();
  [[noreturn]] void End(int status);
  // Tells the event that `make` gives where nothing may keep the run from
  // its end: short of memory, the line is lost and the end comes all the same.
  template <typename Make>
  void TellOnTheWayOut(const Make& make) {
    try {
      Tell(make());
    } catch (const std::bad_alloc&) {
    }
  }
  // Tells why, then ends.
  [[noreturn]] void EndBy(const RunEvent& why, int status);
  [[noreturn]] void EndBySignal(int signal);
  // Answers what came from other terminals: a status at once, an end of the
  // wait when the wait next looks (TakeEndAsked).
  void ServeControl();
  // Keeps what the run does current for the status, from the event it tells.
  void FollowState(const RunEvent& event);
  // Who the run is, its user's name looked up when first needed: not for a
  // request refused, nor where no request came.
  const RunIdentity& Who();
  // What the run does, for a caller; and the answer to an end asked outside a wait.
  std::string Status();
  std::string NotWaitingText();
  // What came while the program was stopped: each caller has been told that it
  // did not answer, and has given up; an end taken now would be one it never saw.
  void DropControlRequests();
  // The requests to end the wait that were not taken, answered as not waiting.
  void AnswerEndsNotTaken();

  HostParts parts_;
  Screen screen_;
  Channels files_;
  // BOARD has had the terminal: what it shows now is BOARD's, not ours to give back.
  bool terminal_left_to_board_ = false;
  bool board_started_ = false;
  std::string status_;  // the last status sent
  std::function<void(const RunEvent&)> told_;
  // What the last wait saw, good for the first look after it: an ordinary
  // tick, woken by the timer alone, asks nothing of the keys or the signals.
  // Each look puts its part back to "may be there".
  Wake seen_;
  NoControl no_control_;
  Control& control_;
  RunState state_;
  std::vector<ControlRequest> ends_asked_;
  int refusals_told_ = 0;
};

}  // namespace tarvelin
