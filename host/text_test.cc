#include "host/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelin {
namespace {

// The log's form and the report's form of one file text. Each side is written out here as the
// operator reads it, so a change of either form shows as a row that fails.
struct Escapes {
  std::string text;
  std::string shown;   // in the log
  std::string quoted;  // in the report
};

// The edges of printable ASCII and the bytes an escape could be mistaken for.
TEST(Text, OnlyPrintableAsciiAndNoBackslashStaysAsItIs) {
  const Escapes cases[] = {
      {"", "", "\"\""},
      {" ", " ", "\" \""},  // a blank stays a blank
      {"\x1f", "\\x1F", "\"\\x1f\""},
      {"!", "!", "\"!\""},
      {"~", "~", "\"~\""},
      {"\x7f", "\\x7F", "\"\\x7f\""},
      {std::string(1, '\0'), "\\x00", "\"\\x00\""},
      {"\x80\xe9\xff", "\\x80\\xE9\\xFF", "\"\\x80\\xe9\\xff\""},
      {"\r\n\t", "\\x0D\\x0A\\x09", "\"\\x0d\\x0a\\x09\""},
      {"\\", "\\x5C", "\"\\\\\""},
      {"C:\\PCB\\X.TXT", "C:\\x5CPCB\\x5CX.TXT", "\"C:\\\\PCB\\\\X.TXT\""},
      // An ESC byte and the four characters that spell its escape read apart in both forms.
      {"\x1b", "\\x1B", "\"\\x1b\""},
      {"\\x1b", "\\x5Cx1b", "\"\\\\x1b\""},
  };
  for (const Escapes& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(Shown(c.text), c.shown);
    EXPECT_EQ(Quoted(c.text), c.quoted);
  }
}

// The cut counts the bytes of the file, not of their escapes, and never splits an escape.
TEST(Text, ALongTextIsCutAndSaysSo) {
  const std::string n63(63, 'N'), n64(64, 'N'), n79(79, 'N'), n80(80, 'N');
  const Escapes cases[] = {
      {n64, n64, '"' + n64 + '"'},
      {n64 + "N", n64 + "...", '"' + n64 + "N\""},
      {n80, n64 + "...", '"' + n80 + '"'},
      {n80 + "N", n64 + "...", '"' + n80 + "\"... (81 characters)"},
      {std::string(200, 'N'), n64 + "...", '"' + n80 + "\"... (200 characters)"},
      {n63 + "\x1b", n63 + "\\x1B", '"' + n63 + "\\x1b\""},
      {n63 + "\x1bN", n63 + "\\x1B...", '"' + n63 + "\\x1bN\""},
      {n79 + "\\N", n64 + "...", '"' + n79 + "\\\\\"... (81 characters)"},
  };
  for (const Escapes& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(Shown(c.text), c.shown);
    EXPECT_EQ(Quoted(c.text), c.quoted);
  }
}

TEST(Text, DurationsWriteOrLeaveOutTheLargerUnitsThatAreZero) {
  struct Case {
    long long seconds;
    const char* left_out;
    const char* written;
  };
  for (const Case& c : {
           Case{0, "0 s", "0 h 0 min 0 s"},
           Case{59, "59 s", "0 h 0 min 59 s"},
           Case{60, "1 min 0 s", "0 h 1 min 0 s"},
           Case{3599, "59 min 59 s", "0 h 59 min 59 s"},
           Case{3600, "1 h 0 min 0 s", "1 h 0 min 0 s"},
           Case{3723, "1 h 2 min 3 s", "1 h 2 min 3 s"},
           Case{90061, "25 h 1 min 1 s", "25 h 1 min 1 s"},
       }) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(DurationText(c.seconds), c.left_out);
    EXPECT_EQ(DurationText(c.seconds, ZeroUnits::kLeftOut), c.left_out);
    EXPECT_EQ(DurationText(c.seconds, ZeroUnits::kWritten), c.written);
  }
}

// One takes the singular; none and many the plural.
TEST(Text, ACountOfOneTakesTheSingular) {
  EXPECT_EQ(Counted(0, "character"), "0 characters");
  EXPECT_EQ(Counted(1, "character"), "1 character");
  EXPECT_EQ(Counted(2, "warning"), "2 warnings");
  EXPECT_EQ(Counted(11, "byte"), "11 bytes");
}

// a to z and nothing else: the bytes just outside the letters differ from them by the same bit
// as the cases do, and a byte of another script is no letter, whatever the locale says.
TEST(Text, UpperCaseIsAsciiOnly) {
  EXPECT_EQ(AsciiUpper("az AZ 09"), "AZ AZ 09");
  EXPECT_EQ(AsciiUpper("`{@[\x7f"), "`{@[\x7f");
  EXPECT_EQ(AsciiUpper("i\xc4\xb1\xc3\xa9\xe9"), "I\xc4\xb1\xc3\xa9\xe9");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {
           Case{"Monday", "MONDAY", true}, Case{"mOnDaY", "Monday", true}, Case{"", "", true},
           Case{"Monday", "Monday ", false}, Case{"Monday", "Mondey", false}, Case{"[", "{", false},
           Case{"@", "`", false}, Case{"\xc3\xa9", "\xc3\x89", false},  // é and É
       }) {
    EXPECT_EQ(SameApartFromCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameApartFromCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(Text, PiecesCountFromOneAndStopAtTheEnd) {
  struct Case {
    std::size_t position, count;
    const char* piece;
  };
  for (const Case& c : {
           Case{1, 2, "12"},
           Case{4, 2, "34"},
           Case{7, 2, "56"},
           Case{8, 2, "6"},
           Case{9, 2, ""},
           Case{10, 2, ""},
           Case{1, 0, ""},
           Case{1, 100, "12:34:56"},
       }) {
    EXPECT_EQ(Piece("12:34:56", c.position, c.count), c.piece) << c.position << "," << c.count;
  }
  EXPECT_EQ(Piece("", 1, 2), "");
}

}  // namespace
}  // namespace tarvelin
