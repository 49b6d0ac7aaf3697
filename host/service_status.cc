#include "host/service_status.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace tarvelin {

namespace {

class SilentStatus final : public ServiceStatus {
 public:
  void Set(std::string_view /*status*/) override {}
};

// The socket address of a NOTIFY_SOCKET value, and its length; a length of
// 0 where the value names no socket this program can reach.
socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const bool abstract = !name.empty() && name[0] == '@';
  // A path needs room for its terminating zero; an abstract name has none,
  // and every byte of its length counts.
  if (name.empty() || (name[0] != '/' && !abstract) ||
      name.size() + (abstract ? 0 : 1) > sizeof address.sun_path)
    return 0;
  std::memcpy(address.sun_path, name.data(), name.size());
  if (abstract) address.sun_path[0] = '\0';
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
}

}  // namespace

NotifySocket::NotifySocket(const char* address) : address_(address == nullptr ? "" : address) {}

void NotifySocket::Set(std::string_view status) {
  sockaddr_un address{};
  const socklen_t length = AddressOf(address_, address);
  if (length == 0) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0) return;
  std::string message = "STATUS=";
  message += status;
  // Without waiting: a manager that is not reading loses the line, and the
  // run goes on.
  const ssize_t sent = ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&address), length);
  static_cast<void>(sent);
  ::close(fd);
}

ServiceStatus& NoServiceStatus() {
  static SilentStatus status;
  return status;
}

}  // namespace tarvelin
