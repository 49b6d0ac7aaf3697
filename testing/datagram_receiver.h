#pragma once

// A datagram socket of the test's own, for what the program sends to the system log and to
// systemd: the test binds it and names it where the program looks (/dev/log, NOTIFY_SOCKET).
// Free of GoogleTest: what cannot be done throws.

#include <string>
#include <vector>

#include "host/descriptors.h"

namespace tarvelin::test_support {

class DatagramReceiver {
 public:
  // `name` is a path, or with a leading '@' an abstract name, as in NOTIFY_SOCKET.
  explicit DatagramReceiver(std::string name);
  ~DatagramReceiver();
  DatagramReceiver(const DatagramReceiver&) = delete;
  DatagramReceiver& operator=(const DatagramReceiver&) = delete;

  const std::string& name() const { return name_; }
  // Every datagram that came since the last call, oldest first; never waits.
  std::vector<std::string> Take();
  // Fills the socket's queue until one more datagram would have to wait, as a receiver that has
  // stopped reading leaves it.
  void Fill();
  // As a log daemon that is restarted: the socket closed and its path removed, then a new one
  // bound under the same name, with none of the old one's datagrams.
  void Restart();

 private:
  void Bind();
  void Unbind();

  std::string name_;
  UniqueFd fd_;
};

}  // namespace tarvelin::test_support
