// File descriptors: one owner for each, and small helpers with interrupted
// calls retried.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>

namespace tarvelin {

// A file descriptor with one owner; closed when the owner goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  void Reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// Both ends of a pipe made with pipe2's `flags`, or two empty owners where
// the system refused it (errno says why).
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};
Pipe MakePipe(int flags);

// A directory read entry by entry: the stream owns the directory's descriptor, and closedir
// closes it when the owner goes. Empty where the directory cannot be opened (errno says why).
using DirStream = std::unique_ptr<DIR, int (*)(DIR*)>;
DirStream OpenDirStream(const char* path);

// Writes every byte, or stops quietly where the descriptor can take no more
// (a closed pipe, a hung-up terminal, a full disk): what is lost there
// cannot be reported anywhere better.
void WriteAll(int fd, std::string_view bytes);

// Whether a read would not block: data, the end of the data, or an error.
bool Readable(int fd);

}  // namespace tarvelin
