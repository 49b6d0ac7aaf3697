#pragma once

// A fresh directory for one test or benchmark run, removed with everything in it at the end.
// Free of GoogleTest: a directory that cannot be made throws, and the caller reports it its own
// way (GoogleTest reports an exception from a test body as that test's failure).

#include <string>
#include <string_view>

namespace tarvelin::test_support {

class TempDir {
 public:
  // Made under $TMPDIR (or /tmp), named after `prefix`.
  explicit TempDir(std::string_view prefix = "tarvelin");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // A name inside the directory; it may hold "/" for files in subdirectories.
  std::string PathOf(std::string_view name) const;

 private:
  std::string path_;
};

// Removes the file, or the directory with everything in it, read-only subdirectories included.
void RemoveTree(const std::string& path);

}  // namespace tarvelin::test_support
