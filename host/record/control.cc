/*
 * Lets one process ask a run in the same directory for its status, or to end its wait, over Unix
 * datagram sockets. The run binds a name made of its directory's device and inode and its own pid;
 * the asker finds such names in /proc/net/unix, sends one byte and reads back a code byte with a
 * text. A name alone proves nothing, as any process may bind it, so both ends go by the
 * credentials the kernel attaches to each datagram. Nothing here waits except the asker, and that
 * only until its deadline.
 */
#include "host/record/control.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/record/datagrams.h"
#include "host/text.h"

namespace tarvelin {

namespace {

// /proc/net/unix shows the leading zero byte of an abstract name as @, so the names built here can
// be compared with its lines as they stand.
constexpr std::string_view kNamePrefix = "@tarvelin-control:";
// A flood of requests costs the run this many reads a wake, no more.
constexpr int kMostAtOnce = 8;
// Room for the sender's credentials and for a few descriptors that a hostile
// sender may pass along, so that they are seen and closed.
constexpr std::size_t kControlRoom = CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int));

// The closing colon matters to the prefix match in ControlsIn: without it, inode 12 would also
// match the names of inode 123.
std::string DirectoryPart(dev_t device, ino_t inode) {
  return std::string(kNamePrefix) + std::to_string(device) + ":" + std::to_string(inode) + ":";
}

bool Bind(int fd, const std::string& name) {
  const std::optional<LocalAddress> address = LocalAddressOf(name);
  return address && ::bind(fd, address->get(), address->length) == 0;
}

// A tail nobody can guess, for a name that was taken.
std::string RandomTail() {
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  // Eight bytes become a colon and sixteen hex digits, 0xa3 giving "a3". ControlsIn accepts a tail
  // of exactly these 17 characters, so the two must change together.
  std::string tail = ":";
  for (const unsigned char byte : bytes) {
    tail += "0123456789abcdef"[byte >> 4];
    tail += "0123456789abcdef"[byte & 15];
  }
  return tail;
}

// What one datagram brought: its bytes (one more than `room` means "longer"), the
// sender's address and credentials. Descriptors passed along are closed at once.
struct Received {
  std::size_t size = 0;
  bool truncated = false;
  // The raw bytes of sun_path, not a C string: an abstract name begins with a zero byte. Empty
  // when the sender's socket has no name.
  std::string from;
  std::optional<Peer> peer;
};
std::optional<Received> ReceiveOne(int fd, char* buffer, std::size_t room) {
  sockaddr_un address{};
  iovec part{buffer, room};
  alignas(cmsghdr) char control[kControlRoom];
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t count = 0;
  do {
    // Descriptors passed along arrive close-on-exec, so that none can slip into a command started
    // before they are closed below.
    count = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return std::nullopt;
  Received received;
  received.size = static_cast<std::size_t>(count);
  // The count alone cannot show a datagram longer than the buffer, for the kernel cuts it to fit.
  // MSG_CTRUNC says the same of the attached control data.
  received.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  const std::size_t path_offset = offsetof(sockaddr_un, sun_path);
  if (message.msg_namelen > path_offset) {
    received.from.assign(address.sun_path, message.msg_namelen - path_offset);
  }
  for (cmsghdr* part_of = CMSG_FIRSTHDR(&message); part_of != nullptr;
       part_of = CMSG_NXTHDR(&message, part_of)) {
    if (part_of->cmsg_level != SOL_SOCKET) continue;
    if (part_of->cmsg_type == SCM_CREDENTIALS && part_of->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred credentials{};
      // CMSG_DATA promises no alignment for the type behind it, so the bytes are copied out
      // instead of read in place.
      std::memcpy(&credentials, CMSG_DATA(part_of), sizeof credentials);
      received.peer = Peer{credentials.pid, credentials.uid};
    } else if (part_of->cmsg_type == SCM_RIGHTS) {
      // CMSG_LEN(0) is the header with its padding; the rest is an array of ints. Two descriptors
      // leave 8 bytes, read at offsets 0 and 4.
      const std::size_t bytes = part_of->cmsg_len - CMSG_LEN(0);
      for (std::size_t i = 0; i + sizeof(int) <= bytes; i += sizeof(int)) {
        int passed = -1;
        std::memcpy(&passed, CMSG_DATA(part_of) + i, sizeof passed);
        UniqueFd closed(passed);
      }
    }
  }
  return received;
}

// With SO_PASSCRED the kernel adds the sender's pid and uid to each datagram received. Without
// them Take and AskControl turn every message away, so a socket that cannot have the option is
// given up.
UniqueFd CredentialSocket() {
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int on = 1;
  if (fd.valid() && ::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    fd.Reset();
  }
  return fd;
}

// Printable ASCII only: an escape, a newline or a byte from 0x80 up fails, whether char is signed
// or not. An empty text passes.
bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// An Answer added to the enum has to be added here too, or AskControl takes it for silence. With
// no default case, a compiler can warn of the omission.
bool KnownAnswer(char code) {
  switch (static_cast<Answer>(code)) {
    case Answer::kWaits:
    case Answer::kBusy:
    case Answer::kEnded:
    case Answer::kNotWaiting:
    case Answer::kRefused: return true;
  }
  return false;
}

}  // namespace

std::string ControlName(dev_t device, ino_t inode, pid_t pid) {
  return DirectoryPart(device, inode) + std::to_string(pid);
}

// Does not throw: a failure leaves fd_ invalid and its reason in error_, and Take, Reply and
// WakeBySignal then do nothing.
ControlSocket::ControlSocket() {
  struct stat here {};
  if (::stat(".", &here) != 0) {
    error_ = errno;
    return;
  }
  fd_ = CredentialSocket();
  if (!fd_.valid()) {
    error_ = errno;
    return;
  }
  const std::string name = ControlName(here.st_dev, here.st_ino, ::getpid());
  if (Bind(fd_.get(), name)) return;
  // Saved before Reset, as closing the socket may change errno.
  error_ = errno;
  if (error_ != EADDRINUSE) {
    fd_.Reset();
    return;
  }
  // Stays true even when a name with a tail is then bound. Such a name still carries directory and
  // pid in front, so ControlsIn finds it like a plain one.
  name_was_taken_ = true;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string tail = RandomTail();
    if (tail.empty()) break;
    if (Bind(fd_.get(), name + tail)) {
      error_ = 0;
      return;
    }
    error_ = errno;
  }
  fd_.Reset();
}

std::vector<ControlRequest> ControlSocket::Take() {
  std::vector<ControlRequest> requests;
  if (!fd_.valid()) return requests;
  for (int i = 0; i < kMostAtOnce; ++i) {
    // One byte more than a request has: a datagram of two bytes then shows as size 2 and is
    // dropped, where a single byte of room would rely on the truncation flag alone.
    char bytes[2];
    const std::optional<Received> received = ReceiveOne(fd_.get(), bytes, sizeof bytes);
    // The queue is empty or the read failed. Requests beyond kMostAtOnce stay queued, and a
    // dropped datagram counts towards that limit too.
    if (!received) break;
    // Only a request of one known byte, whose sender the kernel names, is one.
    if (received->size != 1 || received->truncated || !received->peer) continue;
    const Ask ask = static_cast<Ask>(bytes[0]);
    if (ask != Ask::kStatus && ask != Ask::kNow) continue;
    requests.push_back(ControlRequest{ask, *received->peer, received->from});
  }
  return requests;
}

void ControlSocket::Reply(const ControlRequest& request, Answer answer, std::string_view text) {
  if (!fd_.valid() || request.reply_to.empty()) return;
  LocalAddress to;
  to.address.sun_family = AF_UNIX;
  const std::size_t length = std::min(request.reply_to.size(), sizeof to.address.sun_path);
  std::memcpy(to.address.sun_path, request.reply_to.data(), length);
  // Each byte counted belongs to an abstract name, zeros included, so the length must be that of
  // the name received; the full size of sun_path would address a different socket.
  to.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  std::string message(1, static_cast<char>(answer));
  // The code byte and at most kLongestAnswer - 1 bytes of text make kLongestAnswer, the most that
  // AskControl accepts.
  message += text.substr(0, kLongestAnswer - 1);
  // Tried once, without waiting: an asker that is gone or has a full queue loses its answer, but
  // cannot hold up the run or raise SIGPIPE.
  static_cast<void>(::sendto(fd_.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             to.get(), to.length));
}

void ControlSocket::WakeBySignal(bool on) {
  if (!fd_.valid()) return;
  // The flags are read first so that switching O_ASYNC keeps the others, O_NONBLOCK among them.
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0) return;
  // Owner and signal are set before O_ASYNC starts the notices. Without F_SETSIG the kernel would
  // send SIGIO, which IsTerminating counts among the signals that end the program.
  if (on) {
    ::fcntl(fd_.get(), F_SETOWN, ::getpid());
    ::fcntl(fd_.get(), F_SETSIG, SIGURG);
  }
  ::fcntl(fd_.get(), F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC);
}

namespace {

// Seconds since midnight of an "hh:mm:ss" a clock can show; none for any other text.
std::optional<long> SecondsOfClockText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  long seconds = 0;
  // The places of the tens digits. Each round multiplies what came before by 60: "01:02:03" gives
  // 1, then 62, then 3723.
  for (const std::size_t at : {0U, 3U, 6U}) {
    const char tens = text[at], ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
    seconds = seconds * 60 + static_cast<long>(tens - '0') * 10 + (ones - '0');
  }
  if (seconds >= 24L * 3600) return std::nullopt;
  return seconds;
}

std::string OnTerminal(const RunIdentity& who) {
  return "pid " + std::to_string(who.pid) + " on " + Shown(who.terminal);
}

}  // namespace

std::string StatusText(const RunState& state, const RunIdentity& who, const Clock& clock,
                       Nanos now) {
  const std::string since = "since " + TimeTextAt(clock, state.since);
  switch (state.doing) {
    case RunState::Doing::kStarting:
      return "starts, " + OnTerminal(who) + ", user " + Shown(who.user);
    case RunState::Doing::kWaiting: {
      std::string text = "waits until " + Shown(state.target);
      const LocalTime local = clock.Local(now);
      const long of_day = local.hour * 3600L + local.minute * 60L + local.second;
      if (const std::optional<long> target = SecondsOfClockText(state.target)) {
        long left = *target - of_day;
        // Before midnight, an overnight wait's target lies on the next day.
        if (state.next_day && left < 0) left += 24L * 3600;
        // At 23:00:00 with the target 01:00:00 on the next day, 3600 - 82800 is -79200, and a day
        // more makes 7200, two hours. At 00:30:00 the plain difference, 1800, is already right. A
        // target of the same day that has passed stays negative and is not mentioned.
        if (left >= 0) text += " (in " + DurationText(left, ZeroUnits::kWritten) + ")";
      }
      return text + ", " + since + ", " + OnTerminal(who) + ", user " + Shown(who.user);
    }
    case RunState::Doing::kBoard:
      return "runs BOARD " + since + (state.notice.empty() ? "" : ", " + state.notice) + ", " +
             OnTerminal(who);
    case RunState::Doing::kPrompt:
      return "stopped with \"" + Shown(state.report) + "\", waiting for a key on " +
             Shown(who.terminal) + ", pid " + std::to_string(who.pid);
  }
  return {};
}

std::string EndedText(const RunIdentity& who) {
  return "the wait ends now; BOARD starts on " + Shown(who.terminal) + " (pid " +
         std::to_string(who.pid) + ")";
}

std::vector<FoundControl> ControlsIn(std::string_view proc_net_unix, dev_t device, ino_t inode) {
  const std::string prefix = DirectoryPart(device, inode);
  std::vector<FoundControl> found;
  std::istringstream lines{std::string(proc_net_unix)};
  std::string line;
  while (std::getline(lines, line)) {
    // The name is the last field; our names hold no blank.
    const std::size_t blank = line.find_last_of(' ');
    // The heading of the table and sockets without a name come through here as well; the prefix
    // test drops them.
    const std::string name = blank == std::string::npos ? line : line.substr(blank + 1);
    if (!name.starts_with(prefix)) continue;
    const std::string rest = name.substr(prefix.size());
    // For "300:" and sixteen hex digits this is 3, the place of the colon. For a plain "300" it is
    // npos, and the pid is the whole rest.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string pid_text = rest.substr(0, digits);
    // Nine digits at most keep std::stol from throwing and the value within pid_t.
    if (pid_text.empty() || pid_text.size() > 9) continue;
    if (digits != std::string::npos) {
      const std::string tail = rest.substr(digits);
      if (tail.size() != 17 || tail[0] != ':' ||
          tail.find_first_not_of("0123456789abcdef", 1) != std::string::npos) {
        continue;
      }
    }
    // Only the same name is a duplicate. Two names with one pid both stay, since either may be the
    // run's own; asking them tells which.
    const bool seen = std::any_of(found.begin(), found.end(),
                                  [&name](const FoundControl& c) { return c.name == name; });
    if (!seen) found.push_back({name, static_cast<pid_t>(std::stol(pid_text))});
  }
  return found;
}

std::vector<FoundControl> ControlsOf(dev_t device, ino_t inode) {
  std::ifstream file("/proc/net/unix");
  // A file that cannot be opened reads as empty text, which gives no runs rather than an error.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ControlsIn(text, device, inode);
}

// `deadline` is an instant of MonotonicMillis, not a length of time, so interrupted polls do not
// extend the wait. Failed calls, malformed answers and a passed deadline all return the same
// default answer.
ControlAnswer AskControl(const std::string& name, pid_t pid, Ask ask, Millis deadline) {
  ControlAnswer silent;
  const UniqueFd fd = CredentialSocket();
  const std::optional<LocalAddress> address = LocalAddressOf(name);
  if (!fd.valid() || !address) return silent;
  // A name of its own, so that the run can answer; connected, so that only the
  // socket asked can.
  const sockaddr_un unnamed{AF_UNIX, {}};
  // Binding an address of the family alone makes Linux choose an unused abstract name. The run
  // receives it as `reply_to`; without it, Reply would have nowhere to send.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&unnamed), sizeof(sa_family_t)) != 0 ||
      ::connect(fd.get(), address->get(), address->length) != 0) {
    return silent;
  }
  const char request = static_cast<char>(ask);
  if (::send(fd.get(), &request, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) return silent;
  for (;;) {
    const Millis left = deadline - MonotonicMillis();
    if (left <= 0) return silent;
    pollfd watched{fd.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return silent;
    char bytes[kLongestAnswer + 1];
    const std::optional<Received> received = ReceiveOne(fd.get(), bytes, sizeof bytes);
    if (!received) continue;
    if (!received->peer) return silent;
    // The pid in the name is only a claim. When the kernel names another process as the sender,
    // its text is not passed on, only who it is.
    if (received->peer->pid != pid)
      return ControlAnswer{Reached::kSomeoneElse, {}, {}, *received->peer};
    if (received->truncated || received->size == 0 || received->size > kLongestAnswer ||
        !KnownAnswer(bytes[0])) {
      return silent;
    }
    std::string text(bytes + 1, received->size - 1);
    if (!Printable(text)) return silent;
    return ControlAnswer{Reached::kNamed, static_cast<Answer>(bytes[0]), std::move(text),
                         *received->peer};
  }
}

// The owner of a process's directory in /proc is normally its effective user. None once the
// process is gone.
std::optional<uid_t> OwnerOf(pid_t pid) {
  struct stat entry {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &entry) != 0) return std::nullopt;
  return entry.st_uid;
}

namespace {

// The program a process runs, as a path; a program replaced since it started
// ends in " (deleted)", which is dropped.
std::string ProgramPathOf(const std::string& exe_link) {
  char path[4096];
  const ssize_t length = ::readlink(exe_link.c_str(), path, sizeof path);
  // readlink adds no terminating zero and cuts a long path without saying so; a full buffer may
  // hold such a cut path, so it counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  std::string text(path, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

// Device and inode together identify a file, whatever path leads to it. A file that cannot be
// examined counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

// Goes by what /proc says of the process, not by its socket's name. A process that has ended, or
// whose entries may not be read, gives false.
bool IsRunOfThisProgramIn(pid_t pid, dev_t device, ino_t inode) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat cwd {};
  if (::stat((proc + "/cwd").c_str(), &cwd) != 0 || cwd.st_dev != device || cwd.st_ino != inode) {
    return false;
  }
  if (SameFile(proc + "/exe", "/proc/self/exe")) return true;
  // The same path: this program, installed anew since the run started.
  const std::string theirs = ProgramPathOf(proc + "/exe");
  // Two unreadable links would both be empty and compare equal, hence the first test.
  return !theirs.empty() && theirs == ProgramPathOf("/proc/self/exe");
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // An unknown user is no error: the call returns 0 and leaves `found` null. That, or an entry too
  // big for the buffer, falls back to the number, as in "uid 1000".
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    // pw_name points into the local buffer; the returned string is a copy made before the buffer
    // goes.
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

}  // namespace tarvelin
