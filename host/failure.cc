/*
 * Turns a failure number and a source place into the text a report shows. A Failure works out its
 * location as it is built, while its message is looked up in the table on each call of what().
 * ReportLine joins the two, and its overload for plain text gives the same line where only the
 * message and location have been passed on.
 */
#include "host/failure.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tarvelin {

namespace {

constexpr auto kMessages = std::to_array<std::pair<FailureNumber, std::string_view>>({
    {FailureNumber::IllegalFunctionCall, "Illegal function call"},
    {FailureNumber::Overflow, "Overflow"},
    {FailureNumber::OutOfMemory, "Out of memory"},
    {FailureNumber::TypeMismatch, "Type mismatch"},
    {FailureNumber::FieldOverflow, "FIELD overflow"},
    {FailureNumber::BadFileNameOrNumber, "Bad file name or number"},
    {FailureNumber::FileNotFound, "File not found"},
    {FailureNumber::BadFileMode, "Bad file mode"},
    {FailureNumber::FileAlreadyOpen, "File already open"},
    {FailureNumber::DeviceIoError, "Device I/O error"},
    {FailureNumber::InputPastEndOfFile, "Input past end of file"},
    {FailureNumber::BadFileName, "Bad file name"},
    {FailureNumber::TooManyFiles, "Too many files"},
    {FailureNumber::DeviceUnavailable, "Device unavailable"},
    {FailureNumber::PermissionDenied, "Permission denied"},
    {FailureNumber::DiskNotReady, "Disk not ready"},
    {FailureNumber::DiskMediaError, "Disk-media error"},
    {FailureNumber::PathFileAccessError, "Path/File access error"},
    {FailureNumber::PathNotFound, "Path not found"},
});

std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LocationOf(const At& at) { return LocationOf(at.file_name(), at.line()); }

std::string LocationOf(std::string_view file_name, unsigned line) {
  // FNV-1a over the file's base name (not its full path, so that the build
  // directory does not change it), folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : BaseName(file_name)) {
    hash = (hash ^ c) * 16777619u;
  }
  // The upper half of the hash is mixed into the lower, so all 32 bits count.
  const unsigned segment = (hash >> 16) ^ (hash & 0xFFFFu);
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment & 0xFFFFu, line & 0xFFFFu);
  return text;
}

Failure::Failure(FailureNumber number, At at) : number_(number), location_(LocationOf(at)) {}

// data() serves as a C string here because the views MessageFor returns cover whole string
// literals, which end in a null byte. A table entry made from part of a longer text would break
// this.
const char* Failure::what() const noexcept { return MessageFor(number_).data(); }

Failure OutOfMemoryAt(At at) { return Failure(FailureNumber::OutOfMemory, at); }

std::string_view MessageFor(FailureNumber number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number) return text;
  }
  return "Unprintable error";
}

std::string ReportLine(const Failure& failure) {
  return ReportLine(failure.what(), failure.location());
}

std::string ReportLine(std::string_view message, std::string_view location) {
  std::string line(message);
  line += " in module TARVELIN at address ";
  line += location;
  return line;
}

}  // namespace tarvelin
