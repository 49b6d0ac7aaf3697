// The terminal the screen model is shown on.
#pragma once

#include "host/terminal/screen.h"

namespace tarvelin {

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the model; returns once it is written.
  // The cursor is hidden meanwhile, and is not kept at the model's cursor.
  virtual void Show(const Screen& screen) = 0;
  // Gives the terminal back as it was found: input modes, colours, autowrap
  // and a visible cursor at the model's cursor; nothing is cleared.
  virtual void HandBack(const Screen& screen) = 0;
  // Takes the terminal again after HandBack, or after the program was stopped
  // and continued.
  virtual void Reclaim() = 0;
  // The terminal may show something else now, or have another size: the
  // next Show draws the whole frame.
  virtual void DrawWholeNext() = 0;
};

// No terminal at all, as under cron: the model runs and nothing is drawn.
class NoDisplay final : public Display {
 public:
  void Show(const Screen&) override {}
  void HandBack(const Screen&) override {}
  void Reclaim() override {}
  void DrawWholeNext() override {}
};

}  // namespace tarvelin
