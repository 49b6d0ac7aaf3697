#include "host/record/datagrams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "testing/datagram_receiver.h"
#include "testing/temp_dir.h"

namespace tarvelin {
namespace {

using test_support::DatagramReceiver;

// sun_path holds 108 bytes on Linux: a path of 107 and its zero, or an abstract name of 108.
TEST(LocalAddressOf, APathWithItsZeroOrAnAbstractNameWithoutOne) {
  struct Case {
    std::string name;
    std::optional<std::size_t> length;  // of the address's name part
  };
  const Case cases[] = {
      {"/run/notify", 12},
      {"relative", 9},
      {"@name", 5},
      {"/" + std::string(106, 'p'), 108},
      {"/" + std::string(107, 'p'), std::nullopt},
      {"@" + std::string(107, 'a'), 108},
      {"@" + std::string(108, 'a'), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<LocalAddress> address = LocalAddressOf(c.name);
    ASSERT_EQ(address.has_value(), c.length.has_value());
    if (!address) continue;
    EXPECT_EQ(address->address.sun_family, AF_UNIX);
    EXPECT_EQ(address->length, offsetof(sockaddr_un, sun_path) + *c.length);
    const bool abstract = c.name[0] == '@';
    EXPECT_EQ(address->address.sun_path[0], abstract ? '\0' : c.name[0]);
    EXPECT_EQ(std::string(address->address.sun_path + 1, c.name.size() - 1), c.name.substr(1));
    if (!abstract) {
      EXPECT_EQ(address->address.sun_path[c.name.size()], '\0');
    }
  }
}

class Sender : public testing::Test {
 protected:
  test_support::TempDir directory_{test_support::TempDir::ShortPath{}};
  std::string name_ = directory_.PathOf("log");
};

// A log daemon restarted binds a new socket under the old name; the sender, connected to the old
// one, finds the new one at its next datagram, which is not lost.
TEST_F(Sender, FindsAReceiverRestartedUnderTheSameName) {
  DatagramReceiver receiver(name_);
  DatagramSender sender(name_);
  EXPECT_TRUE(sender.Send("one"));
  receiver.Restart();
  EXPECT_TRUE(sender.Send("two"));
  EXPECT_TRUE(sender.Send("three"));
  EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"two", "three"}));
}

// No daemon yet when the first datagram goes: that one is lost, a later one finds the daemon.
TEST_F(Sender, FindsAReceiverThatCameAfterTheFirstDatagram) {
  DatagramSender sender(name_);
  EXPECT_FALSE(sender.Send("before"));
  DatagramReceiver receiver(name_);
  EXPECT_TRUE(sender.Send("after"));
  EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"after"}));
}

// A receiver that has stopped reading: the datagram is given up at once, and the next one, once
// there is room again, arrives.
TEST_F(Sender, AFullQueueLosesTheDatagramAndNothingLater) {
  DatagramReceiver receiver(name_);
  receiver.Fill();
  DatagramSender sender(name_);
  EXPECT_FALSE(sender.Send("lost"));
  EXPECT_FALSE(receiver.Take().empty());  // what filled it
  EXPECT_TRUE(sender.Send("kept"));
  EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"kept"}));
}

}  // namespace
}  // namespace tarvelin
