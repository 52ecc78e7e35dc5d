// The terminal key source on a real pseudo-terminal and the real clock.
#include "platform/posix/terminal_key_source.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/blocked_thread.h"

namespace tindre::platform::posix {
namespace {

using namespace std::literals;
using testing::currentThread;
using testing::waitUntilBlocked;

// A pseudo-terminal whose slave is in raw mode, as the program's terminal session leaves it;
// the test types on the master.
class RawTerminal {
 public:
  RawTerminal() {
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("openpty failed");
  }
  ~RawTerminal() {
    closeMaster();
    ::close(slave_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  int slave() const { return slave_; }
  void type(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to the master failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // Waits (for as long as it takes) until the slave has bytes to read.
  void awaitReadable() const {
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

Key nextKey(KeySource& keys) {
  for (;;) {
    if (const std::optional<Key> key = keys.takeKey()) return *key;
    keys.waitForKey();
  }
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(TerminalKeySource, DeliversTheTypedKeysInOrder) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  EXPECT_FALSE(keys.takeKey());  // nothing typed: returns at once

  terminal.type("a\033[15~\xc3\xa9\r");
  EXPECT_EQ(nextKey(keys), (Key{'a', 0}));
  EXPECT_EQ(nextKey(keys), (keys::extended(scan::F5)));
  EXPECT_EQ(nextKey(keys), (Key{130, 0}));
  EXPECT_EQ(nextKey(keys), (keys::Enter));
  EXPECT_FALSE(keys.takeKey());

  terminal.type("\033");  // a lone Esc comes once the input has stayed quiet
  EXPECT_EQ(nextKey(keys), (keys::Esc));
}

TEST(TerminalKeySource, WaitForKeyReturnsWhenAKeyIsTyped) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  // The key is typed only once the wait has blocked: it must be what ends the wait.
  const pid_t reader = currentThread();
  bool blocked = false;
  std::thread typist([&] {
    blocked = waitUntilBlocked(reader);
    terminal.type("x");
  });
  keys.waitForKey();
  EXPECT_EQ(keys.takeKey(), (Key{'x', 0}));
  typist.join();
  EXPECT_TRUE(blocked) << "the wait never blocked";
}

TEST(TerminalKeySource, ABoundedWaitEndsAtItsLimitOrAtTheKey) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  const auto before = std::chrono::steady_clock::now();
  keys.waitForKeyAtMost(30ms);  // nothing typed: it returns once the limit has passed
  EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
  EXPECT_FALSE(keys.takeInput());
  terminal.type("\033[1;2Dq");
  keys.waitForKeyAtMost(10s);
  EXPECT_EQ(keys.takeInput(), (KeyInput{KeyStroke{keys::extended(scan::Left), true}}));
  EXPECT_EQ(keys.takeInput(), (KeyInput{KeyStroke{Key{'q', 0}}}));
}

TEST(TerminalKeySource, CallsTheWakeHandlerWhileItWaitsAndWaitsOn) {
  RawTerminal terminal;
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  int wakes = 0;
  TerminalKeySource keys(terminal.slave(), wake[0], [&] {
    ++wakes;
    char byte;
    ASSERT_EQ(::read(wake[0], &byte, 1), 1);  // the handler empties the pipe
    terminal.type("k");
  });
  ASSERT_EQ(::write(wake[1], "w", 1), 1);
  keys.waitForKey();
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(keys.takeKey(), (Key{'k', 0}));
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST(TerminalKeySource, EmptiesTheWakePipeItselfWithoutAHandler) {
  RawTerminal terminal;
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  TerminalKeySource keys(terminal.slave(), wake[0]);
  ASSERT_EQ(::write(wake[1], "w", 1), 1);
  // The key is typed only once the wait, having emptied the pipe, has blocked again.
  const pid_t reader = currentThread();
  bool blocked = false;
  std::thread typist([&] {
    blocked = waitUntilBlocked(reader);
    terminal.type("k");
  });
  keys.waitForKey();
  EXPECT_EQ(keys.takeKey(), (Key{'k', 0}));
  typist.join();
  EXPECT_TRUE(blocked) << "the wait never blocked";
  EXPECT_FALSE(readable(wake[0]));
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST(TerminalKeySource, DiscardDropsDecodedKeysPartialSequencesAndUnreadBytes) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  terminal.type("ab\033[");
  EXPECT_EQ(nextKey(keys), (Key{'a', 0}));
  terminal.type("cd");
  terminal.awaitReadable();
  keys.discardTypedAhead();
  EXPECT_FALSE(readable(terminal.slave()));
  terminal.type("z");  // would complete ESC [ z, an unknown sequence, had the partial stayed
  EXPECT_EQ(nextKey(keys), (Key{'z', 0}));
}

TEST(TerminalKeySource, LineFeedsTypedWhileCookedAreEnterAndLaterOnesStayLineFeeds) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  keys.typedWhileCooked(4);  // "a\nb\n": what the terminal made of a, Enter, b, Enter
  terminal.type("a\nb\n\n\r");
  EXPECT_EQ(nextKey(keys), (Key{'a', 0}));
  EXPECT_EQ(nextKey(keys), (Key{13, 28}));
  EXPECT_EQ(nextKey(keys), (Key{'b', 0}));
  EXPECT_EQ(nextKey(keys), (Key{13, 28}));
  EXPECT_EQ(nextKey(keys).character, 10) << "typed in raw mode: Ctrl+J";
  EXPECT_EQ(nextKey(keys), (Key{13, 28}));
}

TEST(TerminalKeySource, DiscardingTypedAheadEndsTheCookedBytes) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  keys.typedWhileCooked(2);
  keys.discardTypedAhead();
  terminal.type("\n");
  EXPECT_EQ(nextKey(keys).character, 10);
}

TEST(TerminalKeySource, ASequenceSplitAcrossTwoReadsIsOneKey) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  terminal.type("\033[1;5");
  terminal.awaitReadable();
  EXPECT_FALSE(keys.takeKey()) << "the first half is no key yet";
  ASSERT_FALSE(readable(terminal.slave())) << "the first half was read";
  terminal.type("C");  // Ctrl+Right
  EXPECT_EQ(nextKey(keys), (Key{0, 116}));
  EXPECT_FALSE(keys.takeKey());
}

// A burst longer than one read, taken by a caller that draws slowly after each key (as the
// picker does on a large terminal): the bytes left in the terminal sat there while it drew, which
// is no quiet, so the sequence the read cut in two is still one key and no Esc comes of it.
TEST(TerminalKeySource, BytesLeftWaitingThroughASlowRedrawWereNeverQuiet) {
  RawTerminal terminal;
  constexpr auto escapeTime = 2ms;
  constexpr auto redraw = 10ms;  // far past the Esc time
  TerminalKeySource keys(terminal.slave(), -1, {}, escapeTime);
  // 17 bytes a round, so that the first read of 256 bytes ends on the ESC of a key.
  constexpr std::string_view round = "\033[A\033[B\033[<64;10;5M";
  constexpr int rounds = 30;
  std::string burst;
  for (int i = 0; i < rounds; ++i) burst += round;
  terminal.type(burst);
  terminal.awaitReadable();
  std::vector<KeyInput> got;
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (got.size() < 3 * rounds && std::chrono::steady_clock::now() < giveUp) {
    if (const std::optional<KeyInput> input = keys.takeInput()) {
      got.push_back(*input);
      std::this_thread::sleep_for(redraw);
    } else {
      keys.waitForKeyAtMost(100ms);
    }
  }
  ASSERT_EQ(got.size(), 3u * rounds);
  const PointerReport wheel{PointerReport::Action::WheelUp, 0, 5, 10};
  for (std::size_t i = 0; i < got.size(); i += 3) {
    EXPECT_EQ(got[i], KeyInput{KeyStroke{keys::extended(scan::Up)}}) << "key " << i;
    EXPECT_EQ(got[i + 1], KeyInput{KeyStroke{keys::extended(scan::Down)}}) << "key " << i + 1;
    EXPECT_EQ(got[i + 2], KeyInput{wheel}) << "key " << i + 2;
  }
}

// The CPU time this thread has used, in user and system mode together.
std::chrono::microseconds threadCpuTime() {
  rusage used{};
  ::getrusage(RUSAGE_THREAD, &used);
  const auto part = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return part(used.ru_utime) + part(used.ru_stime);
}

TEST(TerminalKeySource, AWaitOfHalfASecondCostsAlmostNoCpuTime) {
  RawTerminal terminal;
  TerminalKeySource keys(terminal.slave());
  std::thread typist([&] {
    std::this_thread::sleep_for(500ms);
    terminal.type("x");
  });
  const auto wallStart = std::chrono::steady_clock::now();
  const auto cpuStart = threadCpuTime();
  const Key key = nextKey(keys);
  const auto cpu = threadCpuTime() - cpuStart;
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  typist.join();
  EXPECT_EQ(key, (Key{'x', 0}));
  EXPECT_GE(wall, 450ms) << "the wait must have lasted for the test to mean anything";
  // A wait that spins costs about as much CPU time as it lasts.
  EXPECT_LT(cpu, 50ms) << "CPU time "
                       << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()
                       << " ms over a wait of "
                       << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()
                       << " ms";
}

struct HungUp {};
constexpr int hungUpStatus = 42;

// Runs `poll` on a terminal in a child of its own session (so the kernel sends it no SIGHUP of
// its own), closes the master once the child is polling, and gives the child's wait status: the
// hang-up handler's own when it was called.
int statusAfterHangUp(const std::function<void(TerminalKeySource&)>& poll) {
  RawTerminal terminal;
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    terminal.closeMaster();
    ::setsid();
    ::alarm(30);  // a child that spins instead of ending dies of SIGALRM, not SIGHUP
    ::close(ready[0]);
    TerminalKeySource keys(terminal.slave());
    keys.setHangUpHandler([] { throw HungUp{}; });
    [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
    try {
      poll(keys);
    } catch (const HungUp&) {
      ::_exit(hungUpStatus);
    }
    ::_exit(99);
  }
  ::close(ready[1]);
  char byte;
  [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  terminal.closeMaster();
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(TerminalKeySource, AHungUpTerminalCallsTheHangUpHandler) {
  const std::vector<std::pair<std::string_view, std::function<void(TerminalKeySource&)>>> ways = {
      {"waitForKey",
       [](TerminalKeySource& keys) {
         for (;;) keys.waitForKey();
       }},
      {"takeKey",
       [](TerminalKeySource& keys) {
         for (;;) keys.takeKey();
       }},
      {"discardTypedAhead",
       [](TerminalKeySource& keys) {
         for (;;) keys.discardTypedAhead();
       }},
  };
  for (const auto& [name, way] : ways) {
    const int status = statusAfterHangUp(way);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == hungUpStatus)
        << name << ": status " << status;
  }
}

}  // namespace
}  // namespace tindre::platform::posix
