// Ctrl-L, the usual key to have a screen drawn again after another program wrote over it: the
// real program on a pseudo-terminal, a message written over its screen, read back through the
// emulator.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class CtrlL : public BoardMachineTest {};

// What wall(1) does to a terminal: its message where the cursor happens to be.
void WallMessage(Session& session) {
  session.WriteToTerminal("\x1b[0m\x1b[10;1HBroadcast message from root: going down");
  EXPECT_TRUE(session.WaitForText(10, "Broadcast message"));
}

TEST_F(CtrlL, DrawsTheWaitScreenAgainAndTheWaitGoesOn) {
  WriteUsualFiles("10:30:00", "Y");
  Session session(Run());
  ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.RowText(row));

  WallMessage(session);
  // The clock goes on over it, but only Ctrl-L brings the rest back. Ctrl-Z is an ordinary key.
  session.Type("\x1a");
  session.Settle(1200ms);
  EXPECT_TRUE(session.ScreenContains("Broadcast message"));
  session.Type("\x0c");
  EXPECT_TRUE(session.WaitUntil([&] {
    for (int row = 1; row <= 25; ++row) {
      if (row != 14 && session.RowText(row) != rows[static_cast<size_t>(row - 1)]) return false;
    }
    return true;
  })) << session.ScreenText();
  EXPECT_EQ(session.CellAt(10, 1).bg, 1);
  session.Settle(300ms);
  EXPECT_FALSE(session.Exited());
  EXPECT_FALSE(session.BoardRan());
  EXPECT_FALSE(session.CursorVisible());
  EndWithEscape(session);
}

// At the key prompt Ctrl-L is a key like any other and answers it; the report that the operator
// is left with is drawn whole, without the message over it.
TEST_F(CtrlL, AnswersTheKeyPromptAndLeavesTheReportDrawnWhole) {
  WriteSchedule("10:30:00");  // and no host file: the report on row 2, the prompt on row 4
  Session session(Run());
  ASSERT_TRUE(session.WaitForText(4, kPrompt)) << session.ScreenText();
  const std::string report = session.RowText(2);
  session.WriteToTerminal("\x1b[0m\x1b[2;1HBroadcast message from root\x1b[4;1H\x1b[2K");
  ASSERT_TRUE(session.WaitForText(2, "Broadcast"));
  EXPECT_EQ(PressUntilExit(session, "\x0c"), 0);
  EXPECT_EQ(session.RowText(2), report);
  EXPECT_NE(session.RowText(4).find(kPrompt), std::string::npos) << session.ScreenText();
  EXPECT_FALSE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

}  // namespace
}  // namespace tarvelin::e2e
