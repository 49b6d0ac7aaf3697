#include "bench/syscall_count.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"

extern char** environ;

namespace tarvelin::bench {
namespace {

// "1798146448.500913", as strace -ttt writes the instant a call was entered.
Nanos ParseMicros(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return -1;
  return std::atoll(text.substr(0, dot).c_str()) * kNanosPerSecond +
         std::atoll(text.substr(dot + 1).c_str()) * 1000;
}

// One line a call: "PID SECONDS.MICROS name(...) = result". The second half of a call that
// another task's call split ("<... name resumed>") and the lines of signals ("---") and exits
// ("+++") are not calls of their own.
long CountCalls(const std::string& path, Nanos from, Nanos to) {
  std::ifstream in(path);
  if (!in) return -1;
  long calls = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string pid, stamp, rest;
    if (!(fields >> pid >> stamp >> rest)) continue;
    if (rest.rfind("<...", 0) == 0 || rest.rfind("---", 0) == 0 || rest.rfind("+++", 0) == 0)
      continue;
    const Nanos at = ParseMicros(stamp);
    if (at >= from && at < to) ++calls;
  }
  return calls;
}

pid_t StartTrace(const std::string& strace, pid_t pid, const std::string& out) {
  std::vector<std::string> args = {strace, "-f", "-qq", "-ttt",
                                   "-o",   out,  "-p",  std::to_string(pid)};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t tracer = -1;
  if (posix_spawn(&tracer, argv[0], &actions, nullptr, argv.data(), environ) != 0) tracer = -1;
  posix_spawn_file_actions_destroy(&actions);
  return tracer;
}

// strace ends with 128 + SIGINT once it has detached; at once with 1 when it could not attach.
bool Detached(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGINT;
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGINT);
}

}  // namespace

std::vector<long> CountSyscalls(const std::vector<pid_t>& pids, Nanos from, Nanos to) {
  const std::string strace = FindInPath("strace");
  if (strace.empty()) std::cerr << "strace is not installed; no system calls are counted\n";
  const TempDir space;
  std::vector<pid_t> tracers;
  for (size_t at = 0; at < pids.size(); ++at) {
    const std::string out = space.PathOf("trace" + std::to_string(at));
    tracers.push_back(strace.empty() ? -1 : StartTrace(strace, pids[at], out));
  }
  // A call entered before `to` may still be under way: strace writes it as it detaches.
  std::this_thread::sleep_for(std::chrono::nanoseconds(to - RealNow()) + 100ms);
  std::vector<long> counts;
  for (size_t at = 0; at < pids.size(); ++at) {
    int status = 0;
    const bool traced = tracers[at] > 0 && kill(tracers[at], SIGINT) == 0 &&
                        waitpid(tracers[at], &status, 0) == tracers[at] && Detached(status);
    counts.push_back(traced ? CountCalls(space.PathOf("trace" + std::to_string(at)), from, to)
                            : -1);
  }
  return counts;
}

}  // namespace tarvelin::bench
