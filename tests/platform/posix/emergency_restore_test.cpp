// The emergency path: each signal gives the terminal back and ends as that signal would.
#include "platform/posix/emergency_restore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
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
  // SIGSEGV, SIGQUIT, SIGABRT and others dump core by default; a limit of zero keeps the children
  // that die here on purpose from leaving core files behind.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  TerminalSession session(STDIN_FILENO);
  session.switchBreakOff();
  TerminalDisplay display(STDOUT_FILENO);
  installEmergencyHandlers();
  // Without the grid nothing is drawn, so the parent's gridIsUp has no READY to find.
  if (!display.enterGrid()) return 10;
  Palette palette;
  palette.fill({255, 255, 255});
  palette[0] = {0, 0, 0};
  display.setPalette(palette);
  const std::string_view ready = "READY";
  // The letters land in columns 1 to 5 of row 1, the very row gridIsUp reads, in colour 15, which
  // the palette above made white.
  for (std::size_t i = 0; i < ready.size(); ++i)
    display.drawGlyph(1, 1 + static_cast<int>(i), static_cast<std::uint8_t>(ready[i]), 15);
  display.showCursor(2, 1, CursorShape::Block);
  display.flush();
  char byte = 0;
  // An interrupted or empty read is simply made again, so the child leaves this loop only when a
  // byte arrives or a signal ends it.
  while (::read(STDIN_FILENO, &byte, 1) != 1) {
  }
  emergencyExit(exitSignalOnKey);
}

// Waiting for the text, not just the alternate screen, also proves the handlers are in place: the
// child installs them before it draws, so a signal sent after this cannot come too early.
bool gridIsUp(const VtermScreen& screen) {
  return screen.altScreen() && screen.rowText(1) == "READY";
}

// WTERMSIG means something only when WIFSIGNALED holds, hence the ASSERT first. It leaves this
// helper alone, not the test that called it.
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
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
  // raw bytes.
  friend void PrintTo(const NamedSignal& signal, std::ostream* out) { *out << signal.name; }
};

class EmergencyRestore : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(EmergencyRestore, ASignalGivesTheTerminalBackAndEndsTheProcessAsTheSignalWould) {
  const int signalNumber = GetParam().number;
  PtyProcess child([] { return childInTheGrid(SIGHUP); });
  ASSERT_TRUE(child.waitFor(gridIsUp));
  // Were the terminal still in its initial mode here, the termios comparison at the end would pass
  // without anything having been restored.
  ASSERT_FALSE(child.termiosNow().c_lflag & ICANON) << "the child should be in raw mode";

  ASSERT_EQ(::kill(child.pid(), signalNumber), 0);
  expectTerminalGivenBack(child, child.waitExit(), signalNumber);
}

constexpr NamedSignal handledSignals[] = {
    {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"},   {SIGQUIT, "QUIT"},
    {SIGSEGV, "SEGV"}, {SIGBUS, "BUS"}, {SIGABRT, "ABRT"}, {SIGFPE, "FPE"},
};

INSTANTIATE_TEST_SUITE_P(EverySignal, EmergencyRestore, ::testing::ValuesIn(handledSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmergencyExit, EndsAsTheSignalWouldAfterGivingTheTerminalBack) {
  PtyProcess child([] { return childInTheGrid(SIGHUP); });
  ASSERT_TRUE(child.waitFor(gridIsUp));
  // One byte ends the child's read loop, and it calls emergencyExit(SIGHUP). No signal is sent
  // from here, so the SIGHUP in the wait status comes from that call.
  child.send("q");
  expectTerminalGivenBack(child, child.waitExit(), SIGHUP);
}

// Runs `body` in a forked child whose standard error is a pipe; gives the wait status and all the
// child wrote there. `afterStart` runs in the parent once the child has begun.
struct ChildRun {
  // Stays -1 when no pipe could be made and no child was started.
  int status = -1;
  std::string errors;
};
template <typename Body, typename AfterStart>
ChildRun runWithErrorPipe(Body body, AfterStart afterStart) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::close(pipeFds[0]);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[1]);
    // A body that returns ends in a normal exit, which the callers' WIFSIGNALED checks reject.
    // Leaving by _exit skips the exit handlers and stdio buffers copied from the parent.
    body();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  afterStart(child);
  ChildRun run;
  char buffer[4096];
  // The pipe is drained before waitpid: a child with more to say than the pipe holds would block
  // in its write, and waiting first would then never end. The read gives 0 once no write end is
  // open.
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.errors.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

TEST(SignalLine, AnEndingSignalWritesThePreparedLineWithItsNameAndStillEndsTheProcess) {
  struct Case {
    int signalNumber;
    std::string name;
  };
  // The last name is computed because the real-time range varies: with SIGRTMIN 34 and SIGRTMAX 64
  // it is SIGRTMIN+30.
  const Case cases[] = {
      {SIGTERM, "SIGTERM"},
      {SIGHUP, "SIGHUP"},
      {SIGINT, "SIGINT"},
      {SIGQUIT, "SIGQUIT"},
      {SIGUSR1, "SIGUSR1"},
      {SIGALRM, "SIGALRM"},
      {SIGXCPU, "SIGXCPU"},
      {SIGSEGV, "SIGSEGV"},
      {SIGBUS, "SIGBUS"},
      {SIGABRT, "SIGABRT"},
      {SIGFPE, "SIGFPE"},
      {SIGSYS, "SIGSYS"},
      {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMIN + 1, "SIGRTMIN+1"},
      {SIGRTMAX, std::string("SIGRTMIN+") + std::to_string(SIGRTMAX - SIGRTMIN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = runWithErrorPipe(
        [&c] {
          installEmergencyHandlers();
          rememberSignalLine("tindre: x.rom (3 of 8 written; ended by ", ")");
          ::raise(c.signalNumber);
        },
        [](pid_t) {});
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "wait status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), c.signalNumber);
    // The whole line is the prepared start, the signal's name, the prepared end and a newline,
    // with nothing else on standard error.
    EXPECT_EQ(run.errors, "tindre: x.rom (3 of 8 written; ended by " + c.name + ")\n");
  }
}

TEST(SignalLine, NothingWhenNoneIsPreparedOrItWasForgottenOrItCannotBeHeldWhole) {
  struct Case {
    const char* what;
    void (*prepare)();
  };
  const Case cases[] = {
      {"none prepared", [] {}},
      {"forgotten",
       [] {
         rememberSignalLine("tindre: x.rom (0 of 8 written; ended by ", ")");
         forgetSignalLine();
       }},
      {"too long",
       [] {
         // A short line is prepared first, so the empty output also shows that a refused line does
         // not leave the earlier one standing.
         rememberSignalLine("tindre: x.rom (0 of 8 written; ended by ", ")");
         rememberSignalLine(std::string(64 * 1024, 'x'), ")");
       }},
  };
  for (const Case& c : cases) {
    const ChildRun run = runWithErrorPipe(
        [&c] {
          installEmergencyHandlers();
          c.prepare();
          ::raise(SIGTERM);
        },
        [](pid_t) {});
    ASSERT_TRUE(WIFSIGNALED(run.status)) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
  }
}

// A signal that lands while the line is being replaced still finds a whole one: the last line
// prepared before it, or the one being prepared, never a mix.
TEST(SignalLine, ASignalDuringTheReplacementFindsAWholeLine) {
  // The two lines differ in letter and in length, so a mix of them can equal neither.
  const std::string first = "tindre: " + std::string(8000, 'a') + " (1 of 8 written; ended by ";
  const std::string second = "tindre: " + std::string(6000, 'b') + " (2 of 8 written; ended by ";
  // The delay before the signal runs from 0 to 600 microseconds in steps of 100, so twenty
  // attempts use each delay two or three times.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // A second pipe, since standard error must carry nothing but the signal's line.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const ChildRun run = runWithErrorPipe(
        [&] {
          ::close(ready[0]);
          installEmergencyHandlers();
          rememberSignalLine(first, ")");
          // Sent only after the first line is prepared; a signal before that could rightly find no
          // line at all.
          [[maybe_unused]] const ssize_t said = ::write(ready[1], "r", 1);
          // Only the parent's SIGTERM ends this loop, so it nearly always lands during one of the
          // two replacements or just between them.
          for (;;) {
            rememberSignalLine(second, ")");
            rememberSignalLine(first, ")");
          }
        },
        [&](pid_t child) {
          ::close(ready[1]);
          char byte = 0;
          while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
          }
          ::close(ready[0]);
          // Into the middle of the copies, at a different point each time.
          ::usleep(static_cast<useconds_t>(100 * (attempt % 7)));
          ::kill(child, SIGTERM);
        });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "attempt " << attempt;
    // Complete output is 8044 bytes for the first line or 6044 for the second, so the size in the
    // failure message hints at how a line was cut or mixed.
    const bool whole = run.errors == first + "SIGTERM)\n" || run.errors == second + "SIGTERM)\n";
    EXPECT_TRUE(whole) << "attempt " << attempt << ": " << run.errors.size() << " bytes";
  }
}

}  // namespace
}  // namespace tindre::platform::posix
