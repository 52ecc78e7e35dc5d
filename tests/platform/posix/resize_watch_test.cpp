// The resize watch: a SIGWINCH becomes a byte on the self-pipe, and nothing else.
#include "platform/posix/resize_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "platform/posix/terminal_display.h"
#include "support/pty_runner.h"

namespace tindre::platform::posix {
namespace {

// The zero timeout makes this a look, not a wait, and the notice stays in the pipe for the drain.
bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

TEST(ResizeWatch, ASigwinchBecomesOneReadableNoticeOnAPrivatePipe) {
  const int fd = resizeWatchFd();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  // Takes out any notice left from before, so that what is read below comes from the two signals
  // raised here.
  drainResizeWatch();

  ::raise(SIGWINCH);
  ::raise(SIGWINCH);
  // raise returns only after the handler has run, so no wait is needed. One drain must clear both
  // signals' notices.
  EXPECT_TRUE(readable(fd));
  EXPECT_TRUE(drainResizeWatch());
  EXPECT_FALSE(readable(fd));
  EXPECT_FALSE(drainResizeWatch());
}

// The grid in a child that redraws when the watch says so, as the key wait does.
int gridThatFollowsResizes() {
  TerminalDisplay display(STDOUT_FILENO);
  // Watched before READY is shown, since the test resizes as soon as it sees that text.
  const int watch = resizeWatchFd();
  if (!display.enterGrid()) return 10;
  Palette palette;
  palette.fill({255, 255, 255});
  display.setPalette(palette);
  const std::string_view ready = "READY";
  for (std::size_t i = 0; i < ready.size(); ++i)
    display.drawGlyph(1, 1 + static_cast<int>(i), static_cast<std::uint8_t>(ready[i]), 15);
  display.flush();
  for (;;) {
    pollfd ready[2] = {{watch, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // SIGWINCH can end the poll with EINTR; the next round then finds the notice in the pipe.
    if (::poll(ready, 2, -1) < 0) continue;
    if (ready[1].revents != 0) return 0;
    if (drainResizeWatch()) {
      display.handleResize();
      display.flush();
    }
  }
}

TEST(ResizeWatch, ATerminalResizeRedrawsTheGridThroughTheWatch) {
  testing::PtyProcess child(gridThatFollowsResizes);
  ASSERT_TRUE(child.waitForText("READY"));
  child.resize(20, 60);
  EXPECT_TRUE(child.waitForText(TerminalDisplay::tooSmallNotice()));
  child.resize(30, 80);
  // The child draws READY only once, so its return must come from the display's own redraw.
  EXPECT_TRUE(child.waitFor([](const auto& screen) { return screen.rowText(1) == "READY"; }));
  child.send("q\n");
  EXPECT_EQ(child.waitExit(), 0);
}

}  // namespace
}  // namespace tindre::platform::posix
