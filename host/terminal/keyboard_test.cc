#include "host/terminal/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "host/descriptors.h"
#include "host/process/waiter.h"

namespace tarvelin {
namespace {

bool BecomesReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

void Send(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What a run's keys would come from, told without a byte read: the end where it is certain, the
// bytes left of a file, and what cannot be known.
TEST(LookAtInput, TellsTheEndWithoutReading) {
  using enum InputLook::Kind;
  const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(LookAtInput(null.get()).kind, kAtEnd);
  EXPECT_EQ(LookAtInput(null.get()).what, "the null device");

  char name[] = "/tmp/tarvelin-input-XXXXXX";
  const UniqueFd file(::mkstemp(name));
  ASSERT_TRUE(file.valid());
  ::unlink(name);
  ASSERT_EQ(::write(file.get(), "abcde", 5), 5);
  ASSERT_EQ(::lseek(file.get(), 2, SEEK_SET), 2);
  const InputLook left = LookAtInput(file.get());
  EXPECT_EQ(left.kind, kBytesLeft);
  EXPECT_EQ(left.bytes_left, 3);
  EXPECT_EQ(left.what, "a file of 5 bytes, 3 after its offset");
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 2) << "the look moved the offset";
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_END), 5);
  EXPECT_EQ(LookAtInput(file.get()).kind, kAtEnd);
  ASSERT_EQ(::ftruncate(file.get(), 1), 0);
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(LookAtInput(file.get()).what, "a file of 1 byte, 1 after its offset");

  const Pipe pipe = MakePipe(O_CLOEXEC);
  EXPECT_EQ(LookAtInput(pipe.read_end.get()).kind, kUnknown);
  EXPECT_EQ(LookAtInput(pipe.read_end.get()).what, "a pipe");

  const UniqueFd directory(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(LookAtInput(directory.get()).kind, kAtEnd);
  // A closed descriptor is the null device in a run.
  EXPECT_EQ(LookAtInput(1000).kind, kAtEnd);
}

// Standard input from a pipe: a pipe that is silent for now is not the end of the input, only
// one whose writer has gone is.
TEST(StreamKeys, RedirectedInputEndsOnlyWhenItsWriterIsGone) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  StreamKeys keys(pipe_fds[0]);

  KeyPoll poll = keys.Poll(0);
  EXPECT_FALSE(poll.end_of_input) << "a silent pipe";
  EXPECT_EQ(poll.key, "");

  Send(pipe_fds[1], "a\x1b");
  EXPECT_EQ(keys.Poll(0).key, "a");
  EXPECT_EQ(keys.Poll(0).key, "\x1b");  // one byte a key, no decoding
  EXPECT_FALSE(keys.Poll(0).end_of_input);

  ::close(pipe_fds[1]);
  poll = keys.Poll(0);
  EXPECT_TRUE(poll.end_of_input);
  EXPECT_EQ(poll.key, "");
  ::close(pipe_fds[0]);
}

// A read that succeeds gives its byte whatever errno still holds from before, such as the EINTR
// of a wait that a stop and continue cut short. The pipe does not block, so that a read too many
// shows as a lost byte rather than a hang.
TEST(StreamKeys, AReadThatSucceedsGivesItsByteWhateverErrnoHolds) {
  for (const int stale : {EINTR, EAGAIN}) {
    SCOPED_TRACE(stale);
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
    StreamKeys keys(pipe_fds[0]);
    Send(pipe_fds[1], "ab");
    for (const std::string_view key : {"a", "b"}) {
      errno = stale;
      EXPECT_EQ(keys.Poll(0).key, key);
    }
    ::close(pipe_fds[1]);
    ::close(pipe_fds[0]);
  }
}

// A raw pseudo-terminal, as the terminal is while the program runs.
class RawTerminal {
 public:
  RawTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    termios modes{};
    if (slave_ < 0 || ::tcgetattr(slave_, &modes) != 0) return;
    ::cfmakeraw(&modes);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~RawTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Discarding drops both what the terminal still holds and what the decoder has read but not yet
// given out: ESC ESC in one read leaves an ESC there once the first is taken.
TEST(TerminalKeys, DiscardDropsTheDecodersBytesAndTheTerminals) {
  RawTerminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  TerminalKeys keys(terminal.slave());

  Send(terminal.master(), "\x1b\x1b");
  ASSERT_TRUE(BecomesReadable(terminal.slave()));
  EXPECT_EQ(keys.Poll(1000).key, "\x1b");

  Send(terminal.master(), "abc");
  ASSERT_TRUE(BecomesReadable(terminal.slave()));
  keys.Discard();
  // Long past the escape wait, so that a lone ESC still held would be given out now.
  for (const Millis now : {Millis{2000}, Millis{3000}}) {
    EXPECT_EQ(keys.Poll(now).key, "") << now;
  }
  EXPECT_EQ(keys.Deadline(), std::nullopt);

  Send(terminal.master(), "y");
  ASSERT_TRUE(BecomesReadable(terminal.slave()));
  EXPECT_EQ(keys.Poll(4000).key, "y");
}

// After a wait that found the terminal silent, the keys are taken from what the decoder already
// holds, and the terminal is not read: the second key of one read, and a lone ESC once its wait
// is over, come out; bytes that came since stay for the next look.
TEST(TerminalKeys, PollHeldGivesWhatTheDecoderHoldsWithoutReading) {
  RawTerminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  TerminalKeys keys(terminal.slave());

  Send(terminal.master(), "a\x1b");
  ASSERT_TRUE(BecomesReadable(terminal.slave()));
  EXPECT_EQ(keys.PollHeld(1000).key, "") << "nothing read yet";
  EXPECT_EQ(keys.Poll(1000).key, "a");
  Send(terminal.master(), "z");
  ASSERT_TRUE(BecomesReadable(terminal.slave()));
  EXPECT_EQ(keys.PollHeld(1000 + kEscapeWait / 2).key, "") << "the ESC may yet begin a key";
  EXPECT_EQ(keys.PollHeld(1000 + kEscapeWait).key, "\x1b");
  EXPECT_EQ(keys.PollHeld(2000).key, "");
  EXPECT_EQ(keys.Poll(2000).key, "z");
}

// The wait watches the descriptor the keys are read from, whatever standard input is: a silent
// terminal lets the wait run to its time, and a key typed on it ends the wait.
TEST(TerminalKeys, TheWaitWatchesTheTerminalTheKeysComeFrom) {
  RawTerminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  TerminalKeys keys(terminal.slave());
  PollWaiter waiter(keys.fd(), -1, -1);
  const SystemClock clock;
  EXPECT_FALSE(waiter.Wait(clock.Now() + 20'000'000).key) << "nothing was typed";
  Send(terminal.master(), "\x1b");
  const Nanos until = clock.Now() + 10 * kSecond;
  EXPECT_TRUE(waiter.Wait(until).key);
  EXPECT_LT(clock.Now(), until);
  EXPECT_EQ(keys.Poll(0).key, "");  // a lone ESC, decided by its deadline
  EXPECT_EQ(keys.Poll(kEscapeWait).key, "\x1b");
}

}  // namespace
}  // namespace tarvelin
