#pragma once

// A tmpfs over a directory, for the life of the object, to give a test a file system that is
// full or read-only; only in a mount namespace of the test's own, so that nothing outlives the
// test process. Mounting takes the right to (root in CI): where it is refused, `refusal` says
// why and the test skips. Free of GoogleTest, as the rest of test_support.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tarvelin::test_support {

class TinyFileSystem {
 public:
  // `options` are tmpfs's: "size=64k,nr_inodes=2".
  TinyFileSystem(const std::filesystem::path& where, const char* options) : where_(where) {
    std::filesystem::create_directory(where_);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refusal_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount("tarvelin-test", where_.c_str(), "tmpfs", 0, options) != 0) {
      refusal_ = std::string("no tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;

  // Empty when the file system is there.
  const std::string& refusal() const { return refusal_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string refusal_;
};

}  // namespace tarvelin::test_support
