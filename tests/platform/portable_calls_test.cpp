// The calls only some systems have, and their fallbacks, run here side by side.
#include "platform/posix/portable_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace
}  // namespace tindre::platform::posix
