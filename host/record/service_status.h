// The status line a service manager shows for the run, such as systemd's
// "Status:" in `systemctl status`.
#pragma once

#include <optional>
#include <string_view>

#include "host/record/datagrams.h"

namespace tarvelin {

class ServiceStatus {
 public:
  virtual ~ServiceStatus() = default;
  // One line, without a line end. Never fails and never waits.
  virtual void Set(std::string_view status) = 0;
};

// systemd's notification protocol: a STATUS= datagram to the socket named
// by NOTIFY_SOCKET, a path or, with a leading '@', an abstract name. The
// protocol is a documented, stable interface, so a few lines of our own
// speak it and the program needs no library beyond libc for it.
class NotifySocket final : public ServiceStatus {
 public:
  // `address` is NOTIFY_SOCKET's value; null, empty, or neither an absolute
  // path nor an abstract name, nothing is sent.
  explicit NotifySocket(const char* address);
  void Set(std::string_view status) override;

 private:
  std::optional<DatagramSender> sender_;
};

}  // namespace tarvelin
