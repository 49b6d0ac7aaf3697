#pragma once

// A datagram socket of the test's own, for what the program sends to the system log and to
// systemd: the test binds it and names it where the program looks (/dev/log, NOTIFY_SOCKET).

#include <string>
#include <vector>

namespace tarvelin::e2e {

class DatagramReceiver {
 public:
  // `name` is a path, or with a leading '@' an abstract name, as in NOTIFY_SOCKET. Fails the test
  // when it cannot be bound.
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

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace tarvelin::e2e
