#include "host/failure.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tarvelin {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 20> kMessages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {13, "Type mismatch"},
    {50, "FIELD overflow"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {0, ""},
}};

std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LocationOf(const At& at) {
  // FNV-1a over the file's base name (not its full path, so that the build
  // directory does not change it), folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : BaseName(at.file_name())) {
    hash = (hash ^ c) * 16777619u;
  }
  const unsigned segment = (hash >> 16) ^ (hash & 0xFFFFu);
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment & 0xFFFFu,
                static_cast<unsigned>(at.line()) & 0xFFFFu);
  return text;
}

Failure::Failure(int number, At at) : number_(number), location_(LocationOf(at)) {}

const char* Failure::what() const noexcept { return MessageFor(number_).data(); }

std::string_view MessageFor(int number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number && n != 0) return text;
  }
  return "Unprintable error";
}

std::string ReportLine(const Failure& failure) {
  std::string line(MessageFor(failure.number()));
  line += " in module TARVELIN at address ";
  line += failure.location();
  return line;
}

}  // namespace tarvelin
