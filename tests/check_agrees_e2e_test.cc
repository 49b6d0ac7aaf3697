// tarvelin --check against a real run of the same machine at the same moment: whatever the check
// answers, the run does. Each set-up is checked once and then run once on a pseudo-terminal, the
// clock set by libfaketime in both. For every set-up:
// - a failure the check reports is the report the run stops with, message and address;
// - a check without failures is a run that reaches BOARD, and one with status 0 a BOARD that
//   starts;
// - the wait the check tells ends where the run's wait ends, within a second;
// - the check leaves the machine as it found it: no file made or changed, BOARD not started.
// Where the two legitimately differ, the check's warnings say more than a run shows: the row says
// so in `differs`.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/descriptors.h"
#include "testing/as_nobody.h"
#include "testing/device_nodes.h"
#include "testing/process_ended.h"
#include "tests/e2e_support.h"
#include "tests/harness.h"

namespace tarvelin::e2e {
namespace {

using test_support::BoardVersion;
using test_support::RealBoardConfig;
using test_support::WithLine;

// What SHELL names.
enum class Shell {
  kSh,
  kBash,
  kUnset,
  kEmpty,
  kRelative,
  kDirectory,
  kMissing,
  kNotExecutable,
  kScriptWithoutHashBang,  // executable, but exec refuses it: it has no #! line
  kFalse,                  // a program that runs nothing and fails
  kEcho,                   // a program that runs nothing and says what it was given
  // bash, with BASH_ENV naming a script that runs `sleep 7` in the background and waits for it
  kBashSlowToStart,
};

// What the interpreter finds as BOARD.
enum class Board {
  kScript,
  kDosLineEnds,         // "#!/bin/sh" and a CR
  kMissingInterpreter,  // "#!" names a program that does not exist
  kMissing,
  kDirectory,
  kNotExecutable,
  kHereWithoutPath,             // no PATH at all, and BOARD in the board's directory
  kNamesAFile,                  // "#!/etc/passwd", a file that is no program
  kNamesADirectory,             // "#!" and a directory
  kDosLineEndsAfterAnArgument,  // "#!/usr/bin/env bash" and a CR
  kDosLineEndsAfterAnOption,    // "#!/bin/sh -e" and a CR
  // A script of mode 0711 owned by root, and the check and the run as another user; for
  // another user than root, mode 0311 of its own.
  kRunnableButNotReadable,
};

// What the board's directory holds beside the two files, or the file systems the program sees.
enum class Around {
  kNothing,
  kScheduleAHeldFifo,         // TARVELIN.DAT a FIFO whose writer never writes
  kBoardConfigAHeldFifo,      // the same as PCBOARD.DAT
  kScheduleADirectory,        // TARVELIN.DAT a directory
  kScheduleDevNull,           // TARVELIN.DAT a link to /dev/null
  kBoardConfigADirectory,     // PCBOARD.DAT a directory
  kFullFileSystem,            // directory FULL a file system without a free inode
  kNoFreeBlockInMemory,       // directory FULL a tmpfs whose blocks are used up
  kNoFreeBlockNorRoom,        // directory FULL an ext4 whose blocks are used up, its directory full
  kReadOnlyFileSystem,        // directory RO a read-only file system
  kReadOnlyWithHandOff,       // the same, holding RO/HANDOFF.TXT
  kReadOnlyWithRootsHandOff,  // the same, RO/HANDOFF.TXT root's and only root's to read or write
  kHandOffAWriteOnlyFifo,     // HANDOFF.TXT a FIFO of root's that others may write but not read
  kHandOffADirectory,         // HANDOFF.TXT a directory
  kHandOffADanglingLink,      // HANDOFF.TXT a link to a file in a missing directory
  kHandOffAFifo,              // HANDOFF.TXT a FIFO that nobody reads
  kHandOffInLowerCase,        // handoff.txt there, empty
  kHandOffALinkToATerminal,   // HANDOFF.TXT a link to a pseudo-terminal nobody has opened
  kHandOffABlockDevice,       // HANDOFF.TXT a block device node (made as root only)
  // The board's directory one that others can write (1777), and in it the file a link of another
  // user's to a root-only file of that name: a run as root follows none.
  kSchedulePlantedLink,
  kBoardConfigPlantedLink,
  kHandOffPlantedLink,
};

// What the root-only files behind the planted links hold, which neither the check nor the run
// may show: good files for a run that waits.
constexpr std::string_view kRootOnly = "RootOnly";

bool PlantsALink(Around around) {
  return around == Around::kSchedulePlantedLink || around == Around::kBoardConfigPlantedLink ||
         around == Around::kHandOffPlantedLink;
}

struct Row {
  const char* name;                     // the test's name: letters, digits and _
  std::optional<std::string> schedule;  // nullopt: no TARVELIN.DAT
  std::optional<std::string> host;      // nullopt: no PCBOARD.DAT
  int status;                           // the check's exit status
  // The failure the check reports and the run stops with, "53 File not found"; with
  // `waiting_run`, the one it warns of. Empty: none.
  std::string failure{};
  const char* start = "2026-12-21 10:00:00";  // the instant of both, in UTC
  const char* tz = "UTC";
  Shell shell = Shell::kSh;
  Board board = Board::kScript;
  Around around = Around::kNothing;
  // Without a failure: whether BOARD runs. It does wherever the check's status is 0.
  bool board_starts = true;
  // The check names the hand-off file a device: the run opens and makes nothing for it.
  bool device = false;
  // On a done or an inactive day, the check's warning of what a waiting run meets: the instant
  // (UTC) at which a run waits and meets it.
  const char* waiting_run = nullptr;
  // Where the check says more than the run shows: its warnings, and why the run differs.
  const char* differs = nullptr;
  // The check cannot know whether the run meets `failure`, and warns that it cannot: the run
  // here does.
  bool cannot_know = false;
  // A text of the files that the check's report must not show.
  const char* unshown = nullptr;
  // A text of the warning that says where it differs, where the row names one.
  const char* warns = nullptr;
  // Both run as the unprivileged user, whom permission bits stop (the test itself as root only).
  bool as_nobody = false;
  // Standard input of both: the terminal, the null device, or a file holding these bytes.
  bool stdin_null = false;
  std::optional<std::string> stdin_bytes{};
};

void PrintTo(const Row& s, std::ostream* os) { *os << s.name; }

constexpr std::string_view kFailureLine = "failure: ";
constexpr std::string_view kRunNow = "run now: ";
constexpr std::string_view kWaits = "waits ";
constexpr std::string_view kInModule = " in module TARVELIN at address ";

std::string LineStarting(const std::vector<std::string>& lines, std::string_view start) {
  for (const std::string& line : lines) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

// The last line of what a run wrote to standard output: its failure report, if it stopped.
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

long long EpochOf(const char* utc) {
  std::tm tm{};
  std::istringstream in(utc);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  return static_cast<long long>(timegm(&tm));
}

// The local time of this instant in that zone, as date(1) gives it in `format`.
std::string LocalText(long long epoch, const char* tz, const char* format = "%H:%M:%S") {
  const std::string command =
      "TZ=" + std::string(tz) + " date -d @" + std::to_string(epoch) + " +" + std::string(format);
  std::string text;
  if (FILE* out = popen(command.c_str(), "r")) {
    std::array<char, 32> buffer{};
    if (std::fgets(buffer.data(), buffer.size(), out) != nullptr) text = buffer.data();
    pclose(out);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The clock's text in the second half of the second that begins at `epoch`: the instant is taken
// to the nearest second, so it is date(1)'s text of the next second. Only where that second is
// on the next day does the text carry into the minutes and hours without wrapping (23:59:59
// gives 24:00:00).
std::string RoundedUp(long long epoch, const char* tz) {
  const std::string next = LocalText(epoch + 1, tz);
  if (LocalText(epoch + 1, tz, "%F") <= LocalText(epoch, tz, "%F")) return next;
  int hours = 0, minutes = 0, seconds = 0;
  const std::string text = LocalText(epoch, tz);
  if (std::sscanf(text.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3) return "";
  const int carried = hours * 3600 + minutes * 60 + seconds + 1;
  std::array<char, 16> rounded{};
  std::snprintf(rounded.data(), rounded.size(), "%02d:%02d:%02d", carried / 3600, carried / 60 % 60,
                carried % 60);
  return rounded.data();
}

// Whether the clock shows `text` at some instant within a second of `instant`.
bool ShownNear(const std::string& text, long long instant, const char* tz) {
  for (const std::string& shown : {RoundedUp(instant - 1, tz), LocalText(instant, tz),
                                   RoundedUp(instant, tz), LocalText(instant + 1, tz)}) {
    if (shown == text) return true;
  }
  return false;
}

// "1 h 2 min 3 s" in seconds; nothing when the text is no such duration.
std::optional<long long> SecondsOf(const std::string& text) {
  long long hours = 0, minutes = 0, seconds = 0;
  std::array<char, 4> h{}, m{}, s{};
  if (std::sscanf(text.c_str(), "%lld %3s %lld %3s %lld %3s", &hours, h.data(), &minutes, m.data(),
                  &seconds, s.data()) != 6 ||
      std::string(h.data()) != "h" || std::string(m.data()) != "min" ||
      std::string(s.data()) != "s") {
    return std::nullopt;
  }
  return hours * 3600 + minutes * 60 + seconds;
}

// Everything a check could change about a tree: each entry's kind, mode, size, inode, times of
// modification and change, and bytes (the target, for a link). Reading changes none of them.
std::map<std::string, std::string> TreeState(const std::string& root) {
  std::map<std::string, std::string> state;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::ostringstream entry;
    entry << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_ino << " "
          << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " " << st.st_ctim.tv_sec << "."
          << st.st_ctim.tv_nsec << " ";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      entry << in.rdbuf();
    } else if (S_ISLNK(st.st_mode)) {
      entry << std::filesystem::read_symlink(path, error).string();
    }
    state[path.substr(root.size())] = entry.str();
  }
  return state;
}

bool NeedsMount(Around around) {
  return around == Around::kFullFileSystem || around == Around::kNoFreeBlockInMemory ||
         around == Around::kNoFreeBlockNorRoom || around == Around::kReadOnlyFileSystem ||
         around == Around::kReadOnlyWithHandOff || around == Around::kReadOnlyWithRootsHandOff;
}

// The board's directory and the tools around it (the interpreters and BOARD), set up alike for
// the check and for the run.
class Machine {
 public:
  explicit Machine(const Row& s) : s_(s) {}

  void Prepare() {
    if (s_.as_nobody) {
      if (::geteuid() != 0) GTEST_SKIP() << "only root may run the program as another user";
      // The unprivileged user may enter and read the board's directory and the tools.
      ASSERT_EQ(::chmod(board_.Path().c_str(), 0755), 0);
      ASSERT_EQ(::chmod(tools_.Path().c_str(), 0755), 0);
    }
    if (s_.schedule) board_.WriteFile("TARVELIN.DAT", *s_.schedule);
    if (s_.host) board_.WriteFile("PCBOARD.DAT", *s_.host);
    tools_.MakeDir("bin");
    const std::string records = "echo ran >> " + ShellQuote(BoardLog());
    switch (s_.board) {
      case Board::kScript:
        tools_.WriteFile("bin/BOARD", "#!/bin/sh\n" + records + "\n", 0755);
        break;
      case Board::kDosLineEnds:
        tools_.WriteFile("bin/BOARD", "#!/bin/sh\r\n" + records + "\r\n", 0755);
        break;
      case Board::kMissingInterpreter:
        tools_.WriteFile("bin/BOARD", "#!/nowhere/sh\n" + records + "\n", 0755);
        break;
      case Board::kMissing: break;
      case Board::kDirectory: tools_.MakeDir("bin/BOARD"); break;
      case Board::kNotExecutable:
        tools_.WriteFile("bin/BOARD", "#!/bin/sh\n" + records + "\n", 0644);
        break;
      case Board::kHereWithoutPath:
        board_.WriteFile("BOARD", "#!/bin/sh\n" + records + "\n", 0755);
        break;
      case Board::kNamesAFile:
        tools_.WriteFile("bin/BOARD", "#!/etc/passwd\n" + records + "\n", 0755);
        break;
      case Board::kNamesADirectory:
        tools_.WriteFile("bin/BOARD", "#!" + tools_.PathOf("bin") + "\n" + records + "\n", 0755);
        break;
      case Board::kDosLineEndsAfterAnArgument:
        tools_.WriteFile("bin/BOARD", "#!/usr/bin/env bash\r\n" + records + "\r\n", 0755);
        break;
      case Board::kDosLineEndsAfterAnOption:
        tools_.WriteFile("bin/BOARD", "#!/bin/sh -e\r\n" + records + "\r\n", 0755);
        break;
      case Board::kRunnableButNotReadable:
        tools_.WriteFile("bin/BOARD", "#!/bin/sh\n" + records + "\n", AsAnother() ? 0711 : 0311);
        // The other user owns the board's directory, and finds its way to BOARD.
        if (AsAnother()) {
          ASSERT_EQ(::chown(board_.Path().c_str(), test_support::kNobody, test_support::kNobody),
                    0);
        }
        ASSERT_EQ(::chmod(tools_.Path().c_str(), 0755), 0);
        break;
    }
    if (s_.shell == Shell::kBashSlowToStart) {
      // The job outlives a hang-up, as one started with nohup: the end of the check's session on
      // the test's terminal would otherwise end it, where the check run from a shell does not.
      tools_.WriteFile("slow_start",
                       "trap '' HUP\nsleep 7 &\necho $! >>" + ShellQuote(JobsFile()) + "\nwait\n");
    }
    if (s_.shell == Shell::kNotExecutable) tools_.WriteFile("shell", "#!/bin/sh\n", 0644);
    if (s_.shell == Shell::kScriptWithoutHashBang) {
      tools_.WriteFile("shell", "exec /bin/sh \"$@\"\n", 0755);
    }
    switch (s_.around) {
      case Around::kScheduleAHeldFifo:
      case Around::kBoardConfigAHeldFifo: {
        const std::string path = FifoPath();
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        // Open for reading and writing, which waits for no other end: a writer from now until
        // the test ends, which never writes.
        writer_.emplace(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(writer_->get(), 0) << path;
        break;
      }
      case Around::kScheduleADirectory: board_.MakeDir("TARVELIN.DAT"); break;
      case Around::kScheduleDevNull:
        ASSERT_EQ(::symlink("/dev/null", board_.PathOf("TARVELIN.DAT").c_str()), 0);
        break;
      case Around::kBoardConfigADirectory: board_.MakeDir("PCBOARD.DAT"); break;
      case Around::kHandOffInLowerCase: board_.WriteFile("handoff.txt", ""); break;
      case Around::kHandOffALinkToATerminal:
        terminal_.emplace();
        ASSERT_EQ(::symlink(terminal_->Path().c_str(), board_.PathOf("HANDOFF.TXT").c_str()), 0);
        break;
      case Around::kHandOffABlockDevice:
        if (!test_support::MakeDeviceNode(board_.PathOf("HANDOFF.TXT"), S_IFBLK, 7, 0)) {
          GTEST_SKIP() << "only root may make a device node";
        }
        break;
      case Around::kHandOffAFifo:
        ASSERT_EQ(::mkfifo(board_.PathOf("HANDOFF.TXT").c_str(), 0644), 0);
        break;
      case Around::kFullFileSystem:
      case Around::kNoFreeBlockInMemory: board_.MakeDir("FULL"); break;
      case Around::kNoFreeBlockNorRoom: {
        board_.MakeDir("FULL");
        // A small ext4 without a block left, and its one directory block full of names: a new
        // name needs a block it does not have. Made once, for the check and the run to mount.
        const std::string image = ShellQuote(image_.PathOf("ext4"));
        const std::string fill =
            "mkfs.ext4 -q -F -b 1024 -N 64 -m 0 -O ^has_journal " + image + " 256 && " +
            "mount -o loop " + image + " " + ShellQuote(board_.PathOf("FULL")) + " && cd " +
            ShellQuote(board_.PathOf("FULL")) +
            " && { dd if=/dev/zero of=fill bs=1k 2>/dev/null; i=0;"
            " while true >\"$(printf %0200d $i)\" 2>/dev/null; do i=$((i+1)); done;"
            " while true >n$i 2>/dev/null; do i=$((i+1)); done; }";
        if (std::system(
                ("unshare -m /bin/sh -c " + ShellQuote(fill) + " >/dev/null 2>&1").c_str()) != 0) {
          GTEST_SKIP() << "no ext4 on a loop device here";
        }
        break;
      }
      case Around::kReadOnlyFileSystem:
      case Around::kReadOnlyWithHandOff:
      case Around::kReadOnlyWithRootsHandOff: board_.MakeDir("RO"); break;
      case Around::kHandOffAWriteOnlyFifo:
        ASSERT_EQ(::mkfifo(board_.PathOf("HANDOFF.TXT").c_str(), 0222), 0);
        ASSERT_EQ(::chmod(board_.PathOf("HANDOFF.TXT").c_str(), 0222), 0);
        break;
      case Around::kHandOffADirectory: board_.MakeDir("HANDOFF.TXT"); break;
      case Around::kHandOffADanglingLink:
        ASSERT_EQ(::symlink("gone/HANDOFF.TXT", board_.PathOf("HANDOFF.TXT").c_str()), 0);
        break;
      case Around::kSchedulePlantedLink:
        PlantLink("TARVELIN.DAT", "10:30:00\r\nN\r\n" + std::string(kRootOnly) + "\r\n");
        break;
      case Around::kBoardConfigPlantedLink:
        PlantLink("PCBOARD.DAT", test_support::BoardConfig("HANDOFF.TXT", std::string(kRootOnly)));
        break;
      case Around::kHandOffPlantedLink:
        PlantLink("HANDOFF.TXT", std::string(kRootOnly) + "\r\n");
        break;
      case Around::kNothing: break;
    }
  }

  void PlantLink(const std::string& name, const std::string& bytes) {
    tools_.WriteFile(name, bytes, 0600);
    ASSERT_EQ(::chmod(board_.Path().c_str(), 01777), 0);
    const std::string link = board_.PathOf(name);
    ASSERT_EQ(::symlink(tools_.PathOf(name).c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), test_support::kNobody, static_cast<gid_t>(-1)), 0);
  }

  // The check, or the run, with its clock from this instant.
  Options For(bool check, long long start, const std::vector<std::string>& unshare) const {
    Options options;
    options.cwd = board_.Path();
    options.tz = s_.tz;
    // The instant as seconds since the epoch, so that a local time that comes twice in a
    // repeated hour is still one instant.
    options.extra_env = {"FAKETIME_FMT=%s"};
    // The unprivileged user cannot read the file that a stepped clock is set through; its runs
    // stop before they wait.
    (check || s_.as_nobody ? options.fake_time : options.stepped_time) = std::to_string(start);
    options.stdout_to_file = true;
    options.stdin_null = s_.stdin_null;
    options.stdin_bytes = s_.stdin_bytes;
    options.argv = {ProgramPath()};
    if (check) options.argv.emplace_back("--check");
    if (s_.board == Board::kHereWithoutPath) {
      options.path_unset = true;
    } else {
      options.path = tools_.PathOf("bin") + ":/usr/bin:/bin";
    }
    switch (s_.shell) {
      case Shell::kSh: options.shell = "/bin/sh"; break;
      case Shell::kBash: options.shell = "/bin/bash"; break;
      case Shell::kUnset: options.shell = std::nullopt; break;
      case Shell::kEmpty: options.shell = ""; break;
      case Shell::kRelative: options.shell = "sh"; break;
      case Shell::kDirectory: options.shell = tools_.Path(); break;
      case Shell::kMissing: options.shell = tools_.PathOf("no-shell"); break;
      case Shell::kNotExecutable:
      case Shell::kScriptWithoutHashBang: options.shell = tools_.PathOf("shell"); break;
      case Shell::kFalse: options.shell = "/bin/false"; break;
      case Shell::kEcho: options.shell = "/bin/echo"; break;
      case Shell::kBashSlowToStart:
        options.shell = "/bin/bash";
        options.extra_env.push_back("BASH_ENV=" + tools_.PathOf("slow_start"));
        break;
    }
    if (AsAnother()) {
      // libfaketime cannot read the session's clock file as that user: the clock runs on. Nor
      // may setpriv, still root, make the clock's shared memory: only the program loads it.
      options.fake_time = options.stepped_time ? options.stepped_time : options.fake_time;
      options.stepped_time.reset();
      options.extra_env.emplace_back("LD_PRELOAD=");
      const std::string id = std::to_string(test_support::kNobody);
      options.argv.insert(options.argv.begin(),
                          {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                           "--", "/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary()});
    }
    std::string mount;
    switch (s_.around) {
      case Around::kFullFileSystem:
        mount = "mount -t tmpfs -o size=64k,nr_inodes=1 tmpfs FULL";
        break;
      case Around::kNoFreeBlockInMemory:
        mount =
            "mount -t tmpfs -o size=64k tmpfs FULL && { dd if=/dev/zero of=FULL/fill "
            "2>/dev/null; true; }";
        break;
      case Around::kNoFreeBlockNorRoom:
        mount = "mount -o loop " + ShellQuote(image_.PathOf("ext4")) + " FULL";
        break;
      case Around::kReadOnlyFileSystem:
        mount = "mount -t tmpfs tmpfs RO && mount -o remount,ro RO";
        break;
      case Around::kReadOnlyWithHandOff:
        mount = "mount -t tmpfs tmpfs RO && printf old >RO/HANDOFF.TXT && mount -o remount,ro RO";
        break;
      case Around::kReadOnlyWithRootsHandOff:
        mount =
            "mount -t tmpfs tmpfs RO && printf old >RO/HANDOFF.TXT && chmod 600 RO/HANDOFF.TXT "
            "&& chmod 755 RO && mount -o remount,ro RO";
        break;
      default: break;
    }
    if (s_.as_nobody) {
      // libfaketime shares its clock through memory that a root process makes root's alone: the
      // program loads it afresh, as the unprivileged user, and the steps before it without it.
      const std::string nobody = std::to_string(test_support::kNobody);
      std::vector<std::string> argv = {"/usr/bin/env",      "-u",
                                       "FAKETIME_SHARED",   "LD_PRELOAD=",
                                       "/usr/bin/setpriv",  "--reuid=" + nobody,
                                       "--regid=" + nobody, "--clear-groups",
                                       "/usr/bin/env",      "LD_PRELOAD=" + FakeTimeLibrary()};
      argv.insert(argv.end(), options.argv.begin(), options.argv.end());
      options.argv = argv;
    }
    if (!mount.empty()) {
      std::vector<std::string> argv = unshare;
      argv.insert(argv.end(), {"/bin/sh", "-c", mount + " && exec \"$@\"", "sh"});
      argv.insert(argv.end(), options.argv.begin(), options.argv.end());
      options.argv = argv;
    }
    return options;
  }

  std::map<std::string, std::string> State() const {
    std::map<std::string, std::string> state = TreeState(board_.Path());
    for (const auto& [name, entry] : TreeState(tools_.Path())) state["tools" + name] = entry;
    return state;
  }
  // How often BOARD has run.
  int BoardRuns() const {
    if (!tools_.Exists("board.log")) return 0;
    const std::string log = tools_.ReadFile("board.log");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  const TempDir& BoardDir() const { return board_; }
  // The background jobs that the interpreter's start-up script has started, one number a line.
  std::vector<pid_t> Jobs() const {
    std::vector<pid_t> jobs;
    if (!traces_.Exists("jobs")) return jobs;
    std::istringstream in(traces_.ReadFile("jobs"));
    for (pid_t job = 0; in >> job;) jobs.push_back(job);
    return jobs;
  }
  // Whether the check and the run are another user's than the test's own: root's test gives
  // BOARD to root and runs them as another.
  bool AsAnother() const { return s_.board == Board::kRunnableButNotReadable && ::geteuid() == 0; }
  std::string FifoPath() const {
    return board_.PathOf(s_.around == Around::kScheduleAHeldFifo ? "TARVELIN.DAT" : "PCBOARD.DAT");
  }

 private:
  std::string BoardLog() const { return tools_.PathOf("board.log"); }
  std::string JobsFile() const { return traces_.PathOf("jobs"); }

  const Row& s_;
  TempDir board_, image_;
  // BOARD and the shells, under /tmp: another user must find its way to them, and TMPDIR may be a
  // directory of root's own that no one else can pass through.
  TempDir tools_{TempDir::ShortPath{}};
  // What the machine's programs leave for the test to read, apart from the machine's state.
  TempDir traces_;
  std::optional<UniqueFd> writer_;
  std::optional<test_support::UnopenedTerminal> terminal_;
};

// The hand-off file as the check names it: a host path that it says will be created empty, or
// exists. Nothing for a device, or for a name the report had to escape.
struct HandOffTold {
  std::string name;
  bool created = false;
};

std::optional<HandOffTold> HandOffOf(const std::vector<std::string>& lines) {
  constexpr std::string_view kStart = "hand-off file: \"";
  const std::string line = LineStarting(lines, kStart);
  const std::size_t end = line.find('"', kStart.size());
  if (line.empty() || end == std::string::npos) return std::nullopt;
  HandOffTold told{line.substr(kStart.size(), end - kStart.size())};
  if (told.name.find('\\') != std::string::npos) return std::nullopt;
  const std::string_view rest = std::string_view(line).substr(end + 1);
  if (rest.starts_with(", will be created empty")) {
    told.created = true;
  } else if (!rest.starts_with(", exists")) {
    return std::nullopt;
  }
  return told;
}

// The path of a device the check names as the hand-off file; nothing for any other.
std::optional<std::string> DeviceOf(const std::vector<std::string>& lines) {
  constexpr std::string_view kStart = "hand-off file: \"";
  const std::string line = LineStarting(lines, kStart);
  const std::size_t end = line.find("\", a device", kStart.size());
  if (end == std::string::npos) return std::nullopt;
  return line.substr(kStart.size(), end - kStart.size());
}

class CheckAgrees : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const Row& s = GetParam();
    if (s.differs) RecordProperty("differs", s.differs);
    if (PlantsALink(s.around) && ::geteuid() != 0) {
      GTEST_SKIP() << "only root can make a link of another user's";
    }
    if (NeedsMount(s.around)) {
      const std::optional<std::vector<std::string>> unshare = MountNamespace();
      if (!unshare) GTEST_SKIP() << "no mount namespace here";
      unshare_ = *unshare;
    }
    ASSERT_NO_FATAL_FAILURE(machine_.Prepare());
  }

  // The check: its report's lines, having changed, drawn and started nothing, and opened no file
  // of the board's directory for writing (which inotify tells as it is closed).
  std::vector<std::string> Check() {
    const Row& s = GetParam();
    const std::map<std::string, std::string> before = machine_.State();
    const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    EXPECT_GE(::inotify_add_watch(watch.get(), machine_.BoardDir().Path().c_str(), IN_CLOSE_WRITE),
              0);
    Session checked(machine_.For(true, EpochOf(s.start), unshare_));
    EXPECT_EQ(checked.WaitExit(), s.status) << checked.StdoutBytes();
    std::array<char, 4096> events{};
    EXPECT_LE(::read(watch.get(), events.data(), events.size()), 0)
        << "the check opened " << reinterpret_cast<const inotify_event*>(events.data())->name
        << " for writing";
    EXPECT_EQ(machine_.State(), before) << "the check changed the machine";
    EXPECT_EQ(machine_.BoardRuns(), 0) << "the check started BOARD";
    EXPECT_EQ(checked.Raw(), "") << "the check drew on the terminal";
    EXPECT_EQ(checked.StdoutBytes().find(kRootOnly), std::string::npos) << checked.StdoutBytes();
    if (s.unshown) {
      EXPECT_EQ(checked.StdoutBytes().find(s.unshown), std::string::npos) << checked.StdoutBytes();
    }
    ExpectTerminalHandedBack(checked);
    for (const pid_t job : machine_.Jobs()) {
      EXPECT_TRUE(test_support::EndedOrEnding(job)) << "the check left the job " << job;
    }
    return LinesOf(checked.StdoutBytes());
  }

  // The wait "D, until ..." ends where the run's wait ends. The check's clock starts within a
  // second of the run's, so the text it names is the clock's at `start` + D or at the second
  // after. The run's clock is then set three seconds short of that instant: a wait that ended
  // sooner shows the text it was set to, one that ended later not the text the check names.
  void ExpectTheWaitTold(Session& run, const std::string& wait) const {
    const Row& s = GetParam();
    const long long start = EpochOf(s.start);
    if (wait.starts_with("until Escape is pressed")) {
      // Midnight does not end it either.
      if (std::string_view(s.tz) == "UTC") {
        run.SetClock(std::to_string((start / 86400 + 1) * 86400 - 2));
        EXPECT_TRUE(run.WaitUntil([&] { return ClockText(run) == "00:00:01"; }))
            << run.ScreenText();
        EXPECT_FALSE(run.Exited());
      }
      run.Type("\x1b");
      EXPECT_EQ(run.WaitExit(), 0);
      return;
    }
    const std::size_t comma = wait.find(", until ");
    ASSERT_NE(comma, std::string::npos) << wait;
    const std::optional<long long> seconds = SecondsOf(wait.substr(0, comma));
    ASSERT_TRUE(seconds) << wait;
    const long long end = start + *seconds;
    const std::string until = wait.substr(comma + 8);
    // Midnight is the date's change: the first text of the new day.
    std::string text = "00:00:00";
    if (until.starts_with("the clock shows ")) {
      text = until.substr(16, 8);
    } else {
      EXPECT_EQ(until, "midnight, then starts BOARD");
    }
    EXPECT_TRUE(ShownNear(text, end, s.tz))
        << "the check: " << wait << "; at its end date(1) shows " << LocalText(end, s.tz);
    if (*seconds > 4) run.SetClock(std::to_string(end - 3));
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_EQ(ClockText(run), text) << "the check: " << wait;
  }

  // A run that waits, at the instant the row names, stops with the failure the check warns of.
  void ExpectTheWaitingRunStops(const std::vector<std::string>& lines) const {
    const Row& s = GetParam();
    constexpr std::string_view kStops = ": a run that waits stops here: ";
    std::string warned;
    for (const std::string& line : lines) {
      if (warned.empty() && line.find(kStops) != std::string::npos) warned = line;
    }
    ASSERT_FALSE(warned.empty()) << "no warning of a waiting run's failure";
    const int board_runs = machine_.BoardRuns();
    Session run(machine_.For(false, EpochOf(s.waiting_run), unshare_));
    EXPECT_EQ(run.WaitExit(), 0);
    const std::string stopped = LastLine(run.StdoutBytes());
    EXPECT_NE(stopped.find(kInModule), std::string::npos) << run.ScreenText();
    EXPECT_NE(warned.find(std::string(kStops) + s.failure + std::string(kInModule)),
              std::string::npos)
        << warned;
    EXPECT_TRUE(warned.ends_with(" " + stopped)) << warned << "\nthe waiting run: " << stopped;
    EXPECT_EQ(machine_.BoardRuns(), board_runs) << "BOARD started after a failure";
  }

  Machine machine_{GetParam()};
  std::vector<std::string> unshare_;
};

TEST_P(CheckAgrees, TheRunDoesWhatTheCheckSays) {
  const Row& s = GetParam();
  const std::vector<std::string> lines = Check();
  const std::string failure = LineStarting(lines, kFailureLine);
  const bool fifo =
      s.around == Around::kScheduleAHeldFifo || s.around == Around::kBoardConfigAHeldFifo;
  if (fifo) {
    const std::string file =
        s.around == Around::kScheduleAHeldFifo ? "TARVELIN.DAT" : "PCBOARD.DAT";
    EXPECT_TRUE(failure.starts_with("failure: reading " + file) &&
                failure.ends_with(": " + file +
                                  " gave no byte for 2 s: a run waits here for as long as it gives "
                                  "none, until a signal ends it"))
        << failure;
  } else if (s.failure.empty() || s.waiting_run != nullptr || s.cannot_know) {
    EXPECT_EQ(failure, "") << testing::PrintToString(lines);
  } else {
    EXPECT_NE(failure.find(": " + s.failure + std::string(kInModule)), std::string::npos)
        << testing::PrintToString(lines);
  }
  if (s.warns != nullptr) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&s](const std::string& line) {
                              return line.starts_with("warning: ") &&
                                     line.find(s.warns) != std::string::npos;
                            }))
        << "no warning holds " << s.warns << " in " << testing::PrintToString(lines);
  }

  // What the hand-off file is before the run; a file system of the run's own is not seen here.
  const std::optional<HandOffTold> hand_off =
      NeedsMount(s.around) ? std::nullopt : HandOffOf(lines);
  const std::optional<struct stat> hand_off_before =
      hand_off ? machine_.BoardDir().Stat(hand_off->name) : std::nullopt;
  if (hand_off) {
    EXPECT_EQ(hand_off_before.has_value(), !hand_off->created) << hand_off->name;
  }

  Session run(machine_.For(false, EpochOf(s.start), unshare_));
  if (fifo) {
    // The run waits on the file until a signal ends it.
    EXPECT_TRUE(run.WaitUntil([&] { return SleepsReading(run, machine_.FifoPath()); }))
        << run.ScreenText();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitExit(), 128 + SIGTERM);
    EXPECT_EQ(machine_.BoardRuns(), 0);
    return;
  }
  const std::string run_now = LineStarting(lines, kRunNow).substr(kRunNow.size());
  ASSERT_FALSE(run_now.empty()) << testing::PrintToString(lines);
  if (run_now.starts_with("meets the end of standard input") ||
      run_now.starts_with("takes the bytes left on standard input")) {
    // The run takes its keys from standard input: at its end it ends, and Escape starts BOARD.
    EXPECT_EQ(run.WaitExit(), 0);
    EXPECT_EQ(run.StdoutBytes().find(kInModule), std::string::npos) << run.StdoutBytes();
    EXPECT_EQ(machine_.BoardRuns(), s.board_starts ? 1 : 0);
    return;
  }
  if (s.cannot_know) {
    // The check says it cannot know; the run meets the failure.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("warning: ") && line.find(" not known ") != std::string::npos;
    })) << testing::PrintToString(lines);
    EXPECT_EQ(run.WaitExit(), 0);
    const std::string stopped = LastLine(run.StdoutBytes());
    const std::string message = s.failure.substr(s.failure.find(' ') + 1);
    EXPECT_TRUE(stopped.starts_with(message + std::string(kInModule))) << stopped;
    EXPECT_EQ(machine_.BoardRuns(), 0) << "BOARD started after a failure";
    return;
  }
  if (!failure.empty()) {
    // A failure in starting BOARD comes after the wait or the notice; Escape ends a wait.
    if (failure.starts_with("failure: starting BOARD")) {
      EXPECT_TRUE(run.WaitUntil([&] {
        return run.Exited() || WaitScreenShown(run) || run.ScreenContains("TARVELIN IS");
      })) << run.ScreenText();
      if (!run.Exited() && WaitScreenShown(run)) run.Type("\x1b");
    }
    EXPECT_EQ(run.WaitExit(), 0);
    const std::string stopped = LastLine(run.StdoutBytes());
    EXPECT_NE(stopped.find(kInModule), std::string::npos) << run.ScreenText();
    EXPECT_TRUE(failure.ends_with(" " + stopped)) << failure << "\nthe run: " << stopped;
    EXPECT_EQ(machine_.BoardRuns(), 0) << "BOARD started after a failure";
    return;
  }
  // A warning that tells where the wait ends tells the end the run waits to.
  constexpr std::string_view kEndsAt = "the wait ends once the clock has passed it, at ";
  for (const std::string& line : lines) {
    const std::size_t at = line.find(kEndsAt);
    if (at == std::string::npos || !run_now.starts_with(kWaits)) continue;
    EXPECT_NE(run_now.find("until the clock shows " + line.substr(at + kEndsAt.size(), 8)),
              std::string::npos)
        << line << "\n"
        << run_now;
  }
  // A device the check names is one the run holds no descriptor of, and makes nothing for.
  const std::optional<std::string> device = DeviceOf(lines);
  EXPECT_EQ(device.has_value(), s.device) << testing::PrintToString(lines);
  const std::map<std::string, std::string> board_before = TreeState(machine_.BoardDir().Path());
  if (run_now.starts_with(kWaits)) {
    ASSERT_TRUE(WaitForWaitScreen(run)) << run.ScreenText();
    if (device) {
      const std::string path =
          device->starts_with('/') ? *device : machine_.BoardDir().PathOf(*device);
      EXPECT_FALSE(HoldsOpen(run, path)) << testing::PrintToString(OpenFilesOf(run.Pid()));
    }
    ExpectTheWaitTold(run, run_now.substr(kWaits.size()));
  } else {
    EXPECT_EQ(run.WaitExit(), 0);
    const char* notice = run_now.starts_with("done for today") ? "TARVELIN IS DONE FOR TODAY!!!"
                                                               : "TARVELIN IS INACTIVE TODAY!!!";
    EXPECT_EQ(run.RowText(1), notice) << run_now << "\n" << run.ScreenText();
  }
  // No failure: the run reached BOARD; with status 0 BOARD started.
  EXPECT_EQ(run.StdoutBytes().find(kInModule), std::string::npos) << run.StdoutBytes();
  EXPECT_EQ(machine_.BoardRuns(), s.board_starts || s.status == 0 ? 1 : 0);
  if (device) {
    EXPECT_EQ(TreeState(machine_.BoardDir().Path()), board_before) << "the run made a file";
  }
  // The hand-off file the check names is the one the run made, empty, or found and kept.
  if (hand_off && run_now.starts_with(kWaits)) {
    const std::optional<struct stat> after = machine_.BoardDir().Stat(hand_off->name);
    ASSERT_TRUE(after.has_value()) << hand_off->name;
    if (hand_off->created) {
      EXPECT_TRUE(S_ISREG(after->st_mode) && after->st_size == 0) << hand_off->name;
    } else {
      EXPECT_EQ(after->st_ino, hand_off_before->st_ino) << hand_off->name;
      EXPECT_EQ(after->st_size, hand_off_before->st_size) << hand_off->name;
      EXPECT_EQ(after->st_mtim.tv_nsec, hand_off_before->st_mtim.tv_nsec) << hand_off->name;
      EXPECT_EQ(after->st_mtim.tv_sec, hand_off_before->st_mtim.tv_sec) << hand_off->name;
    }
  }
  ExpectTerminalHandedBack(run);
  if (s.waiting_run != nullptr) ExpectTheWaitingRunStops(lines);
}

std::string NameOf(const testing::TestParamInfo<Row>& info) { return info.param.name; }

// Good files: the usual made-up PCBOARD.DAT, and a schedule for each way a day goes.
const std::string kBoardConfig = test_support::BoardConfig();
constexpr const char* kWaitDay = "10:30:00\r\nN\r\n";
constexpr const char* kDoneDay = "09:00:00\r\nN\r\n";
constexpr const char* kInactiveDay = "11:00:00\r\nN\r\nMonday\r\n";

INSTANTIATE_TEST_SUITE_P(
    Schedule, CheckAgrees,
    testing::Values(
        Row{.name = "Waits", .schedule = kWaitDay, .host = kBoardConfig, .status = 0},
        Row{.name = "WaitsInColourOnAnotherWeekdayOff",
            .schedule = "10:00:30\r\nY\r\nSunday\r\n",
            .host = kBoardConfig,
            .status = 0},
        Row{.name = "DoneForToday", .schedule = kDoneDay, .host = kBoardConfig, .status = 0},
        Row{.name = "InactiveToday", .schedule = kInactiveDay, .host = kBoardConfig, .status = 0},
        // No run ever waits, so none reads PCBOARD.DAT: its absence is nothing to warn of.
        Row{.name = "EveryDayInactiveAndNoBoardsFile",
            .schedule = "11:00:00\r\nN\r\nSunday\r\nMonday\r\nTuesday\r\nWednesday\r\n"
                        "Thursday\r\nFriday\r\nSaturday\r\n",
            .host = std::nullopt,
            .status = 0},
        Row{.name = "Missing",
            .schedule = std::nullopt,
            .host = kBoardConfig,
            .status = 1,
            .failure = "53 File not found"},
        Row{.name = "Empty",
            .schedule = "",
            .host = kBoardConfig,
            .status = 1,
            .failure = "62 Input past end of file"},
        Row{.name = "OnlyATarget",
            .schedule = "10:30:00\r\n",
            .host = kBoardConfig,
            .status = 1,
            .failure = "62 Input past end of file"},
        Row{.name = "ADirectory",
            .schedule = std::nullopt,
            .host = kBoardConfig,
            .status = 1,
            .failure = "75 Path/File access error",
            .around = Around::kScheduleADirectory},
        Row{.name = "ALinkPlantedWhereOthersCanWrite",
            .schedule = std::nullopt,
            .host = kBoardConfig,
            .status = 1,
            .failure = "53 File not found",
            .around = Around::kSchedulePlantedLink},
        Row{.name = "ALinkToDevNull",
            .schedule = std::nullopt,
            .host = kBoardConfig,
            .status = 1,
            .failure = "62 Input past end of file",
            .around = Around::kScheduleDevNull},
        Row{.name = "ATargetTooLargeANumber",
            .schedule = "9E:99:99\r\nN\r\n",
            .host = kBoardConfig,
            .status = 1,
            .failure = "6 Overflow"},
        Row{.name = "ATargetWithATypeMarkItDoesNotMeet",
            .schedule = "99:99:9%\r\nN\r\n",
            .host = kBoardConfig,
            .status = 1,
            .failure = "13 Type mismatch"},
        Row{.name = "ASilentFifo",
            .schedule = std::nullopt,
            .host = kBoardConfig,
            .status = 1,
            .around = Around::kScheduleAHeldFifo},
        Row{.name = "LineFeedsWithoutCarriageReturns",
            .schedule = "09:00:00\nN\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns of the lone line feeds and that a waiting run would "
                       "find no colour flag; this run is done for today"},
        Row{.name = "AOneDigitHour",
            .schedule = "9:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .start = "2026-12-21 00:00:05",
            .differs = "the check warns that 9:00:00 reads as 00:00:09"},
        Row{.name = "ATargetTheClockNeverShows",
            .schedule = "24:00:01\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns that only Escape ends the wait"},
        Row{.name = "MidnightShownInTheLastHalfSecond",
            .schedule = "24:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-12-21 23:59:30"},
        Row{.name = "ATargetThatEndsTheWaitAtMidnight",
            .schedule = "24:00:00 AM\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .start = "2026-12-21 23:59:30",
            .differs = "the check warns of the text after the target"},
        Row{.name = "AShortTarget",
            .schedule = "10:30\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns that 10:30 reads as 00:10:30"},
        Row{.name = "TextAfterTheTarget",
            .schedule = "10:30:00 AM\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns of the text after the target"},
        Row{.name = "AWeekdayMistyped",
            .schedule = "10:30:00\r\nN\r\nMondya\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns that Mondya names no weekday"},
        Row{.name = "AColourFlagYes",
            .schedule = "10:30:00\r\nYes\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns that Yes is not Y"},
        Row{.name = "StandardInputTheNullDevice",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 2,
            .board_starts = false,
            .differs = "the check warns that a run ends at its first look for a key",
            .stdin_null = true},
        Row{.name = "StandardInputAFileOfKeys",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 2,
            .board_starts = false,
            .differs = "the check warns that a run takes the file's bytes as keys, unread here",
            .stdin_bytes = "abc"},
        Row{.name = "StandardInputAFileWithEscape",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns that a run takes the file's bytes as keys, unread here",
            .stdin_bytes = "a\x1b"},
        // A run that starts BOARD at once looks for no key.
        Row{.name = "StandardInputTheNullDeviceOnADoneDay",
            .schedule = kDoneDay,
            .host = kBoardConfig,
            .status = 0,
            .stdin_null = true},
        Row{.name = "AByteOrderMark",
            .schedule = "\xEF\xBB\xBF"
                        "10:30:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .differs = "the check warns of the byte-order mark, which makes every run done"}),
    NameOf);

INSTANTIATE_TEST_SUITE_P(
    BoardsFile, CheckAgrees,
    testing::Values(
        Row{.name = "Missing",
            .schedule = kWaitDay,
            .host = std::nullopt,
            .status = 1,
            .failure = "53 File not found"},
        Row{.name = "ASilentFifo",
            .schedule = kWaitDay,
            .host = std::nullopt,
            .status = 1,
            .around = Around::kBoardConfigAHeldFifo},
        Row{.name = "ALinkPlantedWhereOthersCanWrite",
            .schedule = kWaitDay,
            .host = std::nullopt,
            .status = 1,
            .failure = "53 File not found",
            .around = Around::kBoardConfigPlantedLink},
        Row{.name = "ADirectory",
            .schedule = kWaitDay,
            .host = std::nullopt,
            .status = 1,
            .failure = "75 Path/File access error",
            .around = Around::kBoardConfigADirectory},
        Row{.name = "Of51Items",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", "x", 51),
            .status = 1,
            .failure = "62 Input past end of file"},
        Row{.name = "Of54Items",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", "x", 54),
            .status = 1,
            .failure = "62 Input past end of file"},
        Row{.name = "Item52Empty",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig(""),
            .status = 1,
            .failure = "52 Bad file name or number"},
        Row{.name = "Item52ABadName",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HAND*OFF.TXT"),
            .status = 1,
            .failure = "64 Bad file name"},
        Row{.name = "Item52InAMissingDirectory",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("NONE\\HANDOFF.TXT"),
            .status = 1,
            .failure = "76 Path not found"},
        Row{.name = "Item52ADirectory",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 1,
            .failure = "75 Path/File access error",
            .around = Around::kHandOffADirectory},
        Row{.name = "Item52UnderAFile",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("PCBOARD.DAT\\HANDOFF.TXT"),
            .status = 1,
            .failure = "76 Path not found"},
        Row{.name = "Item52TooLongAName",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig(std::string(300, 'H')),
            .status = 1,
            .failure = "64 Bad file name"},
        Row{.name = "Item52TheScheduleFile",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("TARVELIN.DAT"),
            .status = 0},
        Row{.name = "Item52AFifo",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 0,
            .around = Around::kHandOffAFifo},
        Row{.name = "Item52ThereInLowerCase",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 0,
            .around = Around::kHandOffInLowerCase},
        Row{.name = "Item52WithABlank",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HAND OFF.TXT"),
            .status = 0},
        Row{.name = "ALineFeedWithoutCarriageReturn",
            .schedule = kWaitDay,
            .host = WithLine(kBoardConfig, 10, "setting 10\nsetting 10b"),
            .status = 2,
            .differs = "the check warns of the lone line feed, which moves items 52 and 55"},
        Row{.name = "Item52ALinkPlantedWhereOthersCanWrite",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 1,
            .failure = "53 File not found",
            .around = Around::kHandOffPlantedLink},
        Row{.name = "Item52ADanglingLink",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 1,
            .failure = "75 Path/File access error",
            .around = Around::kHandOffADanglingLink},
        Row{.name = "Item52MissingOnAReadOnlyFileSystem",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("RO\\HANDOFF.TXT"),
            .status = 1,
            .failure = "70 Permission denied",
            .around = Around::kReadOnlyFileSystem},
        Row{.name = "Item52OnAReadOnlyFileSystem",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("RO\\HANDOFF.TXT"),
            .status = 0,
            .around = Around::kReadOnlyWithHandOff},
        // Another user: the read-only file system refuses the two writing opens (70), the bits
        // the reading one (75); the file system is the stronger reason.
        Row{.name = "Item52RootsOnAReadOnlyFileSystemForAnotherUser",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("RO\\HANDOFF.TXT"),
            .status = 1,
            .failure = "70 Permission denied",
            .around = Around::kReadOnlyWithRootsHandOff,
            .as_nobody = true},
        // Another user, who may write the FIFO but not read it, and nobody reads it: the
        // write-only open fails (68) and ends the tries. Whether something reads it when a run
        // opens it the check cannot know.
        Row{.name = "Item52AFifoAnotherUserMayOnlyWrite",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 2,
            .failure = "68 Device unavailable",
            .around = Around::kHandOffAWriteOnlyFifo,
            .differs = "the check cannot know whether something reads the FIFO, and says so",
            .cannot_know = true,
            .as_nobody = true},
        Row{.name = "Item52MissingWhereNoInodeIsFree",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("FULL\\HANDOFF.TXT"),
            .status = 1,
            .failure = "67 Too many files",
            .around = Around::kFullFileSystem},
        // Blocks used up matter only where a name takes one: not in memory.
        Row{.name = "Item52MissingWhereNoBlockIsFreeInMemory",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("FULL\\HANDOFF.TXT"),
            .status = 0,
            .around = Around::kNoFreeBlockInMemory},
        Row{.name = "Item52MissingWhereNoBlockIsFreeNorRoomInTheDirectory",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("FULL\\HANDOFF.TXT"),
            .status = 2,
            .failure = "67 Too many files",
            .around = Around::kNoFreeBlockNorRoom,
            .differs = "the check cannot know whether the directory must grow, and says so",
            .cannot_know = true},
        Row{.name = "Item52EndsInASeparator",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("NEWDIR\\"),
            .status = 1,
            .failure = "75 Path/File access error"},
        Row{.name = "Item52ADriveLetter",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("C:\\PCB\\HANDOFF.TXT"),
            .status = 1,
            .failure = "68 Device unavailable"},
        Row{.name = "Item52ADeviceByItsPath",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("/dev/null"),
            .status = 0,
            .device = true},
        Row{.name = "Item52ALinkToATerminal",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 0,
            .around = Around::kHandOffALinkToATerminal,
            .device = true},
        Row{.name = "Item52ABlockDevice",
            .schedule = kWaitDay,
            .host = kBoardConfig,
            .status = 0,
            .around = Around::kHandOffABlockDevice,
            .device = true},
        Row{.name = "Item52ThePrinter",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("PRN"),
            .status = 0,
            .device = true},
        Row{.name = "Item55Of124Characters",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", std::string(124, 'x')),
            .status = 0},
        Row{.name = "Item55Of125Characters",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", std::string(125, 'x')),
            .status = 1,
            .failure = "50 FIELD overflow"},
        Row{.name = "Item55Of127Characters",
            .schedule = kWaitDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", std::string(127, 'x')),
            .status = 1,
            .failure = "50 FIELD overflow"},
        Row{.name = "DoneAndTheBoardsFileMissing",
            .schedule = kDoneDay,
            .host = std::nullopt,
            .status = 2,
            .failure = "53 File not found",
            .waiting_run = "2026-12-21 00:00:00",
            .differs = "the check warns of what a run that waits meets; this run is done"},
        Row{.name = "DoneAndItem55Of125Characters",
            .schedule = kDoneDay,
            .host = test_support::BoardConfig("HANDOFF.TXT", std::string(125, 'x')),
            .status = 2,
            .failure = "50 FIELD overflow",
            .waiting_run = "2026-12-21 08:00:00",
            .differs = "the check warns of what a run that waits meets; this run is done"},
        Row{.name = "InactiveAndItem52InAMissingDirectory",
            .schedule = kInactiveDay,
            .host = test_support::BoardConfig("NONE\\HANDOFF.TXT"),
            .status = 2,
            .failure = "76 Path not found",
            .waiting_run = "2026-12-22 00:00:00",
            .differs = "the check warns of what a run on Tuesday meets; this run is inactive"}),
    NameOf);

// A real board's PCBOARD.DAT, where item 52 is the modem's port, and the same with a comma or a
// quote in the free text of lines 2 and 3, which moves items 52 and 55 to other lines.
INSTANTIATE_TEST_SUITE_P(
    RealBoard, CheckAgrees,
    testing::Values(
        Row{.name = "TheModemsPort",
            .schedule = kWaitDay,
            .host = RealBoardConfig(),
            .status = 0,
            .device = true},
        Row{.name = "OneCommaInThePassword",
            .schedule = kWaitDay,
            .host = WithLine(RealBoardConfig(), 3, "SEC,RET"),
            .status = 2,
            .differs = "the check warns that item 52 is line 51; the run makes a file 30"},
        Row{.name = "OneCommaInThePasswordOf14_0",
            .schedule = kWaitDay,
            .host = WithLine(RealBoardConfig("COM1:", "ATM0H0", BoardVersion::k14_0), 3, "SEC,RET"),
            .status = 2,
            .differs = "the check warns that item 52 is line 51; the run makes a file 30"},
        Row{.name = "Item52APieceOfThePassword",
            .schedule = kWaitDay,
            .host = WithLine(RealBoardConfig(), 3, test_support::PasswordOfPieces(50)),
            .status = 2,
            .differs = "the check warns that item 52 is line 3 and tells it by its length; the "
                       "run makes a file PASSW",
            .unshown = "PASSW"},
        Row{.name = "TwoCommasInThePassword",
            .schedule = kWaitDay,
            .host = WithLine(RealBoardConfig(), 3, "S,E,C"),
            .status = 1,
            .failure = "68 Device unavailable"},
        // Done for today: the run that waits, at the day's first second, passes this target
        // unseen, and still meets the comma.
        Row{.name = "DoneAndACommaOnLine5",
            .schedule = "00:00:00 AM\r\nN\r\n",
            .host = WithLine(RealBoardConfig(), 5, "A,B"),
            .status = 2,
            .differs = "the check warns of the comma that moves items 52 and 55; this run is done"},
        Row{.name = "AByteOrderMarkAndOneCommaInThePassword",
            .schedule = kWaitDay,
            .host = "\xEF\xBB\xBF" + WithLine(RealBoardConfig(), 3, "SEC,RET"),
            .status = 2,
            .differs = "the check warns of the mark, and that item 52 is line 51; the run makes a "
                       "file 30"},
        Row{.name = "TheSysopsNameQuoted",
            .schedule = kWaitDay,
            .host = WithLine(RealBoardConfig(), 2, "\"SYSOP"),
            .status = 1,
            .failure = "62 Input past end of file"}),
    NameOf);

INSTANTIATE_TEST_SUITE_P(
    Command, CheckAgrees,
    testing::Values(Row{.name = "ShellUnset",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 0,
                        .shell = Shell::kUnset},
                    Row{.name = "ShellBash",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 0,
                        .shell = Shell::kBash},
                    Row{.name = "ShellEmpty",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kEmpty},
                    Row{.name = "ShellRelative",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kRelative},
                    Row{.name = "ShellADirectory",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kDirectory},
                    Row{.name = "ShellMissing",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kMissing},
                    Row{.name = "ShellNotExecutable",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kNotExecutable},
                    Row{.name = "ShellAScriptWithoutHashBang",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kScriptWithoutHashBang},
                    Row{.name = "ShellAScriptWithoutHashBangAfterAWait",
                        .schedule = "10:00:03\r\nN\r\n",
                        .host = kBoardConfig,
                        .status = 1,
                        .failure = "5 Illegal function call",
                        .shell = Shell::kScriptWithoutHashBang},
                    Row{.name = "ShellAProgramThatFails",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .shell = Shell::kFalse,
                        .board_starts = false,
                        .differs = "the check warns that the interpreter does not find BOARD"},
                    Row{.name = "ShellAProgramThatEchoes",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .shell = Shell::kEcho,
                        .board_starts = false,
                        .differs = "the check warns that the interpreter's answer names no BOARD"},
                    Row{.name = "BoardMissing",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kMissing,
                        .board_starts = false,
                        .differs = "the check warns that the interpreter cannot find BOARD"},
                    Row{.name = "BoardADirectory",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kDirectory,
                        .board_starts = false,
                        .differs = "the check warns that BOARD is no executable file"},
                    Row{.name = "BoardNotExecutable",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kNotExecutable,
                        .board_starts = false,
                        .differs = "the check warns that BOARD is no executable file"},
                    Row{.name = "BoardWithDosLineEnds",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kDosLineEnds,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line ends in CR"},
                    Row{.name = "BoardNamesAMissingInterpreter",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kMissingInterpreter,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line names no program"},
                    Row{.name = "BoardNamesAFileThatIsNoProgram",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kNamesAFile,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line names no program",
                        .warns = "\"/etc/passwd\" on its first line, which is not an executable"},
                    Row{.name = "BoardNamesADirectory",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kNamesADirectory,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line names no program",
                        .warns = "on its first line, which is not an executable file"},
                    Row{.name = "BoardWithDosLineEndsAfterAnArgument",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kDosLineEndsAfterAnArgument,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line ends in CR",
                        .warns = "\"/usr/bin/env\" the argument \"bash\\x0d\" with a CR"},
                    Row{.name = "BoardWithDosLineEndsAfterAnOption",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kDosLineEndsAfterAnOption,
                        .board_starts = false,
                        .differs = "the check warns that BOARD's first line ends in CR",
                        .warns = "\"/bin/sh\" the argument \"-e\\x0d\" with a CR"},
                    Row{.name = "BoardRunnableButNotReadable",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kRunnableButNotReadable,
                        .board_starts = false,
                        .differs = "the check warns that the interpreter cannot read BOARD",
                        .warns = "can be run but not read"},
                    // The check ends the interpreter and its job after 5 s; the run waits the 7 s.
                    Row{.name = "AnInterpreterSlowToStart",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .shell = Shell::kBashSlowToStart,
                        .differs = "the check cannot know where the interpreter finds BOARD",
                        .warns = "the check cannot know where \"/bin/bash\" finds BOARD"},
                    Row{.name = "PathUnsetBashFindsBoardHere",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 0,
                        .shell = Shell::kBash,
                        .board = Board::kHereWithoutPath},
                    Row{.name = "PathUnsetShDoesNotFindBoardHere",
                        .schedule = kDoneDay,
                        .host = kBoardConfig,
                        .status = 2,
                        .board = Board::kHereWithoutPath,
                        .board_starts = false,
                        .differs = "the check warns that dash's default path does not find BOARD"}),
    NameOf);

// Europe/Berlin: on 29 March 2026 the clock goes from 01:59:59 to 03:00:00, on 25 October from
// 02:59:59 back to 02:00:00. The starts are in UTC.
INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, CheckAgrees,
    testing::Values(
        // 01:00 CET: the clock never shows 02:30, and the wait ends at 03:00:00. The check warns
        // with the run's own log line that the target passed unseen.
        Row{.name = "ATargetInTheGap",
            .schedule = "02:30:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .start = "2026-03-29 00:00:00",
            .tz = "Europe/Berlin"},
        // 01:59 CET: ten seconds past the gap.
        Row{.name = "ATargetAfterTheGap",
            .schedule = "03:00:10\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-03-29 00:59:00",
            .tz = "Europe/Berlin"},
        // 01:30 CEST. The clock takes the instant to the nearest second, so the last half
        // second of summer time shows 02:00:00 and 03:00:00 comes once, in winter time.
        Row{.name = "ATargetAtTheEndOfTheRepeatedHour",
            .schedule = "03:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-10-24 23:30:00",
            .tz = "Europe/Berlin"},
        // 01:30 CEST: a second later than any text of the first pass, 03:00:01 comes only after
        // the second, two and a half hours on.
        Row{.name = "ATargetAfterTheRepeatedHour",
            .schedule = "03:00:01\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-10-24 23:30:00",
            .tz = "Europe/Berlin"},
        // 01:30 CEST: the last second of the first pass.
        Row{.name = "ATargetAtTheEndOfTheFirstPass",
            .schedule = "02:59:59\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-10-24 23:30:00",
            .tz = "Europe/Berlin"},
        // 01:00 CET on 28 March 2027, text after a target in the gap: the wait ends at 03:00:00,
        // and the warning says so too.
        Row{.name = "TextAfterATargetInTheGap",
            .schedule = "02:30:00 AM\r\nN\r\n",
            .host = kBoardConfig,
            .status = 2,
            .start = "2027-03-28 00:00:00",
            .tz = "Europe/Berlin",
            .differs = "the check warns of the text after the target"},
        // 02:59 CEST, in the first pass: the target comes within a minute, not an hour later.
        Row{.name = "ATargetInTheFirstPass",
            .schedule = "02:59:30\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2026-10-25 00:59:00",
            .tz = "Europe/Berlin"},
        // Four seconds before the clock falls back, with the target at the end of the repeated
        // hour: the clock goes from 02:59:59 CEST to 02:00:00 CET, and the wait lasts an hour
        // more (half an hour at Lord Howe).
        Row{.name = "FallingBackInBerlin",
            .schedule = "03:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2027-10-31 00:59:56",
            .tz = "Europe/Berlin"},
        Row{.name = "FallingBackInNewYork",
            .schedule = "02:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2027-11-07 05:59:56",
            .tz = "America/New_York"},
        Row{.name = "FallingBackAtLordHowe",
            .schedule = "02:00:00\r\nN\r\n",
            .host = kBoardConfig,
            .status = 0,
            .start = "2027-04-03 14:59:56",
            .tz = "Australia/Lord_Howe"}),
    NameOf);

}  // namespace
}  // namespace tarvelin::e2e
