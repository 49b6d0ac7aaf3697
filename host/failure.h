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

// The failure numbers the program can meet, each named after its message.
enum class FailureNumber : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  TypeMismatch = 13,
  FieldOverflow = 50,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

class Failure : public std::exception {
 public:
  explicit Failure(FailureNumber number, At at = At::current());

  // The number as the report knows it.
  int number() const { return static_cast<int>(number_); }
  // Nine characters, "XXXX:YYYY": a hash of the source file's name and the
  // line of the failing step; the same on every run of one build.
  const std::string& location() const { return location_; }
  const char* what() const noexcept override;

 private:
  FailureNumber number_;
  std::string location_;
};

// What a failed allocation becomes, wherever it happens: Out of memory, at
// the step that needed the memory.
Failure OutOfMemoryAt(At at = At::current());

// The message for a failure number; "Unprintable error" for a number without one.
std::string_view MessageFor(FailureNumber number);

// The one-line report, without line ends:
// "File not found in module TARVELIN at address 1A2B:0042".
std::string ReportLine(const Failure& failure);
// The same line from a failure's message and location, as a run tells them.
std::string ReportLine(std::string_view message, std::string_view location);

// The location text for a source place; exposed for tests, which can also
// name a file of their own.
std::string LocationOf(const At& at);
std::string LocationOf(std::string_view file_name, unsigned line);

}  // namespace tarvelin
