// The controlling terminal, /dev/tty: raw input, the screen drawn through
// the renderer, and its modes given back exactly as they were found.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

#include "host/descriptors.h"
#include "host/terminal/display.h"
#include "host/terminal/renderer.h"

namespace tarvelin {

class Terminal final : public Display {
 public:
  // The controlling terminal in raw mode, or null when there is none.
  static std::unique_ptr<Terminal> Open();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_.get(); }
  // Whether a descriptor is the console: the terminal that controls our session.
  bool IsConsole(int fd) const;

  void Show(const Screen& screen) override;
  void HandBack(const Screen& screen) override;
  void Reclaim() override;
  void DrawWholeNext() override;

 private:
  Terminal(UniqueFd fd, const termios& saved, bool utf8);
  void Write(std::string_view bytes) const;
  // Both false when the terminal refused us for being in the background.
  bool EnterRaw();
  bool SetModes(const termios& modes) const;

  UniqueFd fd_;
  termios saved_;
  bool held_ = false;
  TermSize size_;
  Renderer renderer_;
};

// For the handler of a crash signal, with async-signal-safe calls alone:
// while a Terminal holds the terminal, writes what HandBack writes at the end
// (colours reset, autowrap on, cursor shown) and sets the modes found at the
// start. Does nothing while the terminal is not held, or is held by another
// process group (we were put in the background).
void GiveTerminalBackInHandler();

// Whether the terminal speaks UTF-8: the name of the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty says so, or the locale loaded
// has that codeset.
bool LocaleIsUtf8();
// "UTF-8" or "utf8" in any letter case.
bool SaysUtf8(std::string_view name);

}  // namespace tarvelin
