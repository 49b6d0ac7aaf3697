// Fakes of the machine's services, for unit tests of the host and the run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace tarvelin::fakes {

// A clock in universal time that moves only when told, or when the fake
// waiter sleeps on it.
class Clock final : public tarvelin::Clock {
 public:
  Nanos Now() const override { return std::exchange(now, now + per_read); }
  LocalTime Local(Nanos instant) const override {
    time_t seconds = static_cast<time_t>(instant / kSecond);
    if (step_at >= 0 && instant >= step_at) seconds += 3600;
    tm t{};
    gmtime_r(&seconds, &t);
    return {t.tm_year + 1900,
            t.tm_mon + 1,
            t.tm_mday,
            t.tm_hour,
            t.tm_min,
            t.tm_sec,
            static_cast<int>(instant % kSecond / 10'000'000)};
  }
  Nanos SteadyUntil(Nanos instant) const override {
    return step_at > instant ? step_at : std::numeric_limits<Nanos>::max();
  }
  // Sets the clock to a local date and time in universal time.
  void Set(int year, int month, int day, int hour, int minute, int second, int millis = 0) {
    tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    now = static_cast<Nanos>(timegm(&t)) * kSecond + static_cast<Nanos>(millis) * 1'000'000;
  }
  // Each look moves the clock on by `per_read`, as a real clock moves between two looks.
  mutable Nanos now = 0;
  Nanos per_read = 0;
  // From this instant on, the local time stands an hour ahead, as after a daylight-saving change.
  Nanos step_at = -1;
};

// Keys handed out one per poll, each once its time on the clock has come.
class Keys final : public KeySource {
 public:
  explicit Keys(const Clock& clock) : clock_(clock) {}
  KeyPoll Poll(Millis) override {
    ++looks;
    if (!queue.empty() && queue.front().at <= clock_.now) {
      KeyText key = queue.front().key;
      queue.pop_front();
      return {key, false};
    }
    return {{}, queue.empty() && end_of_input};
  }
  // The queue stands for the descriptor: nothing is held on this side of it.
  KeyPoll PollHeld(Millis) override { return {}; }
  // Whether Poll has something to give: a key whose time has come, or the end.
  bool Readable() const { return queue.empty() ? end_of_input : queue.front().at <= clock_.now; }
  int fd() const override { return -1; }
  // A key already due is due at once, as with the real decoder.
  std::optional<Millis> Deadline() const override {
    if (!queue.empty() && queue.front().at <= clock_.now) return Millis{0};
    return std::nullopt;
  }
  void Discard() override {
    while (!queue.empty() && queue.front().at <= clock_.now) queue.pop_front();
    ++discards;
  }
  struct Timed {
    Nanos at;
    KeyText key;
  };
  std::deque<Timed> queue;
  bool end_of_input = false;
  int discards = 0;
  int looks = 0;  // calls of Poll, which the real keys answer by asking the system

 private:
  const Clock& clock_;
};

class Display final : public tarvelin::Display {
 public:
  void Show(const Screen& screen) override {
    ++shows;
    if (on_show) on_show(screen);
  }
  std::function<void(const Screen&)> on_show;
  void HandBack(const Screen&) override { ++hand_backs; }
  void Reclaim() override { ++reclaims; }
  void DrawWholeNext() override { ++redraws; }
  int shows = 0, hand_backs = 0, reclaims = 0, redraws = 0;
};

// Records its commands; once "started", it runs while_running (which may
// send signals), then asks once what to pass on, as after a wake-up.
class Launcher final : public tarvelin::Launcher {
 public:
  int Run(const std::string& interpreter, const std::string& command,
          const std::function<int()>& interrupted) override {
    runs.push_back(interpreter + " -c " + command);
    if (error != 0) return error;
    if (while_running) while_running();
    if (const int signal = interrupted(); signal != 0) passed_on.push_back(signal);
    return 0;
  }
  int ExitStatus() const override { return exit_status; }
  std::optional<Millis> RanFor() const override { return ran_for; }
  std::vector<std::string> runs;
  int error = 0;
  std::function<void()> while_running;
  std::vector<int> passed_on;
  int exit_status = 0;
  // Long enough to be a board that came up.
  std::optional<Millis> ran_for = 5000;
};

// Signals that are only pending, unless they are made to arrive as the real
// ones do, with a byte on the descriptor, for a read that watches it.
class Signals final : public SignalSource {
 public:
  Signals() {
    int ends[2];
    if (::pipe(ends) == 0) {
      ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
      read_end_ = UniqueFd(ends[0]);
      write_end_ = UniqueFd(ends[1]);
    }
  }
  int fd() const override { return read_end_.get(); }
  std::vector<int> Take() override {
    ++takes;
    char bytes[16];
    while (::read(read_end_.get(), bytes, sizeof bytes) > 0) {
    }
    return std::exchange(pending, {});
  }
  void Arrive(std::vector<int> signals) {
    pending = std::move(signals);
    [[maybe_unused]] const ssize_t written = ::write(write_end_.get(), "!", 1);
  }
  void HandOver(bool to_command) override { handed_over = to_command; }
  // A stop "continues" at once, with what came in meanwhile.
  void Stop(int signal) override {
    stops.push_back(signal);
    pending = std::exchange(while_stopped, {});
  }
  std::vector<int> pending, while_stopped, stops;
  bool handed_over = false;
  int takes = 0;  // each a read of the signal pipe for the real signals

 private:
  UniqueFd read_end_, write_end_;
};

// Requests from other terminals, handed out at the next look, and the answers given.
class Control final : public tarvelin::Control {
 public:
  int fd() const override { return -1; }
  std::vector<ControlRequest> Take() override {
    ++takes;
    return std::exchange(queue, {});
  }
  void Reply(const ControlRequest& request, Answer answer, std::string_view text) override {
    replies.push_back({request.caller.pid, answer, std::string(text)});
  }
  void WakeBySignal(bool on) override { woken_by_signal.push_back(on); }
  // A request from process `pid` of user `uid`.
  void Ask(tarvelin::Ask ask, pid_t pid, uid_t uid) {
    queue.push_back({ask, Peer{pid, uid}, "@x"});
  }
  struct Replied {
    pid_t to;
    Answer answer;
    std::string text;
  };
  std::vector<ControlRequest> queue;
  std::vector<Replied> replies;
  std::vector<bool> woken_by_signal;
  int takes = 0;
};

// Sleeping moves the fake clock on to the instant waited for, or by a second
// when there is none; on_wait may then step it further, as a clock set while
// the program sleeps. The wake reports the keys and the signals as poll()
// would their descriptors at that moment.
class Waiter final : public tarvelin::Waiter {
 public:
  Waiter(Clock& clock, const Keys& keys, const Signals& signals, const Control& control)
      : clock_(clock), keys_(keys), signals_(signals), control_(control) {}
  Wake Wait(std::optional<Nanos> until) override {
    sleeps.push_back(until ? *until - clock_.now : -1);
    if (sleeps.size() > 100000) throw std::runtime_error("the wait never ends");
    if (!(keys_end_the_wait && keys_.Readable())) {
      clock_.now = until ? std::max(clock_.now, *until) : clock_.now + kSecond;
    }
    if (on_wait) on_wait();
    return Wake{hung_up, keys_.Readable(), !signals_.pending.empty(), !control_.queue.empty()};
  }
  bool hung_up = false;  // the terminal hangs up at the next sleep
  // As poll does: a key already there to read ends the wait at once, the clock unmoved.
  bool keys_end_the_wait = false;
  // How long each sleep was meant to last, in nanoseconds; -1 without a limit.
  std::vector<Nanos> sleeps;
  std::function<void()> on_wait;

 private:
  Clock& clock_;
  const Keys& keys_;
  const Signals& signals_;
  const Control& control_;
};

class Out final : public TextOut {
 public:
  void Write(std::string_view text) override { written += text; }
  std::string written;
};

// A priority as syslog names it, so that tests can write the lines they expect as text.
inline std::string PriorityName(LogPriority priority) {
  switch (priority) {
    case LogPriority::Error: return "err";
    case LogPriority::Warning: return "warning";
    case LogPriority::Notice: return "notice";
    case LogPriority::Info: return "info";
  }
  return "?";
}

// The system log's lines and the statuses sent, in order.
class Log final : public SystemLog {
 public:
  struct Line {
    LogPriority priority;
    std::string text;
  };
  void Write(LogPriority priority, std::string_view line) override {
    lines.push_back({priority, std::string(line)});
  }
  std::vector<Line> lines;
};

class Status final : public ServiceStatus {
 public:
  void Set(std::string_view status) override { sent.emplace_back(status); }
  std::vector<std::string> sent;
};

struct Exited {
  int status;
};

class Ending final : public tarvelin::Ending {
 public:
  [[noreturn]] void Exit(int status) override { throw Exited{status}; }
};

// The status `run` ended the program with through the fake ending, or -1 when it returned.
template <typename Run>
int ExitStatusOf(Run&& run) {
  try {
    run();
  } catch (const Exited& exited) {
    return exited.status;
  }
  return -1;
}

// Every fake together, and a host built on them.
struct Machine {
  Clock clock;
  Keys keys{clock};
  Display display;
  Launcher launcher;
  Signals signals;
  Control control;
  Waiter waiter{clock, keys, signals, control};
  Out out;
  Ending ending;
  Log log;
  Status status;
  // The run as the control names it: pid 1234 of user bbs (uid 1000) on /dev/tty1.
  RunIdentity identity{1234, 1000, "/dev/tty1", "bbs"};

  HostParts Parts(bool stdin_terminal = true, bool stdout_terminal = true) {
    return HostParts{clock,           keys, display, launcher,  signals,
                     waiter,          out,  ending,  "/bin/sh", stdin_terminal,
                     stdout_terminal, log,  status,  &control,  identity};
  }
};

// A row of the screen as text, without its trailing blanks.
inline std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column)
    text += static_cast<char>(screen.CellAt(row, column).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace tarvelin::fakes
