// How the process ends. The real one exits; a test's fake throws.
#pragma once

namespace tarvelin {

class Ending {
 public:
  virtual ~Ending() = default;
  [[noreturn]] virtual void Exit(int status) = 0;
};

class ProcessEnding final : public Ending {
 public:
  [[noreturn]] void Exit(int status) override;
};

}  // namespace tarvelin
