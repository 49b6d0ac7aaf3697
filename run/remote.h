// `tarvelin --now` and `tarvelin --status`: the caller's side of the control
// (host/record/control.h), one line for each run of each directory named.
#pragma once

#include <string>
#include <vector>

#include "host/record/control.h"

namespace tarvelin {

// The exit statuses, as LSB's init scripts give them.
inline constexpr int kRemoteDone = 0;
inline constexpr int kRemoteNotDone = 1;  // --now: a wait that did not end; either: no answer
inline constexpr int kRemoteNoRun = 3;    // --status: a directory without a run
inline constexpr int kRemoteRefused = 4;  // the run is another user's

struct RemoteReport {
  std::string text;
  int status = kRemoteDone;
};

// Asks every run of each directory, in the order given, and waits at most a
// second for each. A process is believed only where this caller may look into
// it and finds this program at work in that directory; a run of another user
// is named as such, and is asked only so that it logs the attempt.
RemoteReport AskRuns(Ask ask, const std::vector<std::string>& directories);

// What each run of the current directory says it does, as --status writes it
// after the directory; none without a run.
std::vector<std::string> RunsHere();

}  // namespace tarvelin
