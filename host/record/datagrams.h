// One datagram to a local socket, never waited for: the lines of the system
// log and the status for systemd travel this way.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/descriptors.h"

namespace tarvelin {

// The address of a local socket named by a path or, with a leading '@', by
// an abstract name (the form of NOTIFY_SOCKET).
struct LocalAddress {
  sockaddr_un address{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};
// None where the name is empty or does not fit: a path needs room for its
// terminating zero, while every byte of an abstract name's length counts.
std::optional<LocalAddress> LocalAddressOf(std::string_view name);

// A datagram socket connected to one local name. The socket is made at the
// first send, not before, and is closed on exec, so that a command started
// later never holds it.
class DatagramSender {
 public:
  explicit DatagramSender(std::string name) : name_(std::move(name)) {}
  // Sends one datagram without waiting. Where the receiver has gone (its
  // daemon restarted, or not yet there) it connects once more and tries
  // once; any other failure, a full queue among them, loses the datagram at
  // once. Says whether it went.
  bool Send(std::string_view message);

 private:
  std::string name_;
  UniqueFd fd_;
};

}  // namespace tarvelin
