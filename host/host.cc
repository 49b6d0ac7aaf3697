#include "host/host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace tarvelin {

namespace {

constexpr std::size_t kLongestCommand = 124;
// Long enough to let go of the key that caused the trouble.
constexpr int kPromptPauseMillis = 300;
// A board that comes up stays up for hours; BOARD ending sooner than this
// has most likely left the board running in the background.
constexpr Millis kShortestBoardMillis = 2000;
// A clock step, such as a time change, is noticed within this long.
constexpr Nanos kLongestSleep = kSecond;
// Bounds on what callers from other terminals can make the run hold and log.
constexpr std::size_t kMostEndsAsked = 8;
constexpr int kMostRefusalsTold = 16;
// The requests that came while the program was stopped fill the socket's queue at most.
constexpr int kMostLooksAfterAStop = 16;

}  // namespace

Host::Host(const HostParts& parts)
    : parts_(parts), control_(parts.control != nullptr ? *parts.control : no_control_) {
  // A read that waits on its file is a wait like the others: a signal to end
  // ends the program there, a stop stops it.
  files_.WatchSignals(SignalWatch{parts_.signals.fd(), [this] { TakeSignals(); }});
}

std::string Host::ClockDate() const { return DateText(parts_.clock.Local(parts_.clock.Now())); }

std::string Host::ClockTime() const { return TimeTextAt(parts_.clock, parts_.clock.Now()); }

void Host::TakeSignals() {
  int stop = 0;
  bool continued = false, redraw = false;
  for (const int signal : parts_.signals.Take()) {
    if (IsTerminating(signal)) EndBySignal(signal);
    if (IsStopping(signal)) stop = signal;
    // As with the system's own stops, a continue cancels a stop before it.
    if (signal == SIGCONT) {
      stop = 0;
      continued = true;
    }
    redraw = redraw || signal == SIGCONT || signal == SIGWINCH;
  }
  std::string resumed_status;
  if (stop != 0) {
    resumed_status = status_;
    Tell(events::Stopped{stop});
    // The shell gets its terminal as at every hand-over, then the job stops.
    parts_.display.HandBack(screen_);
    parts_.signals.Stop(stop);
    // Stops that came in before the continue are spent with it.
    for (const int signal : parts_.signals.Take()) {
      if (IsTerminating(signal)) EndBySignal(signal);
    }
    continued = redraw = true;
  }
  if (continued) {
    Tell(events::Continued{});
    DropControlRequests();
    // Back to what the run was doing before the stop.
    if (!resumed_status.empty()) {
      status_ = resumed_status;
      parts_.status.Set(status_);
    }
    parts_.display.Reclaim();
  }
  // After a stop or a change of size the terminal's picture is not ours.
  if (redraw) parts_.display.DrawWholeNext();
}

void Host::NoteKey(const KeyText& key) {
  // Ctrl-L: the operator asks for the whole screen again, over whatever
  // another program wrote on it. The key itself stays an ordinary one.
  if (key == "\x0c") parts_.display.DrawWholeNext();
}

KeyText Host::PollKey() {
  // The pipe is read only when the last wait found a signal there, or when no
  // wait came before; one that came since wakes the next wait at once.
  if (std::exchange(seen_.signal, true)) TakeSignals();
  KeyPoll poll = NextKey();
  if (poll.end_of_input) EndBy(events::EndOfInput{}, 0);
  NoteKey(poll.key);
  return std::move(poll.key);
}

std::optional<Nanos> Host::KeyDue() const {
  const auto due = parts_.keys.Deadline();
  if (!due) return std::nullopt;
  return parts_.clock.Now() + std::max<Millis>(0, *due - MonotonicMillis()) * 1'000'000;
}

KeyPoll Host::NextKey() {
  const Millis now = MonotonicMillis();
  // As with the signals: a key that came after the wait ended wakes the next wait at once.
  if (std::exchange(seen_.key, true)) return parts_.keys.Poll(now);
  return parts_.keys.PollHeld(now);
}

void Host::Block(std::optional<Nanos> until) {
  parts_.display.Show(screen_);
  const Wake wake = parts_.waiter.Wait(until);
  if (wake.hung_up) EndBy(events::HungUp{board_started_}, 128 + SIGHUP);
  if (wake.control) ServeControl();
  seen_ = wake;
  if (wake.signal) {
    TakeSignals();
    seen_.signal = false;
    // A stop may have lasted long enough for keys to come in.
    seen_.key = true;
  }
}

void Host::AwaitChange(std::string_view shown_time) {
  const Nanos now = parts_.clock.Now();
  // The clock may have turned since the text on the screen was read: then
  // there is no sleeping, or the new second would wait a whole second more.
  if (TimeTextAt(parts_.clock, now) != shown_time) {
    TakeSignals();
    return;
  }
  Nanos until = std::min(NextTextChange(parts_.clock, now), now + kLongestSleep);
  if (const auto key_due = KeyDue()) until = std::min(until, *key_due);
  Block(until);
}

void Host::Sleep(int millis) {
  const Nanos start = parts_.clock.Now();
  const Nanos until = start + static_cast<Nanos>(millis) * 1'000'000;
  // A clock set back during the pause ends it rather than stretching it.
  for (Nanos now = start; now >= start && now < until; now = parts_.clock.Now()) {
    Block(until);
    // A key left unread would end every wait at once, and the pause would spin.
    if (seen_.key) parts_.keys.Discard();
  }
}

KeyText Host::AwaitKey() {
  for (;;) {
    KeyPoll poll = NextKey();
    if (poll.end_of_input) End(0);
    if (!poll.key.empty()) {
      // Any key answers the prompt; after Ctrl-L the screen handed back is drawn whole.
      NoteKey(poll.key);
      return std::move(poll.key);
    }
    Block(KeyDue());  // none: no time limit
  }
}

void Host::RunCommand(std::string_view command, At at) {
  if (command.size() > kLongestCommand) throw Failure(FailureNumber::IllegalFunctionCall, at);
  // A signal to end that came before the launch ends the program without it.
  TakeSignals();
  Tell(events::BoardStarted{parts_.interpreter, std::string(command)});
  AnswerEndsNotTaken();
  parts_.display.HandBack(screen_);
  parts_.signals.HandOver(true);
  // waitpid sleeps while BOARD runs: a request wakes it with SIGURG, and one
  // that came before is answered now.
  control_.WakeBySignal(true);
  ServeControl();
  board_started_ = true;
  // A signal to end while the command runs is the command's too: passed on,
  // it ends the program once the command has ended, as timeout(1) does.
  int ending = 0;
  const int error = parts_.launcher.Run(parts_.interpreter, std::string(command), [this, &ending] {
    int pass_on = 0;
    for (const int signal : parts_.signals.Take()) {
      if (IsTerminating(signal) && pass_on == 0) pass_on = signal;
      if (signal == SIGURG) ServeControl();
    }
    if (ending == 0) ending = pass_on;
    return pass_on;
  });
  control_.WakeBySignal(false);
  parts_.signals.HandOver(false);
  if (error == 0) {
    const std::optional<Millis> ran = parts_.launcher.RanFor();
    const int status = parts_.launcher.ExitStatus();
    TellOnTheWayOut([&] {
      return RunEvent(events::BoardReturned{parts_.interpreter, status, ran.value_or(0) / 1000});
    });
    // Not where the end is explained already: a signal passed on, or no BOARD run at all.
    if (ran && *ran < kShortestBoardMillis && ending == 0 && status != 126 && status != 127) {
      TellOnTheWayOut([&] { return RunEvent(events::BoardEndedSoon{*ran}); });
    }
    // The command has written to the terminal; nothing of ours follows but the end.
    terminal_left_to_board_ = true;
    if (ending != 0) EndBySignal(ending);
    return;
  }
  board_started_ = false;
  parts_.display.Reclaim();
  throw Failure(error == ENOMEM || error == EAGAIN ? FailureNumber::OutOfMemory
                                                   : FailureNumber::IllegalFunctionCall,
                at);
}

void Host::End(int status) {
  files_.CloseAll();
  if (!terminal_left_to_board_) parts_.display.HandBack(screen_);
  parts_.ending.Exit(status);
  std::abort();  // Exit does not return; this keeps the compiler sure of it
}

void Host::EndBy(const RunEvent& why, int status) {
  TellOnTheWayOut([&why] { return why; });
  End(status);
}

void Host::EndBySignal(int signal) {
  EndBy(events::Signalled{signal, board_started_}, 128 + signal);
}

void Host::EndProgram() { End(0); }

void Host::Tell(const RunEvent& event) {
  if (told_) told_(event);
  FollowState(event);
  const Telling telling = Describe(event);
  parts_.log.Write(telling.priority, telling.line);
  if (telling.status.empty()) return;
  status_ = telling.status;
  parts_.status.Set(status_);
}

void Host::ErrorStop(const Failure& failure) {
  TellOnTheWayOut([&failure] { return RunEvent(FailedEvent(failure)); });
  const std::string line = ReportLine(failure);
  state_.doing = RunState::Doing::kPrompt;
  state_.since = parts_.clock.Now();
  state_.report = line;
  if (parts_.stdout_is_terminal) {
    // Written as standard output would reach the terminal: in the colours
    // the screen already has there.
    screen_.WriteStream("\r\n" + line + "\r\n");
  } else {
    parts_.out.Write("\n" + line + "\n");
  }
  files_.CloseAll();
  if (parts_.stdin_is_terminal && parts_.stdout_is_terminal) {
    screen_.WriteStream("\r\nHit any key to return to system");
    Sleep(kPromptPauseMillis);
    // Keys typed before the prompt could be seen must not answer it.
    parts_.keys.Discard();
    AwaitKey();
    screen_.WriteStream("\r\n");
  }
  End(0);
}

void Host::FollowState(const RunEvent& event) {
  if (const auto* waiting = std::get_if<events::Waiting>(&event)) {
    state_.doing = RunState::Doing::kWaiting;
    state_.target = waiting->target;
    state_.next_day = waiting->next_day;
    state_.since = parts_.clock.Now();
  } else if (std::holds_alternative<events::BoardStarted>(event)) {
    state_.doing = RunState::Doing::kBoard;
    state_.since = parts_.clock.Now();
  } else if (std::holds_alternative<events::DoneForToday>(event)) {
    state_.notice = "done for today";
  } else if (std::holds_alternative<events::InactiveToday>(event)) {
    state_.notice = "inactive today";
  }
}

void Host::ServeControl() {
  for (const ControlRequest& request : control_.Take()) {
    const bool ending = request.ask == Ask::kNow;
    if (request.caller.uid != 0 && request.caller.uid != parts_.identity.uid) {
      // Each one is told, up to a bound: a flood of them must not fill the log.
      if (refusals_told_ < kMostRefusalsTold) {
        ++refusals_told_;
        Tell(events::ControlRefused{ending, static_cast<unsigned>(request.caller.uid),
                                    static_cast<int>(request.caller.pid)});
      }
      control_.Reply(request, Answer::kRefused, {});
      continue;
    }
    const bool waiting = state_.doing == RunState::Doing::kWaiting;
    if (ending && waiting && ends_asked_.size() < kMostEndsAsked) {
      ends_asked_.push_back(request);
      continue;
    }
    if (!ending) {
      control_.Reply(request, waiting ? Answer::kWaits : Answer::kBusy, Status());
    } else {
      control_.Reply(request, Answer::kNotWaiting, NotWaitingText());
    }
  }
}

const RunIdentity& Host::Who() {
  // Looked up at the first request, not at the start: the user database's modules cost a run
  // that nobody asks a quarter of a MiB.
  if (parts_.identity.user.empty()) parts_.identity.user = UserName(parts_.identity.uid);
  return parts_.identity;
}

void Host::DropControlRequests() {
  ends_asked_.clear();
  for (int look = 0; look < kMostLooksAfterAStop && !control_.Take().empty(); ++look) {
  }
}

std::string Host::Status() { return StatusText(state_, Who(), parts_.clock, parts_.clock.Now()); }

std::string Host::NotWaitingText() { return "no wait to end, the run " + Status(); }

void Host::AnswerEndsNotTaken() {
  if (ends_asked_.empty()) return;
  const std::string text = NotWaitingText();
  for (const ControlRequest& request : std::exchange(ends_asked_, {})) {
    control_.Reply(request, Answer::kNotWaiting, text);
  }
}

std::optional<events::EndedFromAfar> Host::TakeEndAsked(std::string_view target,
                                                        std::string_view seen) {
  if (ends_asked_.empty()) return std::nullopt;
  const std::vector<ControlRequest> asked = std::exchange(ends_asked_, {});
  const std::string text = EndedText(Who());
  for (const ControlRequest& request : asked) control_.Reply(request, Answer::kEnded, text);
  const Peer& caller = asked.front().caller;
  const std::string user = caller.uid == Who().uid ? Who().user : UserName(caller.uid);
  return events::EndedFromAfar{std::string(target), std::string(seen), user,
                               static_cast<unsigned>(caller.uid), static_cast<int>(caller.pid)};
}

}  // namespace tarvelin
