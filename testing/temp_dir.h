#pragma once

// The one scratch directory of the tests and the benchmarks: a fresh directory for one test or
// benchmark run, removed with everything in it at the end, with the file operations they need.
// Free of GoogleTest: what cannot be done throws, and the caller reports it its own way
// (GoogleTest reports an exception from a test body as that test's failure).

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test_support {

// Names are relative to the directory and may hold "/" for files in subdirectories.
class TempDir {
 public:
  // Made under $TMPDIR (or /tmp), named after `prefix`.
  explicit TempDir(std::string_view prefix = "tarvelin");
  // Made under /tmp, whatever TMPDIR says, for a path that must stay short however long TMPDIR
  // is: a socket's, which must fit the 108 bytes of sun_path, or a text that the program cuts
  // where it shows it.
  struct ShortPath {};
  explicit TempDir(ShortPath, std::string_view prefix = "tarvelin");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;

  // Writes exactly these bytes (creating or truncating), with exactly this mode whatever the
  // umask.
  void WriteFile(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;
  void MakeDir(std::string_view name, mode_t mode = 0755) const;
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // lstat of the name; nullopt when there is nothing under it.
  std::optional<struct stat> Stat(std::string_view name) const;
  // The names in the directory itself (no "." or ".."), sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// Makes a directory the current one for the life of the object, for code that reads its files
// from the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::string previous_;
};

// Removes the file, or the directory with everything in it, read-only subdirectories included.
void RemoveTree(const std::string& path);

}  // namespace tarvelin::test_support
