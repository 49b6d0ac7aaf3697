#include "host/service_status.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/fakes.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

// A datagram socket bound to a path, or with a leading '@' to an abstract name, as systemd
// binds the one it names in NOTIFY_SOCKET.
class Receiver {
 public:
  explicit Receiver(const std::string& name) : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (name[0] == '@' ? 0 : 1));
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  }
  ~Receiver() { close(fd_); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  bool bound() const { return bound_; }
  std::vector<std::string> Take() const {
    std::vector<std::string> got;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) {
      got.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(NotifySocket, SendsOneStatusDatagramToAPathOrAnAbstractName) {
  const test_support::TempDir directory;
  const test_support::CurrentDirectory in_directory{directory.Path()};
  const std::string abstract = "@tarvelin-unit-" + std::to_string(getpid());
  for (const std::string& name : {directory.PathOf("notify"), abstract}) {
    SCOPED_TRACE(name);
    const Receiver receiver(name);
    ASSERT_TRUE(receiver.bound());
    NotifySocket status(name.c_str());
    status.Set("Waiting until 06:00:00 to start BOARD");
    status.Set("BOARD running");
    EXPECT_EQ(receiver.Take(),
              (std::vector<std::string>{"STATUS=Waiting until 06:00:00 to start BOARD",
                                        "STATUS=BOARD running"}));
  }
}

// systemd names its socket by an absolute path or an abstract name; anything else is not its
// socket, even where a socket of that name happens to be.
TEST(NotifySocket, SendsNothingWhereTheNameIsNeitherAbsoluteNorAbstract) {
  const test_support::TempDir directory;  // the current directory
  const test_support::CurrentDirectory in_directory{directory.Path()};
  const Receiver receiver("notify");
  ASSERT_TRUE(receiver.bound());
  for (const char* name : std::initializer_list<const char*>{"notify", "./notify", "", nullptr}) {
    NotifySocket status(name);
    status.Set("BOARD running");
  }
  const std::string too_long = "/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x');
  NotifySocket(too_long.c_str()).Set("BOARD running");
  EXPECT_TRUE(receiver.Take().empty());
}

TEST(NotifySocket, NoListenerIsNoFailure) {
  const test_support::TempDir directory;
  const test_support::CurrentDirectory in_directory{directory.Path()};
  NotifySocket status(directory.PathOf("nobody").c_str());
  status.Set("BOARD running");  // returns, and throws nothing
  NotifySocket("@tarvelin-unit-nobody").Set("BOARD running");
}

}  // namespace
}  // namespace tarvelin
