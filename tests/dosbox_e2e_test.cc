// A board under DOSBox, as example/dosbox sets it up: its BOARD on the PATH, its board.bat in
// the node's folder, Debian's dosbox with no display (SDL's dummy video). The run waits, Escape
// starts DOSBox in the node's directory, the event batch that PCBoard would have left runs and
// ends, DOSBox exits, and the loop's next run, on a day that is done, starts DOSBox again.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// DOSBox starting twice on a loaded machine.
constexpr std::chrono::milliseconds kDosboxTimeout = 60s;

std::string ExampleFile(std::string_view name) {
  std::ifstream in(std::string(TARVELIN_EXAMPLE_DOSBOX) + "/" + std::string(name),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What PCBoard leaves in the node's folder when it exits for its event: the event batch, here one
// that notes each maintenance and then waits until the test lets it end. DOSBox keeps what it
// knows of a folder, so the wait reads the folder again each time round.
constexpr std::string_view kEventBatch =
    "@echo off\r\n"
    "echo maintenance>>MAINT.TXT\r\n"
    ":wait\r\n"
    "rescan\r\n"
    "if not exist GO.TXT goto wait\r\n";

TEST(DosboxE2e, TheLoopRunsTheBoardUnderDosboxAfterEachWait) {
  TempDir tree;  // the board's tree, mounted as C:
  tree.MakeDir("NODE1");
  const std::string board_file = ExampleFile("../PCBOARD.DAT");
  ASSERT_FALSE(board_file.empty());
  tree.WriteFile("NODE1/PCBOARD.DAT", board_file);
  tree.WriteFile("NODE1/board.bat", ExampleFile("board.bat"));
  tree.WriteFile("NODE1/EVENT.BAT", kEventBatch);
  tree.WriteFile("NODE1/TARVELIN.DAT", "23:00:00\r\nN\r\n");
  tree.MakeDir("home");

  Options options;
  options.cwd = tree.PathOf("NODE1");
  options.stepped_time = "2026-12-21 10:00:00";
  // The start-up loop, twice round.
  options.argv = {"/bin/sh", "-c", "\"$0\" && \"$0\"", ProgramPath()};
  options.path = std::string(TARVELIN_EXAMPLE_DOSBOX) + ":/usr/bin:/bin";
  options.extra_env = {"SDL_VIDEODRIVER=dummy", "HOME=" + tree.PathOf("home")};
  Session session(options);

  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  session.Type("\x1b");
  // DOSBox runs the event: its batch in the node's folder found the node's own PCBOARD.DAT.
  ASSERT_TRUE(session.WaitUntil([&] { return tree.Exists("NODE1/MAINT.TXT"); }, kDosboxTimeout))
      << session.ScreenText();
  ASSERT_TRUE(tree.Exists("NODE1/SEEN.DAT"));
  EXPECT_EQ(tree.ReadFile("NODE1/SEEN.DAT"), board_file);
  tree.WriteFile("NODE1/SEEN.DAT", "");
  // Past the target by the time the maintenance ends: the next run is done for today.
  session.SetClock("2026-12-21 23:30:00");
  tree.WriteFile("NODE1/GO.TXT", "");

  EXPECT_EQ(session.WaitExit(kDosboxTimeout), 0) << session.ScreenText();
  EXPECT_NE(session.Raw().find("TARVELIN IS DONE FOR TODAY!!!"), std::string::npos)
      << session.ScreenText();
  // The second run started DOSBox again, in the same folder, and its event ended it too.
  EXPECT_EQ(tree.ReadFile("NODE1/SEEN.DAT"), board_file);
  EXPECT_EQ(tree.ReadFile("NODE1/MAINT.TXT"), "maintenance\r\nmaintenance\r\n");
  ExpectTerminalHandedBack(session);
}

}  // namespace
}  // namespace tarvelin::e2e
