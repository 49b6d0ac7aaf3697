// example/run, the README's first command, on a pseudo-terminal with its clock set by
// libfaketime: it shows the wait screen and then its stand-in BOARD at any time of day, also in
// the last seconds before midnight, when "eight seconds ahead" would lie on the next day.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/board_file_kinds.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

// Up to eight seconds until midnight, eight of waiting and a loaded machine.
constexpr std::chrono::milliseconds kExampleTimeout = 40s;

struct Hour {
  const char* name;
  const char* start;      // the fake clock, local time (UTC)
  const char* date_line;  // the day of the wait
  const char* target_prefix;
};
void PrintTo(const Hour& hour, std::ostream* os) { *os << hour.start; }

// Each row waits in real time, so each is a test of its own, run beside the other.
class ExampleAtHour : public BoardMachineTest, public testing::WithParamInterface<Hour> {};

TEST_P(ExampleAtHour, ShowsTheWaitAtAnyHour) {
  const Hour& c = GetParam();
  // The example makes a board directory of its own.
  Options options = Run();
  options.argv = {"/bin/sh", TARVELIN_EXAMPLE_RUN, ProgramPath()};
  options.fake_time = c.start;
  Session session(options);

  ASSERT_TRUE(session.WaitForScreenText(kEscapeLine, kExampleTimeout)) << session.ScreenText();
  EXPECT_TRUE(session.ScreenContains(c.date_line)) << session.ScreenText();
  const std::string clock_row = session.RowText(14);
  ASSERT_GE(clock_row.size(), 8u) << clock_row;
  const std::string target = clock_row.substr(clock_row.size() - 8);
  EXPECT_TRUE(IsTimeText(target)) << clock_row;
  EXPECT_TRUE(target.starts_with(c.target_prefix)) << clock_row;

  EXPECT_TRUE(session.WaitForScreenText("BOARD (stand-in)", kExampleTimeout))
      << session.ScreenText();
  // Line 52 is the modem's port, as on a real board: no file of that name was made.
  EXPECT_TRUE(session.ScreenContains("with its modem on COM1:.")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(kExampleTimeout), 0);
  EXPECT_EQ(session.Raw().find("DONE FOR TODAY"), std::string::npos) << session.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    ExampleE2e, ExampleAtHour,
    testing::Values(Hour{"Noon", "2026-12-24 12:00:00", "Thursday, December 24  2026", "12:00:"},
                    Hour{"BeforeMidnight", "2026-12-24 23:59:55", "Friday, December 25  2026",
                         "00:00:"}),
    [](const testing::TestParamInfo<Hour>& info) { return std::string(info.param.name); });

// The example's PCBOARD.DAT is a PCBoard 15.3 board's, line by line of the kinds its setup
// writes, with the modem's port on line 52 and its init string on 55.
std::string ExamplePcboardDat() {
  std::string example = TARVELIN_EXAMPLE_RUN;
  example.replace(example.rfind("/run"), 4, "/PCBOARD.DAT");
  std::ifstream in(example, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExampleFiles, PcboardDatIsLaidOutAsABoardKeepsIt) {
  const std::string file = ExamplePcboardDat();
  const std::vector<std::string> lines = BoardLines(file);
  ASSERT_EQ(lines.size(), 349u);
  EXPECT_TRUE(file.ends_with("\r\n"));
  EXPECT_EQ(lines[0], "*** PCBoard Version 14.5 & 15.0 data file ***");
  EXPECT_EQ(lines[51], "COM1:");
  EXPECT_EQ(lines[54], "ATM0H0");
  EXPECT_EQ(LinesOfTheWrongKind(lines), std::vector<std::string>{});
}

// The kinds that hold the example to the layout refuse a value of another kind on one line, and
// take the edges of their own.
TEST(ExampleFiles, EachLinesKindRefusesOtherValues) {
  struct Case {
    int line;
    std::string text;
    bool wrong;
  };
  const std::vector<Case> cases = {
      {1, "PCBoard 15.3", true},
      {2, "JANE, OPERATOR", true},
      {3, "\"HUSH", true},
      {4, "Y", true},
      {4, "1", true},
      {54, "0", false},
      {51, "100", true},
      {51, "99", false},
      {51, "2O", true},
      {24, "C:\\PCB\\HELP", true},
      {24, "", false},
      {179, "WORK\\", false},
      {29, "C:\\PCB\\MAIN\\USERS FILE", true},
      {29, "C:\\PCB\\MAIN\\", true},
      {29, "C:\\PCB\\MAIN\\USERS.DATA", true},
      {29, "", false},
      {52, "COM1", true},
      {52, "PORT3", false},
      {53, "14400", true},
      {66, "24:01", true},
      {66, "9:30", true},
      {66, "24:00", false},
      {87, "1", false},
      {94, std::string(66, 'x'), true},
      {94, std::string(65, 'x'), false},
      {96, "ZIP", true},
      {107, "X", true},
      {110, "29", true},
      {131, "256", true},
      {6, "999", false},
      {159, "0x3F8", true},
      {159, "3E8", false},
      {186, "TOOLONGNAME", true},
      {203, "c", true},
      {203, "C-E", false},
      {293, "0700", true},
      {296, "X", true},
      {310, "-1", true},
      {310, "YNNNNNY", false},
      {343, "-32", true},
      {343, "-31", false},
      {349, "COPY,X", true},
  };
  const std::vector<std::string> lines = BoardLines(ExamplePcboardDat());
  ASSERT_EQ(LinesOfTheWrongKind(lines), std::vector<std::string>{});
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
    std::vector<std::string> changed = lines;
    changed[static_cast<std::size_t>(c.line) - 1] = c.text;
    const std::vector<std::string> expected =
        c.wrong ? std::vector<std::string>{"line " + std::to_string(c.line) + ": " + c.text}
                : std::vector<std::string>{};
    EXPECT_EQ(LinesOfTheWrongKind(changed), expected);
  }
  std::vector<std::string> longer = lines;
  longer.emplace_back("0");
  EXPECT_EQ(LinesOfTheWrongKind(longer), std::vector<std::string>{"line 350: 0"});
}

}  // namespace
}  // namespace tarvelin::e2e
