/*
 * Binds a Unix datagram socket for a test, hands out what has arrived and can fill its queue;
 * binding and filling build the address with one helper, so both mean the same socket.
 */
#include "tests/datagrams.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tarvelin::e2e {
namespace {

// Gives the address length, or 0 when the name does not fit. A path counts its closing NUL, so
// "/dev/log" takes 9 bytes of sun_path; an abstract name has none, as every byte within the length
// belongs to it.
socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const bool abstract = name.starts_with("@");
  if (name.size() + (abstract ? 0 : 1) > sizeof address.sun_path) return 0;
  std::memcpy(address.sun_path, name.data(), name.size());
  if (abstract) address.sun_path[0] = '\0';
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
}

}  // namespace

DatagramReceiver::DatagramReceiver(std::string name)
    : name_(std::move(name)), fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  const socklen_t length = AddressOf(name_, address);
  if (fd_ < 0 || length == 0 ||
      bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ADD_FAILURE() << "cannot bind a datagram socket to " << name_ << ": " << std::strerror(errno);
  }
}

DatagramReceiver::~DatagramReceiver() {
  if (fd_ >= 0) close(fd_);
  if (!name_.starts_with("@")) unlink(name_.c_str());
}

std::vector<std::string> DatagramReceiver::Take() {
  std::vector<std::string> got;
  char buffer[8192];
  // An empty datagram gives n = 0 and is kept as an empty string; an interrupted call is tried
  // again.
  for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0 || errno == EINTR;) {
    if (n >= 0) got.emplace_back(buffer, static_cast<size_t>(n));
  }
  return got;
}

void DatagramReceiver::Fill() {
  sockaddr_un address{};
  const socklen_t length = AddressOf(name_, address);
  const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int sent = 0;
  // Without MSG_DONTWAIT the send that finds the queue full would block instead of ending the
  // loop.
  while (sendto(sender, "x", 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                length) == 1) {
    ++sent;
  }
  EXPECT_EQ(errno, EAGAIN) << "filling " << name_;
  EXPECT_GT(sent, 0);
  close(sender);
}

}  // namespace tarvelin::e2e
