// System calls that fail in ways a test cannot bring about for real on time: an open that a
// signal interrupts (every open of the tool is non-blocking, so none waits long enough to be
// interrupted on cue), a read that finds nothing although poll said there was something (another
// reader of the same terminal took it first). This suite's own executable stands in for read and
// open, for the tool's code linked into it, and fails the calls it is told to; every other call
// goes through to the kernel unchanged.
#undef _FORTIFY_SOURCE

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/terminal_key_source.h"
#include "support/scratch_folder.h"

namespace {

// The calls still to fail, and how.
std::atomic<int> readFailingOn{-1};
std::atomic<int> readFailures{0};
std::mutex openMutex;
std::string openFailingOn;  // a path
int openFailures = 0;

int openNow(const char* path, int flags, mode_t mode) {
  {
    const std::lock_guard<std::mutex> lock(openMutex);
    if (openFailures > 0 && path == openFailingOn) {
      --openFailures;
      errno = EINTR;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

// The mode comes only with the flags that create a file.
mode_t modeOf(int flags, va_list arguments) {
  int creating = O_CREAT;
#ifdef O_TMPFILE
  creating |= O_TMPFILE;
#endif
  return (flags & creating) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  if (fd == readFailingOn && readFailures > 0) {
    --readFailures;
    errno = EAGAIN;
    return -1;
  }
  return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openNow(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openNow(path, flags, mode);
}

namespace tindre::platform::posix {
namespace {

// The image named on the command line: a signal that interrupts its open twice is no failure.
TEST(FailingSystemCalls, AnInterruptedOpenOfTheImageIsMadeAgain) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(folder.made()) << folder.whyNot();
  const std::string path = (folder.path() / "image.rom").string();
  std::ofstream(path) << "abcdefgh";
  PosixFileSystem files;
  for (const AccessCode access : {AccessCode::ReadOnly, AccessCode::ReadWrite}) {
    {
      const std::lock_guard<std::mutex> lock(openMutex);
      openFailingOn = path;
      openFailures = 2;
    }
    FileName name;
    name.full = name.typed = name.hostPath = path;
    const auto opened = files.open(name, access);
    {
      const std::lock_guard<std::mutex> lock(openMutex);
      EXPECT_EQ(openFailures, 0) << "the open was not interrupted";
      openFailures = 0;
    }
    ASSERT_FALSE(opened.failure) << "access " << static_cast<int>(access);
    char byte = 0;
    EXPECT_EQ(files.readAt(opened.value, 3, {&byte, 1}).value, 1u);
    EXPECT_EQ(byte, 'd');
    files.close(opened.value);
  }
}

// Dropping the keys typed ahead, a read that finds nothing (EAGAIN on a descriptor another
// process made non-blocking) is no hang-up: the rest is still read away.
TEST(FailingSystemCalls, NothingToReadWhileTypedAheadKeysAreDroppedIsNoHangUp) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "abc", 3), 3);
  TerminalKeySource keys(ends[0]);
  bool hungUp = false;
  keys.setHangUpHandler([&hungUp] {
    hungUp = true;
    throw std::runtime_error("hung up");
  });
  readFailingOn = ends[0];
  readFailures = 1;
  EXPECT_NO_THROW(keys.discardTypedAhead());
  readFailingOn = -1;
  EXPECT_EQ(readFailures, 0) << "no read failed";
  EXPECT_FALSE(hungUp);
  ASSERT_EQ(::write(ends[1], "z", 1), 1);
  EXPECT_EQ(keys.takeKey(), (Key{'z', 0})) << "the keys typed before were dropped";
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tindre::platform::posix
