#include "host/record/service_status.h"

#include <gtest/gtest.h>
#include <sys/un.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "testing/datagram_receiver.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::DatagramReceiver;

// A path as long as a socket's address can hold, its terminating zero included: 107 bytes on
// Linux.
std::string LongestPath(const test_support::TempDir& directory) {
  const std::string start = directory.Path() + "/";
  return start + std::string(sizeof(sockaddr_un{}.sun_path) - 1 - start.size(), 'n');
}

TEST(NotifySocket, SendsOneStatusDatagramToAPathOrAnAbstractName) {
  const test_support::TempDir directory{test_support::TempDir::ShortPath{}};
  const std::string abstract = "@tarvelin-unit-" + std::to_string(getpid());
  const std::string longest = LongestPath(directory);
  ASSERT_EQ(longest.size(), 107u);
  for (const std::string& name : {directory.PathOf("notify"), abstract, longest}) {
    SCOPED_TRACE(name);
    DatagramReceiver receiver(name);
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
  DatagramReceiver receiver("notify");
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
  NotifySocket status(directory.PathOf("nobody").c_str());
  status.Set("BOARD running");  // returns, and throws nothing
  NotifySocket("@tarvelin-unit-nobody").Set("BOARD running");
}

}  // namespace
}  // namespace tarvelin
