// The run's control from another terminal: `tarvelin --now` ends a wait and
// `tarvelin --status` asks what a run is doing. A run listens on a datagram
// socket in the abstract namespace, which needs no file and goes with the
// process however it ends; its name carries the directory's device and inode
// and the run's pid, so that a caller finds the runs of a directory in
// /proc/net/unix. Each request is one datagram of one byte, whole when it
// arrives: the run keeps no connection a caller could hold open, and it never
// waits for one. The kernel tells each end who sent what it reads
// (SCM_CREDENTIALS), so neither end takes the other's word for who it is.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/descriptors.h"
#include "host/process/clock.h"

namespace tarvelin {

// What a caller asks. Any other byte is no request.
enum class Ask : char { kStatus = 'S', kNow = 'N' };

// A process as the kernel names the sender of a datagram.
struct Peer {
  pid_t pid = 0;
  uid_t uid = 0;
};

struct ControlRequest {
  Ask ask = Ask::kStatus;
  Peer caller;
  std::string reply_to;  // the caller's address, as the kernel gave it
};

// The first byte of an answer says what it is; printable text follows, at
// most kLongestAnswer bytes in all.
enum class Answer : char {
  kWaits = 'W',       // a status: the run waits
  kBusy = 'B',        // a status: it does something else (starts, runs BOARD, stopped)
  kEnded = 'E',       // the wait ends now
  kNotWaiting = 'X',  // no wait to end
  kRefused = 'R',     // the caller is neither the run's user nor root
};
inline constexpr std::size_t kLongestAnswer = 512;

class Control {
 public:
  virtual ~Control() = default;
  // The descriptor that becomes readable when a request has come, or -1.
  virtual int fd() const = 0;
  // The requests that have come, at most a few at a time; never waits.
  virtual std::vector<ControlRequest> Take() = 0;
  // Sends the answer without waiting; one the caller cannot take is lost.
  virtual void Reply(const ControlRequest& request, Answer answer, std::string_view text) = 0;
  // While BOARD runs, the program sleeps in waitpid rather than in poll: a
  // request then wakes it with SIGURG.
  virtual void WakeBySignal(bool on) = 0;
};

// No control: the check's dry run, and a run whose control could not be set up.
class NoControl final : public Control {
 public:
  int fd() const override { return -1; }
  std::vector<ControlRequest> Take() override { return {}; }
  void Reply(const ControlRequest&, Answer, std::string_view) override {}
  void WakeBySignal(bool) override {}
};

// "@tarvelin-control:DEV:INO:PID", the '@' standing for the abstract namespace's zero byte.
std::string ControlName(dev_t device, ino_t inode, pid_t pid);

// The socket of this run, for the current directory. When the name is taken
// (another user may have bound it in advance, guessing the pid), a name with
// a random tail is taken instead, which nobody can guess.
class ControlSocket final : public Control {
 public:
  ControlSocket();
  // 0 when the socket listens; else why it does not.
  int error() const { return error_; }
  // Whether its first name was taken by someone else.
  bool name_was_taken() const { return name_was_taken_; }

  int fd() const override { return fd_.get(); }
  std::vector<ControlRequest> Take() override;
  void Reply(const ControlRequest& request, Answer answer, std::string_view text) override;
  void WakeBySignal(bool on) override;

 private:
  UniqueFd fd_;
  int error_ = 0;
  bool name_was_taken_ = false;
};

// What the run is doing, kept current as it tells its events, and the one
// who does it: what a status answers.
struct RunState {
  enum class Doing { kStarting, kWaiting, kBoard, kPrompt };
  Doing doing = Doing::kStarting;
  std::string target;     // while it waits
  bool next_day = false;  // for the target of the day after the start (--overnight)
  Nanos since = 0;        // when it began doing it
  std::string notice;     // before BOARD: "done for today", "inactive today"; else empty
  std::string report;     // at the prompt: the report's line
};
struct RunIdentity {
  pid_t pid = 0;
  uid_t uid = 0;
  std::string terminal = "/dev/tty";
  std::string user;  // empty until looked up
};

// "waits until 06:00:00 (in 4 h 3 min 2 s), since 01:56:58, pid 1234 on
// /dev/tty1, user bbs", and the like for the other states, `now` read on `clock`.
std::string StatusText(const RunState& state, const RunIdentity& who, const Clock& clock,
                       Nanos now);
// What --now gets where the wait ends: "the wait ends now; BOARD starts on /dev/tty1 (pid 1234)".
std::string EndedText(const RunIdentity& who);

// ---------------------------------------------------------------- the caller's side

// A run's control found in /proc/net/unix.
struct FoundControl {
  std::string name;  // with the leading '@'
  pid_t pid = 0;
};
// The controls of the directory (device, inode) in the text of /proc/net/unix,
// each once, in the order listed.
std::vector<FoundControl> ControlsIn(std::string_view proc_net_unix, dev_t device, ino_t inode);
// The same read from this system's /proc/net/unix.
std::vector<FoundControl> ControlsOf(dev_t device, ino_t inode);

// Whom a request reached.
enum class Reached {
  kNamed,       // the process the name was asked for, which answered
  kSilent,      // nobody answered in time, or not with an answer
  kSomeoneElse  // another process holds the name: a trap, not a run
};
struct ControlAnswer {
  Reached reached = Reached::kSilent;
  Answer answer = Answer::kBusy;
  std::string text;
  Peer from;
};
// Sends the request to the control named `name`, which process `pid` should
// hold, and waits for its answer until `deadline` (MonotonicMillis).
ControlAnswer AskControl(const std::string& name, pid_t pid, Ask ask, Millis deadline);

// Who owns the process (the user of its /proc entry); none when it is gone.
std::optional<uid_t> OwnerOf(pid_t pid);
// Whether the process works in the directory (device, inode) and runs the
// same program as this one: what a caller that may look into it checks
// before it believes what the control named for it says.
bool IsRunOfThisProgramIn(pid_t pid, dev_t device, ino_t inode);
// The user's name, or "uid N" where it has none.
std::string UserName(uid_t uid);

}  // namespace tarvelin
