// The console services over real descriptors: pipes, a pseudo-terminal, the environment.
#include "platform/posix/posix_console_services.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/pty_runner.h"
#include "support/scoped_environment.h"

namespace tindre::platform::posix {
namespace {

using namespace std::chrono_literals;

std::string consoleFlags(const PosixConsoleServices& services) {
  return "in=" + std::to_string(services.standardInputIsConsole()) +
         " out=" + std::to_string(services.standardOutputIsConsole()) + " ";
}

// Reads from fd until the text has arrived or nothing comes for the timeout.
bool readUntil(int fd, std::string& received, std::string_view text,
               std::chrono::milliseconds timeout = 10s) {
  while (received.find(text) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return false;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(PosixConsoleServices, RedirectedInputAndOutputCarryBytesUnchangedAndOutputReachesTheEnd) {
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    for (const int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    {
      PosixConsoleServices services;
      services.switchBreakOff();  // nothing to switch on a pipe
      services.writeStandardOutput(consoleFlags(services) + "prompt>");
      while (const auto byte = services.readStandardInput())
        services.writeStandardOutput(std::string(1, static_cast<char>(*byte)));
      services.writeStandardOutput("|end");
    }  // the end of the services sends what is still gathered
    ::_exit(7);
  }
  ::close(input[0]);
  ::close(output[1]);

  // The prompt must arrive before the child is given anything to read.
  std::string received;
  EXPECT_TRUE(readUntil(output[0], received, "prompt>"));
  const std::string typed("ab\0\r\n\xff", 6);
  ASSERT_EQ(::write(input[1], typed.data(), typed.size()), 6);
  ::close(input[1]);
  readUntil(output[0], received, "|end");
  ::close(output[0]);

  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(received, "in=0 out=0 prompt>" + typed + "|end");
}

// On the terminal: the break switched off, then the end of the services without putting it back
// first.
int exitWithTheBreakOff() {
  {
    PosixConsoleServices services;
    services.switchBreakOff();
    const std::string flags = consoleFlags(services) + "ready\r\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, flags.data(), flags.size());
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  }
  return 3;
}

TEST(PosixConsoleServices, OnATerminalTheEndPutsTheBreakSettingBack) {
  testing::PtyProcess child(exitWithTheBreakOff);
  ASSERT_TRUE(child.waitForText("in=1 out=1 ready"));
  EXPECT_EQ(child.termiosNow().c_lflag & ISIG, 0u);
  child.send("x");
  const int status = child.waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_TRUE(testing::sameTermios(child.termiosNow(), child.initialTermios()));
}

TEST(PosixConsoleServices, EnvironmentTellsAnEmptyValueFromAnAbsentOne) {
  testing::ScopedEnvironment own;
  ASSERT_TRUE(own.set("TINDRE_TEST_SET", "  value"));
  ASSERT_TRUE(own.set("TINDRE_TEST_EMPTY", ""));
  ASSERT_TRUE(own.set("TINDRE_TEST_ABSENT", std::nullopt));
  PosixConsoleServices services;
  EXPECT_EQ(services.environmentValue("TINDRE_TEST_SET"), "  value");
  EXPECT_EQ(services.environmentValue("TINDRE_TEST_EMPTY"), "");
  EXPECT_EQ(services.environmentValue("TINDRE_TEST_ABSENT"), std::nullopt);
}

}  // namespace
}  // namespace tindre::platform::posix
