// The calls only some systems have, and their fallbacks, run here side by side.
#include "platform/posix/portable_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace tindre::platform::posix {
namespace {

struct PipeMaker {
  const char* name;
  bool (*open)(int ends[2]);
};

constexpr PipeMaker pipeMakers[] = {
    {"whatTheSystemHas", openNonBlockingPipe},
    {"fallback", openNonBlockingPipeWithoutPipe2},
};

TEST(PortableCalls, EveryWayToTheWakePipeGivesNonBlockingCloseOnExecEnds) {
  for (const PipeMaker& maker : pipeMakers) {
    int ends[2] = {-1, -1};
    ASSERT_TRUE(maker.open(ends)) << maker.name;
    for (const int fd : ends) {
      EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << maker.name;
      EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << maker.name;
    }
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), -1) << maker.name << ": an empty pipe must not block";
    EXPECT_EQ(errno, EAGAIN) << maker.name;
    ASSERT_EQ(::write(ends[1], "r", 1), 1) << maker.name;
    EXPECT_EQ(::read(ends[0], &byte, 1), 1) << maker.name;
    EXPECT_EQ(byte, 'r') << maker.name;
    // A full pipe refuses the write instead of blocking a signal handler.
    ssize_t written = 0;
    for (int i = 0; i < 1 << 20 && written >= 0; ++i) written = ::write(ends[1], "r", 1);
    EXPECT_EQ(written, -1) << maker.name;
    EXPECT_EQ(errno, EAGAIN) << maker.name;
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// Out of descriptors, each way reports the failure and leaves nothing open; in a child, whose
// limit can be lowered without harming the test.
TEST(PortableCalls, OutOfDescriptorsThePipeFailsCleanly) {
  for (const PipeMaker& maker : pipeMakers) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only one descriptor left: a pipe needs two.
      int highest = ::open("/dev/null", O_RDONLY);
      ::close(highest);
      const rlimit limit{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
      int ends[2] = {-1, -1};
      if (maker.open(ends)) ::_exit(1);
      if (errno != EMFILE) ::_exit(2);
      const int free = ::open("/dev/null", O_RDONLY);  // the one left is still free
      ::_exit(free == highest ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << maker.name << ": status " << status;
  }
}

struct Waiter {
  const char* name;
  int (*wait)(pollfd* fds, nfds_t count, int timeoutMilliseconds);
};

constexpr Waiter waiters[] = {
    {"whatTheSystemHas", waitForDescriptors},
    {"select", waitWithSelect},
};

// A terminal (the device macOS's poll refuses) and a pipe, each in the state a case needs.
class Descriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    ASSERT_EQ(::pipe(pipeEnds), 0);
  }
  void TearDown() override {
    for (const int fd : {master, slave, pipeEnds[0], pipeEnds[1]})
      if (fd >= 0) ::close(fd);
  }
  int master = -1;
  int slave = -1;
  int pipeEnds[2] = {-1, -1};
};

TEST_F(Descriptors, EveryWayOfWaitingSaysTheSameOfATerminalAndAPipe) {
  for (const Waiter& waiter : waiters) {
    SCOPED_TRACE(waiter.name);
    // Nothing typed yet: the terminal is not readable, the pipe's write end is writable.
    std::array<pollfd, 3> fds{{{slave, POLLIN, 0}, {-1, POLLIN, 0}, {pipeEnds[1], POLLOUT, 0}}};
    EXPECT_EQ(waiter.wait(fds.data(), fds.size(), 0), 1);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_EQ(fds[1].revents, 0) << "a negative descriptor is skipped";
    EXPECT_EQ(fds[2].revents, POLLOUT);

    // A key typed at the terminal.
    ASSERT_EQ(::write(master, "k", 1), 1);
    fds = {{{slave, POLLIN, 0}, {-1, POLLIN, 0}, {pipeEnds[0], POLLIN, 0}}};
    EXPECT_EQ(waiter.wait(fds.data(), fds.size(), 5000), 1);
    EXPECT_EQ(fds[0].revents & POLLIN, POLLIN);
    EXPECT_EQ(fds[2].revents, 0);
    char key = 0;
    ASSERT_EQ(::read(slave, &key, 1), 1);

    // A descriptor that is not open.
    const int closed = ::dup(slave);
    ::close(closed);
    pollfd gone{closed, POLLIN, 0};
    EXPECT_EQ(waiter.wait(&gone, 1, 0), 1);
    EXPECT_EQ(gone.revents, POLLNVAL);
  }
}

// The other end of the pipe closed: the wait ends, and the read says so.
TEST_F(Descriptors, AClosedWriterEndsTheWait) {
  for (const Waiter& waiter : waiters) {
    SCOPED_TRACE(waiter.name);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    pollfd reader{ends[0], POLLIN, 0};
    EXPECT_EQ(waiter.wait(&reader, 1, 5000), 1);
    EXPECT_NE(reader.revents & (POLLIN | POLLHUP), 0);
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), 0);
    ::close(ends[0]);
  }
}

// Nothing comes: the wait ends at its timeout and not before it, whole seconds and the rest alike.
// (Only the lower bound is checked: a loaded machine may end it late.)
TEST_F(Descriptors, AWaitThatNothingEndsLastsItsTimeout) {
  constexpr auto timeout = std::chrono::milliseconds(1100);
  for (const Waiter& waiter : waiters) {
    SCOPED_TRACE(waiter.name);
    pollfd reader{pipeEnds[0], POLLIN, 0};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.wait(&reader, 1, static_cast<int>(timeout.count())), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, timeout);
  }
}

}  // namespace
}  // namespace tindre::platform::posix
