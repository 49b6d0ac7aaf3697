/*
 * Signals the processes below this one, found by reading /proc. ReadParents pairs each numbered
 * entry with its parent through ParentInStat, and DescendantsOf walks those pairs down from this
 * process. SignalEveryDescendant repeats reading and sending until a reading brings no process
 * number it has not yet signalled.
 */
#include "host/process/descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include "host/descriptors.h"

namespace tarvelin {

namespace {

std::optional<pid_t> NumberOf(std::string_view text) {
  pid_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit, so "12a" would pass as 12 without
  // the check of the end.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// Every process of the system with its parent, as /proc shows them now;
// empty where there is no /proc.
std::vector<std::pair<pid_t, pid_t>> ReadParents() {
  std::vector<std::pair<pid_t, pid_t>> parents;
  const DirStream proc = OpenDirStream("/proc");
  if (proc == nullptr) return parents;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::optional<pid_t> pid = NumberOf(entry->d_name);
    if (!pid) continue;
    const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) continue;  // ended meanwhile
    char text[1024];
    // The parent stands near the start of the text, so a cut at 1024 bytes does no harm.
    const ssize_t n = ::read(fd.get(), text, sizeof text);
    if (n <= 0) continue;
    if (const auto parent = ParentInStat(std::string_view(text, static_cast<std::size_t>(n)))) {
      parents.emplace_back(*pid, *parent);
    }
  }
  return parents;
}

}  // namespace

void SignalEveryDescendant(pid_t interpreter, bool interpreter_ended, int signal) {
  std::set<pid_t> sent;
  const auto send = [&sent, signal](pid_t pid) {
    // Without this set, a descendant that outlives the signal would keep the loop below going.
    if (!sent.insert(pid).second) return false;
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    return true;
  };
  if (!interpreter_ended) send(interpreter);
  for (bool more = true; more;) {
    more = false;
    // send stands left of || so that it runs for each process, even once more is true.
    for (const pid_t pid : DescendantsOf(::getpid(), ReadParents())) more = send(pid) || more;
  }
}

std::optional<pid_t> ParentInStat(std::string_view stat) {
  // "pid (name) state ppid ...": the name ends at the last parenthesis.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // From "99 (a) S 7 (b)) S 12 99" the rest is " S 12 99": the first round drops "S", the second
  // returns 12.
  for (int field = 0; field < 2; ++field) {
    const std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    if (field == 1) return NumberOf(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::vector<pid_t> DescendantsOf(pid_t root, const std::vector<std::pair<pid_t, pid_t>>& parents) {
  std::vector<pid_t> below;
  std::set<pid_t> known = {root};
  // Each pass takes in the children of those already found, a generation deeper.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [pid, parent] : parents) {
      // A known process is not inserted again, so root stays out of the result and a cycle in the
      // pairs still ends.
      if (known.count(parent) != 0 && known.insert(pid).second) {
        below.push_back(pid);
        more = true;
      }
    }
  }
  return below;
}

}  // namespace tarvelin
