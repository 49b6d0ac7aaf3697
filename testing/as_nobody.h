// For tests of a refusal: permission bits do not stop the superuser, so as root the part of a test
// that meets the refusal runs in a child (a death test) that has given up root for the
// unprivileged user, as a board's programs run.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvelin::test_support {

inline constexpr uid_t kNobody = 65534;

// Gives up root for the unprivileged user, for good; false when it cannot.
inline bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Gives up root for the unprivileged user, writes what `report` gives to standard error and ends
// with 0; ends with 1, saying so, when root cannot be given up.
template <typename Report>
[[noreturn]] void ReportAsNobody(Report&& report) {
  if (!BecomeNobody()) {
    std::fputs("cannot give up root", stderr);
    std::_Exit(1);
  }
  const std::string text = report();
  std::fputs(text.c_str(), stderr);
  std::_Exit(0);
}

}  // namespace tarvelin::test_support
