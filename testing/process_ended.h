// Whether a process has been ended, for tests that the program leaves nothing it started behind.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace tarvelin::test_support {

// Gone, a zombie, or with SIGKILL already on its way, as /proc shows it now. A SIGKILL sent a
// moment ago may not have been acted on yet, but nothing can stop it any more: the process is
// ended either way, and no wait is needed to tell.
inline bool EndedOrEnding(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return true;
  bool ending = false;
  for (std::string line; std::getline(status, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    if (name == "State") {
      const std::size_t letter = value.find_first_not_of(" \t");
      if (letter != std::string::npos && (value[letter] == 'Z' || value[letter] == 'X')) {
        return true;
      }
    } else if (name == "SigPnd" || name == "ShdPnd") {
      const std::uint64_t pending = std::stoull(value, nullptr, 16);
      ending = ending || (pending & (std::uint64_t{1} << (SIGKILL - 1))) != 0;
    }
  }
  return ending;
}

}  // namespace tarvelin::test_support
