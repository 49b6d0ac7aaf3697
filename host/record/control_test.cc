#include "host/record/control.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "host/host.h"
#include "host/record/datagrams.h"
#include "testing/fakes.h"
#include "testing/open_descriptors.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using fakes::ExitStatusOf;

TEST(ControlsIn, TakesTheNamesOfTheDirectoryEachOnceAndNothingThatOnlyLooksLikeOne) {
  const std::string tail = ":0123456789abcdef";
  const std::string text =
      "Num       RefCount Protocol Flags    Type St Inode Path\n"
      "0000: 00000002 00000000 00000000 0002 01 11 @tarvelin-control:64:99:1234\n"
      "0000: 00000002 00000000 00000000 0002 01 12 @tarvelin-control:64:99:1234\n"  // again
      "0000: 00000002 00000000 00000000 0002 01 13 @tarvelin-control:64:99:77" +
      tail +
      "\n"
      "0000: 00000002 00000000 00000000 0002 01 14 @tarvelin-control:64:999:55\n"  // another inode
      "0000: 00000002 00000000 00000000 0002 01 15 @tarvelin-control:65:99:56\n"   // another device
      "0000: 00000002 00000000 00000000 0002 01 16 @tarvelin-control:64:99:\n"     // no pid
      "0000: 00000002 00000000 00000000 0002 01 17 @tarvelin-control:64:99:12x\n"  // no tail of
                                                                                   // ours
      "0000: 00000002 00000000 00000000 0002 01 18 @tarvelin-control:64:99:12:zz\n"
      "0000: 00000002 00000000 00000000 0002 01 19 /run/tarvelin-control:64:99:13\n"  // a path
      "0000: 00000002 00000000 00000000 0002 01 20\n"                                 // unnamed
      // A name with a line feed of its own starts a line that lists nothing but its rest.
      "0000: 00000002 00000000 00000000 0002 01 21 @x\n@tarvelin-control:64:99:4321\n";
  const std::vector<FoundControl> found = ControlsIn(text, 64, 99);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "@tarvelin-control:64:99:1234");
  EXPECT_EQ(found[0].pid, 1234);
  EXPECT_EQ(found[1].name, "@tarvelin-control:64:99:77" + tail);
  EXPECT_EQ(found[1].pid, 77);
  // Listed, and then believed only when the process 4321 proves to be a run here.
  EXPECT_EQ(found[2].pid, 4321);
  EXPECT_EQ(ControlName(64, 99, 1234), "@tarvelin-control:64:99:1234");
}

// The statuses as a caller reads them, with the run on /dev/tty1 as pid 1234 of bbs.
TEST(StatusText, SaysWhatTheRunDoesSinceWhenAndWhereForEachState) {
  fakes::Clock clock;
  clock.Set(2026, 12, 21, 1, 56, 58);
  const Nanos since = clock.now;
  const RunIdentity who{1234, 1000, "/dev/tty1", "bbs"};
  using Doing = RunState::Doing;
  struct Case {
    RunState state;
    Nanos later;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{Doing::kWaiting, "06:00:00", false, since, "", ""},
       0,
       "waits until 06:00:00 (in 4 h 3 min 2 s), since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      // The time left as the check writes a wait, its zero units written.
      {{Doing::kWaiting, "02:00:00", false, since, "", ""},
       0,
       "waits until 02:00:00 (in 0 h 3 min 2 s), since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      {{Doing::kWaiting, "02:00:00", false, since, "", ""},
       182 * kSecond,
       "waits until 02:00:00 (in 0 h 0 min 0 s), since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      // --overnight: before midnight the target is the next day's.
      {{Doing::kWaiting, "01:00:00", true, since, "", ""},
       0,
       "waits until 01:00:00 (in 23 h 3 min 2 s), since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      {{Doing::kWaiting, "01:00:00", false, since, "", ""},
       0,
       "waits until 01:00:00, since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      // A target the clock never shows waits for Escape: no time is left to tell.
      {{Doing::kWaiting, "24:00:00", false, since, "", ""},
       0,
       "waits until 24:00:00, since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      {{Doing::kWaiting, "6:00", false, since, "", ""},
       0,
       "waits until 6:00, since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
      {{Doing::kBoard, "", false, since, "", ""},
       3600 * kSecond,
       "runs BOARD since 01:56:58, pid 1234 on /dev/tty1"},
      {{Doing::kBoard, "", false, since, "done for today", ""},
       0,
       "runs BOARD since 01:56:58, done for today, pid 1234 on /dev/tty1"},
      {{Doing::kPrompt, "", false, since, "",
        "File not found in module TARVELIN at address E720:003B"},
       0,
       "stopped with \"File not found in module TARVELIN at address E720:003B\", waiting for a "
       "key on /dev/tty1, pid 1234"},
      {{Doing::kStarting, "", false, since, "", ""}, 0, "starts, pid 1234 on /dev/tty1, user bbs"},
      // A target from the file reaches the caller as printable text.
      {{Doing::kWaiting, "06:00\x1b[2J", false, since, "", ""},
       0,
       "waits until 06:00\\x1B[2J, since 01:56:58, pid 1234 on /dev/tty1, user bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StatusText(c.state, who, clock, since + c.later), c.text);
  }
  EXPECT_EQ(EndedText(who), "the wait ends now; BOARD starts on /dev/tty1 (pid 1234)");
}

// The real socket, both ends in this process.
class ControlSocketTest : public testing::Test {
 protected:
  ControlSocketTest() { ::stat(".", &here); }
  std::string Name() const { return ControlName(here.st_dev, here.st_ino, ::getpid()); }
  Millis Soon() const { return MonotonicMillis() + 1000; }

  test_support::TempDir directory;
  test_support::CurrentDirectory in_directory{directory.Path()};
  struct stat here {};
};

TEST_F(ControlSocketTest, ARequestIsTakenWithItsSenderAndAnswered) {
  ControlSocket control;
  ASSERT_EQ(control.error(), 0);
  EXPECT_FALSE(control.name_was_taken());
  EXPECT_TRUE(control.Take().empty());
  // The caller's send comes before the run looks; the answer comes when the caller waits.
  const UniqueFd caller(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(caller.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  const sockaddr_un unnamed{AF_UNIX, {}};
  ASSERT_EQ(::bind(caller.get(), reinterpret_cast<const sockaddr*>(&unnamed), sizeof(sa_family_t)),
            0);
  const std::optional<LocalAddress> address = LocalAddressOf(Name());
  ASSERT_TRUE(address);
  ASSERT_EQ(::sendto(caller.get(), "N", 1, 0, address->get(), address->length), 1);
  const std::vector<ControlRequest> requests = control.Take();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ask, Ask::kNow);
  EXPECT_EQ(requests[0].caller.pid, ::getpid());
  EXPECT_EQ(requests[0].caller.uid, ::getuid());
  control.Reply(requests[0], Answer::kEnded, "the wait ends now");
  char answer[64] = {};
  EXPECT_EQ(::recv(caller.get(), answer, sizeof answer, MSG_DONTWAIT), 18);
  EXPECT_STREQ(answer, "Ethe wait ends now");
}

TEST_F(ControlSocketTest, TheCallerGetsTheAnswerOfTheProcessNamedAndNoOther) {
  ControlSocket control;
  ASSERT_EQ(control.error(), 0);
  // A child shares the socket and answers two requests: its answers come from its own pid.
  const pid_t child = ::fork();
  if (child == 0) {
    int answered = 0;
    for (int i = 0; i < 5000 && answered < 2; ++i) {
      for (const ControlRequest& request : control.Take()) {
        control.Reply(request, Answer::kWaits, "waits until 06:00:00");
        ++answered;
      }
      ::usleep(1000);
    }
    std::_Exit(answered == 2 ? 0 : 1);
  }
  // Asked for this process, the child's answer is none; asked for the child, it is believed.
  EXPECT_EQ(AskControl(Name(), ::getpid(), Ask::kStatus, Soon()).reached, Reached::kSomeoneElse);
  const ControlAnswer answer = AskControl(Name(), child, Ask::kStatus, Soon());
  ASSERT_EQ(answer.reached, Reached::kNamed);
  EXPECT_EQ(answer.answer, Answer::kWaits);
  EXPECT_EQ(answer.text, "waits until 06:00:00");
  EXPECT_EQ(answer.from.pid, child);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(ControlSocketTest, NoAnswerWithinTheDeadlineIsNone) {
  ControlSocket control;
  ASSERT_EQ(control.error(), 0);
  const Millis start = MonotonicMillis();
  EXPECT_EQ(AskControl(Name(), ::getpid(), Ask::kStatus, start + 100).reached, Reached::kSilent);
  EXPECT_GE(MonotonicMillis() - start, 100);
  // Nobody there.
  EXPECT_EQ(AskControl("@tarvelin-control:0:0:1", 1, Ask::kStatus, Soon()).reached,
            Reached::kSilent);
}

// A sender may send anything: only one known byte is a request, and what it passes along is
// closed at once.
TEST_F(ControlSocketTest, WhatIsNoRequestIsDroppedAndDescriptorsPassedAlongAreClosed) {
  ControlSocket control;
  ASSERT_EQ(control.error(), 0);
  const UniqueFd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const std::optional<LocalAddress> address = LocalAddressOf(Name());
  ASSERT_TRUE(address);
  ASSERT_EQ(::connect(sender.get(), address->get(), address->length), 0);
  for (const std::string_view bytes : {"NN", "x", "", "S\n"}) {
    EXPECT_EQ(::send(sender.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }
  const std::size_t before = test_support::OpenDescriptors();
  {
    int passed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    char byte = 'S';
    iovec part{&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &passed, sizeof passed);
    EXPECT_EQ(::sendmsg(sender.get(), &message, 0), 1);
    ::close(passed);
  }
  const std::vector<ControlRequest> requests = control.Take();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ask, Ask::kStatus);
  EXPECT_EQ(test_support::OpenDescriptors(), before);
  // A flood costs a bounded number of reads at each look.
  for (int i = 0; i < 20; ++i) ::send(sender.get(), "S", 1, MSG_DONTWAIT);
  EXPECT_EQ(control.Take().size(), 8u);
}

TEST_F(ControlSocketTest, ANameTakenInAdvanceLeavesTheRunAnotherThatIsFoundAsOneOfTheDirectory) {
  const UniqueFd squatter(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const std::optional<LocalAddress> address = LocalAddressOf(Name());
  ASSERT_TRUE(address);
  ASSERT_EQ(::bind(squatter.get(), address->get(), address->length), 0);
  ControlSocket control;
  ASSERT_EQ(control.error(), 0);
  EXPECT_TRUE(control.name_was_taken());
  const std::vector<FoundControl> found = ControlsOf(here.st_dev, here.st_ino);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].pid, ::getpid());
  EXPECT_EQ(found[1].pid, ::getpid());
  EXPECT_NE(found[0].name, found[1].name);
}

TEST(IsRunOfThisProgramIn, NeedsThisProgramInThatDirectory) {
  struct stat here {
  }, root{};
  ::stat(".", &here);
  ::stat("/", &root);
  EXPECT_TRUE(IsRunOfThisProgramIn(::getpid(), here.st_dev, here.st_ino));
  EXPECT_FALSE(IsRunOfThisProgramIn(::getpid(), root.st_dev, root.st_ino + 1));
  EXPECT_FALSE(
      IsRunOfThisProgramIn(1, here.st_dev, here.st_ino));  // init: elsewhere, another program
}

// ---------------------------------------------------------------- the run's side, on fakes

class HostControlTest : public testing::Test {
 protected:
  HostControlTest() { machine.clock.Set(2026, 12, 21, 1, 56, 58); }
  // The run waits for 06:00:00; the requests come during the next sleep.
  void Waiting() { host.Tell(events::Waiting{"06:00:00", "HANDOFF.TXT"}); }
  void Sleep() { host.AwaitChange(host.ClockTime()); }

  fakes::Machine machine;
  Host host{machine.Parts()};
};

TEST_F(HostControlTest, AStatusIsAnsweredAtOnceFromWhatTheRunTold) {
  Waiting();
  machine.control.Ask(Ask::kStatus, 4321, 1000);
  machine.control.Ask(Ask::kStatus, 4322, 0);  // root
  Sleep();
  ASSERT_EQ(machine.control.replies.size(), 2u);
  EXPECT_EQ(machine.control.replies[0].answer, Answer::kWaits);
  EXPECT_EQ(machine.control.replies[0].text,
            "waits until 06:00:00 (in 4 h 3 min 2 s), since 01:56:58, pid 1234 on /dev/tty1, "
            "user bbs");
  EXPECT_EQ(machine.control.replies[1].to, 4322);
  // BOARD started: the status follows. The program sleeps in waitpid then, and the request
  // wakes it with SIGURG.
  machine.launcher.while_running = [&] {
    machine.control.Ask(Ask::kStatus, 4321, 1000);
    machine.signals.Arrive({SIGURG});
  };
  host.RunCommand("BOARD");
  EXPECT_EQ(machine.control.woken_by_signal, (std::vector<bool>{true, false}));
  ASSERT_EQ(machine.control.replies.size(), 3u);
  EXPECT_EQ(machine.control.replies[2].answer, Answer::kBusy);
  EXPECT_EQ(machine.control.replies[2].text, "runs BOARD since 01:56:59, pid 1234 on /dev/tty1");
}

TEST_F(HostControlTest, AnEndIsAnsweredAndToldWhenTheWaitTakesIt) {
  Waiting();
  machine.control.Ask(Ask::kNow, 4321, 1000);
  Sleep();
  EXPECT_TRUE(machine.control.replies.empty());
  const std::optional<events::EndedFromAfar> asked = host.TakeEndAsked("06:00:00", "01:56:59");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->user, "bbs");
  EXPECT_EQ(asked->uid, 1000u);
  EXPECT_EQ(asked->pid, 4321);
  ASSERT_EQ(machine.control.replies.size(), 1u);
  EXPECT_EQ(machine.control.replies[0].answer, Answer::kEnded);
  EXPECT_EQ(machine.control.replies[0].text,
            "the wait ends now; BOARD starts on /dev/tty1 (pid 1234)");
  EXPECT_FALSE(host.TakeEndAsked("06:00:00", "01:56:59"));
}

// The target comes before the wait looks at the end asked for: BOARD starts once, and the
// caller learns that there was no wait left to end.
TEST_F(HostControlTest, AnEndNotTakenBeforeBoardStartsIsAnsweredAsNotWaiting) {
  Waiting();
  machine.control.Ask(Ask::kNow, 4321, 1000);
  Sleep();
  host.RunCommand("BOARD");
  EXPECT_EQ(machine.launcher.runs.size(), 1u);
  ASSERT_EQ(machine.control.replies.size(), 1u);
  EXPECT_EQ(machine.control.replies[0].answer, Answer::kNotWaiting);
  EXPECT_EQ(machine.control.replies[0].text,
            "no wait to end, the run runs BOARD since 01:56:59, pid 1234 on /dev/tty1");
}

TEST_F(HostControlTest, AnotherUserIsRefusedAndToldOfUpToABound) {
  Waiting();
  for (int i = 0; i < 20; ++i) machine.control.Ask(i == 0 ? Ask::kNow : Ask::kStatus, 4321, 65534);
  Sleep();
  ASSERT_EQ(machine.control.replies.size(), 20u);
  for (const auto& reply : machine.control.replies) EXPECT_EQ(reply.answer, Answer::kRefused);
  EXPECT_FALSE(host.TakeEndAsked("06:00:00", "01:56:59"));
  int told = 0;
  for (const auto& line : machine.log.lines) told += line.priority == LogPriority::Warning;
  EXPECT_EQ(told, 16);
  EXPECT_EQ(machine.log.lines[1].text,
            "Refused a request from another terminal to end the wait: uid 65534 (pid 4321) is "
            "neither the run's user nor root");
}

// The callers of a stopped run have given up by the time it goes on: nothing they asked is done.
TEST_F(HostControlTest, WhatCameDuringAStopIsDropped) {
  Waiting();
  machine.signals.pending = {SIGTSTP};
  machine.signals.while_stopped = {SIGCONT};
  machine.control.Ask(Ask::kNow, 4321, 1000);
  Sleep();
  EXPECT_TRUE(machine.control.replies.empty());
  EXPECT_FALSE(host.TakeEndAsked("06:00:00", "01:56:59"));
}

TEST_F(HostControlTest, AtThePromptTheCallerLearnsTheReportAndNoKeyIsAnswered) {
  machine.control.Ask(Ask::kNow, 4321, 1000);
  machine.waiter.on_wait = [&] {
    if (machine.control.replies.empty()) return;
    machine.keys.queue.push_back({machine.clock.now, "x"});
  };
  EXPECT_EQ(
      ExitStatusOf([&] { host.ErrorStop(Failure(FailureNumber::FileNotFound, At::current())); }),
      0);
  ASSERT_EQ(machine.control.replies.size(), 1u);
  EXPECT_EQ(machine.control.replies[0].answer, Answer::kNotWaiting);
  EXPECT_TRUE(machine.control.replies[0].text.starts_with(
      "no wait to end, the run stopped with \"File not found in module TARVELIN at address "));
  EXPECT_TRUE(machine.launcher.runs.empty());
}

}  // namespace
}  // namespace tarvelin
