/*
 * Binds a Unix datagram socket under the receiver's name and works on it from both ends. Take
 * drains the bound descriptor without blocking, while Fill sends to the same name from a second
 * socket until refused. Restart must unbind before it binds, to free the name.
 */
#include "testing/datagram_receiver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "host/record/datagrams.h"

namespace tarvelin::test_support {

namespace {

LocalAddress AddressOf(const std::string& name) {
  const std::optional<LocalAddress> address = LocalAddressOf(name);
  if (!address) throw std::runtime_error("no socket address for " + name);
  return *address;
}

}  // namespace

DatagramReceiver::DatagramReceiver(std::string name) : name_(std::move(name)) { Bind(); }

DatagramReceiver::~DatagramReceiver() { Unbind(); }

void DatagramReceiver::Bind() {
  const LocalAddress address = AddressOf(name_);
  fd_ = UniqueFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd_.valid() || ::bind(fd_.get(), address.get(), address.length) != 0) {
    throw std::runtime_error("cannot bind a datagram socket to " + name_ + ": " +
                             std::strerror(errno));
  }
}

void DatagramReceiver::Unbind() {
  fd_.Reset();
  // Closing leaves a path's file behind, and the next bind would fail with EADDRINUSE; an abstract
  // name has no file.
  if (!name_.starts_with('@')) ::unlink(name_.c_str());
}

void DatagramReceiver::Restart() {
  Unbind();
  Bind();
}

std::vector<std::string> DatagramReceiver::Take() {
  std::vector<std::string> got;
  char buffer[8192];
  // An interrupted read is retried; an empty queue gives EAGAIN and ends the loop. A zero-length
  // datagram has n == 0 and is kept as an empty string.
  for (ssize_t n;
       (n = ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT)) >= 0 || errno == EINTR;) {
    if (n >= 0) got.emplace_back(buffer, static_cast<size_t>(n));
  }
  return got;
}

void DatagramReceiver::Fill() {
  const LocalAddress address = AddressOf(name_);
  const UniqueFd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  int sent = 0;
  while (::sendto(sender.get(), "x", 1, MSG_DONTWAIT, address.get(), address.length) == 1) ++sent;
  // EAGAIN is the expected end, but not on the very first send: that throws too.
  if (errno != EAGAIN || sent == 0) {
    throw std::runtime_error("cannot fill " + name_ + ": " + std::strerror(errno));
  }
}

}  // namespace tarvelin::test_support
