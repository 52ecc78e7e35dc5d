// The emergency path: each signal gives the terminal back and ends as that signal would.
#include "platform/posix/emergency_restore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string_view>

#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_session.h"
#include "support/pty_runner.h"

namespace tindre::platform::posix {
namespace {

using testing::PtyProcess;
using testing::VtermScreen;

// A child in the grid with the break switched off, as the program runs; it ends by the signal it
// is sent, or with emergencyExit(signal) once it reads a byte.
int childInTheGrid(int exitSignalOnKey) {
  // SIGQUIT, SIGSEGV, SIGBUS, SIGABRT and SIGFPE dump core by default; a zero limit keeps the
  // tests from leaving core files and does not change the signal in the wait status.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  TerminalSession session(STDIN_FILENO);
  session.switchBreakOff();
  TerminalDisplay display(STDOUT_FILENO);
  installEmergencyHandlers();
  // Returning here leaves READY undrawn, so the parent's wait for gridIsUp cannot succeed.
  if (!display.enterGrid()) return 10;
  Palette palette;
  palette.fill({255, 255, 255});
  palette[0] = {0, 0, 0};
  display.setPalette(palette);
  const std::string_view ready = "READY";
  for (std::size_t i = 0; i < ready.size(); ++i)
    display.drawGlyph(1, 1 + static_cast<int>(i), static_cast<std::uint8_t>(ready[i]), 15);
  display.showCursor(2, 1, CursorShape::Block);
  display.flush();
  char byte = 0;
  // Only a read of exactly one byte ends the wait, so an interrupted read (-1) tries again.
  while (::read(STDIN_FILENO, &byte, 1) != 1) {
  }
  emergencyExit(exitSignalOnKey);
}

// The child installs its handlers before it enters the grid, so once this holds a signal can no
// longer arrive ahead of them.
bool gridIsUp(const VtermScreen& screen) {
  return screen.altScreen() && screen.rowText(1) == "READY";
}

// Callers pass waitExit() as an argument, so the child has ended before the screen and termios are
// examined. WTERMSIG means something only if WIFSIGNALED holds, hence the ASSERT first.
void expectTerminalGivenBack(const PtyProcess& child, int status, int signalNumber) {
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_FALSE(child.screen().altScreen());
  EXPECT_TRUE(child.screen().cursorVisible());
  EXPECT_TRUE(testing::sameTermios(child.termiosNow(), child.initialTermios()));
}

struct NamedSignal {
  int number;
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints "TERM" instead of the struct's
  // raw bytes.
  friend void PrintTo(const NamedSignal& signal, std::ostream* out) { *out << signal.name; }
};

class EmergencyRestore : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(EmergencyRestore, ASignalGivesTheTerminalBackAndEndsTheProcessAsTheSignalWould) {
  const int signalNumber = GetParam().number;
  PtyProcess child([] { return childInTheGrid(SIGHUP); });
  ASSERT_TRUE(child.waitFor(gridIsUp));
  // Without a changed mode to undo, the later comparison with the initial termios would prove
  // nothing.
  ASSERT_FALSE(child.termiosNow().c_lflag & ICANON) << "the child should be in raw mode";

  ASSERT_EQ(::kill(child.pid(), signalNumber), 0);
  expectTerminalGivenBack(child, child.waitExit(), signalNumber);
}

constexpr NamedSignal handledSignals[] = {
    {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"},   {SIGQUIT, "QUIT"},
    {SIGSEGV, "SEGV"}, {SIGBUS, "BUS"}, {SIGABRT, "ABRT"}, {SIGFPE, "FPE"},
};

// The name becomes the test's suffix, as in ".../SEGV", so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(EverySignal, EmergencyRestore, ::testing::ValuesIn(handledSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmergencyExit, EndsAsTheSignalWouldAfterGivingTheTerminalBack) {
  PtyProcess child([] { return childInTheGrid(SIGHUP); });
  ASSERT_TRUE(child.waitFor(gridIsUp));
  // No signal is sent from here: the byte ends the child's read loop, and SIGHUP in the status
  // comes from emergencyExit.
  child.send("q");
  expectTerminalGivenBack(child, child.waitExit(), SIGHUP);
}

}  // namespace
}  // namespace tindre::platform::posix
