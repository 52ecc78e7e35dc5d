#include "platform/posix/terminal_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/pty_runner.h"

namespace tindre::platform::posix {
namespace {

using testing::PtyProcess;

void say(const std::string& text) {
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// Reads the eight keys with the break switched off and shows their byte values; the settings are
// put back when the session ends; then it waits for one more byte before it ends.
int echoKeysAsNumbers() {
  {
    TerminalSession session(STDIN_FILENO);
    if (!session.isTerminal()) return 2;
    session.switchBreakOff();
    say("raw\r\n");
    std::string shown = "got";
    for (int i = 0; i < 8; ++i) {
      unsigned char byte = 0;
      if (::read(STDIN_FILENO, &byte, 1) != 1) return 3;
      shown += ' ';
      shown += std::to_string(byte);
    }
    say(shown + "\r\n");
  }
  say("back\r\n");
  char byte;
  return ::read(STDIN_FILENO, &byte, 1) == 1 ? 0 : 4;
}

TEST(TerminalSession, BreakFlowAndSignalKeysArriveAsBytesAndTheSettingsComeBackExactly) {
  PtyProcess child(echoKeysAsNumbers);
  ASSERT_TRUE(child.waitForText("raw"));
  const termios raw = child.termiosNow();
  EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);

  // Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+V, Ctrl+O, Enter.
  child.send("\x03\x1c\x1a\x13\x11\x16\x0f\r");
  ASSERT_TRUE(child.waitForText("back"));
  EXPECT_TRUE(child.screen().contains("got 3 28 26 19 17 22 15 13"));
  EXPECT_FALSE(child.screen().contains("^C")) << "the keys were echoed";
  EXPECT_TRUE(testing::sameTermios(child.termiosNow(), child.initialTermios()));

  child.send("x\n");  // a whole line: the terminal is canonical again
  const int status = child.waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalSession, DoesNothingOnADescriptorThatIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  TerminalSession session(ends[0]);
  EXPECT_FALSE(session.isTerminal());
  session.switchBreakOff();
  EXPECT_FALSE(session.switchedOff());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tindre::platform::posix
