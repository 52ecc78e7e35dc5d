// The wait for a redirected standard input, over real pipes: the input's and the resize watch's.
#include "platform/posix/redirected_input_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace tindre::platform::posix {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    for (const int fd : ends) ::close(fd);
  }
  void put(char byte) const { ASSERT_EQ(::write(ends[1], &byte, 1), 1); }
  int take() const {
    char byte = 0;
    return ::read(ends[0], &byte, 1) == 1 ? byte : -1;
  }
  int ends[2] = {-1, -1};
};

TEST(RedirectedInputWait, ShowsTheDisplayOnlyBeforeAWaitAndActsOnResizesWhileItWaits) {
  Pipe input, resizes;
  int flushes = 0, wakes = 0;
  // Each step of the wait causes the next: the flush, then a resize, whose redraw sends a byte.
  RedirectedInputWait wait(
      input.ends[0], resizes.ends[0],
      [&] {
        ++flushes;
        resizes.put('r');
      },
      [&] {
        ++wakes;
        EXPECT_EQ(resizes.take(), 'r') << "the redraw empties the pipe";
        input.put('x');
      });
  wait.awaitReadable();
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(wakes, 1);

  // A byte that is there already: no wait, so nothing is flushed for it.
  wait.awaitReadable();
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(input.take(), 'x');

  // The input's end is readable too: the read that follows reports it.
  ::close(std::exchange(input.ends[1], -1));
  wait.awaitReadable();
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(wakes, 1);
}

TEST(RedirectedInputWait, WithoutAResizeWatchOnlyTheInputIsWaitedFor) {
  Pipe input;
  int flushes = 0;
  RedirectedInputWait wait(
      input.ends[0], -1,
      [&] {
        ++flushes;
        input.put('x');
      },
      nullptr);
  wait.awaitReadable();
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(input.take(), 'x');
}

}  // namespace
}  // namespace tindre::platform::posix
