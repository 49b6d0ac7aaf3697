// Text written to standard output when it is not the terminal: the failure
// report.
#pragma once

#include <string_view>

namespace tarvelin {

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Write(std::string_view text) = 0;
};

class FdOut final : public TextOut {
 public:
  explicit FdOut(int fd) : fd_(fd) {}
  void Write(std::string_view text) override;

 private:
  int fd_;
};

}  // namespace tarvelin
