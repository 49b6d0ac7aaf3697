/*
 * Checks the message table, the report line and the location text, both through Failure objects
 * and by calling LocationOf with file names of the test's own. Where a location comes from
 * At::current(), the expectations depend on which source line each call stands on, so the layout
 * of those tests matters.
 */
#include "host/failure.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

// The numbers are written out rather than taken from the enumerators, so a changed enumerator
// value fails here. 0, 1, 99 and 255 have no entry; casting them is well defined because the
// enum's underlying type is fixed as int.
TEST(FailureReport, MessagesOfTheTable) {
  struct Case {
    int number;
    const char* message;
  };
  for (const Case& c : {Case{5, "Illegal function call"},   Case{6, "Overflow"},
                        Case{7, "Out of memory"},           Case{13, "Type mismatch"},
                        Case{50, "FIELD overflow"},         Case{52, "Bad file name or number"},
                        Case{53, "File not found"},         Case{54, "Bad file mode"},
                        Case{55, "File already open"},      Case{57, "Device I/O error"},
                        Case{62, "Input past end of file"}, Case{64, "Bad file name"},
                        Case{67, "Too many files"},         Case{68, "Device unavailable"},
                        Case{70, "Permission denied"},      Case{71, "Disk not ready"},
                        Case{72, "Disk-media error"},       Case{75, "Path/File access error"},
                        Case{76, "Path not found"},         Case{0, "Unprintable error"},
                        Case{1, "Unprintable error"},       Case{99, "Unprintable error"},
                        Case{255, "Unprintable error"}}) {
    EXPECT_EQ(MessageFor(static_cast<FailureNumber>(c.number)), c.message) << c.number;
  }
}

// Only the shape of the address is matched, since its digits change when this file is renamed or
// the line moves.
TEST(FailureReport, ReportLineNamesTheModuleAndTheLocation) {
  const Failure failure(FailureNumber::FileNotFound);
  EXPECT_TRUE(std::regex_match(
      ReportLine(failure),
      std::regex("File not found in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << ReportLine(failure);
}

// The two failures must stay on separate lines: the file is the same, so only the line half tells
// them apart.
TEST(FailureReport, EachPlaceHasItsOwnStableLocation) {
  const Failure first(FailureNumber::InputPastEndOfFile);
  const Failure second(FailureNumber::InputPastEndOfFile);
  EXPECT_NE(first.location(), second.location());
  EXPECT_EQ(LocationOf(At::current()).substr(0, 4), first.location().substr(0, 4));
}

// The address names a place in the program's sources, whatever directory the build ran in.
TEST(FailureReport, LocationDependsOnTheFileNameAndLineOnly) {
  // The segment is the file's base name; the offset, the line.
  EXPECT_EQ(LocationOf("run/schedule.cc", 0x39), "E720:0039");
  for (const char* path : {"schedule.cc", "/home/sysop/tarvelin/run/schedule.cc",
                           "/build/tarvelin-1.0.0/obj-x86_64-linux-gnu/../run/schedule.cc"}) {
    EXPECT_EQ(LocationOf(path, 0x39), "E720:0039") << path;
  }
  // The same line of other files gives other segments.
  std::vector<std::string> segments;
  for (const char* file : {"schedule.cc", "handoff.cc", "tarvelin.cc", "host.cc", "number.cc"}) {
    segments.push_back(LocationOf(file, 57).substr(0, 4));
  }
  EXPECT_EQ(std::set<std::string>(segments.begin(), segments.end()).size(), segments.size())
      << testing::PrintToString(segments);
  // Lines above 0xFFFF keep their low 16 bits, so 0x12345 ends as 2345.
  EXPECT_EQ(LocationOf("schedule.cc", 0x12345).substr(4), ":2345");
}

TEST(FailureReport, FailedAllocationIsOutOfMemoryWhereItWasNeeded) {
  EXPECT_EQ(OutOfMemoryAt().number(), 7);
  EXPECT_STREQ(OutOfMemoryAt().what(), "Out of memory");
  // Both default arguments take the line of their own call, so the two calls must share one line
  // to agree.
  EXPECT_EQ(OutOfMemoryAt().location(), LocationOf(At::current()));
}

}  // namespace
}  // namespace tarvelin
