#pragma once

// Devices for tests of a name that leads to one: a terminal that nobody has opened, as a serial
// line is before the board's emulator takes it, nodes of a test's own, and a watch that tells
// whether anything opened one.

#include <sys/types.h>

#include <string>

#include "host/descriptors.h"

namespace tarvelin::test_support {

// A pseudo-terminal whose main side the test holds and whose other side, a character device
// under /dev/pts, nobody opens but whoever is tested.
class UnopenedTerminal {
 public:
  UnopenedTerminal();  // throws where no pseudo-terminal can be had
  const std::string& Path() const { return path_; }

 private:
  UniqueFd main_;
  std::string path_;
};

// A character (S_IFCHR) or block (S_IFBLK) device node at `path` with that device number; false
// where the test may not make one (only root may).
bool MakeDeviceNode(const std::string& path, mode_t kind, unsigned major, unsigned minor);

// Whether the file at `path` (its inode: a watch through a link watches its target) was opened
// since the watch began. A stat does not count; an open for any access does.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path);  // throws where the path cannot be watched
  bool Opened() const;                          // reads what has come so far, without waiting

 private:
  UniqueFd inotify_;
  mutable bool opened_ = false;
};

}  // namespace tarvelin::test_support
