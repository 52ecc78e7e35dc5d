// A signal handler installed without SA_RESTART (as the tool's own stop handler is, and as a
// library's may be) ends a blocked read or write early with EINTR: the calls that move the tool's
// bytes must go on after it, not take it for the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/posix/descriptor_writes.h"
#include "platform/posix/posix_console_services.h"
#include "support/blocked_thread.h"
#include "support/scratch_directory.h"

namespace tindre::platform::posix {
namespace {

std::atomic<int> interruptions{0};
void countInterruption(int) {
  ++interruptions;
}

// SIGUSR1 caught without SA_RESTART for the test's time; the action before is put back.
class InterruptingHandler {
 public:
  InterruptingHandler() {
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingHandler() { ::sigaction(SIGUSR1, &previous_, nullptr); }
  InterruptingHandler(const InterruptingHandler&) = delete;
  InterruptingHandler& operator=(const InterruptingHandler&) = delete;

 private:
  struct sigaction previous_ {};
};

// Once the thread is blocked in its call, the signal; once the handler has run and the call was
// made again (blocked again), what unblocks it. A call not made again leaves the thread unblocked.
void interruptWhenBlocked(pid_t thread, pthread_t handle, const std::function<void()>& unblock) {
  if (testing::waitUntilBlocked(thread)) {
    ::pthread_kill(handle, SIGUSR1);
    while (interruptions == 0) std::this_thread::yield();
    testing::waitUntilBlocked(thread, std::chrono::seconds(1));
  }
  unblock();
}

TEST(InterruptedCalls, WriteAllWritesEveryByteThroughAnInterruptedWrite) {
  InterruptingHandler handler;
  interruptions = 0;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The pipe is full before the writer starts, so that its first write blocks with nothing
  // written: a signal then ends it with EINTR, not with a short count.
  const int flags = ::fcntl(ends[1], F_GETFL);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  std::size_t filled = 0;
  for (ssize_t put; (put = ::write(ends[1], "f", 1)) == 1;) ++filled;
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, flags), 0);
  const std::string bytes(65536, 'w');
  std::atomic<pid_t> writerThread{0};
  std::size_t written = 0;
  std::thread writer([&] {
    writerThread = testing::currentThread();
    written = writeAll(ends[1], bytes);
    ::close(ends[1]);
  });
  while (writerThread == 0) std::this_thread::yield();
  std::string received;
  interruptWhenBlocked(writerThread, writer.native_handle(), [] {});
  char buffer[65536];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(got));
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(interruptions, 1) << "the write was never interrupted";
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(received.size(), filled + bytes.size());
}

TEST(InterruptedCalls, ARedirectedStandardInputIsReadOnAfterAnInterruptedRead) {
  // Standard input is the child's own, a pipe that stays empty until the read was interrupted.
  const std::string report = testing::inChild(false, [] {
    InterruptingHandler handler;
    interruptions = 0;
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) < 0) return std::string("no pipe");
    PosixConsoleServices console;
    const pid_t reader = testing::currentThread();
    const pthread_t readerHandle = ::pthread_self();
    std::thread typist([&] {
      interruptWhenBlocked(reader, readerHandle, [&] { (void)!::write(ends[1], "q", 1); });
    });
    const std::optional<std::uint8_t> byte = console.readStandardInput();
    typist.join();
    if (interruptions != 1) return std::string("the read was never interrupted");
    return byte ? std::string(1, static_cast<char>(*byte)) : std::string("the input ended");
  });
  EXPECT_EQ(report, "q");
}

}  // namespace
}  // namespace tindre::platform::posix
