#include "host/failure.h"

#include <gtest/gtest.h>

#include <regex>

namespace tarvelin {
namespace {

TEST(FailureReport, MessagesOfTheTable) {
  struct Case {
    int number;
    const char* message;
  };
  for (const Case& c : {Case{5, "Illegal function call"}, Case{6, "Overflow"}, Case{7, "Out of memory"},
                        Case{13, "Type mismatch"}, Case{50, "FIELD overflow"},
                        Case{52, "Bad file name or number"}, Case{53, "File not found"},
                        Case{54, "Bad file mode"}, Case{55, "File already open"},
                        Case{57, "Device I/O error"}, Case{62, "Input past end of file"},
                        Case{64, "Bad file name"}, Case{67, "Too many files"},
                        Case{68, "Device unavailable"}, Case{70, "Permission denied"},
                        Case{71, "Disk not ready"}, Case{72, "Disk-media error"},
                        Case{75, "Path/File access error"}, Case{76, "Path not found"},
                        Case{0, "Unprintable error"}, Case{1, "Unprintable error"},
                        Case{99, "Unprintable error"}, Case{255, "Unprintable error"}}) {
    EXPECT_EQ(MessageFor(c.number), c.message) << c.number;
  }
}

TEST(FailureReport, ReportLineNamesTheModuleAndTheLocation) {
  const Failure failure(53);
  EXPECT_TRUE(std::regex_match(ReportLine(failure),
                               std::regex("File not found in module TARVELIN at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << ReportLine(failure);
}

TEST(FailureReport, EachPlaceHasItsOwnStableLocation) {
  const Failure first(62);
  const Failure second(62);
  EXPECT_NE(first.location(), second.location());
  EXPECT_EQ(LocationOf(At::current()).substr(0, 4), first.location().substr(0, 4));
}

}  // namespace
}  // namespace tarvelin
