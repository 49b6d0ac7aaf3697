#include "host/record/datagrams.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tarvelin {

namespace {

// A connect that fails leaves the socket unconnected; the send after it then
// says so (ENOTCONN), and the next try connects again.
void Connect(int fd, const std::string& name) {
  if (const std::optional<LocalAddress> address = LocalAddressOf(name)) {
    static_cast<void>(::connect(fd, address->get(), address->length));
  }
}

// The receiver is gone or not there yet, rather than busy.
bool ReceiverGone(int error) {
  return error == ECONNREFUSED || error == ENOTCONN || error == ENOENT;
}

}  // namespace

std::optional<LocalAddress> LocalAddressOf(std::string_view name) {
  LocalAddress local;
  local.address.sun_family = AF_UNIX;
  const bool abstract = name.starts_with('@');
  const std::size_t length = name.size() + (abstract ? 0 : 1);
  if (name.empty() || length > sizeof local.address.sun_path) return std::nullopt;
  std::memcpy(local.address.sun_path, name.data(), name.size());
  if (abstract) local.address.sun_path[0] = '\0';
  local.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  return local;
}

bool DatagramSender::Send(std::string_view message) {
  if (!fd_.valid()) {
    fd_ = UniqueFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd_.valid()) return false;
    Connect(fd_.get(), name_);
  }
  const auto send = [&] {
    return ::send(fd_.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
  };
  if (send()) return true;
  if (!ReceiverGone(errno)) return false;
  Connect(fd_.get(), name_);
  return send();
}

}  // namespace tarvelin
