#include "tests/e2e_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <optional>

namespace tarvelin::e2e {

Options OnMondayIn(const TempDir& dir, std::string_view time) {
  Options options;
  options.cwd = dir.Path();
  options.fake_time = "2026-12-21 " + std::string(time);
  return options;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ClockText(const Session& session) {
  return session.RowText(test_support::kClockRow, false)
      .substr(test_support::kClockCol - 1, test_support::kClockLength);
}

bool IsTimeText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool WaitForWaitScreen(Session& session) {
  return session.WaitUntil([&session] {
    return session.RowText(test_support::kEscapeRow).find(kEscapeLine) != std::string::npos &&
           IsTimeText(ClockText(session));
  });
}

void ExpectTerminalHandedBack(const Session& session) { session.ExpectHandedBack(); }

void EndWithEscape(Session& session) {
  session.Type("\x1b");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.BoardRan());
  ExpectTerminalHandedBack(session);
}

void EndWithEscapeBoardBelowClock(Session& session) {
  EndWithEscape(session);
  EXPECT_EQ(session.RowText(15), "BOARD RAN") << session.ScreenText();
}

int PressUntilExit(Session& session, std::string_view key) {
  for (int attempt = 0; attempt < 50 && !session.Exited(); ++attempt) {
    session.Type(key);
    session.WaitUntil([&session] { return session.Exited(); }, 200ms);
  }
  return session.WaitExit();
}

int AnswerPrompt(Session& session, int prompt_row) {
  if (!session.WaitForText(prompt_row, kPrompt)) {
    ADD_FAILURE() << "no key prompt on row " << prompt_row << ":\n" << session.ScreenText();
    return session.WaitExit();
  }
  return PressUntilExit(session, "x");
}

FileState StateOf(const TempDir& dir, std::string_view name) {
  const std::optional<struct stat> st = dir.Stat(name);
  if (!st) {
    ADD_FAILURE() << name << " is gone";
    return {};
  }
  return {dir.ReadFile(name), st->st_size, st->st_ino, st->st_mtim};
}

void ExpectUnchanged(const FileState& before, const FileState& after) {
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
  EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
}

void AgeFile(const TempDir& dir, std::string_view name) {
  // Access and modification time.
  const std::array<timespec, 2> times = {{{1000000000, 0}, {1000000000, 123456789}}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.PathOf(name).c_str(), times.data(), 0), 0) << name;
}

void BoardMachine::WriteSchedule(std::string_view target, std::string_view colour,
                                 std::string_view days) const {
  dir_.WriteFile("TARVELIN.DAT",
                 std::string(target) + "\r\n" + std::string(colour) + "\r\n" + std::string(days));
}

void BoardMachine::WriteHostConfig(std::string_view line55, std::string_view line52) const {
  dir_.WriteFile("PCBOARD.DAT", HostConfig(line52, line55));
}

void BoardMachine::WriteUsualFiles(std::string_view target, std::string_view colour) const {
  WriteSchedule(target, colour);
  WriteHostConfig();
}

}  // namespace tarvelin::e2e
