/*
 * Makes a scratch directory, reads and writes files in it by relative name, and deletes the whole
 * tree when the object goes. Join turns names into paths, and Fail throws with the text of errno,
 * so errno must still be that of the failed call. RemoveTree, which the destructor runs, passes
 * over failed system calls instead. CurrentDirectory changes the working directory of the whole
 * process, so nested objects must end in reverse order.
 */
#include "testing/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarvelin::test_support {
namespace {

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

[[noreturn]] void Fail(std::string_view what, const std::string& path) {
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// A directory that cannot be opened gives an empty list, not an exception. The list is complete
// and the directory closed on return, so RemoveTree deletes nothing under a running readdir.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      // With these two kept, RemoveTree would descend into the same directory again and into its
      // parent.
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Closes fd itself before it throws, so the caller closes it only after a normal return.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      errno = error;
      Fail("cannot write", path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A fresh directory under `parent`, named after `prefix`.
std::string MadeUnder(std::string_view parent, std::string_view prefix) {
  std::string pattern = Join(parent, std::string(prefix) + "-XXXXXX");
  // mkdtemp overwrites the six X's in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern);
  return pattern;
}

}  // namespace

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  path_ = MadeUnder(base != nullptr && *base != '\0' ? base : "/tmp", prefix);
}

TempDir::TempDir(ShortPath, std::string_view prefix) : path_(MadeUnder("/tmp", prefix)) {}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::PathOf(std::string_view name) const { return Join(path_, name); }

void TempDir::WriteFile(std::string_view name, std::string_view bytes, mode_t mode) const {
  const std::string path = PathOf(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) Fail("cannot create", path);
  WriteAll(fd, bytes, path);
  // The mode given to open is cut by the umask and ignored for a file that already exists; fchmod
  // sets it in both cases.
  const bool moded = fchmod(fd, mode) == 0;
  close(fd);
  if (!moded) Fail("chmod", path);
}

void TempDir::MakeDir(std::string_view name, mode_t mode) const {
  const std::string path = PathOf(name);
  if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0) Fail("mkdir", path);
}

std::string TempDir::ReadFile(std::string_view name) const {
  const std::string path = PathOf(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot read", path);
  std::string bytes;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0) {
      const int error = errno;
      close(fd);
      errno = error;
      Fail("cannot read", path);
    }
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

bool TempDir::Exists(std::string_view name) const { return Stat(name).has_value(); }

std::optional<struct stat> TempDir::Stat(std::string_view name) const {
  struct stat st {};
  if (lstat(PathOf(name).c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names = Names(path_);
  std::sort(names.begin(), names.end());
  return names;
}

CurrentDirectory::CurrentDirectory(const std::string& path) {
  std::array<char, 4096> here{};
  if (getcwd(here.data(), here.size()) == nullptr) Fail("getcwd", path);
  previous_ = here.data();
  if (chdir(path.c_str()) != 0) Fail("chdir", path);
}

CurrentDirectory::~CurrentDirectory() {
  // Going on in the wrong directory would send relative paths to other files, and a destructor
  // should not throw.
  if (chdir(previous_.c_str()) != 0) std::abort();
}

void RemoveTree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  // A symbolic link to a directory lands here too: the link goes, its target stays.
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  // Listing and emptying a directory takes the owner's read, write and search rights.
  chmod(path.c_str(), 0700);
  for (const std::string& name : Names(path)) RemoveTree(Join(path, name));
  rmdir(path.c_str());
}

}  // namespace tarvelin::test_support
