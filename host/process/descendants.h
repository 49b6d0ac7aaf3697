// The processes below this one, as /proc shows them, and a signal passed on
// to all of them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

// Sends `signal` to every process below this one, then SIGCONT, so that a
// stopped one acts on it too; first to `interpreter` unless it is gone
// (`interpreter_ended`: its number may already be another process's). On
// Linux the processes are found through /proc, read again until a reading
// finds none that has not had it, so that one forked meanwhile gets it as
// well; elsewhere the interpreter alone gets it.
void SignalEveryDescendant(pid_t interpreter, bool interpreter_ended, int signal);

// The parent process named in the text of /proc/PID/stat, whose second field,
// the command's name in parentheses, may itself hold blanks and parentheses.
std::optional<pid_t> ParentInStat(std::string_view stat);
// The processes below `root` in a list of (process, parent) pairs: its
// children, theirs, and so on.
std::vector<pid_t> DescendantsOf(pid_t root, const std::vector<std::pair<pid_t, pid_t>>& parents);

}  // namespace tarvelin
