// A hand-off file that cannot be written: one that exists is opened for reading only and the run
// goes on; only one that is missing and must be created on a read-only file system stops the run
// with "Permission denied".

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

extern char** environ;

namespace tarvelin::e2e {
namespace {

class HandOffFile : public BoardMachineTest {
 protected:
  void SetUp() override { WriteSchedule("10:30:00"); }
};

// Running a program from the hand-off file makes it busy: it cannot be opened for writing.
TEST_F(HandOffFile, BusyExistingOneIsOpenedForReadingAndTheRunGoesOn) {
  std::ifstream in("/bin/sleep", std::ios::binary);
  const std::string program{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(program.empty());
  dir().WriteFile(kHandOffFile, program, 0755);
  WriteHostConfig();
  ASSERT_NO_FATAL_FAILURE(AgeFile(dir(), kHandOffFile));
  const FileState before = StateOf(dir(), kHandOffFile);

  const std::string path = dir().PathOf(kHandOffFile);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
  pid_t busy = -1;
  ASSERT_EQ(posix_spawn(&busy, path.c_str(), nullptr, nullptr, argv, environ), 0);
  // The file is busy from the moment the kernel has loaded it; a short pause is plenty.
  usleep(200'000);

  Session session(Run());
  EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  EndWithEscape(session);
  kill(busy, SIGKILL);
  waitpid(busy, nullptr, 0);
  ExpectUnchanged(before, StateOf(dir(), kHandOffFile));
}

// A read-only tmpfs in a mount namespace of the run's own; skipped where namespaces are not
// available to the test.
TEST_F(HandOffFile, OnAReadOnlyFileSystem) {
  const std::vector<std::string> unshare =
      geteuid() == 0
          ? std::vector<std::string>{"/usr/bin/unshare", "--mount"}
          : std::vector<std::string>{"/usr/bin/unshare", "--user", "--map-root-user", "--mount"};
  std::string probe;
  for (const std::string& word : unshare) probe += word + " ";
  if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case c : {Case{"an existing one", true}, Case{"a missing one", false}}) {
    SCOPED_TRACE(c.name);
    const BoardMachine machine;
    machine.dir().MakeDir("RO");
    machine.WriteSchedule("10:30:00");
    machine.WriteHostConfig("Reloaded", "RO/HANDOFF.TXT");
    Options options = machine.Run();
    options.argv = unshare;
    const std::string fill = c.exists ? "printf old >RO/HANDOFF.TXT && " : "";
    const std::vector<std::string> script = {
        "/bin/sh", "-c",
        "mount -t tmpfs tmpfs RO && " + fill + "mount -o remount,ro RO && exec \"$0\"",
        ProgramPath()};
    options.argv.insert(options.argv.end(), script.begin(), script.end());
    Session session(options);
    if (c.exists) {
      EXPECT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
      EndWithEscape(session);
    } else {
      EXPECT_TRUE(session.WaitForScreenText("Permission denied in module TARVELIN"))
          << session.ScreenText();
      EXPECT_EQ(PressUntilExit(session, "x"), 0);
      EXPECT_FALSE(session.BoardRan());
    }
  }
}

}  // namespace
}  // namespace tarvelin::e2e
