// The locale as an operator's system has it: glyphs decided by the locale's name even where that
// locale is not installed, and keys read the same in a Turkish locale as anywhere else. The real
// program on a pseudo-terminal, read back through the emulator.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

class Locale : public BoardMachineTest {};

// A target with byte 1 in it, which shows as the face glyph only on a UTF-8 terminal.
TEST_F(Locale, GlyphsFollowTheNameOfTheFirstLocaleVariableSet) {
  struct Case {
    const char* name;
    std::optional<std::string> lang;
    std::vector<std::string> more;  // LC_ALL and LC_CTYPE entries
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"LANG of a locale not installed", "en_US.UTF-8", {}, "10:30:00\u263a"},
      {"none of the three", std::nullopt, {}, "10:30:00?"},
      {"LC_ALL before LANG", "en_US.UTF-8", {"LC_ALL=C"}, "10:30:00?"},
      {"an empty LC_ALL does not count", "C", {"LC_ALL=", "LC_CTYPE=xx_YY.utf8"}, "10:30:00\u263a"},
      {"a locale installed", "C.UTF-8", {}, "10:30:00\u263a"},
  };
  dir().WriteFile("TARVELIN.DAT", "10:30:00\x01\r\nN\r\n");
  WriteBoardConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = Run();
    options.lang = c.lang;
    options.extra_env = c.more;
    Session session(options);
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    EXPECT_EQ(session.RowText(14).substr(47), c.shown) << session.ScreenText();
    EndWithEscape(session);
  }
}

// Alt + I and Alt + i in locales whose lower case of I is not i: the wait goes on, and Escape
// still ends it. A sanitizer build reports any look-up beyond the decoder's table.
TEST_F(Locale, AltKeysOfEveryLetterInATurkishLocaleLeaveTheWaitGoingOn) {
  WriteUsualFiles("10:30:00");
  for (const char* locale : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
    SCOPED_TRACE(locale);
    const std::string locpath = std::string("LOCPATH=") + TARVELIN_TEST_LOCPATH;
    const std::string compiled = std::string(TARVELIN_TEST_LOCPATH) + "/" + locale + "/LC_CTYPE";
    if (access(compiled.c_str(), R_OK) != 0)
      GTEST_SKIP() << "no " << compiled << " (is localedef there?)";
    Options options = Run();
    options.lang = locale;
    options.extra_env = {locpath};
    Session session(options);
    ASSERT_TRUE(WaitForWaitScreen(session)) << session.ScreenText();
    std::string keys;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      keys += std::string("\x1b") + letter + "\x1b" + static_cast<char>(letter - 'A' + 'a');
    }
    session.Type(keys);
    EXPECT_TRUE(WaitUntilTypedIsTaken(session)) << session.ScreenText();
    EXPECT_FALSE(session.Exited()) << session.ScreenText();
    EXPECT_FALSE(session.BoardRan());
    EXPECT_TRUE(session.ScreenContains(kEscapeLine));
    EndWithEscape(session);
  }
}

}  // namespace
}  // namespace tarvelin::e2e
