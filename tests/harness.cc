#include "tests/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/terminal/cp437.h"
#include "testing/pty_child.h"

#ifndef TARVELIN_BINARY
#error "TARVELIN_BINARY must name the program under test"
#endif
#ifndef FAKETIME_LIBRARY
#error "FAKETIME_LIBRARY must name libfaketime.so.1"
#endif

namespace tarvelin::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string ErrnoText(int error) { return std::strerror(error); }

bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return n == 0;
    }
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
}

int Millis(Clock::duration duration) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1000000));
}

// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

int PcFromAnsi(int index) {
  return kAnsiToPc[static_cast<size_t>(index % 8)] + (index >= 8 ? 8 : 0);
}

int SquaredDistance(const VTermColor& a, const VTermColor& b) {
  const int r = a.rgb.red - b.rgb.red;
  const int g = a.rgb.green - b.rgb.green;
  const int bl = a.rgb.blue - b.rgb.blue;
  return r * r + g * g + bl * bl;
}

// A colour that is not one of the 16 indexed ones is matched to the nearest of them.
int PcColour(VTerm* vt, VTermScreen* screen, VTermColor colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
  if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    return PcFromAnsi(colour.indexed.idx);
  }
  vterm_screen_convert_color_to_rgb(screen, &colour);
  int best = 0;
  int best_distance = -1;
  for (int index = 0; index < 16; ++index) {
    VTermColor palette;
    vterm_state_get_palette_color(vterm_obtain_state(vt), index, &palette);
    vterm_screen_convert_color_to_rgb(screen, &palette);
    const int distance = SquaredDistance(colour, palette);
    if (best_distance < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return PcFromAnsi(best);
}

// The continuation half of a wide character.
constexpr uint32_t kContinuation = 0xFFFFFFFF;

// The state letter of /proc/PID/stat ('R', 'S', 'T', ...), or '?' when it cannot be read.
char ProcessState(pid_t pid) {
  std::string stat;
  if (!ReadWhole("/proc/" + std::to_string(pid) + "/stat", stat)) return '?';
  // The command name in parentheses may hold anything, so look after its last ')'.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

}  // namespace

char ProcessStateOf(pid_t pid) { return ProcessState(pid); }

long BlockedInSystemCall(pid_t pid) {
  std::string text;
  if (!ReadWhole("/proc/" + std::to_string(pid) + "/syscall", text)) return -1;
  // "running" while it runs; otherwise the number first, then the arguments.
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? -1 : number;
}

bool BlockedInPoll(pid_t pid) {
  const long call = BlockedInSystemCall(pid);
#ifdef SYS_poll
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

long long BytesReadBy(pid_t pid) {
  std::string text;
  if (!ReadWhole("/proc/" + std::to_string(pid) + "/io", text)) return -1;
  const size_t at = text.find("rchar: ");
  return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + 7);
}

namespace {

// The program under test by a name that every user can reach, in a directory of its own under
// /tmp: the tests that run it as another user need one, and the build directory may lie where
// only the test's user can pass (a home, a directory of mode 0700). A hard link is the program
// itself, so a run and a caller of its control, each started by that name, are one program;
// where no link can be made (another file system) it is a copy.
class ReachableProgram {
 public:
  ReachableProgram() {
    char pattern[] = "/tmp/tarvelin-program-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chmod(pattern, 0755) != 0) return;
    directory_ = pattern;
    const std::string name = directory_ + "/tarvelin";
    if (::link(TARVELIN_BINARY, name.c_str()) == 0 || CopyOf(TARVELIN_BINARY, name)) path_ = name;
  }
  ~ReachableProgram() {
    // Only the process that made it: a test's child that exits runs this too.
    if (directory_.empty() || ::getpid() != maker_) return;
    ::unlink((directory_ + "/tarvelin").c_str());
    ::rmdir(directory_.c_str());
  }
  ReachableProgram(const ReachableProgram&) = delete;
  ReachableProgram& operator=(const ReachableProgram&) = delete;

  // Where none could be made, the build's own.
  const std::string& Path() const { return path_; }

 private:
  static bool CopyOf(const char* from, const std::string& to) {
    std::string bytes;
    if (!ReadWhole(from, bytes)) return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
  }

  const pid_t maker_ = ::getpid();
  std::string directory_;
  std::string path_ = TARVELIN_BINARY;
};

}  // namespace

std::string ProgramPath() {
  static const ReachableProgram program;
  return program.Path();
}
std::string FakeTimeLibrary() { return FAKETIME_LIBRARY; }

// ------------------------------------------------------------------------------------ Cell

void PrintTo(const Cell& cell, std::ostream* os) {
  std::string glyph;
  AppendUtf8(glyph, cell.ch);
  *os << "'" << glyph << "' (U+" << std::hex << std::uppercase << static_cast<uint32_t>(cell.ch)
      << std::dec << ") fg " << cell.fg << " bg " << cell.bg << (cell.blink ? " blink" : "")
      << (cell.bold ? " bold" : "") << (cell.reverse ? " reverse" : "");
}

// ------------------------------------------------------------------------------------ Session

Session::Session(Options options) {
  vt_ = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Session::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Only the cursor's visibility is needed from the callbacks; the cells are read on demand.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &Session::OnTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  if (!own_.Path().empty()) Start(options);
}

Session::~Session() {
  NoteSignalFromOutside();
  CheckHandBack();
  process_.reset();
  vterm_free(vt_);
}

std::vector<std::string> Session::Environment(const Options& options) const {
  std::vector<std::string> env = {"HOME=" + own_.PathOf("home")};
  if (!options.path_unset) {
    env.insert(env.begin(), "PATH=" + options.path.value_or(
                                          (options.board_on_path ? bin_dir_ + ":" : std::string()) +
                                          "/usr/bin:/bin"));
  }
  const auto add = [&env](const char* name, const std::optional<std::string>& value) {
    if (value) env.push_back(std::string(name) + "=" + *value);
  };
  add("TERM", options.term);
  add("LANG", options.lang);
  add("TZ", options.tz);
  add("SHELL", options.shell);
  std::string preload;
  if (options.fake_time) {
    // LD_PRELOAD ourselves rather than through the faketime wrapper, which would stand between
    // us and the program's pid and exit status. DONT_RESET keeps one clock for the program and
    // the commands it starts, instead of each child starting again at the fake time.
    preload = FakeTimeLibrary();
    env.push_back("FAKETIME=@" + *options.fake_time);
    env.push_back("FAKETIME_DONT_RESET=1");
  } else if (options.stepped_time) {
    // With FAKETIME unset, libfaketime reads the file; without its cache, at every reading.
    env.push_back("LD_PRELOAD=" + FakeTimeLibrary());
    env.push_back("FAKETIME_TIMESTAMP_FILE=" + clock_file_);
    env.push_back("FAKETIME_NO_CACHE=1");
  }
  for (const std::string& library : options.preload) {
    preload += (preload.empty() ? "" : ":") + library;
  }
  if (!preload.empty()) env.push_back("LD_PRELOAD=" + preload);
  // A sanitizer build's settings reach the program under test, so that its
  // reports fail the test that caused them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  // An extra entry takes the place of one of the same name: with two, which one the program
  // reads is up to how it looks.
  for (const std::string& entry : options.extra_env) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& had) { return had.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

void Session::WriteBoard(const Options& options) const {
  const std::string body = options.board_script.value_or("echo \"BOARD RAN\"");
  own_.WriteFile("bin/BOARD", "#!/bin/sh\npwd >> '" + board_log_ + "'\n" + body + "\n", 0755);
}

void Session::Start(const Options& options) {
  own_.MakeDir("bin");
  own_.MakeDir("home");
  bin_dir_ = own_.PathOf("bin");
  board_log_ = own_.PathOf("board.log");
  stdout_path_ = own_.PathOf("stdout");
  cwd_ = options.cwd;
  if (cwd_.empty()) {
    own_.MakeDir("work");
    cwd_ = own_.PathOf("work");
  }
  clock_file_ = own_.PathOf("faketime");
  if (options.stepped_time) SetClock(*options.stepped_time);
  WriteBoard(options);
  if (options.stdin_bytes) own_.WriteFile("stdin", *options.stdin_bytes);
  if (options.stdout_to_file) own_.WriteFile("stdout", "");

  pty::Launch launch{
      .argv = options.argv,
      .env = Environment(options),
      .cwd = cwd_,
      .rows = options.rows,
      .cols = options.cols,
      .stdout_closed_pipe = options.stdout_closed_pipe,
      .close_stdout = options.stdout_closed,
      .mask = options.umask,
      // libfaketime keeps its files in /dev/shm under the child's pid in either form.
      .clean_faketime = options.fake_time.has_value() || options.stepped_time.has_value(),
  };
  if (launch.argv.empty()) launch.argv.push_back(ProgramPath());
  runs_program_ = launch.argv.front() == ProgramPath();
  if (options.stdin_bytes) launch.stdin_path = own_.PathOf("stdin");
  if (options.stdin_null) launch.stdin_path = "/dev/null";
  if (!options.stdout_device.empty()) launch.stdout_path = options.stdout_device;
  if (options.stdout_to_file) launch.stdout_path = stdout_path_;
  process_.emplace(launch);
  modes_before_ = process_->ModesAtStart();
  if (!process_->Error().empty()) {
    ADD_FAILURE() << process_->Error();
    Reap(true);
  }
}

void Session::SetClock(std::string_view time) {
  // Renamed into place, so that no reading of the clock finds the file half written.
  const std::string partial = clock_file_ + ".new";
  std::string text = "@";
  text += time;
  text += '\n';
  own_.WriteFile("faketime.new", text);
  if (rename(partial.c_str(), clock_file_.c_str()) != 0) {
    ADD_FAILURE() << "rename " << partial << ": " << ErrnoText(errno);
  }
}

int Session::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<Session*>(user)->cursor_visible_ = value->boolean != 0;
  }
  return 1;
}

void Session::OnOutput(const char* bytes, size_t size, void* user) {
  static_cast<Session*>(user)->replies_.append(bytes, size);
}

void Session::Feed(const char* bytes, size_t size) {
  raw_.append(bytes, size);
  vterm_input_write(vt_, bytes, size);
  // Answer what the emulator answers (cursor reports and the like), as a real terminal would.
  if (!replies_.empty() && master() >= 0) {
    const ssize_t n = write(master(), replies_.data(), replies_.size());
    (void)n;
  }
  replies_.clear();
}

bool Session::Pump(std::chrono::milliseconds wait) {
  bool got = false;
  if (master() < 0) {
    poll(nullptr, 0, static_cast<int>(wait.count()));
  } else {
    pollfd pfd{master(), POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(wait.count())) > 0) {
      std::array<char, 4096> buffer;
      // Bounded, so that a child that never stops writing cannot hold us here.
      for (int chunk = 0; chunk < 16; ++chunk) {
        const ssize_t n = read(master(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        Feed(buffer.data(), static_cast<size_t>(n));
        got = true;
      }
    }
  }
  Reap(false);
  return got;
}

void Session::Reap(bool block) {
  if (!process_ || Exited()) return;
  if (!process_->Reap(block)) return;
  if (termios now{}; tcgetattr(slave(), &now) == 0) modes_after_ = now;
}

void Session::KillAll() {
  if (Pid() <= 0 || Exited()) return;
  pty::KillWithGroup(Pid());
  Reap(true);
}

bool Session::WaitUntil(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Pump(0ms);
  for (;;) {
    if (holds()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    const bool got = Pump(std::min(10ms, std::chrono::milliseconds(Millis(deadline - now))));
    // Once the child has ended and its last output is in, nothing more will come.
    if (!got && Exited() && !Pump(20ms)) return holds();
  }
}

bool Session::WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return RowText(row, false).find(text) != std::string::npos; }, timeout);
}

bool Session::WaitForScreenText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return ScreenContains(text); }, timeout);
}

bool Session::WaitForRaw(std::string_view bytes, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return raw_.find(bytes) != std::string::npos; }, timeout);
}

void Session::TakeOutput() {
  // A poll of the master end waits for what is still on its way through the kernel's buffers.
  // Bounded, as Pump is, against a writer without end.
  for (int round = 0; round < 64 && Pump(0ms); ++round) {
  }
}

int Session::InputPending() const {
  int pending = 0;
  if (slave() < 0 || ioctl(slave(), TIOCINQ, &pending) != 0) {
    ADD_FAILURE() << "cannot count the typed bytes: " << ErrnoText(errno);
    return -1;
  }
  return pending;
}

int Session::WaitExit(std::chrono::milliseconds timeout) {
  if (Pid() <= 0) return -1;
  if (!WaitUntil([this] { return Exited(); }, timeout)) {
    ADD_FAILURE() << "the child did not end within " << timeout.count() << " ms; screen:\n"
                  << ScreenText();
    KillAll();
    return -1;
  }
  // Take in what it wrote last, with a bound in case something it left behind keeps writing.
  const Clock::time_point deadline = Clock::now() + 1s;
  while (Pump(20ms) && Clock::now() < deadline) {
  }
  return *process_->Status();
}

void Session::Type(std::string_view bytes) {
  if (master() < 0) {
    ADD_FAILURE() << "typing on a terminal that is not open";
    return;
  }
  const Clock::time_point deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t n = write(master(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "typing: " << ErrnoText(errno);
      return;
    } else if (Clock::now() >= deadline) {
      ADD_FAILURE() << "typing: the child does not read its input";
      return;
    } else {
      Pump(5ms);  // the input queue is full: let the child run and drain its output meanwhile
    }
  }
}

void Session::Signal(int signal) {
  Reap(false);
  if (Pid() <= 0 || Exited()) {
    ADD_FAILURE() << "signal " << signal << " for a child that is not running";
    return;
  }
  signals_sent_.push_back(signal);
  kill(Pid(), signal);
}

void Session::CloseMaster() {
  if (master() < 0) return;
  Pump(0ms);
  signals_sent_.push_back(SIGHUP);  // the kernel's, to the terminal's session
  process_->CloseMaster();
}

void Session::Resize(int rows, int cols) {
  if (master() < 0) {
    ADD_FAILURE() << "resizing a terminal that is not open";
    return;
  }
  Pump(0ms);  // what was written before the change belongs to the old size
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master(), TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << ErrnoText(errno);
}

void Session::WriteToTerminal(std::string_view bytes) {
  if (slave() < 0) {
    ADD_FAILURE() << "writing to a terminal that is not open";
    return;
  }
  while (!bytes.empty()) {
    const ssize_t n = write(slave(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "writing to the terminal: " << ErrnoText(errno);
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Session::SetModes(const termios& modes) {
  if (slave() < 0 || tcsetattr(slave(), TCSANOW, &modes) != 0) {
    ADD_FAILURE() << "cannot set the terminal modes: " << ErrnoText(errno);
  }
}

void Session::SuspendOutput(bool suspended) {
  if (slave() < 0 || tcflow(slave(), suspended ? TCOOFF : TCOON) != 0) {
    ADD_FAILURE() << "cannot suspend or resume the output: " << ErrnoText(errno);
  }
}

pid_t Session::ForegroundGroup() const { return master() < 0 ? -1 : tcgetpgrp(master()); }

bool Session::Stop(std::chrono::milliseconds timeout) {
  Signal(SIGSTOP);
  return WaitUntil([this] { return !Exited() && ProcessState(Pid()) == 'T'; }, timeout);
}

// ------------------------------------------------------------------------------------ reading

Cell Session::CellAt(int row, int col) const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  if (row < 1 || row > rows || col < 1 || col > cols) {
    ADD_FAILURE() << "no cell at row " << row << ", column " << col;
    return {};
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
  Cell cell;
  if (raw.chars[0] != 0 && raw.chars[0] != kContinuation) cell.ch = raw.chars[0];
  cell.fg = PcColour(vt_, screen_, raw.fg);
  cell.bg = PcColour(vt_, screen_, raw.bg);
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

std::string Session::RowText(int row, bool trim) const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  if (row < 1 || row > rows) {
    ADD_FAILURE() << "no row " << row;
    return {};
  }
  std::string text;
  for (int col = 0; col < cols; ++col) {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &raw);
    if (raw.chars[0] == kContinuation) continue;
    if (raw.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
      AppendUtf8(text, raw.chars[i]);
    }
    if (raw.width > 1) col += raw.width - 1;
  }
  if (trim) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Session::ScreenText() const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += RowText(row);
    text += '\n';
  }
  return text;
}

bool Session::ScreenContains(std::string_view text) const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  for (int row = 1; row <= rows; ++row) {
    if (RowText(row, false).find(text) != std::string::npos) return true;
  }
  return false;
}

int Session::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Session::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// ------------------------------------------------------------------------------------ modes

termios Session::ModesNow() const {
  termios now{};
  if (slave() < 0 || tcgetattr(slave(), &now) != 0) {
    ADD_FAILURE() << "cannot read the terminal modes: " << ErrnoText(errno);
  }
  return now;
}

bool Session::ModesRestored() const {
  const termios after = modes_after_ ? *modes_after_ : ModesNow();
  const termios& before = modes_before_;
  return before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
         before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
         std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
}

void Session::ExpectHandedBack() const {
  EXPECT_TRUE(ModesRestored());
  EXPECT_TRUE(CursorVisible());
  for (const char* alternate : {"\x1b[?1049h", "\x1b[?47h", "\x1b[?1047h"}) {
    EXPECT_EQ(raw_.find(alternate), std::string::npos)
        << "alternate screen switched on by " << testing::PrintToString(alternate);
  }
}

// The program ends with 128 + a signal to end only when it gets one, and one that the test did not
// send came from outside it: a broad kill by name elsewhere on the machine, say. The test fails
// and says so, since nothing in the test explains that end.
void Session::NoteSignalFromOutside() const {
  if (!runs_program_ || !Exited()) return;
  const int status = *process_->Status();
  const int signal = status - 128;
  if (signal != SIGTERM && signal != SIGHUP && signal != SIGINT && signal != SIGQUIT) return;
  if (std::find(signals_sent_.begin(), signals_sent_.end(), signal) != signals_sent_.end()) return;
  ADD_FAILURE() << "the program ended with " << status << ", as by SIG" << sigabbrev_np(signal)
                << ", which this test never sent: a process outside the test signalled it";
}

// A test that failed already has said what went wrong; the check would only add to it.
void Session::CheckHandBack() {
  if (!check_hand_back_ || Pid() <= 0 || testing::Test::HasFailure()) return;
  Reap(false);
  if (!Exited()) {
    ADD_FAILURE() << "the test ended while the child still ran: end the run, or call "
                     "NoHandBackCheck() for a run that cannot hand the terminal back; screen:\n"
                  << ScreenText();
    return;
  }
  SCOPED_TRACE("the terminal handed back at the end of the run");
  ExpectHandedBack();
}

// ------------------------------------------------------------------------------------ files

std::string Session::StdoutBytes() const {
  std::string bytes;
  if (!ReadWhole(stdout_path_, bytes)) {
    ADD_FAILURE() << "standard output was not redirected to a file";
  }
  return bytes;
}

int Session::BoardRuns() const {
  std::string log;
  if (!ReadWhole(board_log_, log)) return 0;
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

std::string Session::BoardLog() const {
  std::string log;
  return ReadWhole(board_log_, log) ? log : std::string();
}

}  // namespace tarvelin::e2e
