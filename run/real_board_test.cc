// A run on a PCBOARD.DAT laid out as a real board's, where item 52 is the modem's port: the run
// reaches BOARD without a file for the port, and the hand-off text keeps its limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run/handoff.h"
#include "run/tarvelin.h"
#include "testing/board_config.h"
#include "testing/failure_of.h"
#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::FailureNumberOf;

namespace fs = std::filesystem;
using test_support::RealBoardConfig;

std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RealBoardTest, ItemsAreTheLinesOfThePortAndTheInitString) {
  const test_support::TempDir scratch;
  const test_support::CurrentDirectory in_scratch{scratch.Path()};
  scratch.WriteFile("PCBOARD.DAT", RealBoardConfig("COM2:", "AT&C1&D2M0H0"));
  Channels files;
  const BoardConfigItems items = ReadHostItems(files);
  EXPECT_EQ(items.item52, "COM2:");
  EXPECT_EQ(items.item55, "AT&C1&D2M0H0");
}

TEST(RealBoardTest, TheModemsPortOpensNothingAndTheTextKeepsItsLimits) {
  struct Case {
    std::string port;
    std::size_t init_length;
    int failure;  // 0: the run reached BOARD
    std::vector<std::string> files;
  };
  const std::vector<std::string> own{"PCBOARD.DAT", "TARVELIN.DAT"};
  const std::vector<Case> cases{
      {"COM1:", 6, 0, own},
      {"com2:", 124, 0, own},
      {"COM3:", 125, 50, own},  // at the second write
      {"LPT1:", 127, 50, own},  // at the first
      {"NONE", 6, 0, {"NONE", "PCBOARD.DAT", "TARVELIN.DAT"}},
      {"PORT1F", 127, 50, {"PCBOARD.DAT", "PORT1F", "TARVELIN.DAT"}},
      {"COM1", 6, 0, own},  // as the modem program writes it
      {"NUL", 125, 50, own},
      {"/dev/null", 124, 0, own},  // the port by its path: a device as well
      {"/dev/null", 125, 50, own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + " with a text of " + std::to_string(c.init_length));
    const test_support::TempDir scratch;
    const test_support::CurrentDirectory in_scratch{scratch.Path()};
    scratch.WriteFile("TARVELIN.DAT", "23:00:00\r\nN\r\n");
    scratch.WriteFile("PCBOARD.DAT", RealBoardConfig(c.port, std::string(c.init_length, 'A')));
    fakes::Machine machine;
    machine.clock.Set(2026, 12, 21, 10, 0, 0);
    machine.keys.queue.push_back({0, "\x1b"});
    Host host(machine.Parts());
    const int failure = FailureNumberOf([&host] { RunTarvelin(host); });
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(machine.launcher.runs.size(), failure == 0 ? 1u : 0u);
    EXPECT_EQ(Listing(), c.files);
    for (const std::string& name : c.files) {
      if (name != "PCBOARD.DAT" && name != "TARVELIN.DAT") {
        EXPECT_EQ(fs::file_size(name), 0u) << name;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelin
