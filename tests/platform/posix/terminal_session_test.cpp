// The terminal session: raw mode taken and every changed flag given back.
#include "platform/posix/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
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

// With the input flags given, waits until a whole line was typed in the cooked terminal, switches
// the break off and shows how many bytes it counts as typed while cooked, then the bytes it reads.
int countTypeAheadWith(tcflag_t inputFlags) {
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return 2;
  settings.c_iflag = (settings.c_iflag & ~static_cast<tcflag_t>(ICRNL | IGNCR)) | inputFlags;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) return 2;
  say("cooked\r\n");
  int waiting = 0;
  for (int tries = 0; tries < 10000 && waiting < 3; ++tries) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    ::poll(&input, 1, 1);
    ::ioctl(STDIN_FILENO, FIONREAD, &waiting);
  }
  TerminalSession session(STDIN_FILENO);
  session.switchBreakOff();
  const std::size_t first = session.takeCookedTypeAhead();
  const std::size_t second = session.takeCookedTypeAhead();  // given once
  std::string shown =
      "count " + std::to_string(first) + " then " + std::to_string(second) + " bytes";
  for (int i = 0; i < 3; ++i) {
    unsigned char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) != 1) return 3;
    shown += ' ' + std::to_string(byte);
  }
  say(shown + "\r\n");
  return 0;
}

TEST(TerminalSession, CountsTheBytesTypedWhileTheTerminalTurnedEnterIntoALineFeed) {
  struct Case {
    const char* name;
    tcflag_t inputFlags;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"ICRNL", ICRNL, "ab\r", "count 3 then 0 bytes 97 98 10"},
      {"no ICRNL", 0, "ab\n", "count 0 then 0 bytes 97 98 10"},
      {"IGNCR", ICRNL | IGNCR, "ab\n", "count 0 then 0 bytes 97 98 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess child([&c] { return countTypeAheadWith(c.inputFlags); });
    ASSERT_TRUE(child.waitForText("cooked"));
    child.send(c.typed);
    ASSERT_TRUE(child.waitForText(c.shown))
        << child.screen().rowText(2) << child.screen().rowText(3);
    const int status = child.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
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
