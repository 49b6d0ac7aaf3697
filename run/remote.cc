#include "run/remote.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/process/clock.h"  // MonotonicMillis

namespace tarvelin {

namespace {

constexpr Millis kAnswerWithin = 1000;

// Which status matters most, where several directories each have their own.
int Worse(int a, int b) {
  const auto rank = [](int status) {
    switch (status) {
      case kRemoteRefused: return 3;
      case kRemoteNoRun: return 2;
      case kRemoteNotDone: return 1;
      default: return 0;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

// The state letter of /proc/PID/stat: 'T' for a process stopped by job control.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

struct Line {
  std::string text;
  int status = kRemoteDone;
};

// None for a name that another process than the one it names holds.
// `may_look`: the caller is root or the run's own user.
std::optional<Line> AskOne(Ask ask, const FoundControl& control, uid_t owner, bool may_look) {
  const bool ending = ask == Ask::kNow;
  const ControlAnswer answer =
      AskControl(control.name, control.pid, ask, MonotonicMillis() + kAnswerWithin);
  if (answer.reached == Reached::kSomeoneElse) return std::nullopt;
  if (!may_look) {
    const std::string user = UserName(owner);
    return Line{"the run belongs to " + user + "; only " + user + (owner == 0 ? "" : " or root") +
                    " may " + (ending ? "end its wait" : "read its status"),
                kRemoteRefused};
  }
  if (answer.reached == Reached::kSilent) {
    const std::string pid = "pid " + std::to_string(control.pid);
    if (StateOf(control.pid) == 'T')
      return Line{pid + " is stopped and cannot answer", kRemoteNotDone};
    return Line{pid + " did not answer within 1 s", kRemoteNotDone};
  }
  switch (answer.answer) {
    case Answer::kWaits:
    case Answer::kBusy:
    case Answer::kEnded: return Line{answer.text, kRemoteDone};
    case Answer::kNotWaiting: return Line{answer.text, kRemoteNotDone};
    case Answer::kRefused: break;
  }
  return Line{"the run refused the request", kRemoteRefused};
}

// Every run of the directory asked in turn; none where it has none.
std::vector<Line> AskRunsIn(Ask ask, const std::string& directory) {
  const bool ending = ask == Ask::kNow;
  const uid_t me = ::getuid();
  std::vector<Line> lines;
  struct stat here {};
  std::string why;
  if (::stat(directory.c_str(), &here) != 0) {
    why = std::string(" (") + std::strerror(errno) + ")";
  } else {
    for (const FoundControl& control : ControlsOf(here.st_dev, here.st_ino)) {
      const std::optional<uid_t> owner = OwnerOf(control.pid);
      if (!owner) continue;  // gone since
      // Where this caller can look into the process, a name that no run of
      // this program in this directory holds is someone's trap, and left alone.
      const bool may_look = me == 0 || me == *owner;
      if (may_look && !IsRunOfThisProgramIn(control.pid, here.st_dev, here.st_ino)) continue;
      if (std::optional<Line> line = AskOne(ask, control, *owner, may_look)) {
        lines.push_back(*line);
      }
    }
  }
  if (lines.empty()) {
    lines.push_back(
        {std::string(ending ? "no run of tarvelin waits here" : "no run of tarvelin here") + why,
         ending ? kRemoteNotDone : kRemoteNoRun});
  }
  return lines;
}

}  // namespace

RemoteReport AskRuns(Ask ask, const std::vector<std::string>& directories) {
  RemoteReport report;
  for (const std::string& directory : directories) {
    for (const Line& line : AskRunsIn(ask, directory)) {
      report.text += directory + ": " + line.text + "\n";
      report.status = Worse(report.status, line.status);
    }
  }
  return report;
}

std::vector<std::string> RunsHere() {
  std::vector<std::string> texts;
  for (const Line& line : AskRunsIn(Ask::kStatus, ".")) {
    if (line.status != kRemoteNoRun) texts.push_back(line.text);
  }
  return texts;
}

}  // namespace tarvelin
