#include "host/descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "testing/open_descriptors.h"

namespace tarvelin {
namespace {

using test_support::OpenDescriptors;

bool ClosedOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool NonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Both ends take the flags asked for, carry a byte from one to the other, and close with their
// owners.
TEST(MakePipe, BothEndsAreOwnedWithTheFlagsAsked) {
  const std::size_t before = OpenDescriptors();
  for (const int flags : {0, O_CLOEXEC, O_NONBLOCK, O_CLOEXEC | O_NONBLOCK}) {
    SCOPED_TRACE(flags);
    {
      const Pipe pipe = MakePipe(flags);
      ASSERT_TRUE(pipe.read_end.valid() && pipe.write_end.valid());
      EXPECT_EQ(OpenDescriptors(), before + 2);
      for (const int end : {pipe.read_end.get(), pipe.write_end.get()}) {
        EXPECT_EQ(ClosedOnExec(end), (flags & O_CLOEXEC) != 0);
        EXPECT_EQ(NonBlocking(end), (flags & O_NONBLOCK) != 0);
      }
      WriteAll(pipe.write_end.get(), "x");
      char byte = 0;
      ASSERT_EQ(::read(pipe.read_end.get(), &byte, 1), 1);
      EXPECT_EQ(byte, 'x');
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST(MakePipe, ARefusalGivesTwoEmptyOwnersAndSaysWhy) {
  errno = 0;
  const Pipe pipe = MakePipe(-1);  // no such flags
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(pipe.read_end.valid());
  EXPECT_FALSE(pipe.write_end.valid());
}

// One owner at a time: a move hands the descriptor over, an assignment closes the one it
// replaces, and Release gives it up without closing it.
TEST(UniqueFd, OneOwnerAtATime) {
  const std::size_t before = OpenDescriptors();
  Pipe pipe = MakePipe(O_CLOEXEC);
  const int read_number = pipe.read_end.get();
  UniqueFd moved(std::move(pipe.read_end));
  EXPECT_FALSE(pipe.read_end.valid());
  EXPECT_EQ(moved.get(), read_number);
  moved = std::move(pipe.write_end);
  EXPECT_EQ(::fcntl(read_number, F_GETFD), -1) << "the replaced descriptor is still open";
  EXPECT_EQ(OpenDescriptors(), before + 1);
  const int released = moved.Release();
  EXPECT_FALSE(moved.valid());
  EXPECT_NE(::fcntl(released, F_GETFD), -1) << "Release closed the descriptor";
  UniqueFd(released).Reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace tarvelin
