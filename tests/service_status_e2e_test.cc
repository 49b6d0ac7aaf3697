// The status systemd shows for the service (`systemctl status`): under systemd, NOTIFY_SOCKET
// names a datagram socket, and the program sends a STATUS= line to it at each change. Here the
// test binds that socket itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/datagram_receiver.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

using test_support::DatagramReceiver;

class ServiceStatusE2e : public BoardMachineTest {};

TEST_F(ServiceStatusE2e, EachChangeOfWhatTheRunDoesIsOneStatus) {
  struct Case {
    const char* name;
    std::string target;
    bool board_config;
    std::string socket;  // a path in `sockets`, or an abstract name
    std::vector<std::string> statuses;
  };
  const TempDir sockets{TempDir::ShortPath{}};
  const std::string abstract = "@tarvelin-e2e-" + std::to_string(getpid());
  const std::vector<Case> cases = {
      // Two seconds of waiting, and not one status for them.
      {"the target shown",
       "10:00:02",
       true,
       sockets.PathOf("notify"),
       {"STATUS=Waiting until 10:00:02 to start BOARD", "STATUS=BOARD running",
        "STATUS=BOARD returned with status 0"}},
      {"done for today, to an abstract name",
       "09:00:00",
       true,
       abstract,
       {"STATUS=Done for today: starting BOARD", "STATUS=BOARD running",
        "STATUS=BOARD returned with status 0"}},
      {"a failure",
       "10:00:02",
       false,
       sockets.PathOf("notify"),
       {"STATUS=Stopped by a failure: File not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardMachine machine;
    machine.WriteSchedule(c.target);
    if (c.board_config) machine.WriteBoardConfig();
    DatagramReceiver manager(c.socket);
    Options options = machine.Run();
    options.extra_env = {"NOTIFY_SOCKET=" + c.socket};
    // BOARD gets the socket's name as it was: it may speak to systemd itself.
    options.board_script = "printf '%s' \"$NOTIFY_SOCKET\" > " +
                           ShellQuote(sockets.PathOf("board-saw")) + "; echo BOARD RAN";
    options.stdout_to_file = !c.board_config;  // the report in a file, and no key to wait for
    Session session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    ExpectTerminalHandedBack(session);
    EXPECT_EQ(manager.Take(), c.statuses);
    if (c.board_config) {
      EXPECT_EQ(sockets.ReadFile("board-saw"), c.socket);
    }
  }
}

// tarvelin --now from a third process: the status says who ended the wait, then BOARD runs.
TEST_F(ServiceStatusE2e, AWaitEndedFromAnotherTerminalSaysWhoAsked) {
  const TempDir sockets{TempDir::ShortPath{}};
  WriteUsualFiles(kFarTarget);
  DatagramReceiver manager(sockets.PathOf("notify"));
  Options options = Run();
  options.extra_env = {"NOTIFY_SOCKET=" + sockets.PathOf("notify")};
  Session session(options);
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  Options now;
  now.argv = {ProgramPath(), "--now", dir().Path()};
  now.stdout_to_file = true;
  Session caller(now);
  EXPECT_EQ(caller.WaitExit(), 0) << caller.StdoutBytes();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(manager.Take(),
            (std::vector<std::string>{
                "STATUS=Waiting until 10:30:00 to start BOARD",
                "STATUS=The wait was ended from another terminal by root (uid 0, pid " +
                    std::to_string(caller.Pid()) + ")",
                "STATUS=BOARD running", "STATUS=BOARD returned with status 0"}));
}

}  // namespace
}  // namespace tarvelin::e2e
