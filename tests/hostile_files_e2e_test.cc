// Files that no operator meant as a schedule or a configuration: devices without end, a FIFO that
// never speaks and one that never stops, a line of a hundred megabytes. Whichever file it is, the
// run ends promptly, with a failure report at the read or on a signal from outside, gives the
// terminal back and starts no BOARD. The real binary runs on a pseudo-terminal with its clock
// set to Monday 21 December 2026, 10:00:00 UTC.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

constexpr std::string_view kSchedule = "TARVELIN.DAT";
constexpr std::string_view kBoardConfigFile = "PCBOARD.DAT";
constexpr off_t kHundredMegabytes = 100 * 1000 * 1000;
// Nothing is drawn before the files are read: the report stands on row 2, the prompt on row 4.
constexpr int kReportRow = 2;
constexpr int kPromptRow = 4;

// A descriptor of the test's own, closed at the end of the test.
class Held {
 public:
  explicit Held(int fd) : fd_(fd) {}
  ~Held() {
    if (fd_ >= 0) ::close(fd_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A child that writes 'A's into a descriptor without end, until the test is over.
class EndlessWriter {
 public:
  explicit EndlessWriter(int fd) : pid_(::fork()) {
    if (pid_ == 0) {
      char bytes[4096];
      std::fill(std::begin(bytes), std::end(bytes), 'A');
      while (::write(fd, bytes, sizeof bytes) > 0) {
      }
      ::_exit(0);
    }
    EXPECT_GT(pid_, 0) << "fork";
  }
  ~EndlessWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  EndlessWriter(const EndlessWriter&) = delete;
  EndlessWriter& operator=(const EndlessWriter&) = delete;

 private:
  pid_t pid_;
};

enum class Kind { kLetters, kSparse, kZero, kUrandom, kSilentFifo, kEndlessFifo };

class HostileFiles : public BoardMachineTest {
 protected:
  // Puts the hostile file under `name`, and the other file of the run as an ordinary one: a
  // schedule that waits, or the usual host file.
  void Place(std::string_view name, Kind kind) {
    ASSERT_NO_FATAL_FAILURE(PlaceHostile(name, kind));
    if (name == kSchedule) {
      WriteBoardConfig();
    } else {
      WriteSchedule(kFarTarget);
    }
  }

  // Whatever the end, no hand-off file was made and BOARD did not run.
  void ExpectNothingStarted(const Session& session) const {
    EXPECT_FALSE(session.BoardRan());
    EXPECT_EQ(dir().List(), (std::vector<std::string>{"PCBOARD.DAT", "TARVELIN.DAT"}));
    ExpectTerminalHandedBack(session);
  }

 private:
  void PlaceHostile(std::string_view name, Kind kind) {
    const std::string path = dir().PathOf(name);
    switch (kind) {
      case Kind::kLetters:
      case Kind::kSparse: return WriteHugeLine(path, kind == Kind::kLetters);
      case Kind::kZero:
      case Kind::kUrandom: {
        const char* device = kind == Kind::kZero ? "/dev/zero" : "/dev/urandom";
        ASSERT_EQ(::symlink(device, path.c_str()), 0) << path;
        return;
      }
      case Kind::kSilentFifo:
      case Kind::kEndlessFifo: {
        // Opened for reading and writing, which waits for no other end: the FIFO has a writer
        // from before the run starts until the test ends.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        writer_end_ = std::make_unique<Held>(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(writer_end_->get(), 0) << path;
        if (kind == Kind::kEndlessFifo)
          feeder_ = std::make_unique<EndlessWriter>(writer_end_->get());
        return;
      }
    }
  }

  // One line of 100 MB and a CR LF: letters, written in big blocks, or NULs, where the file is
  // left sparse.
  static void WriteHugeLine(const std::string& path, bool letters) {
    const Held file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_GE(file.get(), 0) << path;
    if (letters) {
      const std::string block(1 << 20, 'A');
      for (off_t size = 0; size < kHundredMegabytes; size += static_cast<off_t>(block.size())) {
        const size_t part =
            std::min<size_t>(block.size(), static_cast<size_t>(kHundredMegabytes - size));
        ASSERT_EQ(::write(file.get(), block.data(), part), static_cast<ssize_t>(part));
      }
    }
    ASSERT_EQ(::ftruncate(file.get(), kHundredMegabytes), 0);
    ASSERT_EQ(::pwrite(file.get(), "\r\n", 2, kHundredMegabytes), 2);
  }

  std::unique_ptr<Held> writer_end_;
  std::unique_ptr<EndlessWriter> feeder_;
};

// ------------------------------------------------------------------------------ ends with a report

struct ReportCase {
  const char* name;
  std::string_view file;
  Kind kind;
  std::string_view message;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReadEndsWithAReport : public HostileFiles, public testing::WithParamInterface<ReportCase> {};

// The read stops at once, or within the 64 KiB an item may take: the report stands on the
// screen, and a key ends the run.
TEST_P(ReadEndsWithAReport, AndNothingIsStarted) {
  const ReportCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Place(c.file, c.kind));
  Session session(Run());
  const std::string report = std::string(c.message) + " in module TARVELIN at address ";
  EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(kReportRow).starts_with(report); }))
      << session.ScreenText();
  EXPECT_EQ(AnswerPrompt(session, kPromptRow), 0);
  ExpectNothingStarted(session);
}

// An item without end fails with Out of memory, whether its bytes are kept or dropped: a line
// of NULs holds nothing in memory and must be stopped all the same.
//
// /dev/urandom as the host file: the 52 items before the hand-off file's name need 52 commas
// or CRs, and a Ctrl-Z, the end of the data, is half as likely as either: the data ends first,
// all but once in a billion runs.
INSTANTIATE_TEST_SUITE_P(
    HostileFiles, ReadEndsWithAReport,
    testing::Values(
        ReportCase{"ScheduleOfA100MBLineOfLetters", kSchedule, Kind::kLetters, "Out of memory"},
        ReportCase{"ScheduleOfA100MBLineOfNuls", kSchedule, Kind::kSparse, "Out of memory"},
        ReportCase{"ScheduleALinkToDevZero", kSchedule, Kind::kZero, "Out of memory"},
        ReportCase{"ScheduleAFifoWithoutEnd", kSchedule, Kind::kEndlessFifo, "Out of memory"},
        ReportCase{"BoardsFileALinkToDevZero", kBoardConfigFile, Kind::kZero, "Out of memory"},
        ReportCase{"BoardsFileAFifoWithoutEnd", kBoardConfigFile, Kind::kEndlessFifo,
                   "Out of memory"},
        ReportCase{"BoardsFileALinkToDevUrandom", kBoardConfigFile, Kind::kUrandom,
                   "Input past end of file"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// Random bytes as the schedule: a Ctrl-Z soon ends the data, and what comes before it is most
// often a target that has passed (the notice, then BOARD), else one that fails to read, or, once
// in a million runs, one far ahead (the wait). Whichever it is, the run ends promptly, the
// prompt or the wait ended by a key, and the terminal is given back.
TEST_F(HostileFiles, ScheduleALinkToDevUrandomEndsPromptly) {
  ASSERT_NO_FATAL_FAILURE(Place(kSchedule, Kind::kUrandom));
  Session session(Run());
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.Exited() || session.ScreenContains(kPrompt) ||
           session.ScreenContains(kEscapeLine);
  })) << session.ScreenText();
  const bool report = session.ScreenContains(kPrompt);
  if (report) {
    EXPECT_NE(session.RowText(kReportRow).find(" in module TARVELIN at address "),
              std::string::npos)
        << session.ScreenText();
    EXPECT_EQ(AnswerPrompt(session, kPromptRow), 0);
  } else {
    if (session.ScreenContains(kEscapeLine)) session.Type("\x1b");
    EXPECT_EQ(session.WaitExit(), 0);
  }
  EXPECT_EQ(session.BoardRan(), !report) << session.ScreenText();
  ExpectTerminalHandedBack(session);
}

// ------------------------------------------------------------------------------ ends on a signal

struct SignalCase {
  std::string_view file;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.file << ", " << sigabbrev_np(c.signal);
}

class SilentFifo : public HostileFiles, public testing::WithParamInterface<SignalCase> {};

// A FIFO whose writer never writes holds the read for ever; a signal to end ends the run there,
// as it does in the wait.
TEST_P(SilentFifo, EndsOnASignalWhileItIsRead) {
  const SignalCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Place(c.file, Kind::kSilentFifo));
  Session session(Run());
  ASSERT_TRUE(session.WaitUntil([&] { return SleepsReading(session, dir().PathOf(c.file)); }))
      << session.ScreenText();
  // The terminal is the program's by now: raw, the cursor hidden.
  EXPECT_FALSE(session.CursorVisible());
  session.Signal(c.signal);
  EXPECT_EQ(session.WaitExit(), 128 + c.signal);
  ExpectNothingStarted(session);
}

INSTANTIATE_TEST_SUITE_P(
    HostileFiles, SilentFifo,
    testing::Values(SignalCase{kSchedule, SIGTERM}, SignalCase{kSchedule, SIGHUP},
                    SignalCase{kSchedule, SIGINT}, SignalCase{kSchedule, SIGQUIT},
                    SignalCase{kBoardConfigFile, SIGTERM}),
    [](const testing::TestParamInfo<SignalCase>& info) {
      return std::string(info.param.file == kSchedule ? "Schedule" : "BoardsFile") +
             sigabbrev_np(info.param.signal);
    });

}  // namespace
}  // namespace tarvelin::e2e
