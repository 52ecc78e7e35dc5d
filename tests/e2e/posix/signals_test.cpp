// The built tool under signals, job control, a broken pipe, keys typed before it took the terminal,
// and a terminal left in a hostile state by whoever started it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using namespace std::literals;

constexpr std::string_view title = "Tindari Pallete Editor";
constexpr std::string_view namePrompt = "file name?:";

struct NamedSignal {
  int number;
  const char* name;
  friend void PrintTo(const NamedSignal& signal, std::ostream* out) { *out << signal.name; }
};

std::string nameOf(const ::testing::TestParamInfo<NamedSignal>& info) {
  return info.param.name;
}

// Execs the tool in a PtyProcess child; `prepare` runs first and returns false to give up.
int execTool(const std::function<bool()>& prepare = nullptr) {
  const rlimit noCore{0, 0};  // the signals that dump core must not leave cores about
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (prepare && !prepare()) return 120;
  ::unsetenv("NO87");  // its echo would come before the title
  ::execl(TINDRE_BINARY, "tindre", static_cast<char*>(nullptr));
  return 121;
}

void say(std::string_view text) {
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// Whether the process is stopped at this moment, as /proc says.
bool stoppedNow(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line{std::istreambuf_iterator<char>(stat), {}};
  const auto afterName = line.rfind(") ");
  return afterName != std::string::npos && afterName + 2 < line.size() &&
         line[afterName + 2] == 'T';
}

// How the job-control shell below learns to continue its stopped job.
enum class Commands {
  typed,    // "bg" and "fg" lines typed in the terminal
  bySignal  // SIGUSR1 means "fg"; the shell never reads the terminal, so typed keys wait there
};

// The shell's part in job control, as small as it can be: runs the tool as a job of its own in the
// foreground; when the job stops it takes the terminal back, says "[stopped]" and waits for a
// command: "bg" continues the job in the background, "fg" gives it the terminal and continues it.
// Typed commands are read in the cooked terminal the tool left. Its exit status is the tool's
// (100 + the signal if killed).
int jobControlShell(Commands commands) {
  // A shell ignores the job-control signals itself, so that it may take the terminal back.
  for (const int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(signalNumber, SIG_IGN);
  sigset_t fgSignal;
  sigemptyset(&fgSignal);
  sigaddset(&fgSignal, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &fgSignal, nullptr);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    return execTool([&fgSignal] {
      for (const int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(signalNumber, SIG_DFL);
      return ::sigprocmask(SIG_UNBLOCK, &fgSignal, nullptr) == 0;
    });
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  const auto foreground = [job] {
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  };
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) return 99;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
    // A stop reported late is over once the job was continued.
    if (!stoppedNow(job)) continue;
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    say("[stopped]\r\n");
    if (commands == Commands::bySignal) {
      int received = 0;
      if (::sigwait(&fgSignal, &received) != 0) return 97;
      foreground();
      continue;
    }
    for (;;) {
      char line[64];
      const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
      if (got <= 0) return 98;
      const std::string_view command(line, static_cast<std::size_t>(got));
      if (command == "fg\n") {
        foreground();
        break;
      }
      if (command == "bg\n") {
        ::kill(-job, SIGCONT);
        say("[background]\r\n");
      }
    }
  }
}

// What another full-screen program run from the shell while the tool was stopped leaves on the
// alternate screen: written to the terminal as that program would.
void anotherProgramDrawsOnTheAlternateScreen(int masterFd) {
  const int slave = ::open(::ptsname(masterFd), O_WRONLY | O_NOCTTY);
  ASSERT_GE(slave, 0);
  constexpr std::string_view bytes = "\x1b[?1049h\x1b[H\x1b[2JANOTHER PROGRAM\x1b[?1049l";
  ASSERT_EQ(::write(slave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(slave);
}

// The terminal as the user had it: main screen, cursor shown, the settings it had at start.
void expectTerminalGivenBack(const PtyProcess& tool, const termios& atStart) {
  EXPECT_FALSE(tool.screen().altScreen());
  EXPECT_TRUE(tool.screen().cursorVisible());
  EXPECT_TRUE(sameTermios(tool.termiosNow(), atStart));
}

bool showsRow(const VtermScreen& screen, int row, std::string_view text) {
  return screen.rowText(row) == text;
}

// Ends the tool with the break key and the key its report waits for.
int breakAndEnd(PtyProcess& tool) {
  tool.send("\x03");
  if (!tool.waitForText("Hit any key to return to system")) return -1;
  // Keys pressed during the pause before the key wait do not count: press until it ends.
  for (int attempt = 0; attempt < 40; ++attempt) {
    tool.send("x");
    if (const int status = tool.waitExit(250ms); status != -1) return status;
  }
  return -1;
}

class StopAndContinue : public ToolRunTest, public ::testing::WithParamInterface<NamedSignal> {};
using StopAndContinueTest = ToolRunTest;

TEST_P(StopAndContinue, GivesTheTerminalBackWhileStoppedAndRepaintsTheGridAfter) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  PtyProcess shell([] { return jobControlShell(Commands::typed); }, options);
  const VtermScreen& screen = shell.screen();
  ASSERT_TRUE(shell.waitForText(namePrompt));
  // Ctrl+Z typed at a prompt is a key of the line editor, not a stop.
  shell.send("ima\x1a");
  ASSERT_TRUE(shell.waitFor([](const VtermScreen& s) { return showsRow(s, 3, "file name?:ima→"); }))
      << screen.rowText(3);
  shell.send("\x7f");
  ASSERT_TRUE(shell.waitFor([](const VtermScreen& s) {
    return showsRow(s, 3, "file name?:ima") && s.cursorColumn() == 15;
  })) << screen.rowText(3);
  const termios taken = shell.termiosNow();
  ASSERT_FALSE(taken.c_lflag & ICANON);

  // The signal goes to the job, as the kernel sends a typed Ctrl+Z or a read from the background.
  const pid_t job = ::tcgetpgrp(shell.masterFd());
  ASSERT_GT(job, 0);
  ASSERT_NE(job, shell.pid());
  ASSERT_EQ(::kill(-job, GetParam().number), 0);
  ASSERT_TRUE(shell.waitForText("[stopped]")) << "the tool did not stop";
  EXPECT_FALSE(screen.altScreen());
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), 1) << "the terminal's own cursor shape";
  EXPECT_TRUE(screen.cursorBlinking());
  EXPECT_FALSE(screen.contains(title)) << "the main screen shows the shell's rows";
  EXPECT_TRUE(sameTermios(shell.termiosNow(), shell.initialTermios()));
  anotherProgramDrawsOnTheAlternateScreen(shell.masterFd());

  // Continued in the background, the tool leaves the terminal to the shell, which still reads
  // whole lines with Enter.
  shell.send("bg\r");
  ASSERT_TRUE(shell.waitForText("[background]"));
  EXPECT_FALSE(screen.altScreen());
  shell.send("fg\r");
  ASSERT_TRUE(shell.waitFor([](const VtermScreen& s) {
    return s.altScreen() && showsRow(s, 1, title) && showsRow(s, 2, "by Jx-vorlund") &&
           showsRow(s, 3, "file name?:ima") && s.cursorVisible();
  })) << "row 1 '"
      << screen.rowText(1) << "', row 3 '" << screen.rowText(3) << "'";
  EXPECT_FALSE(screen.contains("ANOTHER PROGRAM"));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 15);
  EXPECT_EQ(screen.cursorShape(), 1) << "the block of overwrite mode";
  EXPECT_FALSE(screen.cursorBlinking());
  EXPECT_EQ(screen.backgroundAt(30, 80), (platform::Rgb{0, 0, 0}));
  EXPECT_TRUE(sameTermios(shell.termiosNow(), taken)) << "raw again";

  // The line is finished with Enter, as before the stop.
  shell.send("ge.rom\r");
  EXPECT_TRUE(shell.waitFor([](const VtermScreen& s) { return showsRow(s, 4, "tind:"); }))
      << screen.rowText(4);
  EXPECT_EQ(screen.rowText(3), "file name?:image.rom");
  const int status = breakAndEnd(shell);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  expectTerminalGivenBack(shell, shell.initialTermios());
}

// Started as a session of its own (as a terminal window starts a program), the tool has no shell
// to continue it, and the kernel does not carry a stop out: the terminal must come back at once.
TEST_F(StopAndContinueTest, AStopTheKernelDropsLeavesTheToolAtWork) {
  writeImage(sampleImage());
  auto tool = startInTerminal();
  ASSERT_TRUE(tool->waitForText(namePrompt));
  const std::size_t before = tool->transcript().size();
  ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return tool->transcript().find("\x1b[?1049l", before) != std::string::npos;
  })) << "the terminal was not given back";
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return tool->transcript().find("\x1b[?1049h", before) != std::string::npos;
  })) << "the terminal was not taken again";
  tool->send("image.rom\r");
  EXPECT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.altScreen() && showsRow(s, 1, title) && showsRow(s, 4, "tind:");
  })) << tool->screen().rowText(4);
  EXPECT_EQ(tool->screen().rowText(3), "file name?:image.rom");
}

TEST_F(StopAndContinueTest, KeysTypedWhileStoppedAreReadAfterTheContinueEnterIncluded) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  PtyProcess shell([] { return jobControlShell(Commands::bySignal); }, options);
  ASSERT_TRUE(shell.waitForText(namePrompt));
  shell.send("ima");
  ASSERT_TRUE(shell.waitFor([](const VtermScreen& s) { return showsRow(s, 3, "file name?:ima"); }));
  const pid_t job = ::tcgetpgrp(shell.masterFd());
  ASSERT_GT(job, 0);
  ASSERT_EQ(::kill(-job, SIGTSTP), 0);
  ASSERT_TRUE(shell.waitForText("[stopped]"));
  // Typed into the cooked terminal (which echoes it) while nobody reads: Enter is queued as a
  // line feed.
  shell.send("ge.rom\r");
  ASSERT_TRUE(shell.waitForText("ge.rom"));
  ASSERT_EQ(::kill(shell.pid(), SIGUSR1), 0);
  EXPECT_TRUE(shell.waitFor([](const VtermScreen& s) {
    return s.altScreen() && showsRow(s, 3, "file name?:image.rom") && showsRow(s, 4, "tind:");
  })) << "row 3 '"
      << shell.screen().rowText(3) << "', row 4 '" << shell.screen().rowText(4) << "'";
}

constexpr NamedSignal stopSignals[] = {{SIGTSTP, "TSTP"}, {SIGTTIN, "TTIN"}, {SIGTTOU, "TTOU"}};
INSTANTIATE_TEST_SUITE_P(EveryStop, StopAndContinue, ::testing::ValuesIn(stopSignals), nameOf);

class EndingSignal : public ToolRunTest, public ::testing::WithParamInterface<NamedSignal> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsTheToolAsTheSignalWould) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  PtyProcess tool([] { return execTool(); }, options);
  ASSERT_TRUE(tool.waitForText(namePrompt));
  ASSERT_TRUE(tool.screen().altScreen());

  const int signalNumber = GetParam().number;
  ASSERT_EQ(::kill(tool.pid(), signalNumber), 0);
  const int status = tool.waitExit();
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  expectTerminalGivenBack(tool, tool.initialTermios());
}

const std::vector<NamedSignal> endingSignals{
    {SIGTERM, "TERM"},   {SIGHUP, "HUP"},          {SIGINT, "INT"},     {SIGQUIT, "QUIT"},
    {SIGUSR1, "USR1"},   {SIGUSR2, "USR2"},        {SIGALRM, "ALRM"},   {SIGVTALRM, "VTALRM"},
    {SIGPROF, "PROF"},   {SIGXCPU, "XCPU"},        {SIGPWR, "PWR"},     {SIGSYS, "SYS"},
    {SIGTRAP, "TRAP"},   {SIGILL, "ILL"},          {SIGIO, "IO"},       {SIGSTKFLT, "STKFLT"},
    {SIGRTMIN, "RTMIN"}, {SIGRTMIN + 5, "RTMIN5"}, {SIGRTMAX, "RTMAX"},
};
INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, EndingSignal, ::testing::ValuesIn(endingSignals),
                         nameOf);

class HostileStart : public ToolRunTest {};

TEST_F(HostileStart, SignalsIgnoredAtStartStayIgnored) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  // As nohup leaves them, and a shell without job control leaves a background job's SIGINT.
  PtyProcess tool(
      [] {
        return execTool([] {
          return ::signal(SIGHUP, SIG_IGN) != SIG_ERR && ::signal(SIGUSR1, SIG_IGN) != SIG_ERR;
        });
      },
      options);
  ASSERT_TRUE(tool.waitForText(namePrompt));
  ASSERT_EQ(::kill(tool.pid(), SIGHUP), 0);
  ASSERT_EQ(::kill(tool.pid(), SIGUSR1), 0);
  // Caught, either would have ended the tool before it read this line.
  tool.send("image.rom\r");
  EXPECT_TRUE(tool.waitFor([](const VtermScreen& s) { return showsRow(s, 4, "tind:"); }))
      << tool.screen().rowText(4);
  EXPECT_TRUE(tool.screen().altScreen());
}

TEST_F(HostileStart, StrippingOfTheEighthBitIsClearedAndPutBack) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  PtyProcess tool(
      [] {
        return execTool([] {
          termios settings{};
          if (::tcgetattr(STDIN_FILENO, &settings) != 0) return false;
          settings.c_iflag |= ISTRIP;
          return ::tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
        });
      },
      options);
  ASSERT_TRUE(tool.waitForText(namePrompt));
  EXPECT_FALSE(tool.termiosNow().c_iflag & ISTRIP);
  tool.send("é░");  // two and three bytes of UTF-8, each with the eighth bit set
  EXPECT_TRUE(tool.waitFor([](const VtermScreen& s) { return showsRow(s, 3, "file name?:é░"); }))
      << tool.screen().rowText(3);
  termios atStart = tool.initialTermios();
  atStart.c_iflag |= ISTRIP;
  const int status = breakAndEnd(tool);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  expectTerminalGivenBack(tool, atStart);
}

// The other input settings that would change the keys the tool reads, all set before the start:
// each cleared while the tool runs, and all of them put back at its end.
TEST_F(HostileStart, InputTranslationsSetBeforeTheStartAreClearedAndPutBack) {
  const struct {
    tcflag_t flag;
    const char* name;
  } flags[] = {
      {INLCR, "INLCR"}, {IGNCR, "IGNCR"}, {IXANY, "IXANY"}, {PARMRK, "PARMRK"}, {INPCK, "INPCK"}};
  tcflag_t all = 0;
  for (const auto& f : flags) all |= f.flag;
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  PtyProcess tool(
      [all] {
        return execTool([all] {
          termios settings{};
          if (::tcgetattr(STDIN_FILENO, &settings) != 0) return false;
          settings.c_iflag |= all;
          return ::tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
        });
      },
      options);
  ASSERT_TRUE(tool.waitForText(namePrompt));
  const tcflag_t running = tool.termiosNow().c_iflag;
  for (const auto& f : flags) EXPECT_EQ(running & f.flag, 0u) << f.name << " still set";
  termios atStart = tool.initialTermios();
  atStart.c_iflag |= all;
  const int status = breakAndEnd(tool);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  expectTerminalGivenBack(tool, atStart);
}

class TypedAhead : public ToolRunTest {};

TEST_F(TypedAhead, EnterTypedBeforeTheToolTookTheTerminalEndsTheLine) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  // The tool starts only once both lines wait, turned into "image.rom\n2\n" by the cooked
  // terminal.
  constexpr std::string_view typed = "image.rom\r2\r";
  PtyProcess tool(
      [typed] {
        return execTool([typed] {
          const auto deadline = std::chrono::steady_clock::now() + 10s;
          int waiting = 0;
          while (::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 &&
                 waiting < static_cast<int>(typed.size())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            ::poll(&input, 1, 5);
          }
          return true;
        });
      },
      options);
  tool.send(typed);
  ASSERT_TRUE(tool.waitFor([](const VtermScreen& s) { return showsRow(s, 6, shinyRow); }))
      << "row 3 '" << tool.screen().rowText(3) << "'";
  EXPECT_EQ(tool.screen().rowText(4), normalRow);
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << "no stray file";

  // A line feed typed once the tool has the terminal is Ctrl+J, which a line ignores.
  tool.send(" ");
  ASSERT_TRUE(tool.waitFor([](const VtermScreen& s) { return showsRow(s, 7, valuePrompts[0]); }));
  tool.send("1\n2\r");
  ASSERT_TRUE(tool.waitFor([](const VtermScreen& s) { return showsRow(s, 10, "done."); }))
      << tool.screen().rowText(8);
  EXPECT_EQ(tool.screen().rowText(8), "12");
  EXPECT_EQ(static_cast<unsigned char>(image()[recordOffset]), 12);
}

// Ignores SIGPIPE in the test while it lives: the tool's input may be gone before it is written.
class NoSigpipe {
 public:
  NoSigpipe() { previous_ = ::signal(SIGPIPE, SIG_IGN); }
  ~NoSigpipe() { ::signal(SIGPIPE, previous_); }
  NoSigpipe(const NoSigpipe&) = delete;
  NoSigpipe& operator=(const NoSigpipe&) = delete;

 private:
  sighandler_t previous_;
};

std::string wholeSession() {
  std::string input = "image.rom\r" + std::to_string(creature) + "\rk";
  for (int k = 0; k < 8; ++k) input += valueFor(k) + "\rk";
  return input;
}

class BrokenPipe : public ToolRunTest {};

// As `... | tindre | head -c 5`: the reader of standard output takes five bytes and goes away
// before the rest of the input comes.
TEST_F(BrokenPipe, AReaderThatGoesAwayDropsTheOutputAndTheEditFinishes) {
  writeImage(sampleImage());
  NoSigpipe noSigpipe;
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no terminal: nothing is drawn anywhere
    if (::chdir(work.c_str()) != 0) ::_exit(120);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    for (const int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a pipeline's commands
    ::unsetenv("NO87");          // its echo would come before the title
    ::execl(TINDRE_BINARY, "tindre", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(input[0]);
  ::close(output[1]);
  char head[5];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(output[0], head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(std::string_view(head, got), title.substr(0, 5));
  ::close(output[0]);
  const std::string session = wholeSession();
  EXPECT_EQ(::write(input[1], session.data(), session.size()),
            static_cast<ssize_t>(session.size()));
  ::close(input[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(image(), imageWith(sampleImage(), 8)) << "every value is written";
}

TEST_F(BrokenPipe, OutputPipedToNobodyLeavesTheToolAtWorkOnItsTerminal) {
  writeImage(sampleImage());
  PtyOptions options;
  options.workingDirectory = work;
  // The tool draws on its controlling terminal while its standard output is a pipe nobody reads.
  PtyProcess tool(
      [] {
        return execTool([] {
          int ends[2];
          if (::pipe(ends) != 0) return false;
          ::close(ends[0]);
          ::dup2(ends[1], STDOUT_FILENO);
          ::signal(SIGPIPE, SIG_DFL);
          return true;
        });
      },
      options);
  // Everything the tool prints goes to the dead pipe; the terminal shows only the grid.
  ASSERT_TRUE(tool.waitFor([](const VtermScreen& s) { return s.altScreen(); }));
  std::string keys = "image.rom\r" + std::to_string(creature) + "\r ";
  for (int k = 0; k < 8; ++k) keys += valueFor(k) + "\r ";
  tool.send(keys);
  const int status = tool.waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  expectTerminalGivenBack(tool, tool.initialTermios());
  EXPECT_EQ(image(), imageWith(sampleImage(), 8)) << "every value is written";
}

}  // namespace
}  // namespace tindre::testing::e2e
