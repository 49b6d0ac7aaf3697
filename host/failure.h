// The one failure type of the program: a failure number and the place of the
// step that met it. It is thrown where the failure happens and caught only by
// the error stop.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace tarvelin {

// Operations that can fail take a trailing `At at = At::current()`, so that a
// failure names the step of the run that called them, not the line deep in
// the host layer where it was noticed.
#if defined(__cpp_lib_source_location)
using At = std::source_location;
#else
// clang 14 with libstdc++ 12 has the compiler built-ins but not the library type.
class At {
 public:
  static constexpr At current(const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE()) noexcept {
    return At(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr At(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};
#endif

class Failure : public std::exception {
 public:
  explicit Failure(int number, At at = At::current());

  int number() const { return number_; }
  // Nine characters, "XXXX:YYYY": a hash of the source file's name and the
  // line of the failing step; the same on every run of one build.
  const std::string& location() const { return location_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::string location_;
};

// The message for a failure number; "Unprintable error" for a number without one.
std::string_view MessageFor(int number);

// The one-line report, without line ends:
// "File not found in module TARVELIN at address 1A2B:0042".
std::string ReportLine(const Failure& failure);

// The location text for a source place; exposed for tests.
std::string LocationOf(const At& at);

}  // namespace tarvelin
