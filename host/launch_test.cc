/*
 * Builds small environments in memory and checks which path InterpreterPath picks from each,
 * starting no process.
 */
#include "host/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelin {
namespace {

TEST(InterpreterPath, OnlyAnUpperCaseShellEntryCounts) {
  struct Case {
    std::vector<std::string> environment;
    const char* path;
  };
  // An empty SHELL value gives an empty path; only a missing entry falls back to /bin/sh.
  for (const Case& c :
       {Case{{"HOME=/root", "SHELL=/bin/bash"}, "/bin/bash"}, Case{{"shell=/bin/bash"}, "/bin/sh"},
        Case{{}, "/bin/sh"}, Case{{"SHELL="}, ""}, Case{{"SHELLX=/x", "SHELL=/y z"}, "/y z"}}) {
    std::vector<char*> entries;
    // Mutable copies, since the case is const and the entries are char*; they must outlive the
    // call below.
    std::vector<std::string> copies = c.environment;
    for (auto& entry : copies) entries.push_back(entry.data());
    entries.push_back(nullptr);
    EXPECT_EQ(InterpreterPath(entries.data()), c.path);
  }
}

}  // namespace
}  // namespace tarvelin
