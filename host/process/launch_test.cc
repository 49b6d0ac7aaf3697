#include "host/process/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/descriptors.h"
#include "testing/process_ended.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

TEST(InterpreterPath, OnlyAnUpperCaseShellEntryCounts) {
  struct Case {
    std::vector<std::string> environment;
    const char* path;
  };
  for (const Case& c :
       {Case{{"HOME=/root", "SHELL=/bin/bash"}, "/bin/bash"}, Case{{"shell=/bin/bash"}, "/bin/sh"},
        Case{{}, "/bin/sh"}, Case{{"SHELL="}, ""}, Case{{"SHELLX=/x", "SHELL=/y z"}, "/y z"}}) {
    std::vector<char*> entries;
    std::vector<std::string> copies = c.environment;
    for (auto& entry : copies) entries.push_back(entry.data());
    entries.push_back(nullptr);
    EXPECT_EQ(InterpreterPath(entries.data()), c.path);
  }
}

// Long enough for any shell to answer on a loaded machine: these interpreters answer at once.
constexpr int kAmpleMillis = 60000;

char* kNoEnvironment[] = {nullptr};

// What /proc/self shows of a process: its state lines and its process group (the fifth field of
// stat).
std::string Field(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n" + name + ":\t");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 3;
  return text.substr(from, text.find('\n', from) - from);
}

// The signals of a mask as /proc shows it (hexadecimal, bit 0 for signal 1) that a program can
// set; the C library keeps a few of its own, which it ignores in a child it starts.
std::string SettableIn(const std::string& mask) {
  const unsigned long long bits = std::stoull(mask, nullptr, 16);
  std::string signals;
  for (int signal = 1; signal <= 64; ++signal) {
    struct sigaction now {};
    if ((bits >> (signal - 1) & 1) != 0 && ::sigaction(signal, nullptr, &now) == 0) {
      signals += std::to_string(signal) + " ";
    }
  }
  return signals;
}

// Whatever this process ignores or blocks, the interpreter starts as the launch starts it: every
// signal at its default and none blocked. It has no input, this process's error output, and a
// group of its own.
TEST(AskInterpreter, StartsTheInterpreterAsTheLaunchDoes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction kept {};
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &kept), 0);
  sigset_t usr1, mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &usr1, &mask), 0);
  const InterpreterAnswer answer =
      AskInterpreter("/bin/sh",
                     "echo $$; cut -d' ' -f5 /proc/self/stat; cat /proc/self/status; "
                     "readlink /proc/self/fd/0 /proc/self/fd/2",
                     kNoEnvironment, kAmpleMillis);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(SIGINT, &kept, nullptr);

  ASSERT_EQ(answer.error, 0);
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(answer.status, 0) << answer.output;
  std::istringstream lines(answer.output);
  std::string shell, group;
  std::getline(lines, shell);
  std::getline(lines, group);
  EXPECT_EQ(group, shell) << "the interpreter leads no group of its own";
  const std::string text = "\n" + answer.output;
  EXPECT_EQ(SettableIn(Field(text, "SigIgn")), "") << "ignored";
  EXPECT_EQ(SettableIn(Field(text, "SigBlk")), "") << "blocked";
  std::string input, error;
  for (std::string line; std::getline(lines, line);) {
    input = error;
    error = line;
  }
  EXPECT_EQ(input, "/dev/null");
  std::vector<char> ours(4096);
  const ssize_t length = ::readlink("/proc/self/fd/2", ours.data(), ours.size());
  ASSERT_GT(length, 0);
  EXPECT_EQ(error, std::string(ours.data(), static_cast<std::size_t>(length)));
}

// What the interpreter starts goes with it, whether it answered or ran out of time: a
// background job that keeps its output open holds the answer past the limit, one that does
// not lets it end at once, and an interpreter that closes its output and waits for the job
// holds it past the limit as well.
TEST(AskInterpreter, LeavesNothingItStartedRunning) {
  struct Case {
    const char* question;
    int limit_millis;
    bool answered;
  };
  // The third closes its output and goes on: the end of the output is no answer until the
  // interpreter has ended too.
  for (const Case& c : {Case{"sleep 300 >/dev/null & echo $!", kAmpleMillis, true},
                        Case{"sleep 300 & echo $!; wait", 1000, false},
                        Case{"sleep 30 >/dev/null & echo $!; exec >&-; wait", 1000, false}}) {
    SCOPED_TRACE(c.question);
    const InterpreterAnswer answer =
        AskInterpreter("/bin/sh", c.question, kNoEnvironment, c.limit_millis);
    EXPECT_EQ(answer.answered, c.answered);
    // A shell slowed so much that it was ended before it wrote has started nothing to leave.
    if (answer.output.empty() && !c.answered) continue;
    const pid_t job = static_cast<pid_t>(std::atoi(answer.output.c_str()));
    ASSERT_GT(job, 0) << answer.output;
    EXPECT_TRUE(test_support::EndedOrEnding(job)) << "the job " << job << " is left running";
    ::kill(job, SIGKILL);  // should the test fail, it leaves nothing either
  }
}

// A signal that ends the program while the interpreter answers, here one the interpreter sends
// itself, ends the interpreter's group first and then takes its course: nothing the interpreter
// started outlives the program. (A child of our own asks, not a death test: the death test's pipe
// would reach the job, and the test would wait for the job's end.)
TEST(AskInterpreter, ASignalThatEndsTheProgramEndsTheInterpreterFirst) {
  const test_support::TempDir dir;
  const std::string question =
      "sleep 30 >/dev/null 2>&1 & echo $! >" + dir.PathOf("job") + "; kill -TERM $PPID; wait";
  const pid_t asking = ::fork();
  ASSERT_GE(asking, 0);
  if (asking == 0) {
    AskInterpreter("/bin/sh", question, kNoEnvironment, kAmpleMillis);
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(asking, &status, 0), asking);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const pid_t job = static_cast<pid_t>(std::atoi(dir.ReadFile("job").c_str()));
  ASSERT_GT(job, 0);
  EXPECT_TRUE(test_support::EndedOrEnding(job)) << "the job " << job << " is left running";
  ::kill(job, SIGKILL);  // should the test fail, it leaves nothing either
}

// With no descriptor free for the pipe that carries the answer, the interpreter is not started,
// and the answer says why rather than that none came.
TEST(AskInterpreter, WithoutDescriptorsForItsOutputItSaysWhy) {
  const auto ask = [] {
    // The lowest free number is the only one left: a pipe needs two.
    UniqueFd lowest(::open("/dev/null", O_RDONLY));
    const auto limit = static_cast<rlim_t>(lowest.get()) + 1;
    lowest.Reset();
    const rlimit one_free{limit, limit};
    if (::setrlimit(RLIMIT_NOFILE, &one_free) != 0) std::_Exit(2);
    const InterpreterAnswer answer = AskInterpreter("/bin/sh", "echo x", kNoEnvironment, 1000);
    std::fprintf(stderr, "%d %d", answer.error, answer.answered ? 1 : 0);
    std::_Exit(0);
  };
  // Appended, not "^" + a temporary: gcc 12 at -O3 warns of an overlap that cannot be there.
  std::string expected = "^";
  expected += std::to_string(EMFILE) + " 0$";
  EXPECT_EXIT(ask(), testing::ExitedWithCode(0), expected);
}

}  // namespace
}  // namespace tarvelin
