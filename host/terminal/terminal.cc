#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/descriptors.h"
#include "host/text.h"

namespace tarvelin {

namespace {

// Cursor hidden, autowrap off while the program draws.
constexpr std::string_view kHold = "\x1b[?25l\x1b[?7l";
// Colours reset, autowrap on, cursor shown.
constexpr std::string_view kHandBack = "\x1b[0m\x1b[?7h\x1b[?25h";

// What a crash handler needs to give the terminal back, for a handler can
// reach nothing but globals; the only state of the terminal outside the
// Terminal object. The descriptor is the terminal's while the Terminal holds
// it raw, and -1 while it does not (before the start, while BOARD runs,
// while stopped or in the background): then the terminal is not ours to set.
// The modes are written only while the descriptor is -1, so that a handler
// never reads them half written.
volatile sig_atomic_t g_held_fd = -1;
termios g_found_modes{};

void Hold(int fd, const termios& found) {
  g_held_fd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_found_modes = found;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_held_fd = fd;
}

void LetGo() { g_held_fd = -1; }

TermSize SizeOf(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    return TermSize{ws.ws_row, ws.ws_col};
  }
  return TermSize{};
}

}  // namespace

void GiveTerminalBackInHandler() {
  const int fd = g_held_fd;
  // A process in the background may not set the modes: the foreground's are not ours.
  if (fd < 0 || tcgetpgrp(fd) != getpgrp()) return;
  const ssize_t written = ::write(fd, kHandBack.data(), kHandBack.size());
  static_cast<void>(written);  // nothing better can be done in a dying process
  while (tcsetattr(fd, TCSANOW, &g_found_modes) != 0 && errno == EINTR) {
  }
}

bool SaysUtf8(std::string_view name) {
  const std::string upper = AsciiUpper(name);
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

bool LocaleIsUtf8() {
  // A minimal system may lack the locale the terminal was set up for: its
  // name still tells what the terminal speaks, as other terminal programs
  // take it.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') continue;
    if (SaysUtf8(name)) return true;
    break;
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && SaysUtf8(codeset);
}

std::unique_ptr<Terminal> Terminal::Open() {
  UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios saved{};
  if (!fd.valid() || tcgetattr(fd.get(), &saved) != 0) return nullptr;
  auto terminal = std::unique_ptr<Terminal>(new Terminal(std::move(fd), saved, LocaleIsUtf8()));
  terminal->Reclaim();
  return terminal;
}

Terminal::Terminal(UniqueFd fd, const termios& saved, bool utf8)
    : fd_(std::move(fd)), saved_(saved), size_(SizeOf(fd_.get())), renderer_(utf8) {}

// The globals let go of the descriptor before it closes with the member.
Terminal::~Terminal() {
  if (held_) LetGo();
}

bool Terminal::IsConsole(int fd) const {
  // /dev/tty itself has a device number of its own, so compare sessions: the
  // console is the terminal whose session is ours.
  const pid_t session = tcgetsid(fd);
  return isatty(fd) && session >= 0 && session == tcgetsid(fd_.get());
}

void Terminal::Write(std::string_view bytes) const { WriteAll(fd_.get(), bytes); }

bool Terminal::EnterRaw() {
  // Raw input: no echo, no lines, no signal keys (Ctrl-C is a key like any
  // other), no flow control, no CR to NL. Output processing stays as it was.
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return SetModes(raw);
}

bool Terminal::SetModes(const termios& modes) const {
  while (tcsetattr(fd_.get(), TCSANOW, &modes) != 0 && errno == EINTR) {
    // In the background the system refuses and sends SIGTTOU, which we
    // catch: trying again would only send another.
    if (tcgetpgrp(fd_.get()) != getpgrp()) return false;
  }
  return true;
}

void Terminal::Show(const Screen& screen) {
  // Not ours while in the background: the shell's output is on it.
  if (held_) Write(renderer_.Update(screen, size_));
}

void Terminal::HandBack(const Screen& screen) {
  if (!held_) return;
  std::string out = renderer_.Update(screen, size_);
  out += renderer_.MoveCursor(screen, size_);
  out += kHandBack;
  Write(out);
  SetModes(saved_);
  held_ = false;
  LetGo();
}

void Terminal::Reclaim() {
  // Set first, so that no crash between the raw modes and the hold can leave them behind.
  Hold(fd_.get(), saved_);
  // Refused in the background: SIGTTOU is on its way, and its stop lasts
  // until the shell brings us to the foreground and continues us.
  if (!EnterRaw()) {
    held_ = false;
    LetGo();
    return;
  }
  Write(kHold);
  held_ = true;
}

void Terminal::DrawWholeNext() {
  size_ = SizeOf(fd_.get());
  renderer_.Invalidate();
}

}  // namespace tarvelin
